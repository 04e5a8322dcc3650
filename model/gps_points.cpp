// CGPSPoints: lifecycle, adding and the look-ups by name and index.
#include <memory>

#include "kvrtk/model/points.h"
#include "kvrtk/sqlite.h"  // CppSQLite3Exception: what the row store's queries throw
#include "model/name_key.h"
#include "model/point_draw_cache.h"
#include "kvrtk/platform/win/win.h"

IMPLEMENT_SERIAL(CGPSPoints, CObject, VERSIONABLE_SCHEMA | 1)

CGPSPoints::CGPSPoints() { vInit(); }

CGPSPoints::~CGPSPoints() { vDeleteGroups(); }

void CGPSPoints::vDeleteGroups() {
    m_GPSPtArray.vRemoveAll();
    m_Index.vClear();
    m_Stations.vClear();
}

CGPSPointArray* CGPSPoints::GetGroup(INT_PTR index) const {
    return static_cast<CGPSPointArray*>(m_GPSPtArray.GetAt(index));
}

void CGPSPoints::vRebuildIndex() {
    m_Index.vBuild(m_GPSPtArray);
    m_Stations.vBuild(m_GPSPtArray);
}

kvrtk::CPointNameIndex& CGPSPoints::Index() {
    if (!m_Index.bSameShape(m_GPSPtArray)) vRebuildIndex();
    return m_Index;
}

int CGPSPoints::nAppendGroup(std::unique_ptr<CGPSPointArray> group) {
    Index();  // brought up to date before the shape changes
    CGPSPointArray* raw = group.get();
    const int g = static_cast<int>(m_GPSPtArray.Add(group.release()));
    m_Index.vAddGroup(raw);
    m_Stations.vAdd(g, raw->m_RefPt);
    if (m_pUndo) m_pUndo->push_back(Undo{Undo::kNewGroup, g, nullptr, nullptr});
    return g;
}

void CGPSPoints::vInit() {
    vDeleteGroups();
    auto group = std::make_unique<CGPSPointArray>();
    CGPSPointArray* raw = group.get();
    nAppendGroup(std::move(group));
    // A job database without a base row gets the row of group 0. Without a
    // usable database there is nothing to register.
    try {
        if (Db_GetBaseCount() == 0) Db_AddOneBasePt(0, raw);
    } catch (CppSQLite3Exception&) {
    }
    m_uShow = kDefaultShow;
}

// ---- adding ----------------------------------------------------------------

void CGPSPoints::vAppend(int group, std::unique_ptr<CPointArray> point) {
    CGPSPointArray* g = GetGroup(group);
    CPointArray* raw = point.get();
    const INT_PTR pos = g->m_PointArray.Add(point.release());
    m_Index.vAdd(group, raw, pos);
    m_Index.vSynced();
    if (m_pUndo) m_pUndo->push_back(Undo{Undo::kAppend, group, raw, nullptr});
}

BOOL CGPSPoints::bAddToGroup(int group, const CPointArray& point, BOOL always) {
    CGPSPointArray* g = GetGroup(group);
    if (!g) return FALSE;
    if (!always) {
        if (point.uDataGetPtType() != CPointArray::kNormalKeyed) MessageBeep(0);
        // A record of the same name in this group, shown or hidden, is replaced.
        const Hit hit = FindFirst(point.m_strName, CString(), false, group);
        if (hit.point) {
            // The row to replace is exactly the existing record's: with its
            // row number in the replacement the table deletes that row alone
            // (by key), not every row of the name in the group, which would
            // also take the rows of same-named records added with `always`
            // and cost a scan of the whole table.
            CPointArray replacement(point);
            if (replacement.nGetDbIndex() == 0 && hit.point->nGetDbIndex() != 0)
                replacement.vSetDbIndex(hit.point->nGetDbIndex());
            if (g->DB_Gps_ReplacePt(group, &replacement, hit.point)) {
                if (m_pUndo)
                    m_pUndo->push_back(Undo{Undo::kReplace, group, hit.point, std::make_unique<CPointArray>(*hit.point)});
                hit.point->vReplace(replacement);
            }
            return FALSE;  // nothing was added
        }
    } else {
        Index();
    }
    auto copy = std::make_unique<CPointArray>(point);
    if (!g->DB_Gps_AddOnePt(group, copy.get())) return FALSE;
    if (always && copy->uDataGetPtType() != CPointArray::kNormalKeyed) MessageBeep(0);
    vAppend(group, std::move(copy));
    return TRUE;
}

BOOL CGPSPoints::bAddOnePt(const CPointArray& point, CRefPt* refPt, BOOL always) {
    if (!refPt) {
        if (m_GPSPtArray.GetSize() == 0) {
            // A library loaded with no group at all gets its group 0 back
            // instead of adding to a group that is not there.
            auto group = std::make_unique<CGPSPointArray>();
            try {
                if (Db_GetBaseCount() == 0 && !Db_AddOneBasePt(0, group.get())) return FALSE;
            } catch (CppSQLite3Exception&) {
                return FALSE;
            }
            nAppendGroup(std::move(group));
        }
        bAddToGroup(0, point, always);
        return TRUE;
    }
    // A station known only by its identifier (no broadcast position) is
    // found by that identifier: by position it would be taken for group 0.
    if (refPt->m_xyzGPSBase.dis() < 1.0 && !refPt->m_strBaseID.IsEmpty())
        return bAddOnePtByStationId(point, *refPt, always);
    // The first group of the same station, from the station index.
    Index();
    const int found = m_Stations.nFind(m_GPSPtArray, *refPt);
    if (found >= 0) {
        // The caller's reference point takes the stored shift and type; the
        // group's shift stays installed.
        *refPt = GetGroup(found)->m_RefPt;
        refPt->bComShiftPar(nullptr);
        bAddToGroup(found, point, always);
        return TRUE;
    }
    auto group = std::make_unique<CGPSPointArray>(*refPt);
    const int index = static_cast<int>(m_GPSPtArray.GetSize());
    if (!Db_AddOneBasePt(index, group.get())) return FALSE;
    nAppendGroup(std::move(group));
    // The station itself goes first, as a base station point in WGS-84
    // Earth-centred form. A group read back from a text form brings its
    // station point as its first record: that record is the station point,
    // and no second one is made from the station ("Base:Base:...").
    if (point.uGetPointype() == CPointArray::kBaseStation) {
        bAddToGroup(index, point, always);
        return TRUE;
    }
    CPointArray base;
    base.m_GPSPoint.XYZ84Set(refPt->m_xyzGPSBase);
    base.vSetPointType(CPointArray::kBaseStation);
    base.m_strName = CString(L"Base:") + point.m_strName;
    bAddToGroup(index, base, always);
    bAddToGroup(index, point, always);
    return TRUE;
}

BOOL CGPSPoints::bAddPoints(CGPSPointArray* group) {
    if (!group) return FALSE;
    for (INT_PTR i = 0; i < group->GetSize(); ++i) bAddOnePt(*group->GetAt(i), &group->m_RefPt, FALSE);
    return TRUE;
}

// ---- look-ups ----------------------------------------------------------------

CGPSPoints::Hit CGPSPoints::FindFirst(const CString& name, const CString& code, bool shownOnly, int group) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        kvrtk::CPointNameIndex& index = Index();
        bool stale = false;
        std::uint32_t e = index.uFind(name, stale);
        for (; e != kvrtk::CPointNameIndex::kNone; e = index.At(e).next) {
            kvrtk::CPointNameIndex::Entry& entry = index.At(e);
            if (group >= 0 && entry.group != group) {
                if (entry.group > group) break;  // chains are in library order
                continue;
            }
            const INT_PTR pos = kvrtk::CPointNameIndex::nLocate(m_GPSPtArray, entry);
            if (pos < 0 || !kvrtk::bSameName(entry.point->m_strName, name)) {
                stale = true;  // the record moved, went or was renamed behind the library's back
                break;
            }
            if (shownOnly && !entry.point->bShowPoint()) continue;
            if (!code.IsEmpty() && entry.point->m_strCode != code) continue;
            return Hit{entry.group, pos, entry.point};
        }
        if (!stale) return Hit{};
        vRebuildIndex();
    }
    return Hit{};
}

CPointArray* CGPSPoints::pGetPoint(const CString& name, const CString& code) {
    return FindFirst(name, code, true).point;
}

int CGPSPoints::GetSize(BOOL withGroups) const {
    int count = 0;
    for (INT_PTR g = 0; g < m_GPSPtArray.GetSize(); ++g) {
        const CGPSPointArray* group = GetGroup(g);
        for (INT_PTR i = 0; i < group->GetSize(); ++i)
            if (group->GetAt(i)->bShowPoint()) ++count;
        if (withGroups) ++count;
    }
    return count;
}

CPointArray* CGPSPoints::pGetPoint(int n) {
    if (n < 0 || n >= GetSize(FALSE)) return nullptr;
    INT_PTR left = n;
    for (INT_PTR g = 0; g < m_GPSPtArray.GetSize(); ++g) {
        const CGPSPointArray* group = GetGroup(g);
        if (left < group->GetSize()) {
            CPointArray* point = group->GetAt(left);
            return point->bShowPoint() ? point : nullptr;
        }
        left -= group->GetSize();
    }
    return nullptr;
}

BOOL CGPSPoints::bGetIndex(int& group, const CString& name, const CString& code) {
    const Hit hit = FindFirst(name, code, true);
    if (!hit.point) return FALSE;
    group = hit.group;
    return TRUE;
}

BOOL CGPSPoints::bGetPoint(const CString& name, CPointArray& out) {
    const Hit hit = FindFirst(name, CString(), true);
    if (!hit.point) return FALSE;
    XYH xyh;
    if (!GetGroup(hit.group)->bXYHGet(hit.point, xyh)) return FALSE;
    out.m_strName = hit.point->m_strName;
    out.m_strCode = hit.point->m_strCode;
    out.vSetPointType(hit.point->uGetPointype());
    out.m_GPSPoint.XYHSet(xyh);
    return TRUE;
}

BOOL CGPSPoints::bGetPoint(const CString& name, CPointArray** point, CRefPt** refPt) {
    const Hit hit = FindFirst(name, CString(), true);
    if (point) *point = hit.point;
    if (refPt) *refPt = hit.point ? &GetGroup(hit.group)->m_RefPt : nullptr;
    return hit.point ? TRUE : FALSE;
}

BOOL CGPSPoints::bGetPoint(int group, int index, CPointArray& out) {
    const CGPSPointArray* g = GetGroup(group);
    if (!g || index < 0 || index >= g->GetSize()) return FALSE;
    const CPointArray* point = g->GetAt(index);
    if (!point->bShowPoint()) return FALSE;
    // The grid value of the first point of that name and code in any group.
    XYH xyh;
    if (!bXYHGet(xyh, point->m_strName, point->m_strCode)) return FALSE;
    out.m_strName = point->m_strName;
    out.m_strCode = point->m_strCode;
    out.vSetPointType(point->uGetPointype());
    out.m_GPSPoint.XYHSet(xyh);
    return TRUE;
}

BOOL CGPSPoints::bGetPoint_New(int group, int index, CPointArray& out) {
    CGPSPointArray* g = GetGroup(group);
    if (!g || index < 0 || index >= g->GetSize()) return FALSE;
    const CPointArray* point = g->GetAt(index);
    if (!point->bShowPoint()) return FALSE;
    XYH xyh;
    if (!g->bXYHGet(point, xyh)) return FALSE;
    out.m_strName = point->m_strName;
    out.m_strCode = point->m_strCode;
    out.vSetPointType(point->uGetPointype());
    out.m_GPSPoint.XYHSet(xyh);
    return TRUE;
}

// The by-name coordinate getters: the first group holding the name and code,
// then that group's first shown point of the name (any code).
BOOL CGPSPoints::bXYHGet(XYH& xyh, const CString& name, const CString& code) {
    int g = -1;
    if (!bGetIndex(g, name, code)) return FALSE;
    return GetGroup(g)->bXYHGet(FindFirst(name, CString(), true, g).point, xyh);
}

BOOL CGPSPoints::bBLHGet(BLH& blh, const CString& name, const CString& code) {
    int g = -1;
    if (!bGetIndex(g, name, code)) return FALSE;
    return GetGroup(g)->bBLHGet(FindFirst(name, CString(), true, g).point, blh);
}

BOOL CGPSPoints::bBLH84Get(BLH& blh, const CString& name, const CString& code) {
    int g = -1;
    if (!bGetIndex(g, name, code)) return FALSE;
    return GetGroup(g)->bBLH84Get(FindFirst(name, CString(), true, g).point, blh);
}

BOOL CGPSPoints::bXYZ84Get(XYZ& xyz, const CString& name, const CString& code) {
    int g = -1;
    if (!bGetIndex(g, name, code)) return FALSE;
    return GetGroup(g)->bXYZ84Get(FindFirst(name, CString(), true, g).point, xyz);
}

BOOL CGPSPoints::bGetError(XYH& error, const CString& name) {
    const Hit hit = FindFirst(name, CString(), true);
    return hit.point ? hit.point->m_GPSPoint.bGetError(error) : FALSE;
}

BOOL CGPSPoints::bGetTime(PointTime& time, const CString& name) {
    const Hit hit = FindFirst(name, CString(), true);
    return hit.point ? hit.point->m_GPSPoint.bGetTime(time) : FALSE;
}

int CGPSPoints::nPointArray(const CString& name) { return FindFirst(name, CString(), true).group; }

BOOL CGPSPoints::bExistPoint(const CString& name) { return FindFirst(name, CString(), true).point ? TRUE : FALSE; }

BOOL CGPSPoints::bExistPoint(const CString& name, BYTE type) {
    const CPointArray* point = FindFirst(name, CString(), true).point;
    return point && point->uGetPointype() == type ? TRUE : FALSE;
}

CString CGPSPoints::strGetEndPtName() const {
    const CGPSPointArray* last = GetGroup(m_GPSPtArray.GetSize() - 1);
    if (!last || last->GetSize() == 0) return CString(L"?");
    return last->GetAt(last->GetSize() - 1)->m_strName;
}

CString CGPSPoints::strGetEndPtCode(const CString& name) {
    const CGPSPointArray* last = GetGroup(m_GPSPtArray.GetSize() - 1);
    if (!last || last->GetSize() == 0) return CString(L"?");
    if (name.IsEmpty()) return last->GetAt(last->GetSize() - 1)->m_strCode;
    const CPointArray* point = pGetPoint(name, CString());
    return point ? point->m_strCode : CString(L"?");
}

BOOL CGPSPoints::bGetOneGPSPoint(COneGPSPoint& handle, const CString& name) {
    const Hit hit = FindFirst(name, CString(), true);
    if (!hit.point) return FALSE;
    handle.vInit();
    handle.vLink(&GetGroup(hit.group)->m_RefPt, hit.point);
    return TRUE;
}

namespace {

template <class Pred>
BOOL AnyPoint(const CMyObArray& groups, bool shownOnly, Pred pred) {
    for (INT_PTR g = 0; g < groups.GetSize(); ++g) {
        const auto* group = static_cast<const CGPSPointArray*>(groups.GetAt(g));
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            const CPointArray* point = group->GetAt(i);
            if (shownOnly && !point->bShowPoint()) continue;
            if (pred(*point)) return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

BOOL CGPSPoints::bHasStakePt() const {
    return AnyPoint(m_GPSPtArray, true, [](const CPointArray& p) { return p.uGetPointype() == CPointArray::kAsStaked; });
}

BOOL CGPSPoints::bHasMeaPt() const {
    return AnyPoint(m_GPSPtArray, true, [](const CPointArray& p) {
        const BYTE t = p.uGetPointype();
        return t == 0 || t == 1 || t == 10 || t == 11 || t == 17;
    });
}

BOOL CGPSPoints::bHasPowerPt() const {
    return AnyPoint(m_GPSPtArray, false, [](const CPointArray& p) {
        CString code(p.m_strCode);
        code.MakeUpper();
        code.Trim();
        return code == CString(L"POWER") || code == CString(L"DAOHENG");
    });
}
