#include "kvrtk/platform/base/clipline.h"

#include <cmath>

void CClipLine::vSetLine(double x1, double y1, double x2, double y2) {
    m_inX1 = x1;
    m_inY1 = y1;
    m_inX2 = x2;
    m_inY2 = y2;
}

// Liang and Barsky, "A new concept and method for line clipping", ACM TOG 3(1), 1984.
BOOL CClipLine::bClipSegment(double& x1, double& y1, double& x2, double& y2, double minX, double minY,
                             double maxX, double maxY) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return FALSE;
    double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - minX, maxX - x1, y1 - minY, maxY - y1};
    double u1 = 0.0, u2 = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return FALSE;  // parallel to this edge and outside it
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > u1) u1 = t;
        } else {
            if (t < u2) u2 = t;
        }
        if (u1 > u2) return FALSE;
    }
    double nx1 = x1 + u1 * dx, ny1 = y1 + u1 * dy;
    double nx2 = x1 + u2 * dx, ny2 = y1 + u2 * dy;
    if (u1 > 0.0) { x1 = nx1; y1 = ny1; }
    if (u2 < 1.0) { x2 = nx2; y2 = ny2; }
    return TRUE;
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
