// Segment clipping after Liang and Barsky, "A new concept and method for line
// clipping", ACM Transactions on Graphics 3(1), 1984: the segment is
// x1 + u·dx, y1 + u·dy for u in [0, 1], and each box edge narrows the range
// of u; the segment is outside when the range becomes empty.
#include "kvrtk/platform/mfc/clip_segment.h"

#include <cmath>

BOOL kvClipSegment(double& x1, double& y1, double& x2, double& y2, double minX, double minY, double maxX,
                   double maxY) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return FALSE;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - minX, maxX - x1, y1 - minY, maxY - y1};
    double u1 = 0.0, u2 = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return FALSE;  // parallel to this edge and outside it
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > u1) u1 = t;
        } else {
            if (t < u2) u2 = t;
        }
        if (u1 > u2) return FALSE;
    }
    const double nx1 = x1 + u1 * dx, ny1 = y1 + u1 * dy;
    const double nx2 = x1 + u2 * dx, ny2 = y1 + u2 * dy;
    if (u1 > 0.0) x1 = nx1, y1 = ny1;
    if (u2 < 1.0) x2 = nx2, y2 = ny2;
    return TRUE;
}
