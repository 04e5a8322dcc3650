// Azimuth of a coordinate difference, with fixed answers near the axes.
#include <cmath>
#include <numbers>

#include "kvrtk/geometry/cogo.h"

namespace {
// Differences at most this far from an axis count as lying on it (metres).
constexpr double kAxisTolerance = 0.005;
}  // namespace

double dGetAzimuth(double dx, double dy)
{
    constexpr double pi = std::numbers::pi;
    if (std::fabs(dx) > kAxisTolerance) {
        // Plane azimuth from the arctangent of the east over the north
        // difference, brought into the right half-plane by the sign of dx.
        const double t = std::atan(dy / dx);
        if (dx > kAxisTolerance)
            return dy < -kAxisTolerance ? t + 2.0 * pi : t;
        return t + pi;
    }
    if (std::fabs(dy) <= kAxisTolerance)
        return 0.0;  // coincident points
    return dy > kAxisTolerance ? pi / 2.0 : 3.0 * pi / 2.0;
}
