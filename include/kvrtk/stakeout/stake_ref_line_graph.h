// CStakeRefLineGraph: stakeout onto a straight line through two existing
// points of the job (a line that is not in the line library). The target is
// the foot of the perpendicular from the position on the line or its straight
// extension, at the line's own height there. No close-range view.
//
//   CStakeRefLineGraph g;  g.Create(&owner, CRect(0, 0, 320, 240));
//   g.m_pOption = &doc.m_StakeLineOption;
//   if (!g.bSetRefPoints(a, b)) refuse("the two points coincide");
//   for (each fix) { g.bProcessGPSPT(grid); show(g.Guidance()); }
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>

#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/geometry.h"
#include "kvrtk/model.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/stakeout/stake_window.h"
#include "kvrtk/platform/mfc/collections.h"
#include "kvrtk/platform/mfc/gdi.h"

KVRTK_API_BEGIN

class CStakeRefLineGraph : public CStakeWindow {
public:
    CStakeRefLineGraph();
    ~CStakeRefLineGraph() override;

    // Sets the two points (not owned) and fills the reference line through
    // their grid coordinates and its direction. FALSE, with nothing changed,
    // for a missing point or two points less than 0.005 m apart.
    BOOL bSetRefPoints(CPointArray* first, CPointArray* second);

    // One fix. TRUE after the redraw; FALSE with only the positions changed
    // when the reference line has no direction, or for a position that is not
    // finite.
    BOOL bProcessGPSPT(XYH pos);
    void Redraw(int fullRange) override;
    // Extent of the two points and the trace; FALSE (view unchanged) when
    // either point is missing.
    BOOL bGetAllRange() override;
    void PasteBmp(CDC* dc) override;
    // The trace, when the option records it.
    void vDrawGPSTrace(CRect client);
    double dGetRotation() const;

    // The heading starts as kNoHeading and follows the reference-line rule
    // (kRefLineHeading).
    XYH m_ObjPt;                          // foot of the perpendicular
    CPointArray* m_pPt1 = nullptr;        // not owned
    CPointArray* m_pPt2 = nullptr;        // not owned
    CLineArray m_RefLine;                 // line type 1 through the two points
    CStakeLineOption* m_pOption = nullptr;  // not owned; null: the defaults
    double m_dLineAngle = 0.0;
    BYTE m_byFirstDraw = 1;
    BYTE m_byRestore = 0;
    std::unique_ptr<XYH> m_pCurPt;
    std::unique_ptr<XYH> m_pPrePt;

protected:
    const CStakeLineOption& Option() const;
};

KVRTK_API_END
