// Receiver fixes as survey positions: the quality values travel into the
// point record, and the grid position agrees with PROJ's cs2cs for the same
// system, base shift included.
#include <gtest/gtest.h>

#include <cstdio>

#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/model/fix_point.h"
#include "model/model_fixture.h"

namespace {

using kvmodeltest::Rad;

KvGpsFix FixAt(double latDeg, double lonDeg, double h, FixQuality q) {
    KvGpsFix fix;
    fix.uHas = KvGpsFix::kPosition | KvGpsFix::kHeight;
    fix.quality = q;
    fix.dLat = Rad(latDeg);
    fix.dLon = Rad(lonDeg);
    fix.dHeight = h;
    return fix;
}

TEST(FixPoint, QualityValuesTravelIntoThePointRecord) {
    KvGpsFix fix = FixAt(30.5, 116.5, 25.0, FixQuality::kRtkFloat);
    fix.uHas |= KvGpsFix::kPrecision | KvGpsFix::kDop | KvGpsFix::kSatellites | KvGpsFix::kDiffAge |
                KvGpsFix::kTimeOfDay | KvGpsFix::kDate;
    fix.dSigmaLat = 0.012;
    fix.dSigmaLon = 0.009;
    fix.dSigmaAlt = 0.031;
    fix.dPdop = 1.7;
    fix.nSatellites = 21;
    fix.dDiffAge = 1.5;
    fix.nWeek = 2449;
    fix.dSecondsOfWeek = 604799.9996;  // rounds to the week's end: kept inside the week
    const CGPSPoint pos = GpsPointFromFix(fix, 10.0f);
    EXPECT_EQ(pos.uGetCoordType(), CGPSPoint::kWgs84Geodetic);
    const BLH blh = pos.BLH84Get();
    EXPECT_DOUBLE_EQ(blh.B, fix.dLat);
    EXPECT_DOUBLE_EQ(blh.H, 25.0);
    XYH err;
    ASSERT_TRUE(pos.bGetError(err));
    EXPECT_DOUBLE_EQ(err.x, 0.012);
    EXPECT_DOUBLE_EQ(err.h, 0.031);
    PointTime t;
    ASSERT_TRUE(pos.bGetTime(t));
    EXPECT_EQ(t.usGPSWeek, 2449);
    EXPECT_EQ(t.ulMillisecs, 604799999u);
    float pdop = 0;
    ASSERT_TRUE(pos.bGetPDOP(pdop));
    EXPECT_FLOAT_EQ(pdop, 1.7f);
    SatElev se;
    ASSERT_TRUE(pos.bGetSatElev(se));
    EXPECT_EQ(se.uSat, 21);
    EXPECT_FLOAT_EQ(se.fElev, 10.0f);
    EXPECT_EQ(pos.nGetPosType(), 5);
    EXPECT_FLOAT_EQ(pos.fGetDiffDelay(), 1.5f);
    EXPECT_NE(pos.GetCodType() & CGPSPoint::kHasPDOP, 0);

    // A bare fix announces no blocks.
    const CGPSPoint bare = GpsPointFromFix(FixAt(30.5, 116.5, 25.0, FixQuality::kSingle));
    EXPECT_EQ(bare.GetCodType(), CGPSPoint::kWgs84Geodetic);
    EXPECT_EQ(bare.nGetPosType(), 1);
}

TEST(FixPoint, SolutionTypeCodesFollowGga) {
    for (auto [q, code] : std::vector<std::pair<FixQuality, int>>{{FixQuality::kNoFix, 0},
                                                                   {FixQuality::kSingle, 1},
                                                                   {FixQuality::kDgps, 2},
                                                                   {FixQuality::kRtkFixed, 4},
                                                                   {FixQuality::kRtkFloat, 5}})
        EXPECT_EQ(nPosTypeFromFix(FixAt(0, 0, 0, q)), code);
}

TEST(FixPoint, GridPositionAgreesWithCs2csAndCarriesTheBaseShift) {
    kvmodeltest::DatumStateGuard guard;
    SetSystem(kvmodeltest::GaussSystem117());
    SetShiftPar(0, 0, 0);
    const KvGpsFix fix = FixAt(30.5, 116.5, 25.0, FixQuality::kRtkFixed);
    const XYH grid = XYHFromFix(fix);
    int status = -1;
    const std::string out = kvtest::RunCommand(
        "echo '116.5 30.5 25' | cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=tmerc +lon_0=117 "
        "+x_0=500000 +ellps=WGS84 +units=m 2>&1",
        &status);
    ASSERT_EQ(status, 0) << out;
    double e = 0, n = 0, h = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf %lf", &e, &n, &h), 3) << out;
    EXPECT_NEAR(grid.x, n, 0.001);
    EXPECT_NEAR(grid.y, e, 0.001);
    EXPECT_NEAR(grid.h, 25.0, 0.001);

    SetShiftPar(1.5, -2.0, 0.25);
    const XYH shifted = XYHFromFix(fix);
    EXPECT_NEAR(shifted.x - grid.x, 1.5, 1e-6);
    EXPECT_NEAR(shifted.y - grid.y, -2.0, 1e-6);
    EXPECT_NEAR(shifted.h - grid.h, 0.25, 1e-6);

    KvGpsFix none;
    const XYH zero = XYHFromFix(none);
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_EQ(zero.y, 0.0);
}

}  // namespace
