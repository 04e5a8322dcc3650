// CConvert: ellipsoid conversions and the least-squares fits.
#include "kvrtk/platform/datum/convert.h"

#include <cmath>

#include "kvrtk/platform/datum/datum_internal.h"

using namespace kvdatum;

CConvert::CConvert() : m_a(kWgs84A), m_f(1.0 / kWgs84InvF) {}

void CConvert::SetTuoQiu(double a, double f) {
    m_a = a;
    m_f = FlatteningOf(f);
}

BOOL CConvert::BLHtoXYZ(double B, double L, double H, double* X, double* Y, double* Z, bool bCurrent) const {
    double a = m_a, f = m_f, x, y, z;
    if (bCurrent) CurrentEllipsoid(a, f);
    if (!GeodToEcef(a, f, B, L, H, x, y, z)) {
        SetLastOk(false);
        return FALSE;
    }
    if (X) *X = x;
    if (Y) *Y = y;
    if (Z) *Z = z;
    return TRUE;
}

BOOL CConvert::XYZtoBLH(double X, double Y, double Z, double* B, double* L, double* H) const {
    double b, l, h;
    if (!EcefToGeod(m_a, m_f, X, Y, Z, b, l, h)) {
        SetLastOk(false);
        return FALSE;
    }
    if (B) *B = b;
    if (L) *L = l;
    if (H) *H = h;
    return TRUE;
}

void CConvert::vClearPairs() {
    m_four.clear();
    m_nihe.clear();
    m_three.clear();
}

void CConvert::vAddFourPair(double sx, double sy, double tx, double ty) {
    if (std::isfinite(sx) && std::isfinite(sy) && std::isfinite(tx) && std::isfinite(ty))
        m_four.push_back({sx, sy, tx, ty});
}

void CConvert::vAddNihePoint(double x, double y, double hComputed, double hKnown) {
    const double d = hKnown - hComputed;
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(d)) m_nihe.push_back({x, y, d});
}

void CConvert::vAddThreePair(const XYZ& source, const XYZ& target) {
    if (std::isfinite(source.X) && std::isfinite(source.Y) && std::isfinite(source.Z) && std::isfinite(target.X) &&
        std::isfinite(target.Y) && std::isfinite(target.Z))
        m_three.push_back({source, target});
}

// Plane similarity by least squares on centred coordinates (the closed form
// of the 2-D Helmert fit, e.g. Ghilani, "Adjustment Computations", ch. 18):
//   a = sum(u U + v V) / sum(u^2 + v^2),  b = sum(u V - v U) / sum(u^2 + v^2)
// with (u, v) the centred source and (U, V) the centred target; the
// rotation is atan2(b, a) and the scale hypot(a, b).
BOOL CConvert::bFitFour(bool fixScale, double& orgx, double& orgy, double& transx, double& transy, double& ca,
                        double& ck) const {
    if (m_four.empty()) return FALSE;
    const double n = static_cast<double>(m_four.size());
    double msx = 0, msy = 0, mtx = 0, mty = 0;
    for (const FourPair& p : m_four) {
        msx += p.sx; msy += p.sy; mtx += p.tx; mty += p.ty;
    }
    msx /= n; msy /= n; mtx /= n; mty /= n;
    double suu = 0, sa = 0, sb = 0, sUU = 0;
    for (const FourPair& p : m_four) {
        const double u = p.sx - msx, v = p.sy - msy, U = p.tx - mtx, V = p.ty - mty;
        suu += u * u + v * v;
        sUU += U * U + V * V;
        sa += u * U + v * V;
        sb += u * V - v * U;
    }
    double rot = 0, scale = 1;
    // Source points that all coincide (within a micrometre) fix no rotation
    // or scale: translation only.
    if (suu > 1e-12 * n) {
        const double a = sa / suu, b = sb / suu;
        scale = std::hypot(a, b);
        if (!(scale > 1e-12) || !std::isfinite(scale)) return FALSE;  // targets collapse to a point
        rot = std::atan2(b, a);
        if (fixScale) scale = 1;
    }
    (void)sUU;
    orgx = msx;
    orgy = msy;
    transx = mtx - msx;
    transy = mty - msy;
    ca = rot;
    ck = scale;
    return TRUE;
}

BOOL CConvert::CalFourParameter(double& orgx, double& orgy, double& transx, double& transy, double& ca,
                                double& ck) {
    return bFitFour(false, orgx, orgy, transx, transy, ca, ck);
}

BOOL CConvert::bCalFourParameterWC(double& orgx, double& orgy, double& transx, double& transy, double& ca,
                                   double& ck) {
    return bFitFour(true, orgx, orgy, transx, transy, ca, ck);
}

BOOL CConvert::CalThreeParameter(double& dx, double& dy, double& dz) {
    if (m_three.empty()) return FALSE;
    const double n = static_cast<double>(m_three.size());
    double sx = 0, sy = 0, sz = 0;
    for (const ThreePair& p : m_three) {
        sx += p.t.X - p.s.X;
        sy += p.t.Y - p.s.Y;
        sz += p.t.Z - p.s.Z;
    }
    dx = sx / n;
    dy = sy / n;
    dz = sz / n;
    return TRUE;
}

// Height-fitting plane d = a0 + a1 (x - x0) + a2 (y - y0) by least squares
// with (x0, y0) the centroid, which separates a0 (the mean of d) from the
// slopes (normal equations of the centred 2x2 system). When the points are
// collinear the normal matrix is singular; the minimum-norm solution is
// taken: the slope along the line through the points and none across it.
BOOL CConvert::bCalnihe(NIHEDATA& data) {
    if (m_nihe.empty()) return FALSE;
    const double n = static_cast<double>(m_nihe.size());
    double mx = 0, my = 0, md = 0;
    for (const NihePoint& p : m_nihe) {
        mx += p.x; my += p.y; md += p.d;
    }
    mx /= n; my /= n; md /= n;
    double sxx = 0, sxy = 0, syy = 0, sxd = 0, syd = 0;
    for (const NihePoint& p : m_nihe) {
        const double u = p.x - mx, v = p.y - my, d = p.d - md;
        sxx += u * u; sxy += u * v; syy += v * v;
        sxd += u * d; syd += v * d;
    }
    double a1 = 0, a2 = 0;
    const double tr = sxx + syy;
    const double det = sxx * syy - sxy * sxy;
    if (tr > 1e-12 * n) {
        if (det > 1e-10 * tr * tr) {
            a1 = (syy * sxd - sxy * syd) / det;
            a2 = (sxx * syd - sxy * sxd) / det;
        } else {
            // Principal direction of the points (largest eigenvector of the scatter matrix).
            const double half = (sxx - syy) / 2;
            const double lambda = (sxx + syy) / 2 + std::hypot(half, sxy);
            double ex = sxy, ey = lambda - sxx;
            if (std::hypot(ex, ey) < 1e-300) { ex = lambda - syy; ey = sxy; }
            const double len = std::hypot(ex, ey);
            if (len > 0) {
                ex /= len; ey /= len;
                double stt = 0, std_ = 0;
                for (const NihePoint& p : m_nihe) {
                    const double t = (p.x - mx) * ex + (p.y - my) * ey;
                    stt += t * t;
                    std_ += t * (p.d - md);
                }
                if (stt > 0) {
                    const double s = std_ / stt;
                    a1 = s * ex;
                    a2 = s * ey;
                }
            }
        }
    }
    if (!std::isfinite(a1) || !std::isfinite(a2) || !std::isfinite(md)) return FALSE;
    data.a0 = md;
    data.a1 = a1;
    data.a2 = a2;
    data.x0 = mx;
    data.y0 = my;
    return TRUE;
}

BOOL CConvert::bCalnihe(double& a0, double& a1, double& a2, double& x0, double& y0) {
    NIHEDATA d;
    if (!bCalnihe(d)) return FALSE;
    a0 = d.a0; a1 = d.a1; a2 = d.a2; x0 = d.x0; y0 = d.y0;
    return TRUE;
}
