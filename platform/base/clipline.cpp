#include "kvrtk/platform/base/clipline.h"

#include "kvrtk/platform/mfc/clip_segment.h"

#include <cmath>

void CClipLine::vSetLine(double x1, double y1, double x2, double y2) {
    m_inX1 = x1;
    m_inY1 = y1;
    m_inX2 = x2;
    m_inY2 = y2;
}

BOOL CClipLine::bClipSegment(double& x1, double& y1, double& x2, double& y2, double minX, double minY,
                             double maxX, double maxY) {
    return kvClipSegment(x1, y1, x2, y2, minX, minY, maxX, maxY);
}

BOOL CClipLine::ClipLine(const CRectRange& range) {
    if (range.bIsEmpty()) return FALSE;
    double ax, ay, bx, by;
    range.vToView(m_inX1, m_inY1, ax, ay);
    range.vToView(m_inX2, m_inY2, bx, by);
    double cax = ax, cay = ay, cbx = bx, cby = by;
    if (!bClipSegment(cax, cay, cbx, cby, range.dGetMinX(), range.dGetMinY(), range.dGetMaxX(), range.dGetMaxY()))
        return FALSE;
    m_bStartCut = (cax != ax || cay != ay) ? TRUE : FALSE;
    m_bEndCut = (cbx != bx || cby != by) ? TRUE : FALSE;
    if (m_bStartCut) range.vFromView(cax, cay, m_x1, m_y1); else { m_x1 = m_inX1; m_y1 = m_inY1; }
    if (m_bEndCut) range.vFromView(cbx, cby, m_x2, m_y2); else { m_x2 = m_inX2; m_y2 = m_inY2; }
    m_pt1 = range.LPtoDP(m_x1, m_y1);
    m_pt2 = range.LPtoDP(m_x2, m_y2);
    return TRUE;
}
