// CStakeLineGraph: the line stakeout window. It sends the surveyor to a design
// point of one line (CStakeLinePar: the nearest point, a station, a station
// with offset and height difference, or a station with angle and length),
// computes distance and azimuth to it and the direction of travel (relative
// to the line when the view turns with the line), keeps the walked trace
// while the surveyor moves, and gives the station read-out of the position.
//
//   CStakeLineGraph g;  g.Create(&owner, CRect(0, 0, 320, 240));
//   g.m_pLine = line;  g.m_pPar = &par;  g.m_pOption = &doc.m_StakeLineOption;
//   for (each fix) { g.bProcessGPSPT(grid); show(g.Guidance()); }
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>

#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/geometry.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/stakeout/stake_line_par.h"
#include "kvrtk/stakeout/stake_window.h"
#include "kvrtk/platform/mfc/collections.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/gdi.h"

KVRTK_API_BEGIN

class CStakeLineGraph : public CStakeWindow {
public:
    CStakeLineGraph();
    ~CStakeLineGraph() override;

    // One position fix (grid); returns the close-range flag after the redraw.
    // FALSE with nothing but the positions changed when line or parameters
    // are missing or the line has no direction (no design point exists); a
    // position that is not finite is ignored.
    BOOL bProcessGPSPT(XYH pos);
    void Redraw(int fullRange) override;
    // Extent of the line, the design point and the trace (no margin). FALSE
    // without line or parameters or when the design point cannot be computed;
    // the view then stays as it was.
    BOOL bGetAllRange() override;
    void PasteBmp(CDC* dc) override;
    void InvalidateCtrl(BOOL full = TRUE) override;
    // The trace, when the option records it.
    void vDrawGPSTrace(CRect client);
    // Station read-out of the position in the given box (Chinese screens).
    void vDisStation(CDC* dc, int x, int y, int width, int height, bool afterStart);
    // Station of the current position's foot on the line, as the station
    // read-out writes it ("里程:1+234.500"); empty without a position.
    CString strDisStation(bool afterStart) const;
    // The station text for a station and the side of the start.
    static CString strStationReadout(double station, bool afterStart);
    double dGetRotation() const;
    // TRUE unless the design point lies before the start of the line.
    bool bDesignAfterStart() const;

    // The trace holds the positions recorded while moving; the heading starts
    // at 0.0 and follows the line rule (kLineHeading), relative to the line
    // when the view turns with it.
    XYH m_DesignPt;                       // the computed target
    CLineArray* m_pLine = nullptr;        // not owned
    CStakeLinePar* m_pPar = nullptr;      // not owned
    CStakeLineOption* m_pOption = nullptr;  // not owned; null: the defaults
    double m_dLineAngle = 0.0;
    BYTE m_byCloseRange = 0;
    BYTE m_byFirstDraw = 1;
    BYTE m_byRestore = 0;
    std::unique_ptr<XYH> m_pCurPt;        // from the first fix
    std::unique_ptr<XYH> m_pPrePt;        // from the second fix

protected:
    const CStakeLineOption& Option() const;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
};

KVRTK_API_END
