// Angles of route points against the pile line, the piles' turning angles and
// the fourth corner of a house, as the route exports record them.
//
// The side test works on the cross product of the pile direction and the
// point's vector, which is the same test as comparing the point with the pile
// line's y at the point's x, but stays defined when the pile line runs due
// east or west (equal x) and when both piles coincide (the angle is then 180:
// a pile line without direction gives no offset).
#include <algorithm>
#include <cmath>

#include "kvrtk/route.h"
#include "kvrtk/support.h"

namespace {

// The degree factor the design software's angles are built with.
constexpr double kDegPerRad = 180.0 / 3.1415926;

double dSideAngle(double x1, double y1, double x2, double y2, double x, double y, double minOffset,
                  double& distance) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::hypot(dx, dy);
    distance = std::hypot(x1 - x, y1 - y);
    double cross = 0.0, offset = 0.0;
    if (length > 1e-20) {
        cross = dx * (y - y1) - dy * (x - x1);
        offset = std::fabs(cross) / length;
    }
    if (offset <= minOffset) offset = 0.0;
    // atan(offset / along) written as atan2, so that a point at the pile
    // (0 / 0) gives 0 and a point square to the pile gives 90.
    const double along = std::sqrt(std::max(0.0, distance * distance - offset * offset));
    const double a = std::atan2(offset, along) * kDegPerRad;
    const double degrees = cross > 0 && offset > 0 ? 180.0 + a : 180.0 - a;
    return dDegreeToSexagesimal(degrees);
}

}  // namespace

double CDaoHengGraph::sum1(double x1, double y1, double x2, double y2, double x, double y, double& distance) {
    return dSideAngle(x1, y1, x2, y2, x, y, 1.0, distance);
}

double CDaoHengGraph::sum(double x1, double y1, double x2, double y2, double x, double y, double& distance) {
    return dSideAngle(x1, y1, x2, y2, x, y, 0.3, distance);
}

int CDaoHengGraph::nsum2(double x1, double y1, double x2, double y2, double x3, double y3, double& angle) {
    angle = 0.0;
    const double ax = x2 - x1, ay = y2 - y1, bx = x3 - x2, by = y3 - y2;
    if (std::hypot(ax, ay) <= 1e-20 || std::hypot(bx, by) <= 1e-20) return 1;
    // Signed deflection from the incoming direction, clockwise (to the right)
    // positive, in (-180°, 180°].
    const double turn = std::atan2(ax * by - ay * bx, ax * bx + ay * by) * 180.0 / M_PI;
    angle = dDegreeToSexagesimal(std::fabs(turn));
    return turn > 0 ? 2 : 1;
}

void CDaoHengGraph::vCalRect4thPnt(const XYH& p1, const XYH& p2, const XYH& p3, double& x4, double& y4) {
    if (p1.x == p2.x) {
        x4 = p3.x;
        y4 = p1.y;
        return;
    }
    x4 = p1.x + (p3.x - p2.x);
    y4 = p1.y + (p3.y - p2.y);
}
