// Least-squares fits of the site calibration: parameters come back from pairs
// made with known parameters; degenerate pair sets give defined results.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kvrtk/platform/datum/kvdatum.h"

namespace {

struct Four {
    double orgx, orgy, tx, ty, ca, ck;
};

// Target of a source point under a four-parameter set about its own origin.
void Apply(const Four& p, double x, double y, double& tx, double& ty) {
    const double c = std::cos(p.ca), s = std::sin(p.ca);
    tx = p.orgx + p.tx + p.ck * (c * (x - p.orgx) - s * (y - p.orgy));
    ty = p.orgy + p.ty + p.ck * (s * (x - p.orgx) + c * (y - p.orgy));
}

bool Finite(std::initializer_list<double> v) {
    for (double d : v)
        if (!std::isfinite(d)) return false;
    return true;
}

}  // namespace

TEST(Fits, FourParametersComeBackExactlyAndWithMillimetreNoise) {
    const Four truth{0, 0, 12.345, -67.89, 2.5e-4, 1.0000321};
    const double src[][2] = {{3440000, 500000}, {3442100, 501500}, {3439000, 503200}, {3445500, 499000}, {3441234, 502345}};
    for (double noise : {0.0, 0.002}) {
        SCOPED_TRACE(noise);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(-noise, noise);
        CConvert c;
        for (const auto& s : src) {
            double tx, ty;
            Apply(truth, s[0], s[1], tx, ty);
            c.vAddFourPair(s[0], s[1], tx + u(rng), ty + u(rng));
        }
        double ox, oy, tx, ty, ca, ck;
        ASSERT_TRUE(c.CalFourParameter(ox, oy, tx, ty, ca, ck));
        // The fitted set uses the centroid as origin; compare what it does.
        const Four fit{ox, oy, tx, ty, ca, ck};
        const double tol = noise == 0 ? 1e-9 : 0.003;
        EXPECT_NEAR(ca, truth.ca, noise == 0 ? 1e-12 : 1e-6);
        EXPECT_NEAR(ck, truth.ck, noise == 0 ? 1e-9 * truth.ck : 1e-6);
        for (const auto& s : src) {
            double ax, ay, bx, by;
            Apply(truth, s[0], s[1], ax, ay);
            Apply(fit, s[0], s[1], bx, by);
            EXPECT_NEAR(bx, ax, tol * (noise == 0 ? std::fabs(ax) : 1));
            EXPECT_NEAR(by, ay, tol * (noise == 0 ? std::fabs(ay) : 1));
        }
        // Held scale: rotation and translation still fit; scale is exactly 1.
        ASSERT_TRUE(c.bCalFourParameterWC(ox, oy, tx, ty, ca, ck));
        EXPECT_EQ(ck, 1.0);
        EXPECT_NEAR(ca, truth.ca, noise == 0 ? 1e-12 : 1e-6);
    }
}

TEST(Fits, DegeneratePlaneSetsGiveDefinedResults) {
    struct Case {
        const char* label;
        std::vector<std::array<double, 4>> pairs;
        bool ok;
        double ca, ck;
    };
    const std::vector<Case> cases = {
        {"no pair", {}, false, 0, 0},
        {"one pair: translation only", {{{100, 200, 105, 190}}}, true, 0, 1},
        {"identical sources: translation only", {{{100, 200, 105, 190}}, {{100, 200, 107, 192}}}, true, 0, 1},
        {"collinear: a similarity still fits", {{{0, 0, 10, 10}}, {{10, 0, 20, 10}}, {{20, 0, 30, 10}}}, true, 0, 1},
        {"targets collapse to one point", {{{0, 0, 5, 5}}, {{10, 0, 5, 5}}, {{0, 10, 5, 5}}}, false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        CConvert c;
        for (const auto& p : k.pairs) c.vAddFourPair(p[0], p[1], p[2], p[3]);
        double ox = -1, oy = -1, tx = -1, ty = -1, ca = -1, ck = -1;
        const BOOL ok = c.CalFourParameter(ox, oy, tx, ty, ca, ck);
        EXPECT_EQ(ok != 0, k.ok);
        if (ok) {
            EXPECT_TRUE(Finite({ox, oy, tx, ty, ca, ck}));
            EXPECT_NEAR(ca, k.ca, 1e-12);
            EXPECT_NEAR(ck, k.ck, 1e-12);
            // The mean target is reached from the mean source.
            double sx = 0, sy = 0, gx = 0, gy = 0;
            for (const auto& p : k.pairs) { sx += p[0]; sy += p[1]; gx += p[2]; gy += p[3]; }
            const double n = static_cast<double>(k.pairs.size());
            EXPECT_NEAR(ox + tx, gx / n, 1e-9);
            EXPECT_NEAR(oy + ty, gy / n, 1e-9);
            EXPECT_NEAR(ox, sx / n, 1e-9);
            EXPECT_NEAR(oy, sy / n, 1e-9);
        } else {
            EXPECT_EQ(ca, -1);  // results untouched
        }
    }
}

TEST(Fits, ThreeParameterShiftIsTheMeanDifference) {
    CConvert c;
    double dx = 9, dy = 9, dz = 9;
    EXPECT_FALSE(c.CalThreeParameter(dx, dy, dz));
    EXPECT_EQ(dx, 9);
    const XYZ shift(-15.25, 120.5, 80.125);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 0.001);
    const XYZ src[] = {{-2.2e6, 5.0e6, 3.2e6}, {-2.21e6, 4.99e6, 3.21e6}, {-2.19e6, 5.01e6, 3.19e6}};
    for (const XYZ& s : src) c.vAddThreePair(s, s + shift);
    ASSERT_TRUE(c.CalThreeParameter(dx, dy, dz));
    EXPECT_NEAR(dx, shift.X, 1e-9 * std::fabs(shift.X));
    EXPECT_NEAR(dy, shift.Y, 1e-9 * std::fabs(shift.Y));
    EXPECT_NEAR(dz, shift.Z, 1e-9 * std::fabs(shift.Z));
    CConvert n;
    for (const XYZ& s : src) n.vAddThreePair(s, s + shift + XYZ(noise(rng), noise(rng), noise(rng)));
    ASSERT_TRUE(n.CalThreeParameter(dx, dy, dz));
    EXPECT_NEAR(dx, shift.X, 0.003);
    // One pair and identical pairs are fine.
    CConvert one;
    one.vAddThreePair(src[0], src[0] + shift);
    one.vAddThreePair(src[0], src[0] + shift);
    ASSERT_TRUE(one.CalThreeParameter(dx, dy, dz));
    EXPECT_NEAR(dz, shift.Z, 1e-9);
}

TEST(Fits, HeightSurfaceComesBackAndDegenerateSetsAreDefined) {
    const double a0 = 1.5, a1 = 3e-5, a2 = -2e-5;
    auto surface = [&](double x, double y, double x0, double y0) { return a0 + a1 * (x - x0) + a2 * (y - y0); };
    // Exact plane through scattered points: coefficients back about the centroid.
    const double pts[][2] = {{3440000, 500000}, {3441000, 502000}, {3443000, 501000}, {3442000, 499500}};
    CConvert c;
    double mx = 0, my = 0;
    for (const auto& p : pts) { mx += p[0] / 4; my += p[1] / 4; }
    for (const auto& p : pts) c.vAddNihePoint(p[0], p[1], 20.0, 20.0 + surface(p[0], p[1], mx, my));
    NIHEDATA d;
    ASSERT_TRUE(c.bCalnihe(d));
    EXPECT_NEAR(d.a0, a0, 1e-9 * a0);
    EXPECT_NEAR(d.a1, a1, 1e-9 * std::fabs(a1));
    EXPECT_NEAR(d.a2, a2, 1e-9 * std::fabs(a2));
    EXPECT_NEAR(d.x0, mx, 1e-6);
    EXPECT_NEAR(d.y0, my, 1e-6);

    struct Case {
        const char* label;
        std::vector<std::array<double, 3>> p;  // x, y, known - computed
        bool ok;
        double a0, a1, a2;
    };
    const std::vector<Case> cases = {
        {"none", {}, false, 0, 0, 0},
        {"one point: constant only", {{{10, 20, 0.5}}}, true, 0.5, 0, 0},
        {"identical points: mean constant", {{{10, 20, 0.5}}, {{10, 20, 0.7}}}, true, 0.6, 0, 0},
        // Along the line x = y the slope is 0.01 per metre of x + y direction.
        {"collinear: slope along the line only", {{{0, 0, 0.0}}, {{10, 10, 0.2}}, {{20, 20, 0.4}}}, true, 0.2, 0.01, 0.01},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        CConvert n;
        for (const auto& p : k.p) n.vAddNihePoint(p[0], p[1], 0.0, p[2]);
        NIHEDATA r;
        r.a0 = -9;
        const BOOL ok = n.bCalnihe(r);
        EXPECT_EQ(ok != 0, k.ok);
        if (!ok) {
            EXPECT_EQ(r.a0, -9);
            continue;
        }
        EXPECT_TRUE(Finite({r.a0, r.a1, r.a2, r.x0, r.y0}));
        EXPECT_NEAR(r.a0, k.a0, 1e-12);
        EXPECT_NEAR(r.a1, k.a1, 1e-12);
        EXPECT_NEAR(r.a2, k.a2, 1e-12);
    }
}

TEST(Fits, FittedPlaneAndHeightReproduceThroughTheSystem) {
    // A fit stored in a system and used by the conversion maps the sources onto the targets.
    const Four truth{0, 0, 3.5, -2.25, -1.2e-4, 0.99998};
    CConvert c;
    const double src[][2] = {{3440000, 500000}, {3442100, 501500}, {3439000, 503200}};
    for (const auto& s : src) {
        double tx, ty;
        Apply(truth, s[0], s[1], tx, ty);
        c.vAddFourPair(s[0], s[1], tx, ty);
    }
    CDatumNew d;
    double ox, oy, tx, ty, ca, ck;
    ASSERT_TRUE(c.CalFourParameter(ox, oy, tx, ty, ca, ck));
    d.vSetFourParamter1(1, ox, oy, tx, ty, ca, ck);
    CDatumBase& p = *d.pGetDatumBase();
    p.dOLon = 117 * 3.14159265358979323846 / 180;
    p.dE0 = 500000;
    const XYH oldShift = SetShiftPar(0, 0, 0);
    CDatumNew* old = pSetNewDatum(&d);
    for (const auto& s : src) {
        // The grid value before adjustment is the source; find its geodetic point.
        double B, L;
        ASSERT_TRUE(d.bUnproject(s[0], s[1], B, L));
        XYH g;
        ASSERT_TRUE(g.bFromBLH(BLH(B, L, 0)));
        double ex, ey;
        Apply(truth, s[0], s[1], ex, ey);
        EXPECT_NEAR(g.x, ex, 1e-6);
        EXPECT_NEAR(g.y, ey, 1e-6);
    }
    pSetNewDatum(old);
    SetShiftPar(oldShift);
}
