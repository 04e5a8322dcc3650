// CGPSPoints: the groups of reference stations known only by their identifier.
#include <memory>

#include "kvrtk/model/points.h"

namespace {

// A station whose broadcast position is missing: the same 1 m test as the
// base-error vector of a group uses.
bool bNoStationPosition(const CRefPt& station) { return station.m_xyzGPSBase.dis() < 1.0; }

}  // namespace

BOOL CGPSPoints::bAddOnePtByStationId(const CPointArray& point, CRefPt& refPt, BOOL always) {
    if (!bNoStationPosition(refPt) || refPt.m_strBaseID.IsEmpty()) return FALSE;
    Index();
    for (INT_PTR g = 0; g < m_GPSPtArray.GetSize(); ++g) {
        const CRefPt& station = GetGroup(g)->m_RefPt;
        if (!bNoStationPosition(station) || station.m_strBaseID != refPt.m_strBaseID ||
            station.m_AntType != refPt.m_AntType)
            continue;
        refPt = station;
        refPt.bComShiftPar(nullptr);
        bAddToGroup(static_cast<int>(g), point, always);
        return TRUE;
    }
    auto group = std::make_unique<CGPSPointArray>(refPt);
    const int index = static_cast<int>(m_GPSPtArray.GetSize());
    if (!Db_AddOneBasePt(index, group.get())) return FALSE;
    nAppendGroup(std::move(group));
    refPt = GetGroup(index)->m_RefPt;
    refPt.bComShiftPar(nullptr);
    bAddToGroup(index, point, always);
    return TRUE;
}
