// Coordinate systems taken from PROJ's database: the library call behind
// `kvrtk new --epsg`, without the command around it (the command's own
// tests and the comparison with cs2cs are in tests/tools).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kvrtk/platform/datum/kvdatum.h"

namespace {

constexpr double kDeg = M_PI / 180.0;

}  // namespace

TEST(EpsgImportLibrary, RefusedSystemsLeaveTheSystemUntouchedAndSayWhy) {
    const struct {
        int code;
        const char* reason;
    } cases[] = {
        {999999, "is not in PROJ's database"},
        {4326, "is not a projected coordinate system"},     // geographic
        {22300, "neither the datum library nor PROJ can run"},  // Tunisia Mining Grid
    };
    for (const auto& c : cases) {
        CDatumNew system;
        system.strName = CString(L"before");
        EpsgImport info;
        std::string error;
        EXPECT_FALSE(bSystemFromEpsg(c.code, false, system, info, error)) << c.code;
        EXPECT_NE(error.find("EPSG:" + std::to_string(c.code)), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(system.strName, CString(L"before"));
    }
}

// A WGS 84 UTM zone keeps no datum shift; OSGB36 keeps the reversed
// 7-parameter set; NTF (Paris) counts longitudes from Paris, which arrive
// counted from Greenwich (2°20'14.025" east).
TEST(EpsgImportLibrary, ProjectionDatumShiftAndPrimeMeridian) {
    CDatumNew utm;
    EpsgImport utmInfo;
    std::string error;
    ASSERT_TRUE(bSystemFromEpsg(32633, false, utm, utmInfo, error)) << error;
    EXPECT_EQ(utmInfo.transform, "none (WGS 84)");
    EXPECT_EQ(utm.uSevenPar, 0u);
    ASSERT_NE(utm.pGetDatumBase(), nullptr);
    EXPECT_NEAR(utm.pGetDatumBase()->dOLon, 15 * kDeg, 1e-12);
    EXPECT_DOUBLE_EQ(utm.dA, 6378137.0);

    CDatumNew osgb;
    EpsgImport osgbInfo;
    ASSERT_TRUE(bSystemFromEpsg(27700, false, osgb, osgbInfo, error)) << error;
    EXPECT_EQ(osgb.uSevenPar, 2u);
    EXPECT_NEAR(osgb.dDx, -446.448, 0.01);  // reverse of EPSG:1314's +446.448 m
    EXPECT_NE(osgbInfo.transform.find("EPSG:1314"), std::string::npos) << osgbInfo.transform;

    CDatumNew paris;
    EpsgImport parisInfo;
    ASSERT_TRUE(bSystemFromEpsg(27572, false, paris, parisInfo, error)) << error;
    ASSERT_NE(paris.pGetDatumBase(), nullptr);
    EXPECT_NEAR(paris.pGetDatumBase()->dOLon, (2 + 20 / 60.0 + 14.025 / 3600.0) * kDeg, 1e-9);
}

// A grid in feet keeps its unit with the system (its parameters are metres
// inside); a method without a type of its own is kept as PROJ's definition,
// and a copy of the system projects as the original does.
TEST(EpsgImportLibrary, UnitAndDefinitionKeptWithTheSystem) {
    CDatumNew feet;
    EpsgImport info;
    std::string error;
    ASSERT_TRUE(bSystemFromEpsg(2222, false, feet, info, error)) << error;  // NAD83 / Arizona East (ft)
    EXPECT_EQ(info.unit, "foot");
    EXPECT_DOUBLE_EQ(feet.dUnitFactor, 0.3048);
    EXPECT_EQ(feet.strUnitName, CString(L"foot"));
    EXPECT_DOUBLE_EQ(feet.pGetDatumBase()->dE0, 213360.0);  // 700000 ft

    CDatumNew krovak;
    ASSERT_TRUE(bSystemFromEpsg(5514, false, krovak, info, error)) << error;
    ASSERT_EQ(krovak.DatumType, kDatumTypeProj);
    EXPECT_NE(krovak.pGetDatumBase()->strDefinition.find("Krovak"), std::string::npos);
    const CDatumNew copy(krovak);
    CDatumNew assigned;
    assigned = krovak;
    double x = 0, y = 0, cx = 1, cy = 1, ax = 2, ay = 2;
    ASSERT_TRUE(krovak.bProject(50 * kDeg, 15 * kDeg, x, y));
    ASSERT_TRUE(copy.bProject(50 * kDeg, 15 * kDeg, cx, cy));
    ASSERT_TRUE(assigned.bProject(50 * kDeg, 15 * kDeg, ax, ay));
    EXPECT_EQ(x, cx);
    EXPECT_EQ(y, cy);
    EXPECT_EQ(x, ax);
    EXPECT_EQ(y, ay);
    EXPECT_LT(x, -1e6);  // Krovak East North: both values negative
    EXPECT_LT(y, -6e5);
}
