// CContPtGraph: the track of continuous-mode survey points on a small map,
// drawn from the job's continuous points and extended point by point as
// they arrive.
//
// Usage:
//     CContPtGraph g;
//     g.m_pDoc = &doc;                       // not owned
//     g.Create(&owner, CRect(0, 0, 240, 160));
//     g.vDrawPoint(newPoint);                // each new continuous point (grid)
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/mygraph.h"
#include "kvrtk/platform/datum/kvdatum.h"

KVRTK_API_BEGIN

class CRTKDoc;

class CContPtGraph : public CMyGraph {
public:
    CContPtGraph();
    ~CContPtGraph() override;

    // Adds one point to the track on screen: nothing when it lies outside the
    // range or the window does not exist; otherwise a blue line from the last
    // point drawn, a small blue circle, and the count grows by one.
    void vDrawPoint(XYH p);

    BOOL bGetAllRange() override;
    void Redraw(int full) override;

    CRTKDoc* m_pDoc = nullptr;  // not owned
    int m_nDrawCount = 0;       // points drawn since the last redraw
    XYH m_LastPt;               // the last point drawn
};

KVRTK_API_END
