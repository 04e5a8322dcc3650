// CStakeGraph: the guidance window for stakeout against a line-based design in
// the field: a design point of a line (CStakeLinePar), a road point with its
// road direction and side (CStakeHorPtParment), the nearest point of a quake
// line, and station and offset read-outs against a reference line. It draws
// at a fixed 0.04 m per pixel, turned so that the direction of travel points
// up: a close view with the target marks within 3.0 m of the target, a far
// view with an arrow to the target beyond. It beeps (MessageBeep(0)) on every
// fix at or within the tolerance of its option record.
//
//   CStakeGraph g;  g.Create(&owner, CRect(0, 0, 320, 240));
//   g.m_pQuakeLine = &quake;
//   for (each fix) if (g.bProcessGPSPT(grid)) show(g.Guidance());
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>

#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/geometry.h"
#include "kvrtk/stakeout/stake_graph_option.h"
#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/stakeout/stake_hor_pt_parment.h"
#include "kvrtk/stakeout/stake_line_par.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/dc.h"
#include "kvrtk/platform/mfc/gdi.h"
#include "kvrtk/platform/mfc/wnd.h"

KVRTK_API_BEGIN

class CStakeGraph : public CWnd {
public:
    CStakeGraph();
    ~CStakeGraph() override;

    // Creates the window and its off-screen picture.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id = 0);
    using CWnd::Create;
    // (Re)creates the off-screen picture at the client size and redraws.
    void InvalidateCtrl();
    // Copies the picture to dc, or to the window when dc is null.
    void PasteBmp(CDC* dc);

    // One fix. FALSE, with nothing changed, when the position moved less than
    // 0.005 m since the last accepted one or is not finite; else TRUE after
    // the redraw.
    BOOL bProcessGPSPT(XYH pos);
    // The four target processors, run in this order; each one whose design
    // pointer is set overwrites the target (the reference-line one only adds
    // the station and offset read-outs, and the road one has nothing to do).
    void vProcressLineGPSPT(XYH pos);
    void vProcressRoadGPSPT(XYH pos);
    void vProcressQuakeGPSPT(XYH pos);
    void vProcressRefLineGPSPT(XYH pos);
    // Chooses the view and its range for the last fix and draws the picture.
    void Redraw();
    // Compass rose turned by angle; the target arrow; the road arrow.
    void DrawCompass(CDC* dc, int x, int y, int radius, double angle);
    void DrawObjDir(CDC* dc, int x, int y, int radius, double angle);
    void DrawRoadDir(CDC* dc, int x, int y, int radius, double angle);
    // The line of the line design and the quake line with its named points.
    void vDrawLine(const CRectRange& range, const CRectRange& second, const CRect& client);
    void vDrawQuakeLine(const CRectRange& range, const CRectRange& second, const CRect& client);
    // TRUE while the close view is shown (distance at most 3.0 m).
    BOOL bCloseView() const { return m_bCloseView; }
    // Bearing of the target relative to the direction of travel, [0, 2π).
    double dTargetBearing() const;
    // The guidance of the last accepted fix (valid is false before).
    const KvStakeGuidance& Guidance() const { return m_Guidance; }
    // Turn of the picture, -heading in [0, 2π), so that the direction of
    // travel is up; the compass rose is drawn turned by it.
    double dViewAngle() const;

    XYH m_LastPt;                     // last accepted position
    // The heading starts at 0.0 and follows the road rule (kRoadHeading):
    // its anchor is where the heading was last computed.
    CStakeHeading m_Heading{kRoadHeading};
    XYH m_ObjPt;                      // current design point
    double m_dDis = 0.0;
    double m_dAzi = 0.0;
    double m_dAzi2 = 0.0;             // copy of the azimuth for the display
    double m_dDirect = 0.0;           // direction of travel [0, 2π)
    CString m_strObjName;             // drawn beside the target
    CLineArray* m_pRefLine = nullptr; // not owned: station and offset read-outs
    // Reference-line read-outs, created on first use.
    std::unique_ptr<XYH> m_pRefFoot;
    std::unique_ptr<double> m_pdRefStation;  // of the position
    std::unique_ptr<double> m_pdRefOffset;   // of the position
    std::unique_ptr<double> m_pdObjStation;  // of the target
    CStakeGraphOption m_Option;
    CLineArray* m_pLine = nullptr;          // not owned
    CStakeLinePar* m_pLinePar = nullptr;    // not owned
    CStakeHorPtParment* m_pRoadPt = nullptr;  // not owned
    double m_dRoadDir = 0.0;                // road direction at the target
    CLineArray* m_pQuakeLine = nullptr;     // not owned; a CQuakLine draws its points

    CRectRange m_Range;               // the view of the last redraw
    CDC m_dcMem;                      // the off-screen picture
    CBitmap m_bmpMem;

protected:
    void OnPaint() override;
    bool m_bHasLast = false;          // no fix accepted yet
    KvStakeGuidance m_Guidance;
    BOOL m_bCloseView = FALSE;
};

KVRTK_API_END
