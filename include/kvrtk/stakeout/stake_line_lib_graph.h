// CStakeLineLibGraph: stakeout onto the nearest point of one line of the job's
// line library. The line is the one nearest to the first fix, or the one the
// surveyor taps on the map; the target is always the foot of the
// perpendicular from the position on that line (on its extension beyond
// the ends). There is no close-range view.
//
// Finding the nearest line looks at every line once, on the first fix only;
// later fixes cost the same whatever the size of the library. On a crowded
// map the other lines' names and stations are written only where they do not
// overlap a label already written (the chosen line's labels always are), and
// stations closer than a mark's size are thinned.
//
//   CStakeLineLibGraph g;  g.Create(&owner, CRect(0, 0, 320, 240));
//   g.m_pLines = doc.m_pLines;  g.m_pOption = &doc.m_StakeLineOption;
//   for (each fix) if (g.bProcessGPSPT(grid)) show(g.m_nLine, g.Guidance());
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>

#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/geometry.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/stakeout/stake_window.h"
#include "kvrtk/platform/mfc/collections.h"
#include "kvrtk/platform/mfc/gdi.h"

KVRTK_API_BEGIN

class CStakeLineLibGraph : public CStakeWindow {
public:
    CStakeLineLibGraph();
    ~CStakeLineLibGraph() override;

    // One fix; FALSE when no line can be chosen (or the position is not finite).
    BOOL bProcessGPSPT(XYH pos);
    void Redraw(int fullRange) override;
    // Extent of the whole line library and the trace; FALSE without a library.
    BOOL bGetAllRange() override;
    void PasteBmp(CDC* dc) override;
    // The trace, when the option records it.
    void vDrawGPSTrace(CRect client);
    // A line picked on the map becomes the chosen line (index into the
    // library; a negative or unknown index keeps the present choice).
    void vChooseLine(int index);
    // The chosen line, or null (none chosen, or no longer in the library).
    CLineArray* pChosenLine() const;
    double dGetRotation() const;

    // The heading starts as kNoHeading and follows the line rule
    // (kLineHeading); a new choice of line takes a heading at the next fix.
    XYH m_ObjPt;                          // foot on the chosen line
    CLines* m_pLines = nullptr;           // not owned
    int m_nLine = -1;                     // chosen line; -1 none yet
    XYH m_StartPt, m_EndPt;               // ends of the chosen line
    CStakeLineOption* m_pOption = nullptr;  // not owned; null: the defaults
    int m_nNewChoice = 0;
    double m_dLineAngle = 0.0;
    std::unique_ptr<XYH> m_pCurPt;
    std::unique_ptr<XYH> m_pPrePt;

protected:
    const CStakeLineOption& Option() const;
    // A tap on a line (plain tap mode) chooses it.
    void OnLButtonDown(UINT flags, CPoint pt) override;
};

KVRTK_API_END
