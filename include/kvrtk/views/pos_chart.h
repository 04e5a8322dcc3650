// CPosChart: the target chart that shows how position fixes scatter while a
// point is observed. The first fix (new-centre flag set) becomes the centre;
// every fix is a blue dot. Three black circles and a dashed grid give the
// scale: with half range R (metres from the centre to the chart's edge) the
// circles have radii R, R/2 and R/10, labelled "%.3fm".
//
// Usage:
//     CPosChart chart;
//     chart.m_dHalfRange = 0.05;                      // before Create, or call Redraw after
//     chart.Create(&owner, CRect(0, 0, 240, 240));
//     chart.vDrawPoint(XYHFromFix(first), TRUE);      // centre, earlier dots wiped
//     chart.vDrawPoint(XYHFromFix(next), FALSE);      // one dot per fix
//     chart.SaveAsPng("chart.png");
//
// The circles are laid out on the client width (a square client shows them
// round within the frame). Fixes beyond the square are mapped like any other
// and clipped by the window.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/dc.h"
#include "kvrtk/platform/mfc/wnd.h"

KVRTK_API_BEGIN

class CPosChart : public CWnd {
public:
    CPosChart();
    ~CPosChart() override;

    // Creates the window and its off-screen picture. Returns 1 (0 when the
    // window exists already).
    BOOL Create(CWnd* parent, const RECT& rect, UINT id = 0);
    using CWnd::Create;
    // Creates the off-screen picture at the client size and redraws.
    void InvalidateCtrl();
    // Draws the background and copies it to the window.
    void Redraw(int full);
    // Background: white, three circles, dashed frame and grid, the labels.
    void vDrawBack();
    // One fix in grid coordinates; with bNewCenter the chart is centred on it
    // and the earlier dots are wiped.
    void vDrawPoint(const XYH& pos, BOOL bNewCenter);
    // Copies the off-screen picture to dc, or to the window when dc is null.
    void PasteBmp(CDC* dc);
    // Label of circle 0 (the small one), 1 (the middle one) or 2 (the chart's edge).
    CString strLabel(int circle) const;

    CRectRange m_rectRange;
    CDC m_dcMem;
    CBitmap m_bmpMem;
    double m_dHalfRange = 100.0;  // metres

protected:
    void OnPaint() override;
};

KVRTK_API_END
