// CStakePoints: the stake point list, its name index and its archive forms.
#include "kvrtk/stakeout/stake_points.h"

#include <algorithm>
#include <memory>

#include "kvrtk/model/point_row_store.h"
#include "model/name_key.h"
#include "support/load_all.h"

IMPLEMENT_SERIAL(CStakePoints, CObject, VERSIONABLE_SCHEMA | 1)

CStakePoints::CStakePoints() = default;

CStakePoints::~CStakePoints() { vInit(); }

void CStakePoints::vInit() {
    m_StakePtArray.vRemoveAll();
    vRebuildIndex();
}

// ---- name index ------------------------------------------------------------

void CStakePoints::vRebuildIndex() {
    m_names.clear();
    m_names.reserve(static_cast<size_t>(m_StakePtArray.GetSize()));
    for (INT_PTR i = 0; i < m_StakePtArray.GetSize(); ++i) {
        auto* point = static_cast<CPointArray*>(m_StakePtArray.GetAt(i));
        m_names[kvrtk::NameKey(point->m_strName)].push_back(Entry{point, i});
    }
    vSyncShape();
}

void CStakePoints::vSyncShape() {
    m_nIndexedSize = m_StakePtArray.GetSize();
    m_pIndexedLast = m_StakePtArray.GetAt(m_nIndexedSize - 1);
}

void CStakePoints::vCheckIndex() {
    if (m_nIndexedSize != m_StakePtArray.GetSize() || m_pIndexedLast != m_StakePtArray.GetAt(m_nIndexedSize - 1))
        vRebuildIndex();
}

template <class Accept>
CPointArray* CStakePoints::pFind(const CString& name, INT_PTR* pos, Accept accept) {
    const std::wstring key = kvrtk::NameKey(name);
    for (int attempt = 0; attempt < 2; ++attempt) {
        vCheckIndex();
        auto it = m_names.find(key);
        if (it == m_names.end()) return nullptr;
        bool stale = false;
        for (Entry& e : it->second) {
            // The live position: walk down from the hint.
            INT_PTR at = std::min(e.pos, m_StakePtArray.GetSize() - 1);
            while (at >= 0 && m_StakePtArray.GetAt(at) != e.point) --at;
            if (at < 0 || !kvrtk::bNameHasKey(e.point->m_strName, key)) {
                stale = true;
                break;
            }
            e.pos = at;
            if (!accept(at)) continue;
            if (pos) *pos = at;
            return e.point;
        }
        if (!stale) return nullptr;
        vRebuildIndex();
    }
    return nullptr;
}

// ---- look-ups ----------------------------------------------------------------

CPointArray* CStakePoints::pGetStakePt(const CString& name) {
    return pFind(name, nullptr, [](INT_PTR) { return true; });
}

CPointArray* CStakePoints::pGetStakePt(int index) {
    return static_cast<CPointArray*>(m_StakePtArray.GetAt(index));
}

int CStakePoints::nFindStakePtIndex(const CString& name) {
    INT_PTR pos = -1;
    return pFind(name, &pos, [](INT_PTR) { return true; }) ? static_cast<int>(pos) : -1;
}

int CStakePoints::nFindNextStakePtIndex(const CString& name) {
    // Only indexes 0 .. count-2 are searched: the last point has no next.
    const INT_PTR last = m_StakePtArray.GetSize() - 1;
    INT_PTR pos = -1;
    return pFind(name, &pos, [last](INT_PTR at) { return at < last; }) ? static_cast<int>(pos + 1) : -1;
}

int CStakePoints::nFindBeforeStakePtIndex(const CString& name) {
    // Only indexes 1 .. count-1 are searched: the first point has no previous.
    INT_PTR pos = -1;
    return pFind(name, &pos, [](INT_PTR at) { return at > 0; }) ? static_cast<int>(pos - 1) : -1;
}

// ---- changes -------------------------------------------------------------------

BOOL CStakePoints::bAddOneStakePt(CPointArray* point) {
    if (!point) return FALSE;
    if (CPointArray* existing = pFind(point->m_strName, nullptr, [](INT_PTR) { return true; })) {
        // The stored row to replace is the existing record's. Its name may
        // differ in case from the new point's, and the table compares names
        // exactly, so the row goes by its row number: the replacement carries
        // a row number, which makes the table delete the old record's row.
        CPointArray replacement(*point);
        if (replacement.nGetDbIndex() == 0 && existing->nGetDbIndex() != 0)
            replacement.vSetDbIndex(existing->nGetDbIndex());
        if (DB_StPt_ReplacePt(&replacement, existing)) {
            point->vSetDbIndex(replacement.nGetDbIndex());
            existing->vReplace(replacement);
        }
        return FALSE;  // an update is not an addition
    }
    auto copy = std::make_unique<CPointArray>(*point);
    if (!DB_StPt_AddOnePt(copy.get())) return FALSE;
    CPointArray* raw = copy.get();
    const INT_PTR pos = m_StakePtArray.Add(copy.release());
    m_names[kvrtk::NameKey(raw->m_strName)].push_back(Entry{raw, pos});
    vSyncShape();
    return TRUE;
}

BOOL CStakePoints::bAddOneStakePt_New(CPointArray* point) {
    if (!point) return FALSE;
    // Without the old rows gone the insert would leave two rows of the name.
    if (!Db_RemoveOneStakePt(point)) return FALSE;
    CPointArray copy(*point);
    return DB_StPt_AddOnePt(&copy) ? TRUE : FALSE;
}

int CStakePoints::nRemoveOneStakePt(const CString& name) {
    INT_PTR pos = -1;
    CPointArray* point = pFind(name, &pos, [](INT_PTR) { return true; });
    if (!point) return -1;
    auto it = m_names.find(kvrtk::NameKey(point->m_strName));
    if (it != m_names.end()) {
        auto& bucket = it->second;
        bucket.erase(std::find_if(bucket.begin(), bucket.end(), [&](const Entry& e) { return e.point == point; }));
        if (bucket.empty()) m_names.erase(it);
    }
    m_StakePtArray.bRemoveAt(pos);
    vSyncShape();
    return static_cast<int>(pos);
}

BOOL CStakePoints::bGetDrawRect(CRectRange* range, int& first) {
    if (!range) return TRUE;
    for (INT_PTR i = 0; i < m_StakePtArray.GetSize(); ++i) {
        const XYH xyh = static_cast<CPointArray*>(m_StakePtArray.GetAt(i))->m_GPSPoint.XYHGet();
        range->vModiTheRange(first, xyh.x, xyh.y);
    }
    return TRUE;
}

// ---- archive forms ---------------------------------------------------------------
//
// Current form: int version 1, int count, each record's own form. The older
// form has no version word. Loading reads every record before the list
// changes, so a damaged archive throws and leaves the list as it was.

void CStakePoints::vLoad(CArchive& ar, bool withVersion) {
    int version = m_nVersion;
    if (withVersion) ar >> version;
    int count = 0;
    ar >> count;
    auto points = kvsupport::ReadRecords<CPointArray>(ar, count);
    m_nVersion = version;
    kvsupport::ReplaceAll(m_StakePtArray, points);
    vRebuildIndex();
}

void CStakePoints::Serialize(CArchive& ar) {
    if (!ar.IsStoring()) {
        vLoad(ar, true);
        return;
    }
    m_nVersion = 1;
    ar << m_nVersion << static_cast<int>(m_StakePtArray.GetSize());
    for (INT_PTR i = 0; i < m_StakePtArray.GetSize(); ++i) static_cast<CPointArray*>(m_StakePtArray.GetAt(i))->Serialize(ar);
}

void CStakePoints::Serialize_Convert(CArchive& ar) {
    if (ar.IsStoring()) return;
    vLoad(ar, false);
}

// ---- stake-table rows ---------------------------------------------------------------

// Every row goes through the installed row store; with none, nothing is written.

bool CStakePoints::DB_StPt_AddOnePt(CPointArray* point) {
    IPointRowStore* store = kvGetPointRowStore();
    return store && point && store->bAddStakePoint(*point, static_cast<int>(GetSize()));
}

bool CStakePoints::DB_StPt_ReplacePt(CPointArray* newPoint, CPointArray* oldPoint) {
    IPointRowStore* store = kvGetPointRowStore();
    return store && newPoint && oldPoint && store->bReplaceStakePoint(*newPoint, *oldPoint, static_cast<int>(GetSize()));
}

bool CStakePoints::Db_RemoveOneStakePt(CPointArray* point) {
    return point != nullptr && Db_RemoveOneStakePt_Name(point->m_strName);
}

bool CStakePoints::Db_RemoveOneStakePt_Name(const CString& name) {
    IPointRowStore* store = kvGetPointRowStore();
    return store && store->bRemoveStakePoint(name);
}

int CStakePoints::RunexecDML(const char* sql) {
    IPointRowStore* store = kvGetPointRowStore();
    return store ? store->nRunStatement(sql) : -1;
}
