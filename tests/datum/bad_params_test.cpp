// Bad parameters and input make conversions report failure: no crash, no NaN,
// no text on stdout or stderr, and the target left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "kvrtk/platform/datum/kvdatum.h"

namespace {

// Multiplying by kDeg turns degrees into radians; for example, 31 * kDeg is about 0.541.
constexpr double kDeg = 3.14159265358979323846 / 180.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The installed new-form datum, classic system and base shift are saved on construction and
// reinstalled on destruction, so a system spoiled here does not reach later tests.
struct Restore {
    CDatumNew* nd = pGetNewDatum();
    SYSTEM_PARAMETERS sys = GetCurSystem();
    XYH shift = GetShiftPar();
    ~Restore() {
        pSetNewDatum(nd);
        SetSystem(sys);
        SetShiftPar(shift);
    }
};

// Projects and unprojects with the system installed; both must fail cleanly.
void ExpectGridFailure(const BLH& p) {
    // The sentinel is a value no real projection gives, so any write by a failed call shows up as
    // a mismatch.
    const XYH sentinel(1, 2, 3);
    XYH g = sentinel;
    EXPECT_FALSE(g.bFromBLH(p));
    EXPECT_EQ(g, sentinel);
    g = p;  // the assignment form: unchanged, failure flag set
    EXPECT_EQ(g, sentinel);
    EXPECT_FALSE(bGetLastConvertOk());
    BLH b(0.1, 0.2, 0.3);
    // A NaN easting has to fail the inverse as well, leaving b exactly as it was constructed.
    EXPECT_FALSE(b.bFromXYH(XYH(kNaN, 0, 0)));
    EXPECT_EQ(b, BLH(0.1, 0.2, 0.3));
}

}  // namespace

TEST(BadParameters, NewFormSystemsFailCleanly) {
    struct Case {
        const char* label;
        std::function<void(CDatumNew&)> spoil;
        BLH point;
    };
    // ok is a valid point at 31 N, 117.5 E, so in most cases the spoiled parameter alone causes
    // the failure.
    const BLH ok(31 * kDeg, 117.5 * kDeg, 10);
    const std::vector<Case> cases = {
        {"zero scale", [](CDatumNew& d) { d.pGetDatumBase()->dScale = 0; }, ok},
        {"negative scale", [](CDatumNew& d) { d.pGetDatumBase()->dScale = -1; }, ok},
        {"NaN false easting", [](CDatumNew& d) { d.pGetDatumBase()->dE0 = kNaN; }, ok},
        {"origin latitude beyond the pole", [](CDatumNew& d) { d.pGetDatumBase()->dOLat = 95 * kDeg; }, ok},
        {"point latitude beyond the pole", [](CDatumNew&) {}, BLH(91 * kDeg, 117 * kDeg, 0)},
        {"infinite longitude", [](CDatumNew&) {}, BLH(0.5, kInf, 0)},
        {"NaN height", [](CDatumNew&) {}, BLH(0.5, 2.0, kNaN)},
        {"unknown type without object", [](CDatumNew& d) { d.vSetDatumBase(nullptr); d.DatumType = 44; }, ok},
        {"zero semi-major axis", [](CDatumNew& d) { d.dA = 0; }, ok},
        {"negative flattening", [](CDatumNew& d) { d.dF = -3; }, ok},
        {"zero plane scale", [](CDatumNew& d) { d.vSetFourParamter1(1, 0, 0, 0, 0, 0, 0); }, ok},
        {"NaN height surface", [](CDatumNew& d) { d.vSetNihePar(kNaN, 0, 0, 0, 0); }, ok},
        {"UTM zone 61", [](CDatumNew& d) { d.bSetDatumType(28); d.pGetDatumBase()->Utm_Override = 1; d.pGetDatumBase()->Utm_Zone = 61; }, ok},
        {"Albers with opposite standard parallels (refused by PROJ itself)",
         [](CDatumNew& d) { d.bSetDatumType(1); d.pGetDatumBase()->dParallel_One = 30 * kDeg; d.pGetDatumBase()->dParallel_Two = -30 * kDeg; }, ok},
        {"point outside the visible hemisphere", [](CDatumNew& d) { d.bSetDatumType(20); }, BLH(0, 179 * kDeg, 0)},
    };
    // restore is declared before the loop, so the previous datum comes back even after an ASSERT
    // inside ExpectGridFailure.
    Restore restore;
    // With a zero base shift, only the spoiled system parameters decide each result.
    SetShiftPar(0, 0, 0);
    // Both streams are captured across the whole loop and checked once afterwards, which proves
    // that no case printed diagnostics.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        CDatumNew d;
        // The central meridian is set before spoil, so each case changes one thing in an otherwise
        // usable system; spoil may still override it.
        d.pGetDatumBase()->dOLon = 117 * kDeg;
        k.spoil(d);
        pSetNewDatum(&d);
        ExpectGridFailure(k.point);
        // The global pointer is cleared before d is destroyed at the end of the iteration, so it
        // never points at a dead object.
        pSetNewDatum(nullptr);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST(BadParameters, ClassicSystemsAndTransformationsFailCleanly) {
    Restore restore;
    // With no new-form datum installed, the classic parameters given to SetSystem drive the
    // conversions.
    pSetNewDatum(nullptr);
    SetShiftPar(0, 0, 0);
    testing::internal::CaptureStderr();
    struct Case {
        const char* label;
        std::function<void(SYSTEM_PARAMETERS&)> spoil;
    };
    const std::vector<Case> cases = {
        {"zero scale", [](SYSTEM_PARAMETERS& p) { p.dM = 0; }},
        {"latitude of origin beyond the pole", [](SYSTEM_PARAMETERS& p) { p.dB0 = 2.0; }},
        {"NaN central meridian", [](SYSTEM_PARAMETERS& p) { p.dL0 = kNaN; }},
        {"infinite projection height", [](SYSTEM_PARAMETERS& p) { p.dMapHigh = kInf; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Each case starts from a default SYSTEM_PARAMETERS record and spoils exactly one field.
        SYSTEM_PARAMETERS p;
        k.spoil(p);
        SetSystem(p);
        ExpectGridFailure(BLH(0.5, 0.1, 0));
    }
    // An unparsable angle text in a classic system gives a NaN parameter and so a failure.
    CDatum c;
    c.strL0 = CString(L"east of here");
    SetSystem(c.GetSystemParameters(1));
    ExpectGridFailure(BLH(0.5, 0.1, 0));

    // Transformations with unknown kinds or NaN parameters.
    SYSTEM_PARAMETERS p;
    // A transformation kind of 7 is refused in both directions, and v keeps its coordinates.
    p.uSevenPar = 7;
    SetSystem(p);
    XYZ v(-2.2e6, 5.0e6, 3.2e6);
    EXPECT_FALSE(v.bConvert());
    EXPECT_FALSE(v.InConvert());
    EXPECT_EQ(v, XYZ(-2.2e6, 5.0e6, 3.2e6));
    // Kind 2 is accepted, so this failure comes from the NaN dEx alone.
    p.uSevenPar = 2;
    p.dEx = kNaN;
    SetSystem(p);
    EXPECT_FALSE(v.bConvert());
    EXPECT_EQ(v, XYZ(-2.2e6, 5.0e6, 3.2e6));
    XYZ bad(kNaN, 0, 0);
    p.dEx = 0;
    SetSystem(p);
    // The parameters are valid again, so here the NaN input coordinate is what must fail.
    EXPECT_FALSE(bad.bConvert());

    // Ellipsoid conversions.
    CConvert cv;
    double X = 7, Y = 7, Z = 7;
    // A latitude of 2.0 radians lies beyond the pole, since π/2 is about 1.571.
    EXPECT_FALSE(cv.BLHtoXYZ(2.0, 0, 0, &X, &Y, &Z));
    EXPECT_FALSE(cv.BLHtoXYZ(kNaN, 0, 0, &X, &Y, &Z));
    // Failed calls leave their output arguments untouched.
    EXPECT_EQ(X, 7);
    // A negative semi-major axis has to make both BLHtoXYZ and XYZtoBLH refuse.
    cv.SetTuoQiu(-1, 298);
    EXPECT_FALSE(cv.BLHtoXYZ(0.1, 0, 0, &X, &Y, &Z));
    double B = 7, L = 7, H = 7;
    EXPECT_FALSE(cv.XYZtoBLH(1e6, 1e6, 1e6, &B, &L, &H));
    EXPECT_EQ(B, 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
