// CStakePtChart: the point stakeout window. For every position fix it
// computes the horizontal distance, the azimuth and the elevation angle from
// the surveyor to the design point and the direction of travel, keeps the
// walked trace, and switches between a map view and a fixed-scale close-range
// view (3 m radius) as the surveyor comes near: on below 2.0 m, off again
// beyond 3.0 m.
//
//   CStakePtChart chart;  chart.Create(&owner, CRect(0, 0, 320, 240));
//   chart.m_ObjPt = design;  chart.m_pOption = &doc.m_StakePtOption;
//   for (each fix) { chart.bProcessGPSPT(grid); show(chart.Guidance()); }
//
// Grid coordinates: x north, y east, h height, metres. Azimuths in radians
// clockwise from north.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/stakeout/stake_window.h"
#include "kvrtk/platform/mfc/collections.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/gdi.h"

KVRTK_API_BEGIN

class CStakePtChart : public CStakeWindow {
public:
    CStakePtChart();
    ~CStakePtChart() override;

    // One position fix (grid). Returns the close-range flag after the redraw.
    // A position with a coordinate that is not a finite number is ignored.
    BOOL bProcessGPSPT(XYH pos);
    // Updates the view (and the picture); with TRUE the full extent first.
    // Before the window exists nothing is drawn and the view does not change.
    void Redraw(int fullRange) override;
    // Extent of the target and the trace with a tenth of margin on each side;
    // it is also kept as the saved range of the reset-view request.
    BOOL bGetAllRange() override;
    // Copies the picture to dc, or to the window when dc is null.
    void PasteBmp(CDC* dc) override;
    // Drawing steps of Redraw: the dashed red line to the target, the trace.
    void vDrawDisLine(CRect client);
    void vDrawGPSTrace(CRect client);
    // Centres the view on the target when it has left the view and the
    // option asks to keep the target in view.
    void vSetRange();
    // Local time of day of a GPS time, "hh:mm:ss.ss".
    CString vDisLocalTime(long week, double seconds) const;
    // The text lines of the window, lowest first (only with an option record).
    std::vector<CString> TextLines() const;
    // Rotation of the view: the heading when the map turns with it, else 0.
    double dGetRotation() const;

    // The trace holds every position passed in; the heading starts at 0.0
    // (north) and follows the point rule (kPointHeading).
    XYH m_ObjPt;                      // the design point
    CStakePtOption* m_pOption = nullptr;  // not owned; may be null
    BYTE m_byCloseRange = 0;          // 1 while the close-range view is shown
    CString m_strLabel1, m_strLabel2; // drawn at the top
    int m_nResetView = 0;             // the application asks for the saved range
    double m_dElevAngle = 0.0;        // vertical angle position → target
    XYH m_CurPt;                      // last position passed in
    CString m_strText;
    double m_dGpsSec = 0.0;           // GPS time of the fix
    WORD m_wGpsWeek = 0;

protected:
    // The map pans and zooms by touch only while the map view is shown.
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
};

KVRTK_API_END
