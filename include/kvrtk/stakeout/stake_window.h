// CStakeWindow: what the map-based stakeout windows (point, line, line
// library, reference line) have in common: the walked trace, the direction of
// travel under the window's heading rule, the range kept for the reset view,
// and the guidance value of the last fix, which the window draws and the
// application reads (Guidance()).
//
// A window computes its value in bProcessGPSPT and takes it in with
// vTakeGuidance; its Redraw opens with pBeginRedraw and draws from the value
// and its view state. See stakeout/stake_guidance.cpp for the whole picture.
//
// Grid coordinates: x north, y east, h height, metres. Azimuths in radians
// clockwise from north; headings in [0, 2π) or kNoHeading.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/mygraph.h"
#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/collections.h"
#include "kvrtk/stakeout/stake_guidance.h"

KVRTK_API_BEGIN

class CStakeWindow : public CMyGraph {
public:
    ~CStakeWindow() override;

    // The guidance of the last fix that had a target (valid is false before).
    const KvStakeGuidance& Guidance() const { return m_Guidance; }
    // Bearing of the target relative to the direction of travel, in [0, 2π);
    // kNoHeading without a heading.
    double dTargetBearing() const;

    CArray<XYH, const XYH&> m_Trace;  // the walked trace, oldest first
    double m_dDis = 0.0;              // horizontal distance position → target, m
    double m_dAzi = 0.0;              // azimuth position → target, (−π, π]
    double m_dDirect;                 // direction of travel [0, 2π); kNoHeading: none
    CRectRange m_SaveRange;           // the range the view goes back to

protected:
    // `startHeading`: the heading before the first one is measured (north,
    // 0.0, for the point and line windows, kNoHeading for the others).
    CStakeWindow(const KvHeadingRule& rule, double startHeading);

    // Takes in the guidance computed for a fix: distance and azimuth, and the
    // heading and bearing as the window now stands.
    void vTakeGuidance(const KvStakeGuidance& guidance);
    // The close-range view as the last redraw left it.
    void vTakeCloseRange(BYTE flag) { m_Guidance.closeRange = flag != 0; }
    // The opening of every Redraw: nothing before the window exists (null);
    // otherwise the full extent first when asked, the client rectangle in
    // `client`, a white picture, and the picture's device context.
    CDC* pBeginRedraw(int fullRange, CRect& client);
    // Takes every trace point into an extent being built.
    void vTakeInTrace(CRectRange& range, int& first) const;
    // The trace as the windows draw it, in the present range.
    void vDrawTrace();
    // The position's symbol and the dashed guides from it: red to the target,
    // magenta to the line's ends (those given). Nothing when the position is
    // missing or out of view.
    void vDrawGuides(CDC* dc, const XYH* position, const XYH& target, const XYH* start, const XYH* end);

    CStakeHeading m_Heading;
    KvStakeGuidance m_Guidance;
};

KVRTK_API_END
