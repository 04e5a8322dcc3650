// World segments through the range, and pixel distances for hit tests.
#include "kvrtk/platform/base/plot.h"

#include <cmath>

#include "kvrtk/platform/base/clipline.h"

// Nothing is drawn when the clipper finds no part of the segment inside the range; otherwise the
// line joins the clipper's two end points.
BOOL kvPlotSegment(CDC* dc, const CRectRange& range, double x1, double y1, double x2, double y2) {
    if (!dc) return FALSE;
    CClipLine clip(x1, y1, x2, y2);
    if (!clip.ClipLine(range)) return FALSE;
    dc->MoveTo(clip.m_pt1);
    dc->LineTo(clip.m_pt2);
    return TRUE;
}

double kvPixelDistanceToSegment(CPoint p, CPoint a, CPoint b) {
    double ax = a.x, ay = a.y, dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double px = double(p.x) - ax, py = double(p.y) - ay;
    double len2 = dx * dx + dy * dy;
    // t is the projection of p onto a-b, clamped to the segment; when a equals b the result is the
    // distance to a. Example: a (0,0), b (10,0) and p (5,3) give t 0.5 and distance 3.
    double t = len2 > 0.0 ? (px * dx + py * dy) / len2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return std::hypot(px - t * dx, py - t * dy);
}
