// CGPSPoints: archive and text forms, and the library's rows in the job
// database (through the installed row store).
#include <cassert>
#include <memory>
#include <vector>

#include "kvrtk/model/point_row_store.h"
#include "kvrtk/model/points.h"
#include "kvrtk/support/progress.h"
#include "model/text_form.h"
#include "support/load_all.h"

namespace {

constexpr int kLibraryVersion = 1;

void WriteTopLine(CStdioFileCe& file, const CString& text) {
    CString line(text);
    line += L'\n';  // the library's own lines end in a single LF
    file.WriteString(line);
}

}  // namespace

// ---- archive form ---------------------------------------------------------
//
// int version 1, int group count, each group's own form (no class record),
// then the show flags byte. Loading reads everything before the library
// changes, so a short or damaged archive throws and leaves it as it was.

namespace {

std::vector<std::unique_ptr<CGPSPointArray>> LoadGroups(CArchive& ar) {
    int count = 0;
    ar >> count;
    return kvsupport::ReadRecords<CGPSPointArray>(ar, count);
}

}  // namespace

void CGPSPoints::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        m_nVersion = kLibraryVersion;
        ar << m_nVersion << static_cast<int>(m_GPSPtArray.GetSize());
        for (INT_PTR g = 0; g < m_GPSPtArray.GetSize(); ++g) GetGroup(g)->Serialize(ar);
        ar << m_uShow;
        return;
    }
    int version = 0;
    ar >> version;
    auto groups = LoadGroups(ar);
    BYTE show = 0;
    ar >> show;
    m_nVersion = version;
    vDeleteGroups();
    for (auto& group : groups) m_GPSPtArray.Add(group.release());
    m_uShow = show;
    vRebuildIndex();
}

void CGPSPoints::Serialize_Convert(CArchive& ar) {
    if (ar.IsStoring()) return;  // the older layout is only read
    auto groups = LoadGroups(ar);
    BYTE show = 0;
    ar >> show;
    vDeleteGroups();
    for (auto& group : groups) m_GPSPtArray.Add(group.release());
    m_uShow = show;
    vRebuildIndex();
}

// ---- text form -------------------------------------------------------------

void CGPSPoints::vWriteFile(CStdioFileCe& file) const {
    using kvmodel::Label;
    WriteTopLine(file, Label(L"Points version:", L"点组的版本:", L"點組的版本:"));
    WriteTopLine(file, CString(L"1"));
    WriteTopLine(file, Label(L"Points NO.:", L"点的组数:", L"點的組數:"));
    CString count;
    count.Format(L"%d", static_cast<int>(m_GPSPtArray.GetSize()));
    WriteTopLine(file, count);
    long long written = 0;
    for (INT_PTR g = 0; g < m_GPSPtArray.GetSize(); ++g) {
        GetGroup(g)->vWriteFile(file);
        WriteTopLine(file, CString());
        written += GetGroup(g)->GetSize();
        kvReportProgress(kvprogress::kWritingPoints, written);
    }
}

void CGPSPoints::vUndo(std::vector<Undo>& log) {
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        switch (it->kind) {
        case Undo::kAppend: {
            CGPSPointArray* group = GetGroup(it->group);
            if (group && group->GetSize() > 0) group->m_PointArray.bRemoveAt(group->GetSize() - 1);
            break;
        }
        case Undo::kReplace: {
            // The record goes back to exactly what it was, attachments included.
            CGPSPointArray* group = GetGroup(it->group);
            for (INT_PTR i = 0; group && i < group->GetSize(); ++i) {
                if (group->GetAt(i) != it->point) continue;
                delete group->m_PointArray.pDetachAt(i);
                group->m_PointArray.InsertAt(i, it->old.release());
                break;
            }
            break;
        }
        case Undo::kNewGroup:
            m_GPSPtArray.bRemoveAt(m_GPSPtArray.GetSize() - 1);
            break;
        }
    }
    log.clear();
    vRebuildIndex();
}

BOOL CGPSPoints::bReadGroups(CStdioFileCe& file, std::vector<std::unique_ptr<CGPSPointArray>>& groups) {
    kvmodel::TextReader in(file);
    const int version = in.Skip().Int();
    if (!in.ok() || version != kLibraryVersion) return FALSE;
    const int count = in.Skip().Int();
    if (!in.ok() || count < 0) return FALSE;
    std::vector<std::unique_ptr<CGPSPointArray>> read;
    for (int i = 0; i < count; ++i) {
        auto group = std::make_unique<CGPSPointArray>();
        if (!group->bReadFile(file)) return FALSE;
        read.push_back(std::move(group));
        CString separator;
        file.ReadString(separator);
    }
    groups = std::move(read);
    return TRUE;
}

BOOL CGPSPoints::bAddUndoable(const std::function<bool(const IPointRowBatch& batch)>& add) {
    IPointRowStore* store = kvGetPointRowStore();
    if (!store) return FALSE;  // no store: nothing may be written
    std::unique_ptr<IPointRowBatch> batch = store->BeginBatch();
    if (!batch || !batch->bBegun()) return FALSE;
    // One log at a time: a nested one would cut the outer one short.
    assert(m_pUndo == nullptr);
    std::vector<Undo> log;
    m_pUndo = &log;
    bool ok = false;
    try {
        ok = batch->bRunAndCommit([&] { return add(*batch); });
    } catch (...) {
        // Anything else (memory) still takes the rows and the memory back
        // before it goes on.
        m_pUndo = nullptr;
        batch.reset();
        vUndo(log);
        throw;
    }
    m_pUndo = nullptr;
    if (!ok) {
        // Inside a command's transaction the refused row has rolled it back
        // already, or the command rolls it back on this FALSE.
        vUndo(log);
        return FALSE;
    }
    return TRUE;
}

BOOL CGPSPoints::bAddGroups(const std::vector<std::unique_ptr<CGPSPointArray>>& groups,
                            const std::function<bool()>& first) {
    // All groups are stored in one transaction; a failure anywhere takes back
    // both the database rows and the library's memory.
    return bAddUndoable([&](const IPointRowBatch& batch) {
        if (first && (!first() || !batch.bStillOpen())) return false;
        CProgressCounter progress(kvprogress::kStoringPoints);
        for (const auto& group : groups) {
            // The group's points one by one, as bAddPoints adds them, so that
            // a refused point stops the read: the refusal has already rolled
            // the transaction back, and going on would store the rest
            // outside any transaction.
            for (INT_PTR p = 0; p < group->GetSize(); ++p, progress.vStep())
                if (!bAddOnePt(*group->GetAt(p), &group->m_RefPt, FALSE) || !batch.bStillOpen()) return false;
        }
        return true;
    });
}

BOOL CGPSPoints::bReadFile(CStdioFileCe& file) {
    std::vector<std::unique_ptr<CGPSPointArray>> groups;
    return bReadGroups(file, groups) && bAddGroups(groups);
}

// ---- single rows of the job database ---------------------------------------

// Every row goes through the installed row store; with none, nothing is
// written and nothing is found.

bool CGPSPoints::Db_RemoveOnePoint(int groupIndex, CPointArray* point) {
    IPointRowStore* store = kvGetPointRowStore();
    if (!store || !point) return false;
    // Each record of the group has its row: the group's size is its row count.
    const CGPSPointArray* group = groupIndex >= 0 && groupIndex < GetGroupCount() ? GetGroup(groupIndex) : nullptr;
    return store->bRemovePoint(groupIndex, *point, group ? static_cast<int>(group->GetSize()) : -1);
}
bool CGPSPoints::Db_bExistPoint(const CString& name) {
    IPointRowStore* store = kvGetPointRowStore();
    return store && store->bPointNameExists(name);
}
int CGPSPoints::Db_GetBaseCount() {
    IPointRowStore* store = kvGetPointRowStore();
    return store ? store->nGroupCount() : 0;
}
bool CGPSPoints::Db_AddOneBasePt(int index, CGPSPointArray* group) {
    IPointRowStore* store = kvGetPointRowStore();
    return store && group && store->bAddGroup(index, *group);
}
int CGPSPoints::Db_GetRecycleIndex() {
    IPointRowStore* store = kvGetPointRowStore();
    return store ? store->nNewestRecycleIndex() : 0;
}
int CGPSPoints::Db_GetRecyclePt_Count() {
    IPointRowStore* store = kvGetPointRowStore();
    return store ? store->nRecycledCount() : 0;
}
int CGPSPoints::Db_GetPtsRecycle_BaseNum(int recycleIndex) {
    IPointRowStore* store = kvGetPointRowStore();
    return store ? store->nRecycledBaseNumber(recycleIndex) : 0;
}
bool CGPSPoints::Db_RecyclePt_Delete(int recycleIndex) {
    IPointRowStore* store = kvGetPointRowStore();
    return store && store->bDeleteRecycled(recycleIndex);
}
bool CGPSPoints::Db_RecyclePt_To_GpsAry(int recycleIndex, int baseNumber, CPointArray* point) {
    IPointRowStore* store = kvGetPointRowStore();
    return store && point && store->bRestoreRecycled(recycleIndex, baseNumber, *point);
}
bool CGPSPoints::Db_RecyclePt_Clear() {
    IPointRowStore* store = kvGetPointRowStore();
    return store && store->bClearRecycled();
}
