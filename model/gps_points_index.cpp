// Name index of the point library: upper-cased name -> records in library
// order, with a position hint per record.
#include <algorithm>
#include <memory>

#include "kvrtk/model/points.h"

namespace kvrtk {

namespace {

CGPSPointArray* GroupAt(const CMyObArray& groups, INT_PTR g) {
    return static_cast<CGPSPointArray*>(groups.GetAt(g));
}

std::wstring Key(const CString& name) {
    CString up(name);
    up.MakeUpper();
    return up.str();
}

}  // namespace

CPointNameIndex::CPointNameIndex() : m_changes(std::make_shared<std::uint64_t>(0)) {}

void CPointNameIndex::vClear() {
    m_names.clear();
    m_groups = -1;
}

void CPointNameIndex::vBuild(CMyObArray& groups) {
    m_names.clear();
    groups.vWatch(m_changes);
    INT_PTR total = 0;
    for (INT_PTR g = 0; g < groups.GetSize(); ++g) total += GroupAt(groups, g) ? GroupAt(groups, g)->GetSize() : 0;
    m_names.reserve(static_cast<size_t>(total));
    for (INT_PTR g = 0; g < groups.GetSize(); ++g) {
        CGPSPointArray* group = GroupAt(groups, g);
        if (!group) continue;
        group->m_PointArray.vWatch(m_changes);
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            CPointArray* point = group->GetAt(i);
            // Walking in library order keeps every bucket in library order.
            m_names[Key(point->m_strName)].push_back(Entry{static_cast<int>(g), point, i});
        }
    }
    m_groups = groups.GetSize();
    m_seen = *m_changes;
}

bool CPointNameIndex::bSameShape(const CMyObArray& groups) const {
    // Every list the index was built from reports its changes to the counter;
    // the count guards against a list of groups that was never watched.
    return m_groups == groups.GetSize() && *m_changes == m_seen;
}

CPointNameIndex::Bucket* CPointNameIndex::pFind(const std::wstring& key) {
    auto it = m_names.find(key);
    return it == m_names.end() ? nullptr : &it->second;
}

void CPointNameIndex::vAdd(const std::wstring& key, int group, CPointArray* point, INT_PTR pos) {
    Bucket& bucket = m_names[key];
    // Appended records follow every record of their own and earlier groups.
    auto at = bucket.end();
    while (at != bucket.begin() && (at - 1)->group > group) --at;
    bucket.insert(at, Entry{group, point, pos});
}

void CPointNameIndex::vRemove(const std::wstring& key, const CPointArray* point) {
    auto it = m_names.find(key);
    if (it != m_names.end()) {
        Bucket& bucket = it->second;
        auto e = std::find_if(bucket.begin(), bucket.end(), [&](const Entry& x) { return x.point == point; });
        if (e != bucket.end()) bucket.erase(e);
        if (bucket.empty()) m_names.erase(it);
    }
}

void CPointNameIndex::vAddGroup(CGPSPointArray* group) {
    if (group) group->m_PointArray.vWatch(m_changes);
    ++m_groups;
    m_seen = *m_changes;
}

INT_PTR CPointNameIndex::nLocate(const CMyObArray& groups, Entry& entry) {
    const CGPSPointArray* group = GroupAt(groups, entry.group);
    if (!group) return -1;
    const INT_PTR size = group->GetSize();
    // Records only move toward the front of their group (removals before
    // them), so the walk goes down from the hint.
    for (INT_PTR i = std::min(entry.pos, size - 1); i >= 0; --i) {
        if (group->GetAt(i) == entry.point) {
            entry.pos = i;
            return i;
        }
    }
    return -1;
}

}  // namespace kvrtk
