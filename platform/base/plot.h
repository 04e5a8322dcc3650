// Drawing helpers shared by the shapes and the map windows: world segments
// and polylines through a CRectRange, and pixel distances for hit tests.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/mfc/dc.h"
#include "kvrtk/platform/mfc/gdi.h"

KVRTK_API_BEGIN

// Draws the world segment (x north, y east) with the selected pen, turned
// and clipped by the range. Non-finite ends draw nothing. TRUE when some
// part was visible.
BOOL kvPlotSegment(CDC* dc, const CRectRange& range, double x1, double y1, double x2, double y2);

// A polyline whose vertices outside the range break it: every vertex inside
// joins the previous vertex when that one was inside too, else starts a new
// piece. getter(i, x, y) yields vertex i; false skips it (and breaks the line).
template <class Getter>
void kvPlotBrokenPolyline(CDC* dc, const CRectRange& range, long long count, Getter getter) {
    bool penDown = false;
    for (long long i = 0; i < count; ++i) {
        double x, y;
        if (!getter(i, x, y) || !range.InRange(x, y)) {
            penDown = false;
            continue;
        }
        CPoint p = range.LPtoDP(x, y);
        if (penDown) dc->LineTo(p);
        else dc->MoveTo(p);
        penDown = true;
    }
}

// Distance in pixels from p to the segment a-b.
double kvPixelDistanceToSegment(CPoint p, CPoint a, CPoint b);

KVRTK_API_END
