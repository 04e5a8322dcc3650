// CComDistGraph: the small map of the distance screen. Mode 0 gives the
// horizontal distance between two points; mode 1 the distance from a point to
// a line and the foot of the perpendicular on the infinite line through the
// line's start and end (its height interpolated along the line), so the
// distance is the perpendicular one even beyond the segment's ends.
//
// Usage:
//     CComDistGraph g;                   // g.Create(&owner, rect) to draw it
//     g.m_nMode = 1; g.m_arrPts = {p}; g.m_pLine = &line; g.m_nDraw = 1;
//     g.vComDist();
//     CString text = g.strComDist();     // "Computed H. Dist:\r\n5.000\r\n"
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <vector>

#include "kvrtk/platform/base/mygraph.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/geometry.h"

KVRTK_API_BEGIN

class CComDistGraph : public CMyGraph {
public:
    CComDistGraph();
    ~CComDistGraph() override;

    // Empties the results; in mode 1 with a line, appends the foot of the
    // perpendicular from the first point when the line has a direction.
    void vComDist();
    // The result text in the user's language; empty when the mode's data are
    // incomplete (mode 0 needs exactly two points, mode 1 one point and one foot).
    CString strComDist() const;

    BOOL bGetAllRange() override;
    void Redraw(int full) override;

    int m_nMode = -1;                 // 0 point to point, 1 point to line
    int m_nDraw = 0;                  // draws only while non-zero
    std::vector<XYH> m_arrPts;        // the two points of mode 0, the point of mode 1
    std::vector<XYH> m_arrResult;     // the foot of mode 1
    CLineArray* m_pLine = nullptr;    // the line of mode 1, not owned
};

KVRTK_API_END
