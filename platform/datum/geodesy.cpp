// Closed-form ellipsoid conversions, the Bursa-Wolf transformation and the
// plane adjustment / height fitting of a grid.
#include <cmath>

#include "kvrtk/platform/datum/datum_internal.h"

namespace kvdatum {

double FlatteningOf(double f) {
    if (!std::isfinite(f) || f < 0) return NAN;
    if (f == 0) return 0.0;
    return f >= 1.0 ? 1.0 / f : f;
}

bool EllipsoidOk(double a, double f) {
    return std::isfinite(a) && a > 0 && std::isfinite(f) && f >= 0 && f < 1;
}

bool GeodToEcef(double a, double f, double B, double L, double H, double& X, double& Y, double& Z) {
    if (!EllipsoidOk(a, f) || !std::isfinite(B) || !std::isfinite(L) || !std::isfinite(H)) return false;
    if (std::fabs(B) > kPi / 2 * (1 + 1e-15)) return false;
    const double e2 = f * (2 - f);
    const double sb = std::sin(B), cb = std::cos(B);
    const double n = a / std::sqrt(1 - e2 * sb * sb);
    X = (n + H) * cb * std::cos(L);
    Y = (n + H) * cb * std::sin(L);
    Z = (n * (1 - e2) + H) * sb;
    return true;
}

// Earth-centred to geodetic in closed form, after H. Vermeille, "Direct
// transformation from geocentric coordinates to geodetic coordinates",
// Journal of Geodesy 76 (2002) 451-454.
//
// The method: with the point's distance from the axis R = sqrt(X^2 + Y^2),
// the foot of the ellipsoid normal through the point is where
//     p / (k + e^2)^2 + q / k^2 = 1,   p = R^2 / a^2,  q = (1 - e^2) Z^2 / a^2,
// and k = (N (1 - e^2) + h) / N. For k > 0 the left side falls steadily, so
// there is exactly one positive root: the foot in the point's own quadrant,
// which is also the nearest one. The paper reduces this quartic to a cubic
// and solves it in closed form (its steps below, named as in the paper):
//     r = (p + q - e^4) / 6,   s = e^4 p q / (4 r^3),
//     t = cbrt(1 + s + sqrt(s (2 + s))),   u = r (1 + t + 1 / t),
//     v = sqrt(u^2 + e^4 q),   w = e^2 (u + v - q) / (2 v),
//     k = sqrt(u + v + w^2) - w,   D = k R / (k + e^2),
// then latitude from Z and D, h = (k + e^2 - 1) / k * sqrt(D^2 + Z^2).
//
// Where this code departs from the paper, and why:
// - s and t are carried multiplied by r^3 and r (S = r^3 s, T = r t), so that
//   r = 0 needs no division; u = r + T + r^2 / T is the same root.
// - Close to the centre (inside the evolute of the meridian ellipse, within
//   about e^2 a = 43 km of the axis near the equatorial plane) s (2 + s) is
//   negative, the cubic has three real roots and the paper's t is complex.
//   There the cubic is solved in trigonometric form, taking its smallest
//   root: every root leads to the same k, and near the equatorial plane the
//   two larger roots merge into a double root that has lost its digits,
//   while the smallest stays apart from them. That root is negative, and
//   u + v is then formed as e^4 q / (v - u), which does not cancel.
// - k is formed as (u + v) / (sqrt(u + v + w^2) + w) when w is positive, the
//   same value without the cancellation of the paper's difference.
// - Latitude is atan2(Z, D) and longitude atan2(Y, X), the values of the
//   paper's half-angle formulas without their singular points.
// - On the equatorial plane inside the evolute (Z = 0, R <= e^2 a) k is 0
//   and the formulas give 0/0. The nearest foot is then off the equator:
//   the normal through it meets the axis plane at the point, so
//   h = -N (1 - e^2) and R = e^2 N cos(lat), which give
//   tan(lat) = sqrt((e^4 - p) / ((1 - e^2) p)), h = -(a / e) sqrt((1 - e^2)(e^2 - p)).
//   The centre itself lands on the north pole's side, h = -b.
// - A sphere (e = 0) is the plain polar conversion; its centre is given
//   latitude 0 and h = -a.
//
// Accuracy (tests/datum/geodesy_test.cpp): against GeographicLib's
// CartConvert 1e-9 degrees and 0.1 mm, from the centre of the Earth through
// the surface (poles and equator included) to a million kilometres out.
bool EcefToGeod(double a, double f, double X, double Y, double Z, double& B, double& L, double& H) {
    if (!EllipsoidOk(a, f) || !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z)) return false;
    const double e2 = f * (2 - f), e4 = e2 * e2;
    const double R = std::sqrt(X * X + Y * Y);
    const double lon = R != 0 ? std::atan2(Y, X) : 0.0;
    double lat = 0, h = 0;
    if (e2 == 0) {
        const double rho = std::hypot(R, Z);
        lat = rho != 0 ? std::atan2(Z, R) : 0.0;
        h = rho - a;
    } else {
        const double p = (R / a) * (R / a);
        const double q = (1 - e2) * (Z / a) * (Z / a);
        const double r = (p + q - e4) / 6;
        if (q == 0 && r <= 0) {
            // On the equatorial plane inside the evolute (see above).
            lat = std::atan2(std::sqrt(e4 - p), std::sqrt((1 - e2) * p));
            if (Z < 0) lat = -lat;
            h = -(a / std::sqrt(e2)) * std::sqrt((1 - e2) * (e2 - p));
        } else {
            const double r3 = r * r * r;
            const double S = e4 * p * q / 4;          // r^3 s
            const double discriminant = S * (S + 2 * r3);  // r^6 s (2 + s)
            double u;
            if (discriminant >= 0) {
                // One real root. Either sign of the square root gives the
                // same T + r^2 / T; the one that adds to S + r^3 keeps T
                // away from zero.
                const double sum = S + r3;
                const double T = std::cbrt(sum + std::copysign(std::sqrt(discriminant), sum));
                u = r + T + (T != 0 ? r * r / T : 0.0);
            } else {
                // Three real roots (r < 0): the smallest, r (1 + 2 cos(theta / 3)).
                const double theta = std::atan2(std::sqrt(-discriminant), -(S + r3));
                u = r * (1 + 2 * std::cos(theta / 3));
            }
            const double v = std::sqrt(u * u + e4 * q);
            const double uPlusV = u < 0 ? e4 * q / (v - u) : u + v;
            const double w = e2 * (uPlusV - q) / (2 * v);
            const double k = w > 0 ? uPlusV / (std::sqrt(uPlusV + w * w) + w) : std::sqrt(uPlusV + w * w) - w;
            const double D = k * R / (k + e2);
            lat = std::atan2(Z, D);
            h = (k + e2 - 1) / k * std::hypot(D, Z);
        }
    }
    B = lat;
    L = lon;
    H = h;
    return std::isfinite(B) && std::isfinite(L) && std::isfinite(H);
}

namespace {
// Matrix (1 + k) R of the Bursa-Wolf transformation.
void HelmertMatrix(const Helmert& p, double m[3][3]) {
    const double rx = p.uType == 2 ? p.ex * kArcSec : 0, ry = p.uType == 2 ? p.ey * kArcSec : 0,
                 rz = p.uType == 2 ? p.ez * kArcSec : 0;
    const double s = 1 + (p.uType == 2 ? p.k * 1e-6 : 0);
    const double r[3][3] = {{1, -rz, ry}, {rz, 1, -rx}, {-ry, rx, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = s * r[i][j];
}
bool Finite(const Helmert& p) {
    return std::isfinite(p.dx) && std::isfinite(p.dy) && std::isfinite(p.dz) && std::isfinite(p.ex) &&
           std::isfinite(p.ey) && std::isfinite(p.ez) && std::isfinite(p.k);
}
}  // namespace

bool HelmertForward(const Helmert& p, double& X, double& Y, double& Z) {
    if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z)) return false;
    if (p.uType == 0) return true;
    if (p.uType > 2 || !Finite(p)) return false;
    double m[3][3];
    HelmertMatrix(p, m);
    const double x = X, y = Y, z = Z;
    const double nx = p.dx + m[0][0] * x + m[0][1] * y + m[0][2] * z;
    const double ny = p.dy + m[1][0] * x + m[1][1] * y + m[1][2] * z;
    const double nz = p.dz + m[2][0] * x + m[2][1] * y + m[2][2] * z;
    if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(nz)) return false;
    X = nx; Y = ny; Z = nz;
    return true;
}

bool HelmertInverse(const Helmert& p, double& X, double& Y, double& Z) {
    if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z)) return false;
    if (p.uType == 0) return true;
    if (p.uType > 2 || !Finite(p)) return false;
    double m[3][3];
    HelmertMatrix(p, m);
    // Inverse by cofactors (Cramer's rule).
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (!(std::fabs(det) > 1e-12)) return false;
    const double bx = X - p.dx, by = Y - p.dy, bz = Z - p.dz;
    const double inv[3][3] = {
        {c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
        {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
        {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}};
    double nx = inv[0][0] * bx + inv[0][1] * by + inv[0][2] * bz;
    double ny = inv[1][0] * bx + inv[1][1] * by + inv[1][2] * bz;
    double nz = inv[2][0] * bx + inv[2][1] * by + inv[2][2] * bz;
    // One refinement step against the forward form removes the rounding of
    // the inverse matrix, so the round trip closes to the last bits.
    double fx = nx, fy = ny, fz = nz;
    Helmert q = p;
    HelmertForward(q, fx, fy, fz);
    const double rx = X - fx, ry = Y - fy, rz = Z - fz;
    nx += inv[0][0] * rx + inv[0][1] * ry + inv[0][2] * rz;
    ny += inv[1][0] * rx + inv[1][1] * ry + inv[1][2] * rz;
    nz += inv[2][0] * rx + inv[2][1] * ry + inv[2][2] * rz;
    if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(nz)) return false;
    X = nx; Y = ny; Z = nz;
    return true;
}

namespace {
// cos and sin of the plane rotation; the same rotation is used point after point.
void RotationOf(double a, double& c, double& s) {
    static thread_local double lastA = 0, lastC = 1, lastS = 0;
    if (a != lastA) {
        lastA = a;
        lastC = std::cos(a);
        lastS = std::sin(a);
    }
    c = lastC;
    s = lastS;
}

bool FiniteAdjust(const Adjust& p) {
    return std::isfinite(p.orgx) && std::isfinite(p.orgy) && std::isfinite(p.transx) &&
           std::isfinite(p.transy) && std::isfinite(p.ca) && std::isfinite(p.ck) &&
           std::isfinite(p.nihe.a0) && std::isfinite(p.nihe.a1) && std::isfinite(p.nihe.a2) &&
           std::isfinite(p.nihe.x0) && std::isfinite(p.nihe.y0);
}
}  // namespace

// Plane: x' = orgx + transx + k (cos a (x - orgx) - sin a (y - orgy))
//        y' = orgy + transy + k (sin a (x - orgx) + cos a (y - orgy))
// (a similarity about the origin; a turns from x towards y).
// Height: h' = h + a0 + a1 (x' - x0) + a2 (y' - y0), on the adjusted plane position.
bool AdjustForward(const Adjust& p, double& x, double& y, double& h) {
    if (!p.bHor && !p.bVer) return true;
    if (!FiniteAdjust(p)) return false;
    double nx = x, ny = y, nh = h;
    if (p.bHor) {
        if (!(p.ck > 0)) return false;
        double c, s;
        RotationOf(p.ca, c, s);
        const double dx = x - p.orgx, dy = y - p.orgy;
        nx = p.orgx + p.transx + p.ck * (c * dx - s * dy);
        ny = p.orgy + p.transy + p.ck * (s * dx + c * dy);
    }
    if (p.bVer) nh = h + p.nihe.a0 + p.nihe.a1 * (nx - p.nihe.x0) + p.nihe.a2 * (ny - p.nihe.y0);
    if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(nh)) return false;
    x = nx; y = ny; h = nh;
    return true;
}

bool AdjustInverse(const Adjust& p, double& x, double& y, double& h) {
    if (!p.bHor && !p.bVer) return true;
    if (!FiniteAdjust(p)) return false;
    double nx = x, ny = y, nh = h;
    if (p.bVer) nh = h - (p.nihe.a0 + p.nihe.a1 * (x - p.nihe.x0) + p.nihe.a2 * (y - p.nihe.y0));
    if (p.bHor) {
        if (!(p.ck > 0)) return false;
        double c, s;
        RotationOf(p.ca, c, s);
        const double dx = (x - p.orgx - p.transx) / p.ck, dy = (y - p.orgy - p.transy) / p.ck;
        nx = p.orgx + c * dx + s * dy;
        ny = p.orgy - s * dx + c * dy;
    }
    if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(nh)) return false;
    x = nx; y = ny; h = nh;
    return true;
}

double RaisedScale(double a, double f, double k, double mapHigh, double phi) {
    if (mapHigh == 0) return k;
    const double e2 = f * (2 - f), s = std::sin(phi);
    const double w = 1 - e2 * s * s;
    const double R = a * std::sqrt(1 - e2) / w;  // sqrt(M N)
    return k * (1 + mapHigh / R);
}

}  // namespace kvdatum
