// Name index of the point library: upper-cased name -> records in library
// order, with a position hint per record.
#include <algorithm>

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

void CPointNameIndex::vClear() {
    m_names.clear();
    m_shape.clear();
}

void CPointNameIndex::vBuild(const CMyObArray& groups) {
    vClear();
    INT_PTR total = 0;
    for (INT_PTR g = 0; g < groups.GetSize(); ++g) total += GroupAt(groups, g) ? GroupAt(groups, g)->GetSize() : 0;
    m_names.reserve(static_cast<size_t>(total));
    m_shape.reserve(static_cast<size_t>(groups.GetSize()));
    for (INT_PTR g = 0; g < groups.GetSize(); ++g) {
        const CGPSPointArray* group = GroupAt(groups, g);
        m_shape.push_back(ShapeOf(group));
        if (!group) continue;
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            CPointArray* point = group->GetAt(i);
            // Walking in library order keeps every bucket in library order.
            m_names[Key(point->m_strName)].push_back(Entry{static_cast<int>(g), point, i});
        }
    }
}

CPointNameIndex::Shape CPointNameIndex::ShapeOf(const CGPSPointArray* group) {
    if (!group) return Shape{nullptr, 0, nullptr};
    const INT_PTR size = group->GetSize();
    return Shape{group, size, size > 0 ? group->GetAt(size - 1) : nullptr};
}

bool CPointNameIndex::bSameShape(const CMyObArray& groups) const {
    if (m_shape.size() != static_cast<size_t>(groups.GetSize())) return false;
    for (size_t g = 0; g < m_shape.size(); ++g) {
        // A group refilled behind the library's back shows a new size or a
        // new last record.
        const Shape now = ShapeOf(GroupAt(groups, static_cast<INT_PTR>(g)));
        const Shape& was = m_shape[g];
        if (now.group != was.group || now.size != was.size || now.last != was.last) return false;
    }
    return true;
}

void CPointNameIndex::vSyncGroup(int index, const CGPSPointArray* group) {
    if (index >= 0 && static_cast<size_t>(index) < m_shape.size()) m_shape[static_cast<size_t>(index)] = ShapeOf(group);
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

void CPointNameIndex::vAddGroup(const CGPSPointArray* group) { m_shape.push_back(ShapeOf(group)); }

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
