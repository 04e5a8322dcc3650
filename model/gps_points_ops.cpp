// CGPSPoints: neighbours across groups, removal and the recycle bin,
// reference points, the inverse between two points and the map extents.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/geometry/cogo.h"
#include "kvrtk/model/points.h"
#include "kvrtk/sqlite.h"  // CppSQLite3Exception: what the row store's queries throw
#include "model/point_draw_cache.h"

namespace {

// Groups to try, in order, for the neighbour of a point at an end of group g
// (n groups): backwards wrapping to the last group, or forwards wrapping to
// the first.
std::vector<int> NeighbourGroups(int g, int n, bool next) {
    // For n = 4 and g = 1 the order is 0, 3, 2, 1 going back and 2, 3, 0, 1 going forward, so the
    // point's own group is tried last.
    std::vector<int> order;
    if (!next) {
        // g == 0 is tested first, so a single group (n = 1) gives just 0 here and in the forward
        // branch.
        if (g == 0) {
            for (int i = n - 1; i >= 0; --i) order.push_back(i);
        } else if (g < n - 1) {
            for (int i = g - 1; i >= 0; --i) order.push_back(i);
            for (int i = n - 1; i >= g; --i) order.push_back(i);
        } else {
            // Going back from the last group (g = n - 1 > 0) the list runs from n - 2 down to 0
            // and leaves out the point's own group: n = 4 gives 2, 1, 0.
            for (int i = n - 2; i >= 0; --i) order.push_back(i);
        }
    } else {
        if (g == 0) {
            for (int i = 1; i < n; ++i) order.push_back(i);
            order.push_back(0);
        } else if (g < n - 1) {
            for (int i = g + 1; i < n; ++i) order.push_back(i);
            for (int i = 0; i <= g; ++i) order.push_back(i);
        } else {
            // Going forward from the last group, all groups are tried from 0 and the own group
            // comes last: n = 4, g = 3 gives 0, 1, 2, 3.
            for (int i = 0; i < n; ++i) order.push_back(i);
        }
    }
    return order;
}

}  // namespace

BOOL CGPSPoints::bGetNearPt(const CString& name, CString& nearName, BOOL next) {
    const int n = static_cast<int>(m_GPSPtArray.GetSize());
    // The first group that holds the name and yields a neighbour decides. If the name sits at an
    // end and no other group gives a name, the scan moves on to later groups that hold the same
    // name. FALSE comes only when none of them yields a neighbour.
    for (int g = 0; g < n; ++g) {
        const Hit hit = FindFirst(name, CString(), true, g);
        if (!hit.point) continue;
        const CGPSPointArray* group = GetGroup(g);
        const INT_PTR size = group->GetSize();
        const INT_PTR i = hit.pos;
        // Inside the group: the neighbour by list position, shown or not.
        if (i > 0 && i < size - 1) {
            nearName = group->GetAt(next ? i + 1 : i - 1)->m_strName;
            return TRUE;
        }
        // A lone point (size 1) matches neither end test and falls through to the other groups. So
        // does the first point going back and the last point going forward.
        if (i == 0 && size > 1 && next) {
            nearName = group->GetAt(1)->m_strName;
            return TRUE;
        }
        if (i == size - 1 && i > 0 && !next) {
            nearName = group->GetAt(i - 1)->m_strName;
            return TRUE;
        }
        // At an end of its group: the nearest shown name of another group.
        for (int other : NeighbourGroups(g, n, next != FALSE)) {
            CString found;
            // Going forward takes the other group's first name, going back takes its last name. A
            // group whose getter fails is passed over.
            const BOOL ok = next ? GetGroup(other)->bGetFirstName(found) : GetGroup(other)->bGetLastName(found);
            if (ok) {
                nearName = found;
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CGPSPoints::bRemoveOnePoint(const CString& name, const CString& code) {
    const Hit hit = FindFirst(name, code, true);
    if (!hit.point) return FALSE;
    // The database removal runs first. If it fails, memory is left unchanged and FALSE is
    // returned.
    if (!Db_RemoveOnePoint(hit.group, hit.point)) return FALSE;
    // The database has moved the row; memory follows. The recycle copy goes
    // under the newest recycle row's number.
    bool haveIndex = true;
    int recycleIndex = 0;
    try {
        recycleIndex = Db_GetRecycleIndex();
    } catch (CppSQLite3Exception&) {
        // A thrown query only costs the in-memory recycle copy; the point still leaves its group
        // and TRUE is returned.
        haveIndex = false;  // the copy comes back with the next import of the recycle table
    }
    // The copy is taken while hit.point is still held by its group. Any entry already under the
    // same index is replaced.
    if (haveIndex) m_Recycle[recycleIndex] = std::make_unique<CPointArray>(*hit.point);
    // The name index drops the pointer before the group removes the record, and vSynced runs only
    // after both have changed.
    m_Index.vRemove(hit.point);
    CGPSPointArray* group = GetGroup(hit.group);
    group->m_PointArray.bRemoveAt(hit.pos);
    m_Index.vSynced();
    return TRUE;
}

// Memory changes only after every database step succeeds. A missing entry, a thrown query, an
// out-of-range group or a failed move each return FALSE and keep the recycle entry.
BOOL CGPSPoints::bRestoreRecycledPt(int recycleIndex) {
    auto it = m_Recycle.find(recycleIndex);
    if (it == m_Recycle.end()) return FALSE;
    int baseNumber = 0;
    try {
        baseNumber = Db_GetPtsRecycle_BaseNum(recycleIndex);
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
    // Base numbers count from 1: base number 3 restores into group index 2.
    const int group = baseNumber - 1;
    if (group < 0 || group >= GetGroupCount()) return FALSE;
    Index();
    // A fresh copy is handed on, so the recycle entry stays intact until the append is done. If
    // the database move fails, the unique_ptr frees the copy.
    auto copy = std::make_unique<CPointArray>(*it->second);
    if (!Db_RecyclePt_To_GpsAry(recycleIndex, baseNumber, copy.get())) return FALSE;
    vAppend(group, std::move(copy));
    m_Recycle.erase(it);
    return TRUE;
}

BOOL CGPSPoints::bDeleteRecycledPt(int recycleIndex) {
    auto it = m_Recycle.find(recycleIndex);
    if (it == m_Recycle.end()) return FALSE;
    // The database goes first, then memory, so a failed delete keeps the in-memory copy;
    // bClearRecycle keeps the same order.
    if (!Db_RecyclePt_Delete(recycleIndex)) return FALSE;
    m_Recycle.erase(it);
    return TRUE;
}

BOOL CGPSPoints::bClearRecycle() {
    if (!Db_RecyclePt_Clear()) return FALSE;
    m_Recycle.clear();
    return TRUE;
}

// Takes ownership of point. A non-null point replaces and frees any entry already under that
// index; a null one leaves the bin unchanged.
void CGPSPoints::vAddRecycled(int recycleIndex, CPointArray* point) {
    if (!point) return;
    m_Recycle[recycleIndex].reset(point);
}

// The returned pointer does not own the record and is usable only while the entry stays in the
// bin.
const CPointArray* CGPSPoints::pGetRecycled(int recycleIndex) const {
    auto it = m_Recycle.find(recycleIndex);
    return it == m_Recycle.end() ? nullptr : it->second.get();
}

// A group that holds the named point takes refPt directly. Only when the name is not found is the
// group looked up through m_Stations by the reference point itself.
BOOL CGPSPoints::bReplaceRefPt(CRefPt* refPt, const CString& name) {
    const Hit hit = FindFirst(name, CString(), true);
    if (hit.point) {
        GetGroup(hit.group)->m_RefPt = static_cast<const CRefPt*>(refPt);
        m_Stations.vMove(hit.group, GetGroup(hit.group)->m_RefPt);
        return TRUE;
    }
    if (!refPt) return FALSE;
    Index();
    const int g = m_Stations.nFind(m_GPSPtArray, *refPt);
    if (g < 0) return FALSE;
    GetGroup(g)->m_RefPt = *refPt;
    m_Stations.vMove(g, GetGroup(g)->m_RefPt);
    return TRUE;
}

// Copies the matching group's stored reference point over the caller's object. Nothing changes
// when refPt is null or no group matches.
void CGPSPoints::vRefreshRefPt(CRefPt* refPt) {
    if (!refPt) return;
    Index();
    const int g = m_Stations.nFind(m_GPSPtArray, *refPt);
    if (g < 0) return;
    *refPt = GetGroup(g)->m_RefPt;
    refPt->bComShiftPar(nullptr);  // the shift stays installed
}

BOOL CGPSPoints::bCogoInvCom(const CString& from, const CString& to, double* azimuth, double* horizontal,
                             double* height, double* slope, double* dx, double* dy) {
    XYH a, b;
    // FALSE, with no output written, when either name has no grid coordinates. Null output
    // pointers are skipped.
    if (!bXYHGet(a, from, CString()) || !bXYHGet(b, to, CString())) return FALSE;
    const double ddx = b.x - a.x;
    const double ddy = b.y - a.y;
    // a = (0, 0, 10) and b = (3, 4, 12) give dx 3, dy 4, horizontal 5, height 2 and slope √29 ≈
    // 5.385.
    const double hd = std::hypot(ddx, ddy);
    // The height difference carries no sign, so swapping from and to leaves height, horizontal and
    // slope unchanged.
    const double dh = std::fabs(b.h - a.h);
    if (dx) *dx = ddx;
    if (dy) *dy = ddy;
    if (horizontal) *horizontal = hd;
    if (height) *height = dh;
    if (slope) *slope = std::hypot(hd, dh);
    if (azimuth) *azimuth = dGetAzimuth(ddx, ddy);
    return TRUE;
}

BOOL CGPSPoints::bGetDrawRect(CRectRange* range, int& first) {
    // FALSE when points are hidden overall. TRUE without any work when range is null.
    if (!bShowPoint()) return FALSE;
    if (!range) return TRUE;
    // The map frame's per-point arrays: shown switch and stored grid value
    // without a visit to each record; other forms through the group.
    const kvrtk::CPointDrawCache& points = DrawCache();
    const std::uint8_t* flags = points.Flags();
    // k walks the cache in the same group-then-position order that vBuild fills it, skipping null
    // groups as vBuild does, so the two loops must stay in step.
    size_t k = 0;
    for (INT_PTR g = 0; g < m_GPSPtArray.GetSize(); ++g) {
        CGPSPointArray* group = GetGroup(g);
        if (!group) continue;
        for (INT_PTR i = 0; i < group->GetSize(); ++i, ++k) {
            if (!(flags[k] & kvrtk::CPointDrawCache::kShown)) continue;
            if (flags[k] & kvrtk::CPointDrawCache::kStoredGrid) {
                range->vModiTheRange(first, points.X()[k], points.Y()[k]);
                continue;
            }
            XYH xyh;
            // A point whose conversion fails leaves the range unchanged.
            if (group->bXYHGet(xyh, static_cast<int>(i))) range->vModiTheRange(first, xyh.x, xyh.y);
        }
    }
    return TRUE;
}

BOOL CGPSPoints::bGetContDrawRect(int& first, CRectRange* range) {
    // Unlike bGetDrawRect, this ignores the show state and the cache: every continuous point is
    // converted through its group.
    if (!range) return TRUE;
    for (INT_PTR g = 0; g < m_GPSPtArray.GetSize(); ++g) {
        CGPSPointArray* group = GetGroup(g);
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            if (group->GetAt(i)->uGetPointype() != CPointArray::kContinuous) continue;
            XYH xyh;
            if (group->bXYHGet(xyh, static_cast<int>(i))) range->vModiTheRange(first, xyh.x, xyh.y);
        }
    }
    return TRUE;
}
