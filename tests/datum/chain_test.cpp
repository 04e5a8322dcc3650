// The whole conversion chain: WGS-84 geodetic -> seven-parameter
// transformation -> local geodetic -> Gauss grid with projection height ->
// four-parameter plane adjustment -> height fitting -> base shift, and back;
// each stage against an independent computation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "kvrtk/platform/datum/kvdatum.h"
#include "oracle.h"

using namespace datumtest;

namespace {

// Local system: Krassovsky ellipsoid, Gauss zone with central meridian 117 E,
// origin latitude 31 N, false easting 500 km, projection height 50 m
// reckoned at 31 N.
constexpr double kA = 6378245.0, kRf = 298.3;
// These values go into PROJ's helmert step unchanged, so the library must read them in PROJ's
// units: translations in metres, rotations in arcseconds and scale in parts per million, using the
// position-vector convention.
constexpr double kDx = -12.5, kDy = 130.8, kDz = 81.2, kRx = 1.2, kRy = -0.7, kRz = 3.1, kPpm = 4.5;
// The plane adjustment rotates by kCa radians and scales by kCk about the point (kOrgx north,
// kOrgy east), then adds kTx north and kTy east, as the per-stage test writes out.
constexpr double kOrgx = 3440000.0, kOrgy = 500000.0, kTx = 12.34, kTy = -56.78, kCa = 1.5e-4, kCk = 1.0000123;
// Height fitting adds kA0 + kA1·(north − kX0) + kA2·(east − kY0) to the height.
constexpr double kA0 = 1.25, kA1 = 2e-6, kA2 = -3e-6, kX0 = 3441000.0, kY0 = 501000.0;
// The base shift is added last, to north, east and height.
constexpr double kShx = 0.8, kShy = -1.1, kShh = 0.25;

// The projection height raises the scale by 50/R, where R = a·√(1−e²)/(1−e²·sin²31°) is the
// Gaussian radius. Here R is about 6 368 160 m, so the returned scale is about 1.00000785.
double RaisedScale() {
    const double f = 1 / kRf, e2 = f * (2 - f), s = std::sin(31 * kDeg);
    return 1 + 50 / (kA * std::sqrt(1 - e2) / (1 - e2 * s * s));
}

// %.17g prints enough digits for a double to survive a text round trip, so the oracle gets exactly
// the test's constants.
std::string Num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

std::string HelmertOp() {
    return "+proj=helmert +x=" + Num(kDx) + " +y=" + Num(kDy) + " +z=" + Num(kDz) + " +rx=" + Num(kRx) +
           " +ry=" + Num(kRy) + " +rz=" + Num(kRz) + " +s=" + Num(kPpm) + " +convention=position_vector";
}

// PROJ's tmerc has no projection-height term, so the raised scale is folded into k_0 instead.
std::string TmercOp() {
    return "+proj=tmerc +lat_0=31 +lon_0=117 +k_0=" + Num(RaisedScale()) + " +x_0=500000 +y_0=0 +a=6378245 +rf=298.3";
}

// Plane adjustment, height fitting and shift as one PROJ affine step each
// (PROJ's x is east, y north).
std::string AdjustOps() {
    // PROJ's affine step computes east' = s11·east + s12·north + xoff. Rewriting the library's
    // formula in that order gives s11 = k·cos, s12 = k·sin, s21 = −k·sin and s22 = k·cos, with the
    // rotation centre folded into the offsets.
    const double c = std::cos(kCa), s = std::sin(kCa);
    const double s11 = kCk * c, s12 = kCk * s, s21 = -kCk * s, s22 = kCk * c;
    const double xoff = kOrgy + kTy - kCk * s * kOrgx - kCk * c * kOrgy;
    const double yoff = kOrgx + kTx - kCk * c * kOrgx + kCk * s * kOrgy;
    return "+step +proj=affine +s11=" + Num(s11) + " +s12=" + Num(s12) + " +s21=" + Num(s21) + " +s22=" + Num(s22) +
           " +xoff=" + Num(xoff) + " +yoff=" + Num(yoff) + " +step +proj=affine +s31=" + Num(kA2) + " +s32=" +
           Num(kA1) + " +zoff=" + Num(kA0 - kA1 * kX0 - kA2 * kY0) + " +step +proj=affine +xoff=" + Num(kShy) +
           " +yoff=" + Num(kShx) + " +zoff=" + Num(kShh);
}

// Both forms share the ellipsoid, the 50 m projection height, seven-parameter kind 2, plane kind 1
// and the height surface.
void SetCommon(CDatumCommon& d) {
    d.dA = kA;
    d.dF = kRf;
    d.dMapHigh = 50;
    d.vSetSevenPar(2, kDx, kDy, kDz, kRx, kRy, kRz, kPpm);
    d.vSetFourParamter1(1, kOrgx, kOrgy, kTx, kTy, kCa, kCk);
    d.vSetNihePar(kA0, kA1, kA2, kX0, kY0);
}

// The new form keeps its origin and false easting on its datum-base object, not on CDatumNew
// itself.
CDatumNew NewForm() {
    CDatumNew d;
    SetCommon(d);
    d.bSetDatumType(29);
    CDatumBase& p = *d.pGetDatumBase();
    p.dOLat = 31 * kDeg;  // origin latitude; also where the projection height is reckoned
    p.dOLon = 117 * kDeg;
    p.dE0 = 500000;
    p.dScale = 1;
    return d;
}

// The classic form sets its origin through the angle setters, with Bm at the same 31 N as the
// origin latitude.
CDatum Classic() {
    CDatum d;
    SetCommon(d);
    d.dE0 = 500000;
    d.dN0 = 0;
    d.dM = 1;
    d.vSetL0(117 * kDeg);
    d.vSetB0(31 * kDeg);
    d.vSetBm(31 * kDeg);
    return d;
}

// Saved restores the system, the new-form datum and the shift, in the same way as in the
// bad-parameter test.
struct Saved {
    SYSTEM_PARAMETERS sys = GetCurSystem();
    CDatumNew* nd = pGetNewDatum();
    XYH shift = GetShiftPar();
    ~Saved() {
        SetSystem(sys);
        pSetNewDatum(nd);
        SetShiftPar(shift);
    }
};

std::vector<Triple> Points() { return Spread(29.0, 33.0, 115.6, 118.4, 300, 0); }

// Forward as the point record does it: WGS-84 geodetic -> grid.
bool Forward(const Triple& g, XYH& out) {
    // Each step stops at the first failure: WGS-84 geodetic to Earth-centred, then the
    // transformation, then geodetic on the local ellipsoid, then grid.
    CConvert c;
    double X, Y, Z;
    if (!c.BLHtoXYZ(g[0] * kDeg, g[1] * kDeg, g[2], &X, &Y, &Z)) return false;
    XYZ xyz(X, Y, Z);
    if (!xyz.bConvert()) return false;
    BLH local;
    if (!local.bFromXYZ(xyz)) return false;
    return out.bFromBLH(local) != FALSE;
}

// This runs the same stages in reverse order, ending with WGS-84 latitude, longitude and height in
// radians.
bool Backward(const XYH& grid, double& B, double& L, double& H) {
    BLH local;
    if (!local.bFromXYH(grid)) return false;
    XYZ xyz;
    if (!xyz.bFromBLH(local)) return false;
    if (!xyz.InConvert()) return false;
    CConvert c;
    return c.XYZtoBLH(xyz.X, xyz.Y, xyz.Z, &B, &L, &H) != FALSE;
}

void CheckWholeChain() {
    std::vector<Triple> pts = Points();
    // Heights cycle from −50 to 340 m every 40 points, so negative heights are exercised; for
    // example, i = 45 gives 0.
    for (size_t i = 0; i < pts.size(); ++i) pts[i][2] = -50.0 + 10.0 * (i % 40);
    std::vector<Triple> lonlat;
    // cct takes longitude first, so latitude and longitude are swapped for the oracle.
    for (const Triple& p : pts) lonlat.push_back({p[1], p[0], p[2]});
    // The pipeline runs WGS-84 cart, helmert, inverse cart on Krassovsky, tmerc with the raised
    // scale, and then the three affine steps.
    const std::string pipeline = "+proj=pipeline +step +proj=cart +ellps=WGS84 +step " + HelmertOp() +
                                 " +step +inv +proj=cart +a=6378245 +rf=298.3 +step " + TmercOp() + " " + AdjustOps();
    const std::vector<Triple> ref = Cct(pipeline, lonlat);
    ASSERT_EQ(ref.size(), pts.size());
    // The shift is set after building the pipeline, and it matches the pipeline's last affine
    // step.
    SetShiftPar(kShx, kShy, kShh);
    for (size_t i = 0; i < pts.size(); ++i) {
        XYH g;
        ASSERT_TRUE(Forward(pts[i], g)) << i;
        // The library's x is north and is compared with PROJ's second coordinate; its y is east
        // and is compared with the first.
        EXPECT_NEAR(g.x, ref[i][1], 1e-4) << i;
        EXPECT_NEAR(g.y, ref[i][0], 1e-4) << i;
        EXPECT_NEAR(g.h, ref[i][2], 1e-4) << i;
        double B, L, H;
        ASSERT_TRUE(Backward(g, B, L, H)) << i;
        // Angle errors are turned into metres on a sphere of radius 6.4e6 m, so 1e-4 means 0.1 mm;
        // longitude is also scaled by cos B because meridians converge.
        EXPECT_NEAR((B / kDeg - pts[i][0]) * kDeg * 6.4e6, 0, 1e-4) << i;
        EXPECT_NEAR((L / kDeg - pts[i][1]) * kDeg * 6.4e6 * std::cos(B), 0, 1e-4) << i;
        EXPECT_NEAR(H, pts[i][2], 1e-4) << i;
    }
}

}  // namespace

TEST(Chain, WholeChainNewFormAgreesWithACctPipelineAndReturns) {
    Saved saved;
    CDatumNew d = NewForm();
    pSetNewDatum(&d);
    CheckWholeChain();
}

TEST(Chain, WholeChainClassicFormAgreesWithACctPipelineAndReturns) {
    Saved saved;
    pSetNewDatum(nullptr);
    SetSystem(Classic().GetSystemParameters(1));
    CheckWholeChain();
}

TEST(Chain, EachStageAgreesWithItsOwnOracle) {
    Saved saved;
    CDatumNew d = NewForm();
    pSetNewDatum(&d);
    SetShiftPar(0, 0, 0);
    const std::vector<Triple> pts = Points();
    std::vector<Triple> lonlat;
    for (const Triple& p : pts) lonlat.push_back({p[1], p[0], p[2]});
    const std::vector<Triple> xyz84 = Cct("+proj=cart +ellps=WGS84", lonlat);
    const std::vector<Triple> xyzLocal = Cct(HelmertOp(), xyz84);
    const std::vector<Triple> blhLocal = Cct("+proj=cart +a=6378245 +rf=298.3", xyzLocal, true);
    const std::vector<Triple> grid = Cct(TmercOp(), blhLocal);
    ASSERT_EQ(grid.size(), pts.size());
    CConvert c;
    for (size_t i = 0; i < pts.size(); ++i) {
        // Datum transformation.
        XYZ v(xyz84[i][0], xyz84[i][1], xyz84[i][2]);
        ASSERT_TRUE(v.bConvert());
        EXPECT_NEAR(v.X, xyzLocal[i][0], 1e-4);
        EXPECT_NEAR(v.Y, xyzLocal[i][1], 1e-4);
        EXPECT_NEAR(v.Z, xyzLocal[i][2], 1e-4);
        XYZ w = v;
        ASSERT_TRUE(w.InConvert());
        EXPECT_NEAR(w.X, xyz84[i][0], 1e-6);
        EXPECT_NEAR(w.Y, xyz84[i][1], 1e-6);
        EXPECT_NEAR(w.Z, xyz84[i][2], 1e-6);
        // Local Earth-centred to local geodetic on the system's ellipsoid.
        BLH b;
        ASSERT_TRUE(b.bFromXYZ(v));
        EXPECT_NEAR((b.B / kDeg - blhLocal[i][1]) * kDeg * 6.4e6, 0, 1e-4);
        EXPECT_NEAR((b.L / kDeg - blhLocal[i][0]) * kDeg * 6.4e6, 0, 1e-4);
        EXPECT_NEAR(b.H, blhLocal[i][2], 1e-4);
        // Projection alone, with the projection height.
        double x, y;
        // bProject covers the projection with its raised scale and nothing more, so x and y feed
        // the adjustment formulas below.
        ASSERT_TRUE(d.bProject(b.B, b.L, x, y));
        EXPECT_NEAR(x, grid[i][1], 1e-4);
        EXPECT_NEAR(y, grid[i][0], 1e-4);
        // Plane adjustment, height fitting and shift, from their formulas.
        const double cs = std::cos(kCa), sn = std::sin(kCa);
        const double ax = kOrgx + kTx + kCk * (cs * (x - kOrgx) - sn * (y - kOrgy));
        const double ay = kOrgy + kTy + kCk * (sn * (x - kOrgx) + cs * (y - kOrgy));
        const double ah = b.H + kA0 + kA1 * (ax - kX0) + kA2 * (ay - kY0);
        XYH g;
        ASSERT_TRUE(g.bFromBLH(b));
        EXPECT_NEAR(g.x, ax, 1e-6);
        EXPECT_NEAR(g.y, ay, 1e-6);
        EXPECT_NEAR(g.h, ah, 1e-6);
        // SetShiftPar returns the old shift, which is restored right away so that later iterations
        // compute g without the shift.
        const XYH before = SetShiftPar(kShx, kShy, kShh);
        XYH s;
        ASSERT_TRUE(s.bFromBLH(b));
        SetShiftPar(before);
        // The shift is a plain addition, so exact equality is expected.
        EXPECT_DOUBLE_EQ(s.x, g.x + kShx);
        EXPECT_DOUBLE_EQ(s.y, g.y + kShy);
        EXPECT_DOUBLE_EQ(s.h, g.h + kShh);
    }
}

// Kind 1 leaves the rotations and scale still set, but the reference helmert uses only the
// translations; bConvert(d) uses d without installing it.
TEST(Chain, ThreeParameterFormIgnoresRotationsAndScale) {
    Saved saved;
    CDatumNew d = NewForm();
    d.uSevenPar = 1;
    const std::vector<Triple> ref = Cct("+proj=helmert +x=-12.5 +y=130.8 +z=81.2", {{-2.2e6, 5.0e6, 3.2e6}});
    ASSERT_EQ(ref.size(), 1u);
    XYZ v(-2.2e6, 5.0e6, 3.2e6);
    ASSERT_TRUE(v.bConvert(d));
    EXPECT_NEAR(v.X, ref[0][0], 1e-6);
    EXPECT_NEAR(v.Y, ref[0][1], 1e-6);
    EXPECT_NEAR(v.Z, ref[0][2], 1e-6);
}

// vSetDir returns the previous value. The text "DIR2LOC" sets the flag to 1, and any other text
// sets it to 0.
TEST(Chain, DirectionFlagSkipsTheTransformationButStillReturnsToWgs84Numbers) {
    Saved saved;
    CDatumNew d = NewForm();
    pSetNewDatum(&d);
    const int oldDir = vSetDir(CString(L"DIR2LOC"));
    EXPECT_EQ(bGetDir(), 1);
    CConvert c;
    double X, Y, Z;
    ASSERT_TRUE(c.BLHtoXYZ(0.55, 2.03, 20, &X, &Y, &Z, true));
    XYZ v(X, Y, Z);
    // While the flag is set, bConvert reports false and leaves v untouched.
    EXPECT_FALSE(v.bConvert());
    EXPECT_EQ(v, XYZ(X, Y, Z));  // untouched
    // Grid -> local -> "WGS-84": the same latitude, longitude and height.
    BLH local(0.55, 2.03, 20);
    XYH g;
    ASSERT_TRUE(g.bFromBLH(local));
    BLH back;
    ASSERT_TRUE(back.bFromXYH(g));
    XYZ e;
    ASSERT_TRUE(e.bFromBLH(back));
    ASSERT_TRUE(e.InConvert());
    double B, L, H;
    ASSERT_TRUE(c.XYZtoBLH(e.X, e.Y, e.Z, &B, &L, &H));
    // The transformation is skipped both ways, so the round trip returns the starting numbers.
    EXPECT_NEAR(B, 0.55, 1e-12);
    EXPECT_NEAR(L, 2.03, 1e-12);
    EXPECT_NEAR(H, 20, 1e-6);
    EXPECT_EQ(vSetDir(CString(L"other")), 1);
    EXPECT_EQ(bGetDir(), 0);
    // The saved flag is put back, since Saved does not restore it in this file.
    vSetDir(oldDir);
}
