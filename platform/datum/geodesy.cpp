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

bool EcefToGeod(double a, double f, double X, double Y, double Z, double& B, double& L, double& H) {
    if (!EllipsoidOk(a, f) || !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z)) return false;
    // Vermeille (2002) as arranged in GeographicLib's Geocentric::IntReverse (oblate case).
    const double e2 = f * (2 - f), e2m = (1 - f) * (1 - f), e2a = std::fabs(e2), e4a = e2 * e2;
    const double R = std::sqrt(X * X + Y * Y);  // well scaled: no need for hypot
    const double slam = R != 0 ? Y / R : 0, clam = R != 0 ? X / R : 1;
    double sphi, cphi, h;
    const double p = (R / a) * (R / a), q = e2m * (Z / a) * (Z / a), r = (p + q - e4a) / 6;
    if (!(e4a * q == 0 && r <= 0)) {
        const double S = e4a * p * q / 4, r2 = r * r, r3 = r * r2, disc = S * (S + 2 * r3);
        double u = r;
        if (disc >= 0) {
            double T3 = S + r3;
            T3 += T3 < 0 ? -std::sqrt(disc) : std::sqrt(disc);
            const double T = std::cbrt(T3);
            u += T + (T != 0 ? r2 / T : 0);
        } else {
            const double ang = std::atan2(std::sqrt(-disc), -(S + r3));
            u += 2 * r * std::cos(ang / 3);
        }
        const double v = std::sqrt(u * u + e4a * q);
        const double uv = u < 0 ? e4a * q / (v - u) : u + v;
        const double w = std::fmax(0.0, e2a * (uv - q) / (2 * v));
        const double k = uv / (std::sqrt(uv + w * w) + w);
        const double k1 = k, k2 = k + e2;
        const double d = k1 * R / k2;
        const double zk = Z / k1, rk = R / k2;
        const double hh = std::sqrt(zk * zk + rk * rk);
        sphi = zk / hh;
        cphi = rk / hh;
        h = (1 - e2m / k1) * std::sqrt(d * d + Z * Z);
    } else {
        // On the equatorial plane inside the evolute of the ellipse.
        const double zz = std::sqrt((e4a - p) / e2m), xx = std::sqrt(p);
        const double hh = std::hypot(zz, xx);
        sphi = zz / hh;
        cphi = xx / hh;
        if (Z < 0) sphi = -sphi;
        h = -a * e2m * hh / e2a;
    }
    if (e2 == 0) {  // sphere: the general branch divides by zero when R = Z = 0
        const double rr = std::hypot(R, Z);
        if (rr == 0) { B = 0; L = std::atan2(slam, clam); H = -a; return true; }
        sphi = Z / rr;
        cphi = R / rr;
        h = rr - a;
    }
    B = std::atan2(sphi, cphi);
    L = std::atan2(slam, clam);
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
