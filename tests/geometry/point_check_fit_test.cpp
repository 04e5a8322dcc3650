// Calibration fits: parameters recovered from calibrations built with known
// parameters, agreement with an independent least-squares solution on noisy
// pairs, the datum library's state left exactly as found, and degenerate pair
// sets. Every case runs on the classic and on the new-form systems.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/geometry/point_check.h"

namespace {

// Multiplying a value in degrees by kDeg gives radians, the unit that BLH, vSetL0, dOLon and
// Plane::a all take here.
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kExact = 1e-4;   // residuals of exact data: below 0.1 mm
constexpr double kOracle = 1e-6;  // agreement with the independent solution, metres

// Site near 30.5 N 114.3 E, a few kilometres across.
constexpr double kLat0 = 30.5;
constexpr double kLon0 = 114.3;

// Krassovsky, the ellipsoid of many older local grids.
constexpr double kKrassA = 6378245.0;
// SiteSystem stores its invF argument in dF, so dF holds the inverse flattening (298.3 here), not
// the flattening itself.
constexpr double kKrassInvF = 298.3;

// The three translations of a datum shift. SetShift passes them to vSetSevenPar with rotations and
// scale left at zero.
struct Shift {
    double dx, dy, dz;
};

// One coordinate system in both forms: a Gauss-Krüger grid on meridian 114 E.
struct SiteSystem {
    // Chooses which of the two forms common(), Project and Install work on. Both forms are always
    // filled in, so either can be read.
    bool isNew = false;
    CDatum classic;
    CDatumNew modern;

    // The defaults are the WGS 84 semi-major axis and inverse flattening. The classic form is set
    // field by field, with false easting 500000, scale 1, and origin latitudes 0 at central
    // meridian 114°. The new form gets only the origin longitude and false easting on its base,
    // and vComputeParameter is called after both are set.
    explicit SiteSystem(bool useNew, double a = 6378137.0, double invF = 298.257223563) : isNew(useNew) {
        classic.strName = L"Site";
        classic.dA = a;
        classic.dF = invF;
        classic.dN0 = 0.0;
        classic.dE0 = 500000.0;
        classic.dM = 1.0;
        classic.vSetB0(0.0);
        classic.vSetBm(0.0);
        classic.vSetL0(114.0 * kDeg);
        modern.strName = L"Site";
        modern.dA = a;
        modern.dF = invF;
        modern.pGetDatumBase()->dOLon = 114.0 * kDeg;
        modern.pGetDatumBase()->dE0 = 500000.0;
        modern.pGetDatumBase()->vComputeParameter();
    }
    // Gives the active form through its shared base, so tests can set and read seven-parameter,
    // four-parameter and surface fields the same way for either form.
    CDatumCommon& common() { return isNew ? static_cast<CDatumCommon&>(modern) : classic; }
    // Type 1 with three translations only. TransformCheckRecoversTheDatumShift relies on this to
    // build grid points whose only difference from the local system is the shift.
    void SetShift(const Shift& d) { common().vSetSevenPar(1, d.dx, d.dy, d.dz, 0, 0, 0, 0); }
    // Grid value of a point in this system without base shift.
    XYH Project(const CGPSPoint& p) { return isNew ? p.XYHGetDefPar(modern) : p.XYHGetDefPar(classic); }
    // Passes the concrete form, so the vSetCheckDatum overload for that form is the one chosen.
    void Install(CPointCheck& check) {
        if (isNew)
            check.vSetCheckDatum(modern);
        else
            check.vSetCheckDatum(classic);
    }
};

// The result system is read straight from the check's members.
// CheckSystemIsTheUserSystemStrippedOfFittedParts shows it starts as the user's system unchanged.
const CDatumCommon& Result(const CPointCheck& check, bool isNew) {
    return isNew ? static_cast<const CDatumCommon&>(check.m_DatumNew) : check.m_Datum;
}
// The check system is read through getters. It starts as the user's system with its shift, plane
// and surface cleared.
const CDatumCommon& Check(const CPointCheck& check, bool isNew) {
    return isNew ? static_cast<const CDatumCommon&>(check.GetCheckDatumNew()) : check.GetCheckDatum();
}

// Each of these helpers picks the classic or the New variant of the same check, so one
// parameterised test covers both forms.
void Horizontal(CPointCheck& c, bool isNew) { isNew ? c.vHorizontalCheckNew() : c.vHorizontalCheck(); }
void Vertical(CPointCheck& c, bool isNew) { isNew ? c.vVerticalCheckNew() : c.vVerticalCheck(); }
void Transform(CPointCheck& c, bool isNew) { isNew ? c.vTransformCheckNew() : c.vTransformCheck(); }
// The int result is treated as success when nonzero. h and v receive the horizontal and vertical
// residual of pair i.
int CalError(CPointCheck& c, bool isNew, int i, double& h, double& v) {
    return isNew ? c.bCalErrorNew(i, h, v) : c.bCalError(i, h, v);
}

// Takes degrees and metres and converts the angles to radians before storing them as WGS 84
// latitude, longitude and height.
CGPSPoint Wgs84(double latDeg, double lonDeg, double h) {
    CGPSPoint p;
    p.BLH84Set(BLH(latDeg * kDeg, lonDeg * kDeg, h));
    return p;
}

// The GPS side of a pair, typed kTopo, with an empty second string.
CPointArray Named(const CGPSPoint& pos, const std::wstring& name) {
    return CPointArray(pos, CPointArray::kTopo, CString(name), CString());
}

// The grid side of a pair. The known grid coordinates are stored with XYHSet in a CGPSPoint and
// typed kControlKeyed.
CPointArray GridPoint(const XYH& v, const std::wstring& name) {
    CGPSPoint pos;
    pos.XYHSet(v);
    return CPointArray(pos, CPointArray::kControlKeyed, CString(name), CString());
}

// Known parameters of a calibration.
struct Plane {
    // tx and ty are a translation in metres, a is a rotation in radians and k is a scale. The
    // defaults are the identity.
    double tx = 0, ty = 0, a = 0, k = 1;
};
struct Surface {
    // a0 is a height offset, and a1 and a2 are slopes per metre in x and y measured from the
    // surface centre.
    double a0 = 0, a1 = 0, a2 = 0;
};

// The offset from (ox, oy) is rotated by a and scaled by k, then the origin and the translation
// are added back. Height passes through unchanged. For example, with a = 0, k = 1.00001 and an
// offset of 1000 m in x, x moves by tx + 0.01 m.
XYH ApplyPlane(const Plane& p, double ox, double oy, const XYH& s) {
    const double c = std::cos(p.a), n = std::sin(p.a);
    const double dx = s.x - ox, dy = s.y - oy;
    return XYH(ox + p.tx + p.k * (c * dx - n * dy), oy + p.ty + p.k * (n * dx + c * dy), s.h);
}

// GPS positions spread over the site.
std::vector<CGPSPoint> SitePoints(int n, unsigned seed) {
    // A fixed seed gives the same points on every run, so failures can be reproduced.
    std::mt19937_64 gen(seed);
    // ±0.012° of latitude is about ±1.33 km. ±0.014° of longitude at 30.5° N is about ±1.34 km.
    // Together they give a square roughly 2.7 km across.
    std::uniform_real_distribution<double> lat(-0.012, 0.012), lon(-0.014, 0.014), h(15.0, 60.0);
    std::vector<CGPSPoint> out;
    for (int i = 0; i < n; ++i) out.push_back(Wgs84(kLat0 + lat(gen), kLon0 + lon(gen), h(gen)));
    return out;
}

// Builds a calibration: grid points from the GPS points projected in
// `system`, moved by the plane transformation about the centroid of the
// horizontally used sources, heights raised by the surface about the
// centroid of the vertically used (moved) positions, plus the offsets given.
struct Built {
    std::vector<XYH> source;  // projected GPS points
    std::vector<XYH> grid;    // the known grid points
    double ox = 0, oy = 0;    // plane origin
    double cx = 0, cy = 0;    // surface centre
};

// Projects each GPS point and averages the horizontally used ones into the plane origin; for
// example, sources at x 0, 10 and 20 give ox = 10. It then applies the plane about that origin,
// averages the vertically used moved points into the surface centre, raises the heights, and adds
// the offsets last. Because the offsets come last, blunders and noise never move either centre.
Built Build(SiteSystem& system, const std::vector<CGPSPoint>& gps, const std::vector<BYTE>& use, const Plane& plane,
            const Surface& surface, const std::vector<XYH>& offsets = {}) {
    Built b;
    int nh = 0, nv = 0;
    for (size_t i = 0; i < gps.size(); ++i) {
        b.source.push_back(system.Project(gps[i]));
        // In the tests' own use lists, 3 means both directions, 2 horizontal, 1 vertical and 0
        // none. The residuals expected in PlaneAndSurfaceRecoveredFromExactPairs agree with this.
        if (use[i] & CPointPair::kUseHorizontal) {
            b.ox += b.source[i].x;
            b.oy += b.source[i].y;
            ++nh;
        }
    }
    // With no horizontally used pair the origin stays at (0, 0), and the next loop leaves every
    // source unmoved instead of dividing by zero.
    if (nh) {
        b.ox /= nh;
        b.oy /= nh;
    }
    std::vector<XYH> moved;
    for (const XYH& s : b.source) moved.push_back(nh ? ApplyPlane(plane, b.ox, b.oy, s) : s);
    for (size_t i = 0; i < gps.size(); ++i)
        if (use[i] & CPointPair::kUseVertical) {
            b.cx += moved[i].x;
            b.cy += moved[i].y;
            ++nv;
        }
    // With no vertically used pair the surface centre stays at (0, 0).
    if (nv) {
        b.cx /= nv;
        b.cy /= nv;
    }
    for (size_t i = 0; i < gps.size(); ++i) {
        XYH g = moved[i];
        g.h += surface.a0 + surface.a1 * (g.x - b.cx) + surface.a2 * (g.y - b.cy);
        // Only the first offsets.size() points get an offset, so an empty list leaves the data
        // exact.
        if (i < offsets.size()) g = g + offsets[i];
        b.grid.push_back(g);
    }
    return b;
}

// Pair i gets the names G<i> and K<i> and is added at index i. A failed ASSERT_TRUE returns from
// this helper only, not from the calling test.
void AddPairs(CPointCheck& check, const std::vector<CGPSPoint>& gps, const std::vector<XYH>& grid,
              const std::vector<BYTE>& use) {
    for (size_t i = 0; i < gps.size(); ++i) {
        CPointPair pair(Named(gps[i], L"G" + std::to_wstring(i)), GridPoint(grid[i], L"K" + std::to_wstring(i)),
                        use[i]);
        ASSERT_TRUE(check.bAddOnePointPair(pair, static_cast<int>(i)));
    }
}

// Covers every seven-parameter, four-parameter and surface field, so a fit that divides by a zero
// spread shows up as a NaN or an infinity.
bool AllFinite(const CDatumCommon& d) {
    for (double v : {d.dDx, d.dDy, d.dDz, d.dEx, d.dEy, d.dEz, d.dK, d.dOrgx, d.dOrgy, d.dTransx, d.dTransy, d.dCa,
                     d.dCk, d.NiheData.a0, d.NiheData.a1, d.NiheData.a2, d.NiheData.x0, d.NiheData.y0})
        if (!std::isfinite(v)) return false;
    return true;
}

// A disabled plane fit must also hold the identity values: zero origin, translation and angle, and
// scale 1.
void ExpectFourDisabled(const CDatumCommon& d) {
    EXPECT_FALSE(d.bHorAdj);
    EXPECT_EQ(d.dOrgx, 0.0);
    EXPECT_EQ(d.dOrgy, 0.0);
    EXPECT_EQ(d.dTransx, 0.0);
    EXPECT_EQ(d.dTransy, 0.0);
    EXPECT_EQ(d.dCa, 0.0);
    EXPECT_EQ(d.dCk, 1.0);
}

// Only the enable flag and the three coefficients are checked here; the surface centre is not.
void ExpectNiheCleared(const CDatumCommon& d) {
    EXPECT_FALSE(d.bVerAdj);
    EXPECT_EQ(d.NiheData.a0, 0.0);
    EXPECT_EQ(d.NiheData.a1, 0.0);
    EXPECT_EQ(d.NiheData.a2, 0.0);
}

// Both system forms, by name.
class PointCheckFit : public ::testing::TestWithParam<bool> {};

// ::testing::Bool() runs false first, so the instances are named Classic and New.
std::string FormName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "New" : "Classic"; }

// ------------------------------------------------------------- exact data

TEST_P(PointCheckFit, TransformCheckRecoversTheDatumShift) {
    const bool isNew = GetParam();
    // The shift that the grid points are built with, and the one the fit must recover to within
    // kOracle.
    const Shift truth{15.8, -154.4, -82.3};
    // Both systems use the Krassovsky ellipsoid and the same projection, so the shift is the only
    // difference between them.
    SiteSystem local(isNew, kKrassA, kKrassInvF);
    SiteSystem truthSystem(isNew, kKrassA, kKrassInvF);
    truthSystem.SetShift(truth);
    const std::vector<CGPSPoint> gps = SitePoints(5, 11);
    // Every pair takes part in the shift, whatever its use.
    const std::vector<BYTE> use = {3, 0, 1, 2, 3};
    std::vector<XYH> grid;
    for (const CGPSPoint& p : gps) grid.push_back(truthSystem.Project(p));

    CPointCheck check;
    local.Install(check);
    AddPairs(check, gps, grid, use);
    // nGetComputed goes from 0 to 1 once the transform check has stored a shift.
    EXPECT_EQ(check.nGetComputed(), 0);
    Transform(check, isNew);
    EXPECT_EQ(check.nGetComputed(), 1);
    // The fitted shift must appear in both the result system and the check system, as a type-1 set
    // with no rotation and no scale.
    for (const CDatumCommon* d : {&Result(check, isNew), &Check(check, isNew)}) {
        EXPECT_EQ(d->uSevenPar, 1u);
        EXPECT_NEAR(d->dDx, truth.dx, kOracle);
        EXPECT_NEAR(d->dDy, truth.dy, kOracle);
        EXPECT_NEAR(d->dDz, truth.dz, kOracle);
        EXPECT_EQ(d->dEx, 0.0);
        EXPECT_EQ(d->dK, 0.0);
    }
    // With the shift in place the plane fit has nothing left to do.
    Horizontal(check, isNew);
    Vertical(check, isNew);
    const CDatumCommon& r = Result(check, isNew);
    EXPECT_TRUE(r.bHorAdj);
    EXPECT_NEAR(r.dTransx, 0.0, kExact);
    EXPECT_NEAR(r.dTransy, 0.0, kExact);
    EXPECT_NEAR(r.dCa, 0.0, 1e-9);
    EXPECT_NEAR(r.dCk, 1.0, 1e-9);
    EXPECT_NEAR(r.NiheData.a0, 0.0, kExact);
    // Residuals are checked only in the directions each pair is used in.
    for (int i = 0; i < check.nGetPairCount(); ++i) {
        double h = 0, v = 0;
        ASSERT_TRUE(CalError(check, isNew, i, h, v));
        if (use[i] & CPointPair::kUseHorizontal) {
            EXPECT_LT(h, kExact) << i;
        }
        if (use[i] & CPointPair::kUseVertical) {
            EXPECT_LT(v, kExact) << i;
        }
    }

    // A result system that has its transformation already is left alone.
    const double before = Result(check, isNew).dDx;
    // Moves pair 0's grid point by 50 m on every axis. A second fit would change dDx, so an
    // unchanged value shows that the fit was skipped.
    check.pGetPointPair(0)->m_GridPoint.m_GPSPoint.XYHSet(grid[0] + XYH(50, 50, 50));
    Transform(check, isNew);
    EXPECT_EQ(Result(check, isNew).dDx, before);
}

TEST_P(PointCheckFit, TransformCheckKeepsAnEnabledSevenParameterSet) {
    const bool isNew = GetParam();
    SiteSystem user(isNew, kKrassA, kKrassInvF);
    // A type-2 seven-parameter set with nonzero rotations and scale. The transform check must
    // leave it and nGetComputed alone.
    user.common().vSetSevenPar(2, 20.0, -150.0, -80.0, 0.5, -0.25, 1.5, 2.5);
    const std::vector<CGPSPoint> gps = SitePoints(3, 12);
    std::vector<XYH> grid;
    SiteSystem plain(isNew);
    for (const CGPSPoint& p : gps) grid.push_back(plain.Project(p));
    CPointCheck check;
    user.Install(check);
    // Grid points come from an unshifted WGS 84 system. Any fit would therefore produce different
    // values, so unchanged values prove that no fit ran.
    AddPairs(check, gps, grid, {3, 3, 3});
    Transform(check, isNew);
    EXPECT_EQ(check.nGetComputed(), 0);
    for (const CDatumCommon* d : {&Result(check, isNew), &Check(check, isNew)}) {
        EXPECT_EQ(d->uSevenPar, 2u);
        EXPECT_EQ(d->dDx, 20.0);
        EXPECT_EQ(d->dEz, 1.5);
        EXPECT_EQ(d->dK, 2.5);
    }
    // No pairs: nothing happens either.
    CPointCheck empty;
    plain.Install(empty);
    Transform(empty, isNew);
    EXPECT_EQ(empty.nGetComputed(), 0);
    EXPECT_EQ(Result(empty, isNew).uSevenPar, 0u);
}

TEST_P(PointCheckFit, CheckSystemIsTheUserSystemStrippedOfFittedParts) {
    const bool isNew = GetParam();
    SiteSystem user(isNew);
    CDatumCommon& u = user.common();
    // A disabled seven-parameter set whose values are nonzero, so zeros in the check system show
    // that the values were cleared and not just disabled.
    u.vSetSevenPar(0, 1, 2, 3, 4, 5, 6, 7);  // disabled but not zero
    u.vSetFourParamter1(1, 10, 20, 30, 40, 0.5, 1.5);
    u.vSetNihePar(1, 2, 3, 4, 5);
    CPointCheck check;
    user.Install(check);
    const CDatumCommon& c = Check(check, isNew);
    EXPECT_EQ(c.uSevenPar, 0u);
    for (double v : {c.dDx, c.dDy, c.dDz, c.dEx, c.dEy, c.dEz, c.dK}) EXPECT_EQ(v, 0.0);
    ExpectFourDisabled(c);
    ExpectNiheCleared(c);
    EXPECT_EQ(c.strName, CString(L"Site"));
    // The result system is the user's system as given.
    const CDatumCommon& r = Result(check, isNew);
    EXPECT_EQ(r.dDx, 1.0);
    EXPECT_TRUE(r.bHorAdj);
    EXPECT_EQ(r.dTransx, 30.0);
    EXPECT_TRUE(r.bVerAdj);
    EXPECT_EQ(r.NiheData.a2, 3.0);
}

TEST_P(PointCheckFit, PlaneAndSurfaceRecoveredFromExactPairs) {
    const bool isNew = GetParam();
    SiteSystem user(isNew);
    // A rotation of 0.8° and a scale 37.5 ppm above 1, so both angle and scale must be fitted, not
    // just a translation.
    const Plane plane{-25.4, 13.1, 0.8 * kDeg, 1.0000375};
    const Surface surface{-3.214, 1.5e-5, -2.2e-5};
    const std::vector<CGPSPoint> gps = SitePoints(9, 21);
    // The last three pairs carry a 5 m blunder in the direction they are not
    // used in; it must not reach the fits.
    const std::vector<BYTE> use = {3, 3, 3, 3, 3, 3, 2, 1, 0};
    // Pair 6 is used horizontally and gets a height blunder. Pair 7 is used vertically and gets a
    // horizontal blunder. Pair 8 is unused and gets both.
    const std::vector<XYH> blunder = {{}, {}, {}, {}, {}, {}, XYH(0, 0, 5), XYH(5, -5, 0), XYH(5, 5, 5)};
    const Built b = Build(user, gps, use, plane, surface, blunder);

    CPointCheck check;
    user.Install(check);
    AddPairs(check, gps, b.grid, use);
    Horizontal(check, isNew);
    Vertical(check, isNew);
    const CDatumCommon& r = Result(check, isNew);
    EXPECT_TRUE(r.bHorAdj);
    // The fit's origin must be the centroid of the seven horizontally used sources, and its
    // surface centre the centroid of the seven vertically used moved points, as Build computes
    // them.
    EXPECT_NEAR(r.dOrgx, b.ox, kOracle);
    EXPECT_NEAR(r.dOrgy, b.oy, kOracle);
    EXPECT_NEAR(r.dTransx, plane.tx, kOracle);
    EXPECT_NEAR(r.dTransy, plane.ty, kOracle);
    EXPECT_NEAR(r.dCa, plane.a, 1e-10);
    EXPECT_NEAR(r.dCk, plane.k, 1e-10);
    EXPECT_TRUE(r.bVerAdj);
    EXPECT_NEAR(r.NiheData.a0, surface.a0, kOracle);
    EXPECT_NEAR(r.NiheData.a1, surface.a1, 1e-10);
    EXPECT_NEAR(r.NiheData.a2, surface.a2, 1e-10);
    EXPECT_NEAR(r.NiheData.x0, b.cx, kOracle);
    EXPECT_NEAR(r.NiheData.y0, b.cy, kOracle);

    struct Expect {
        double h, v;  // -1: not used; otherwise the residual within kExact
    };
    // Unused directions report a residual of exactly -1 instead of a measured value.
    const Expect expected[] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, -1}, {-1, 0}, {-1, -1}};
    for (int i = 0; i < check.nGetPairCount(); ++i) {
        SCOPED_TRACE(i);
        double h = 99, v = 99;
        ASSERT_TRUE(CalError(check, isNew, i, h, v));
        if (expected[i].h < 0)
            EXPECT_EQ(h, -1.0);
        else
            EXPECT_LT(h, kExact);
        if (expected[i].v < 0)
            EXPECT_EQ(v, -1.0);
        else
            EXPECT_LT(v, kExact);
    }
    // Indices past either end fail, and the sentinel 7 shows that the outputs are left untouched.
    double h = 7, v = 7;
    EXPECT_FALSE(CalError(check, isNew, check.nGetPairCount(), h, v));
    EXPECT_FALSE(CalError(check, isNew, -1, h, v));
    EXPECT_EQ(h, 7.0);
    EXPECT_EQ(v, 7.0);
}

TEST_P(PointCheckFit, ChecksWithoutPairsOfTheirDirectionClearTheirParameters) {
    const bool isNew = GetParam();
    SiteSystem user(isNew);
    // The user system starts with an enabled plane and surface, so a check without pairs in its
    // direction is seen to clear them, not just keep them.
    user.common().vSetFourParamter1(1, 1, 2, 3, 4, 0.1, 1.1);
    user.common().vSetNihePar(1, 2, 3, 4, 5);
    const std::vector<CGPSPoint> gps = SitePoints(4, 31);
    struct Case {
        const char* what;
        BYTE use;
        bool fourOn, niheOn;
    };
    const Case cases[] = {
        {"vertical pairs only", CPointPair::kUseVertical, false, true},
        {"horizontal pairs only", CPointPair::kUseHorizontal, true, false},
        {"unused pairs only", CPointPair::kUseNone, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> use(gps.size(), c.use);
        // With no horizontally used pair Build applies no plane, and with no vertically used pair
        // it uses the centre (0, 0).
        const Built b = Build(user, gps, use, Plane{1, 2, 0.01, 1.00001}, Surface{0.5, 1e-5, 1e-5});
        CPointCheck check;
        user.Install(check);
        AddPairs(check, gps, b.grid, use);
        Horizontal(check, isNew);
        Vertical(check, isNew);
        const CDatumCommon& r = Result(check, isNew);
        if (c.fourOn)
            EXPECT_TRUE(r.bHorAdj);
        else
            ExpectFourDisabled(r);
        if (c.niheOn)
            EXPECT_TRUE(r.bVerAdj);
        else
            ExpectNiheCleared(r);
        // nGetComputed is 1 after both checks in every case, even when neither fit found a used
        // pair.
        EXPECT_EQ(check.nGetComputed(), 1);
    }
}

TEST(PointCheckFitNew, FitWithoutScaleChangeWhenTheSystemAsksForIt) {
    SiteSystem user(true);
    // Sets the fixed-scale method on the new form. The fit must then return a scale of exactly 1.0
    // (EXPECT_EQ, not EXPECT_NEAR).
    user.modern.vSetWCMethod(TRUE);
    const Plane plane{4.5, -7.25, -1.2 * kDeg, 1.0};
    const std::vector<CGPSPoint> gps = SitePoints(6, 41);
    const std::vector<BYTE> use(gps.size(), CPointPair::kUseBoth);
    const Built b = Build(user, gps, use, plane, Surface{});
    CPointCheck check;
    user.Install(check);
    AddPairs(check, gps, b.grid, use);
    check.vHorizontalCheckNew();
    const CDatumCommon& r = check.m_DatumNew;
    EXPECT_TRUE(r.bHorAdj);
    EXPECT_EQ(r.dCk, 1.0);
    EXPECT_NEAR(r.dCa, plane.a, 1e-10);
    EXPECT_NEAR(r.dTransx, plane.tx, kOracle);

    // The same pairs scaled by 20 ppm: the scale stays 1 with the fixed-scale
    // method and is found without it.
    const Built scaled = Build(user, gps, use, Plane{4.5, -7.25, -1.2 * kDeg, 1.00002}, Surface{});
    for (BOOL wc : {TRUE, FALSE}) {
        user.modern.vSetWCMethod(wc);
        CPointCheck again;
        user.Install(again);
        AddPairs(again, gps, scaled.grid, use);
        again.vHorizontalCheckNew();
        if (wc)
            EXPECT_EQ(again.m_DatumNew.dCk, 1.0);
        else
            EXPECT_NEAR(again.m_DatumNew.dCk, 1.00002, 1e-10);
    }
}

// ------------------------------------------------------------- oracle

struct OracleResult {
    // Mirrors the fitted values that the script prints. four and nihe record whether it printed a
    // fit or "none".
    bool four = false, nihe = false;
    double orgx = 0, orgy = 0, tx = 0, ty = 0, a = 0, k = 1;
    double a0 = 0, a1 = 0, a2 = 0, x0 = 0, y0 = 0;
    // One (horizontal, vertical) pair for each "res" line, in output order. The printed index is
    // read but not used.
    std::vector<std::pair<double, double>> residuals;
};

// Writes the pairs file, runs the numpy script on it and parses the tagged tokens. Unknown tokens
// are consumed one at a time as tags and skipped. status starts at -1, so a command that never
// sets it fails the check.
OracleResult RunOracle(const kvtest::TempDir& dir, const std::string& input) {
    kvtest::WriteFileBytes(dir.native("pairs.txt"), input);
    int status = -1;
    const std::string out = kvtest::RunCommand("/usr/bin/python3 '" KVRTK_TEST_DATA "/point_check/lsq_oracle.py' '" +
                                                   dir.native("pairs.txt") + "'",
                                               &status);
    EXPECT_EQ(status, 0) << out;
    OracleResult r;
    std::istringstream in(out);
    std::string tag;
    while (in >> tag) {
        if (tag == "four") {
            std::string first;
            in >> first;
            if (first == "none") continue;
            r.four = true;
            r.orgx = std::stod(first);
            in >> r.orgy >> r.tx >> r.ty >> r.a >> r.k;
        } else if (tag == "nihe") {
            std::string first;
            in >> first;
            if (first == "none") continue;
            r.nihe = true;
            r.a0 = std::stod(first);
            in >> r.a1 >> r.a2 >> r.x0 >> r.y0;
        } else if (tag == "res") {
            int i;
            double h, v;
            in >> i >> h >> v;
            r.residuals.emplace_back(h, v);
        }
    }
    return r;
}

struct OracleCase {
    bool isNew;
    // Only the new form reads this; the test calls vSetWCMethod on the modern member alone.
    bool fixedScale;
    // Only the classic form reads this; the test sets strEgmFile on the classic member alone.
    bool geoid;
    int pairs;
    unsigned seed;
};

// gtest calls this to print a failing parameter in readable form.
void PrintTo(const OracleCase& c, std::ostream* os) {
    *os << (c.isNew ? "new-form" : "classic") << (c.fixedScale ? " fixed scale" : "") << (c.geoid ? " geoid" : "")
        << ", " << c.pairs << " pairs, seed " << c.seed;
}

class PointCheckOracle : public ::testing::TestWithParam<OracleCase> {};

// Gives names such as ClassicGeoid7Pairs or NewFixedScale12Pairs.
std::string OracleName(const ::testing::TestParamInfo<OracleCase>& info) {
    const OracleCase& c = info.param;
    return std::string(c.isNew ? "New" : "Classic") + (c.fixedScale ? "FixedScale" : "") + (c.geoid ? "Geoid" : "") +
           std::to_string(c.pairs) + "Pairs";
}

// Noisy pairs (1 to 3 cm in position and height) with a mix of use types:
// the stored parameters and every residual agree with numpy's solution.
TEST_P(PointCheckOracle, FitsAndResidualsAgreeWithAnIndependentSolution) {
    const OracleCase& c = GetParam();
    SiteSystem user(c.isNew);
    if (c.fixedScale) user.modern.vSetWCMethod(TRUE);
    if (c.geoid) user.classic.strEgmFile = CEgmModule::strDefaultFile();
    const std::vector<CGPSPoint> gps = SitePoints(c.pairs, c.seed);
    std::vector<BYTE> use;
    const BYTE cycle[] = {2, 1, 3, 0};
    // The first three pairs use both directions, then the cycle 2, 1, 3, 0 repeats. With 7 pairs
    // the list is 3, 3, 3, 2, 1, 3, 0, giving five horizontal and five vertical users.
    for (int i = 0; i < c.pairs; ++i) use.push_back(i < 3 ? 3 : cycle[(i - 3) % 4]);

    // The noise uses a seed separate from the point generator's, so changing one stream leaves the
    // other alone.
    std::mt19937_64 gen(c.seed * 7 + 1);
    std::uniform_real_distribution<double> size(0.01, 0.03), turn(0, 2 * std::numbers::pi);
    std::bernoulli_distribution sign(0.5);
    std::vector<XYH> noise;
    for (int i = 0; i < c.pairs; ++i) {
        const double r = size(gen), t = turn(gen);
        // The horizontal error is 1 to 3 cm at a uniform bearing. The height error is 1 to 3 cm
        // with a random sign.
        noise.emplace_back(r * std::cos(t), r * std::sin(t), sign(gen) ? size(gen) : -size(gen));
    }
    const Built b =
        Build(user, gps, use, Plane{31.7, -12.9, 0.35 * kDeg, 0.99996}, Surface{2.75, -3e-5, 1.8e-5}, noise);

    CPointCheck check;
    user.Install(check);
    AddPairs(check, gps, b.grid, use);
    Horizontal(check, c.isNew);
    Vertical(check, c.isNew);

    std::ostringstream input;
    input.precision(17);
    // The leading "wc" line tells the script to fit with the scale fixed.
    if (c.fixedScale) input << "wc\n";
    // Each line holds the use mask, then source x y h, then grid x y h. Precision 17 lets the
    // doubles be read back exactly.
    for (int i = 0; i < c.pairs; ++i)
        input << int(use[i]) << ' ' << b.source[i].x << ' ' << b.source[i].y << ' ' << b.source[i].h << ' '
              << b.grid[i].x << ' ' << b.grid[i].y << ' ' << b.grid[i].h << '\n';
    kvtest::TempDir dir;
    const OracleResult o = RunOracle(dir, input.str());
    ASSERT_TRUE(o.four);
    ASSERT_TRUE(o.nihe);
    ASSERT_EQ(o.residuals.size(), static_cast<size_t>(c.pairs));

    // Angles and slopes are compared by what they move at the edge of the site.
    double reach = 0;
    for (const XYH& s : b.source) reach = std::max(reach, std::hypot(s.x - o.orgx, s.y - o.orgy));
    const CDatumCommon& r = Result(check, c.isNew);
    EXPECT_TRUE(r.bHorAdj);
    EXPECT_NEAR(r.dOrgx, o.orgx, kOracle);
    EXPECT_NEAR(r.dOrgy, o.orgy, kOracle);
    EXPECT_NEAR(r.dTransx, o.tx, kOracle);
    EXPECT_NEAR(r.dTransy, o.ty, kOracle);
    EXPECT_NEAR(r.dCa * reach, o.a * reach, kOracle);
    EXPECT_NEAR(r.dCk * reach, o.k * reach, kOracle);
    EXPECT_TRUE(r.bVerAdj);
    EXPECT_NEAR(r.NiheData.a0, o.a0, kOracle);
    EXPECT_NEAR(r.NiheData.a1 * reach, o.a1 * reach, kOracle);
    EXPECT_NEAR(r.NiheData.a2 * reach, o.a2 * reach, kOracle);
    EXPECT_NEAR(r.NiheData.x0, o.x0, kOracle);
    EXPECT_NEAR(r.NiheData.y0, o.y0, kOracle);
    for (int i = 0; i < c.pairs; ++i) {
        SCOPED_TRACE(i);
        double h = 0, v = 0;
        ASSERT_TRUE(CalError(check, c.isNew, i, h, v));
        EXPECT_NEAR(h, o.residuals[i].first, kOracle);
        EXPECT_NEAR(v, o.residuals[i].second, kOracle);
        // Noise of 1 to 3 cm leaves residuals of that order, not of metres.
        EXPECT_LT(h, 0.1);
        EXPECT_LT(v, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, PointCheckOracle,
                         ::testing::Values(OracleCase{false, false, false, 4, 101},
                                           OracleCase{false, false, true, 7, 102},
                                           OracleCase{false, false, false, 12, 103},
                                           OracleCase{true, false, false, 4, 104},
                                           OracleCase{true, false, false, 9, 105},
                                           OracleCase{true, true, false, 12, 106}),
                         OracleName);

// ------------------------------------------------------------- global state

struct StateSnapshot {
    // Every global value of the datum library that the checks might change.
    SYSTEM_PARAMETERS system;
    XYH shift;
    CEgmModule* egm;
    CDatumNew* newDatum;
    int dir;
    int lang;

    // Reads each global through its getter. Restore writes the same values back through the
    // matching setters.
    static StateSnapshot Take() {
        StateSnapshot s;
        s.system = GetCurSystem();
        s.shift = GetShiftPar();
        s.egm = pGetEgm();
        s.newDatum = pGetNewDatum();
        s.dir = bGetDir();
        s.lang = nGetLang();
        return s;
    }
    void Restore() const {
        SetSystem(system);
        SetShiftPar(shift);
        SetEgm(egm);
        pSetNewDatum(newDatum);
        vSetDir(dir);
        nSetLang(lang);
    }
};

// memcmp compares the system structure and the shift byte for byte, padding included, so even a
// rounding change counts as a difference.
void ExpectSameState(const StateSnapshot& a, const StateSnapshot& b) {
    EXPECT_EQ(0, std::memcmp(&a.system, &b.system, sizeof a.system));
    EXPECT_EQ(0, std::memcmp(&a.shift, &b.shift, sizeof a.shift));
    EXPECT_EQ(a.egm, b.egm);
    EXPECT_EQ(a.newDatum, b.newDatum);
    EXPECT_EQ(a.dir, b.dir);
    EXPECT_EQ(a.lang, b.lang);
}

// Each check, residual and report call leaves the datum library's system,
// new-form system, base shift and geoid module bit for bit as they were,
// whether a new-form system was installed or not.
TEST(PointCheckState, EveryOperationRestoresTheDatumLibraryState) {
    // Saved here and written back at the end, so the foreign state set below does not carry into
    // later tests.
    const StateSnapshot original = StateSnapshot::Take();
    kvtest::TempDir dir;

    // The user's systems carry a geoid file, so the checks install geoid modules.
    SiteSystem user(false, kKrassA, kKrassInvF);
    SiteSystem userNew(true, kKrassA, kKrassInvF);
    user.classic.strEgmFile = CEgmModule::strDefaultFile();
    userNew.modern.strEgmFile = CEgmModule::strDefaultFile();
    const std::vector<CGPSPoint> gps = SitePoints(5, 51);
    const std::vector<BYTE> use = {3, 3, 2, 1, 3};
    SiteSystem plain(false);
    // Only the grid values are used. They come from a plain WGS 84 system with a plane and surface
    // applied.
    const Built b = Build(plain, gps, use, Plane{100, -50, 0.01, 1.0001}, Surface{3, 1e-5, 0});

    // Someone else's current state: odd parameters, a base shift with
    // fractions, a geoid module of its own.
    SYSTEM_PARAMETERS foreign;
    foreign.dL0 = 117.0 * kDeg;
    foreign.dE0 = 500000.125;
    foreign.uSevenPar = 1;
    foreign.dDx = 0.1;
    foreign.bHorAdj = 1;
    foreign.dCa = 1e-7;
    foreign.dCk = 1.0000001;
    CEgmModule foreignEgm;
    CDatumNew foreignNew;
    foreignNew.dMapHigh = 123.5;

    using Op = std::function<void(CPointCheck&)>;
    // One entry for each check, residual and export call, for both forms.
    const std::pair<const char*, Op> ops[] = {
        {"vTransformCheck", [](CPointCheck& c) { c.vTransformCheck(); }},
        {"vTransformCheckNew", [](CPointCheck& c) { c.vTransformCheckNew(); }},
        {"vHorizontalCheck", [](CPointCheck& c) { c.vHorizontalCheck(); }},
        {"vHorizontalCheckNew", [](CPointCheck& c) { c.vHorizontalCheckNew(); }},
        {"vVerticalCheck", [](CPointCheck& c) { c.vVerticalCheck(); }},
        {"vVerticalCheckNew", [](CPointCheck& c) { c.vVerticalCheckNew(); }},
        {"bCalError",
         [](CPointCheck& c) {
             double h, v;
             for (int i = 0; i < c.nGetPairCount(); ++i) c.bCalError(i, h, v);
         }},
        {"bCalErrorNew",
         [](CPointCheck& c) {
             double h, v;
             for (int i = 0; i < c.nGetPairCount(); ++i) c.bCalErrorNew(i, h, v);
         }},
        {"bExportCheckFile", [&](CPointCheck& c) { c.bExportCheckFile(dir.file(L"state"), user.classic); }},
    };
    // Each operation runs twice, once without and once with a new-form system pointer installed.
    for (bool newInstalled : {false, true}) {
        for (const auto& [name, op] : ops) {
            SCOPED_TRACE(std::string(name) + (newInstalled ? " with a new-form system installed" : ""));
            CPointCheck check;
            // Both forms are installed on the same check, so the classic and the New operations
            // each have a check system.
            check.vSetCheckDatum(user.classic);
            check.vSetCheckDatum(userNew.modern);
            AddPairs(check, gps, b.grid, use);
            // The foreign state is installed after the pairs are added and just before the
            // snapshot, so only the operation itself is measured.
            SetSystem(foreign);
            SetShiftPar(0.1, -0.2, 0.3);
            SetEgm(&foreignEgm);
            pSetNewDatum(newInstalled ? &foreignNew : nullptr);
            const StateSnapshot before = StateSnapshot::Take();
            op(check);
            ExpectSameState(before, StateSnapshot::Take());
        }
    }
    original.Restore();
}

// ------------------------------------------------------------- bad input

TEST_P(PointCheckFit, DegeneratePairSetsGiveDefinedResults) {
    const bool isNew = GetParam();
    SiteSystem user(isNew);
    // An earlier calibration, so that a disabled result is visible.
    user.common().vSetFourParamter1(1, 1, 2, 3, 4, 0.1, 1.1);

    const std::vector<CGPSPoint> spread = SitePoints(4, 61);
    // Four identical GPS points, so the horizontal spread is zero.
    const std::vector<CGPSPoint> same(4, Wgs84(kLat0, kLon0, 30.0));
    std::vector<CGPSPoint> line;
    // Steps of 0.003° in latitude and 0.004° in longitude put the four points on one line.
    for (int i = 0; i < 4; ++i) line.push_back(Wgs84(kLat0 + 0.003 * i, kLon0 + 0.004 * i, 20.0 + i));
    const std::vector<BYTE> use(4, CPointPair::kUseBoth);

    struct Case {
        const char* what;
        std::vector<CGPSPoint> gps;
        bool sameGrid;       // every grid point at one place
        bool fourOn;         // fit gives a plane adjustment
        bool translation;    // ... made of a translation alone
    };
    const Case cases[] = {
        {"grid points coincide", spread, true, false, false},
        {"GPS points coincide", same, false, true, true},
        {"pairs on one line", line, false, true, false},
        {"one pair", {spread[0]}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Trims the use list to the case's size; the "one pair" case keeps one entry.
        const std::vector<BYTE> u(use.begin(), use.begin() + c.gps.size());
        std::vector<XYH> grid;
        for (size_t i = 0; i < c.gps.size(); ++i)
            grid.push_back(c.sameGrid ? XYH(3375000, 528000, 20) : XYH(3375000 + 300.0 * static_cast<double>(i), 528000 + 400.0 * static_cast<double>(i), 20.0 + static_cast<double>(i)));
        CPointCheck check;
        user.Install(check);
        AddPairs(check, c.gps, grid, u);
        Transform(check, isNew);
        Horizontal(check, isNew);
        Vertical(check, isNew);
        const CDatumCommon& r = Result(check, isNew);
        EXPECT_TRUE(AllFinite(r));
        EXPECT_TRUE(AllFinite(Check(check, isNew)));
        // With coinciding GPS points or a single pair only a translation is found, and angle and
        // scale must be exactly 0 and 1.
        if (c.fourOn) {
            EXPECT_TRUE(r.bHorAdj);
            if (c.translation) {
                EXPECT_EQ(r.dCa, 0.0);
                EXPECT_EQ(r.dCk, 1.0);
            }
        } else {
            ExpectFourDisabled(r);
        }
        for (int i = 0; i < check.nGetPairCount(); ++i) {
            double h = 0, v = 0;
            ASSERT_TRUE(CalError(check, isNew, i, h, v));
            EXPECT_TRUE(std::isfinite(h) && std::isfinite(v));
        }
    }
}

TEST_P(PointCheckFit, HeightsOnOneLineFitTheSlopeAlongItOnly) {
    const bool isNew = GetParam();
    SiteSystem user(isNew);
    std::vector<CGPSPoint> gps;
    // Steps of 0.002° in latitude and 0.001° in longitude at a constant height, so the points lie
    // on one line.
    for (int i = 0; i < 5; ++i) gps.push_back(Wgs84(kLat0 + 0.002 * i, kLon0 + 0.001 * i, 25.0));
    const std::vector<BYTE> use(gps.size(), CPointPair::kUseVertical);
    const Built b = Build(user, gps, use, Plane{}, Surface{1.5, 2e-4, -1e-4});
    CPointCheck check;
    user.Install(check);
    AddPairs(check, gps, b.grid, use);
    Vertical(check, isNew);
    const CDatumCommon& r = Result(check, isNew);
    ASSERT_TRUE(r.bVerAdj);
    EXPECT_TRUE(AllFinite(r));
    // Along the line the surface is exact; across it the slope is zero.
    const double ex = b.source.back().x - b.source.front().x, ey = b.source.back().y - b.source.front().y;
    // -a1·ey + a2·ex is the part of the fitted slope at right angles to the line. It must vanish,
    // because the data only fixes the slope along the line. The tolerance grows with the line's
    // length.
    EXPECT_NEAR(-r.NiheData.a1 * ey + r.NiheData.a2 * ex, 0.0, 1e-9 * std::hypot(ex, ey));
    for (int i = 0; i < check.nGetPairCount(); ++i) {
        double h = 0, v = 0;
        ASSERT_TRUE(CalError(check, isNew, i, h, v));
        EXPECT_LT(v, kExact);
        EXPECT_EQ(h, -1.0);
    }
}

TEST_P(PointCheckFit, PairWithoutAPositionTakesNoPart) {
    const bool isNew = GetParam();
    SiteSystem user(isNew);
    const std::vector<CGPSPoint> gps = SitePoints(5, 71);
    const std::vector<BYTE> use(gps.size(), CPointPair::kUseBoth);
    const Built b = Build(user, gps, use, Plane{3, 4, 0.002, 1.00001}, Surface{0.25, 1e-5, 2e-5});

    CPointCheck clean;
    user.Install(clean);
    AddPairs(clean, gps, b.grid, use);
    CPointCheck spoiled;
    user.Install(spoiled);
    AddPairs(spoiled, gps, b.grid, use);
    // A NaN latitude on the GPS side. The next pair has a NaN grid x.
    CPointPair bad(Named(Wgs84(std::nan(""), kLon0, 10.0), L"GX"), GridPoint(XYH(0, 0, 0), L"KX"),
                   CPointPair::kUseBoth);
    ASSERT_TRUE(spoiled.bAddOnePointPair(bad, 9));
    CPointPair badGrid(Named(gps[0], L"GY"), GridPoint(XYH(std::nan(""), 528000, 10), L"KY"), CPointPair::kUseBoth);
    ASSERT_TRUE(spoiled.bAddOnePointPair(badGrid, 10));
    for (CPointCheck* c : {&clean, &spoiled}) {
        Transform(*c, isNew);
        Horizontal(*c, isNew);
        Vertical(*c, isNew);
    }
    const CDatumCommon& a = Result(clean, isNew);
    const CDatumCommon& s = Result(spoiled, isNew);
    EXPECT_TRUE(AllFinite(s));
    // Exact equality with the clean fit shows that the NaN pairs took no part in any of the three
    // fits.
    EXPECT_EQ(s.dDx, a.dDx);
    EXPECT_EQ(s.dTransx, a.dTransx);
    EXPECT_EQ(s.dCa, a.dCa);
    EXPECT_EQ(s.dCk, a.dCk);
    EXPECT_EQ(s.NiheData.a0, a.NiheData.a0);
    EXPECT_EQ(s.NiheData.a1, a.NiheData.a1);
    double h = 0, v = 0;
    // Index 5 lies past the five clean pairs. There the call fails but still sets both outputs to
    // -1, unlike the out-of-range calls, which leave their outputs untouched.
    EXPECT_FALSE(CalError(spoiled, isNew, 5, h, v));
    EXPECT_EQ(h, -1.0);
    EXPECT_EQ(v, -1.0);
}

// Every PointCheckFit test runs once with the classic form and once with the new form.
INSTANTIATE_TEST_SUITE_P(Forms, PointCheckFit, ::testing::Bool(), FormName);

}  // namespace
