// Plane coordinate geometry: polar and backsight points, intersections and
// the station-and-offset point of a two-point line.
//
// The slope-form intersections (line-circle, line-line) are evaluated with
// the line point moved to the origin. The algebra is the same as with the
// absolute coordinates, but grid coordinates of millions of metres no longer
// cancel each other in the quadratic's coefficients.
#include <cmath>

#include "kvrtk/geometry/cogo.h"

namespace {

constexpr double kTolerance = 0.005;  // metres, or a slope difference
constexpr double kZero = 1e-20;       // exact-zero test

void vPut(XYH* out, double x, double y, double h)
{
    if (out) {
        out->x = x;
        out->y = y;
        out->h = h;
    }
}

}  // namespace

BOOL CComputePt::bComputePt(XYH start, double azimuth, double distance, double dh, XYH* out)
{
    vPut(out, start.x + distance * std::cos(azimuth), start.y + distance * std::sin(azimuth),
         start.h + dh);
    return TRUE;
}

BOOL CComputePt::bComputePt(XYH station, XYH backsight, double angle, double distance, double dh,
                            XYH* out)
{
    // The turned angle is added without reducing the sum to [0, 2 pi).
    const double azimuth = dGetAzimuth(backsight.x - station.x, backsight.y - station.y) + angle;
    return bComputePt(station, azimuth, distance, dh, out);
}

BOOL CComputePt::bComputeDirDis(XYH linePt, XYH centre, double azimuth, double radius, XYH* out1,
                                XYH* out2)
{
    // Line y = k (x - x1) + y1 in the circle (x - x2)^2 + (y - y2)^2 = r^2
    // gives a x^2 - B x + c = 0 with a = 1 + k^2, B = 2 (x2 + k t),
    // c = x2^2 + t^2 - r^2, t = k x1 - y1 + y2. With the line point at the
    // origin (x1 = y1 = 0) the discriminant B^2 - 4 a c expands to
    // 4 ((1 + k^2) r^2 - (y2 - k x2)^2), which is free of cancellation.
    const double k = std::tan(azimuth);
    const double cx = centre.x - linePt.x;
    const double cy = centre.y - linePt.y;
    const double a = 1.0 + k * k;
    const double b = 2.0 * (cx + k * cy);
    const double miss = cy - k * cx;
    const double disc = 4.0 * (a * radius * radius - miss * miss);
    if (disc < 0.0)
        return FALSE;
    const double s = std::sqrt(disc);
    const double xa = (b + s) / (2.0 * a);
    const double xb = (b - s) / (2.0 * a);
    const double ya = k * xa;
    const double yb = k * xb;
    const XYH pa(linePt.x + xa, linePt.y + ya, linePt.h);
    const XYH pb(linePt.x + xb, linePt.y + yb, linePt.h);
    // The solution nearer the line point first; a tie puts B (smaller x) first.
    const double da = std::hypot(xa, ya);
    const double db = std::hypot(xb, yb);
    const XYH& first = da < db ? pa : pb;
    const XYH& second = da < db ? pb : pa;
    if (out1)
        *out1 = first;
    if (out2)
        *out2 = second;
    return TRUE;
}

BOOL CComputePt::bComputeDirDir(XYH pt1, XYH pt2, double azimuth1, double azimuth2, XYH* out)
{
    // y = k1 (x - x1) + y1 and y = k2 (x - x2) + y2 solved for x, relative to
    // point 1: x - x1 = (dy - k2 dx) / (k1 - k2), dx = x2 - x1, dy = y2 - y1.
    const double k1 = std::tan(azimuth1);
    const double k2 = std::tan(azimuth2);
    if (std::fabs(k1 - k2) < kTolerance)
        return FALSE;
    const double dx = pt2.x - pt1.x;
    const double dy = pt2.y - pt1.y;
    const double u = (dy - k2 * dx) / (k1 - k2);
    vPut(out, pt1.x + u, pt1.y + k1 * u, pt1.h);
    return TRUE;
}

unsigned char CComputePt::uComputeDisDis(XYH centre1, XYH centre2, double radius1, double radius2,
                                         XYH* out1, XYH* out2)
{
    const double ex = centre2.x - centre1.x;
    const double ey = centre2.y - centre1.y;
    const double d = std::hypot(ex, ey);
    const double sum = radius1 + radius2;
    if (sum < d)
        return 0;  // apart
    if (std::fabs(radius1 - radius2) > d)
        return 0;  // one inside the other
    // Concentric circles have no single intersection to give (none, or the
    // whole circle); dividing by the zero distance would produce NaN.
    if (d < kZero)
        return 0;
    const double h = (centre1.h + centre2.h) / 2.0;

    if (std::fabs(sum - d) < kTolerance) {
        // Outer touch: the point divides the line of centres in the ratio r1 : r2.
        const double f = radius1 / sum;
        vPut(out1, centre1.x + ex * f, centre1.y + ey * f, h);
        return 1;
    }
    if (std::fabs(std::fabs(radius1 - radius2) - d) < kTolerance) {
        // Inner touch: on the line of centres at r1 from centre 1, on the far
        // side of centre 1 when circle 1 is the smaller one, beyond centre 2
        // otherwise.
        const double f = (radius1 <= radius2 ? -radius1 : radius1) / d;
        vPut(out1, centre1.x + ex * f, centre1.y + ey * f, h);
        return 1;
    }

    // Radical line: the chord's foot lies at m = (r1^2 - r2^2 + d^2) / (2 d)
    // from centre 1 along the line of centres, the points at +-q square to it
    // with q^2 = r1^2 - m^2 (Weisstein, "Circle-Circle Intersection",
    // MathWorld).
    const double ux = ex / d;
    const double uy = ey / d;
    const double m = (radius1 * radius1 - radius2 * radius2 + d * d) / (2.0 * d);
    const double q2 = (radius1 - m) * (radius1 + m);
    const double q = q2 > 0.0 ? std::sqrt(q2) : 0.0;
    const double fx = centre1.x + m * ux;
    const double fy = centre1.y + m * uy;
    // Left of the direction centre 1 -> centre 2 is (uy, -ux) in (north, east).
    XYH p(fx + q * uy, fy - q * ux, h);
    XYH r(fx - q * uy, fy + q * ux, h);
    // A is the point further north; B the other.
    const XYH& pa = p.x >= r.x ? p : r;
    const XYH& pb = p.x >= r.x ? r : p;
    const double a12 = std::atan2(ey, ex);
    const double aa = std::atan2(pa.y - centre1.y, pa.x - centre1.x);
    const XYH& first = aa < a12 ? pa : pb;
    const XYH& second = aa < a12 ? pb : pa;
    if (out1)
        *out1 = first;
    if (out2)
        *out2 = second;
    return 2;
}

BOOL CComputePt::bCompute4Pt(XYH a, XYH b, XYH c, XYH d, double dh, XYH* out)
{
    const double az1 = std::atan2(b.y - a.y, b.x - a.x);
    const double az2 = std::atan2(d.y - c.y, d.x - c.x);
    XYH result;
    if (!bComputeDirDir(a, c, az1, az2, &result))
        return FALSE;
    result.h = d.h + dh;
    if (out)
        *out = result;
    return TRUE;
}

BOOL CComputePt::bComputeFromLine(XYH start, XYH end, double distance, double dh, double offset,
                                  unsigned char startMode, int side, XYH* out)
{
    // Unit vector of start -> end. A line of two coincident points has no
    // direction; it is taken as north, as dGetAzimuth does for coincident
    // points, instead of producing NaN.
    double ux = end.x - start.x;
    double uy = end.y - start.y;
    const double len = std::hypot(ux, uy);
    if (len < kZero) {
        ux = 1.0;
        uy = 0.0;
    } else {
        ux /= len;
        uy /= len;
    }
    XYH s;
    switch (startMode) {
    case 1:
        s = XYH(start.x - distance * ux, start.y - distance * uy, start.h + dh);
        break;
    case 2:
        s = XYH(end.x + distance * ux, end.y + distance * uy, end.h + dh);
        break;
    case 3:
        s = XYH(end.x - distance * ux, end.y - distance * uy, end.h + dh);
        break;
    default:  // 0, and the unused modes above 3
        s = XYH(start.x + distance * ux, start.y + distance * uy, start.h + dh);
        break;
    }
    // The right-hand normal of (ux, uy) in (north, east) is (-uy, ux).
    const double o = side == 0 ? offset : -offset;
    vPut(out, s.x - o * uy, s.y + o * ux, s.h);
    return TRUE;
}
