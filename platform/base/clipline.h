// CClipLine: a world segment clipped to what a CRectRange shows.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/mfc/gdi.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CClipLine {
public:
    CClipLine() = default;
    CClipLine(double x1, double y1, double x2, double y2) { vSetLine(x1, y1, x2, y2); }
    void vSetLine(double x1, double y1, double x2, double y2);

    // Clips the segment to the range's extent (in its rotated frame). TRUE
    // when some part is visible; then m_x1..m_y2 hold the visible part in
    // world coordinates and m_pt1, m_pt2 its ends in pixels. A segment of zero
    // length is visible when its point is. FALSE leaves the results unchanged.
    BOOL ClipLine(const CRectRange& range);

    // Liang-Barsky clipping of a segment to an axis-aligned box, edges
    // included; the ends are moved onto the box. FALSE when nothing is inside.
    static BOOL bClipSegment(double& x1, double& y1, double& x2, double& y2, double minX, double minY,
                             double maxX, double maxY);

    // The segment as given.
    double m_inX1 = 0.0, m_inY1 = 0.0, m_inX2 = 0.0, m_inY2 = 0.0;
    // The visible part after a successful ClipLine.
    double m_x1 = 0.0, m_y1 = 0.0, m_x2 = 0.0, m_y2 = 0.0;
    CPoint m_pt1, m_pt2;
    BOOL m_bStartCut = FALSE;  // the start was moved onto the range's edge
    BOOL m_bEndCut = FALSE;
};

KVRTK_API_END
