// EGM96 undulations against PROJ's vertical grid shift with the same grid.
#include <gtest/gtest.h>

#include <proj.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "kvrtk/platform/datum/kvdatum.h"
#include "oracle.h"

using namespace datumtest;

TEST(Geoid, Egm96AgreesWithVgridshiftOnSeveralContinents) {
    CEgmModule egm;
    ASSERT_TRUE(egm.bLoad(CEgmModule::strDefaultFile()));
    const std::vector<Triple> places = {
        // lon, lat, 0
        {116.39, 39.91, 0},    // Beijing
        {-74.0, 40.71, 0},     // New York
        {2.35, 48.86, 0},      // Paris
        {151.21, -33.87, 0},   // Sydney
        {-43.2, -22.9, 0},     // Rio de Janeiro
        {36.82, -1.29, 0},     // Nairobi
        {77.21, 28.61, 0},     // Delhi
        {-122.42, 37.77, 0},   // San Francisco
        {179.9, -16.5, 0},     // near the date line (wraps)
        {-179.95, 65.0, 0},    // the other side of it
        {0.0, -89.9, 0},       // Antarctica
    };
    const std::vector<Triple> ref = Cct("+proj=vgridshift +grids=egm96_15.gtx +multiplier=1", places);
    ASSERT_EQ(ref.size(), places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        double n = 0;
        ASSERT_TRUE(egm.bGetUndulation(places[i][1] * kDeg, places[i][0] * kDeg, n)) << i;
        EXPECT_NEAR(n, ref[i][2], 0.01) << places[i][1] << " " << places[i][0];
    }
}

TEST(Geoid, InstalledModuleTurnsEllipsoidalIntoOrthometricHeights) {
    CDatumNew d;
    d.pGetDatumBase()->dOLon = 117 * kDeg;
    d.strEgmFile = CString(L"egm96_15.gtx");
    ASSERT_TRUE(d.InitGGFFile());
    CDatumNew* oldDatum = pSetNewDatum(&d);
    const XYH oldShift = SetShiftPar(0, 0, 0);
    const BLH p(31 * kDeg, 117.5 * kDeg, 100);
    XYH without;
    ASSERT_TRUE(without.bFromBLH(p));
    CEgmModule* oldEgm = SetEgm(d.pGetEgm());
    XYH with;
    ASSERT_TRUE(with.bFromBLH(p));
    double n;
    ASSERT_TRUE(d.pGetEgm()->bGetUndulation(p.B, p.L, n));
    EXPECT_NEAR(with.h, without.h - n, 1e-9);
    EXPECT_EQ(with.x, without.x);
    BLH back;
    ASSERT_TRUE(back.bFromXYH(with));
    EXPECT_NEAR(back.H, 100, 1e-6);
    EXPECT_EQ(SetEgm(oldEgm), d.pGetEgm());
    pSetNewDatum(oldDatum);
    SetShiftPar(oldShift);
}

TEST(Geoid, MissingOrDamagedGridsLoadNothing) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("short.gtx"), std::string(20, '\x01'));
    CEgmModule egm;
    const CString names[] = {CString(L"no-such-grid.gtx"), dir.file(L"short.gtx"), CString(L"")};
    for (const CString& name : names) {
        EXPECT_FALSE(egm.bLoad(name));
        EXPECT_FALSE(egm.bIsLoaded());
        double n = 5;
        EXPECT_FALSE(egm.bGetUndulation(0.5, 0.5, n));
        EXPECT_EQ(n, 5);
    }
    CDatum d;
    d.strEgmFile = CString(L"no-such-grid.gtx");
    EXPECT_FALSE(d.InitGGFFile());
    d.strEgmFile.Empty();
    EXPECT_TRUE(d.InitGGFFile());
    EXPECT_FALSE(d.pGetEgm()->bIsLoaded());
}

// A bare grid name is found where PROJ itself looks for grids, not in a
// list of folders of our own: a grid only in a folder that PROJ is told
// to search loads, and is gone again once PROJ no longer searches there.
TEST(Geoid, BareNameFoundOnProjsOwnSearchPath) {
    kvtest::TempDir dir;
    // A 2 x 2 grid over 10..11 N, 20..21 E with undulation 7.5 m everywhere.
    auto be64 = [](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        std::string out;
        for (int i = 7; i >= 0; --i) out += static_cast<char>((bits >> (8 * i)) & 0xff);
        return out;
    };
    auto be32 = [](uint32_t bits) {
        std::string out;
        for (int i = 3; i >= 0; --i) out += static_cast<char>((bits >> (8 * i)) & 0xff);
        return out;
    };
    uint32_t undulation;
    const float value = 7.5f;
    std::memcpy(&undulation, &value, sizeof undulation);
    std::string gtx = be64(10) + be64(20) + be64(1) + be64(1) + be32(2) + be32(2);
    for (int i = 0; i < 4; ++i) gtx += be32(undulation);
    kvtest::WriteFileBytes(dir.native("kvrtk-test-geoid.gtx"), gtx);

    CEgmModule egm;
    EXPECT_FALSE(egm.bLoad(CString(L"kvrtk-test-geoid.gtx")));
    const std::string folder = dir.native("");
    const char* paths[] = {folder.c_str()};
    proj_context_set_search_paths(nullptr, 1, paths);
    const BOOL found = egm.bLoad(CString(L"kvrtk-test-geoid.gtx"));
    double n = 0;
    const BOOL inside = egm.bGetUndulation(10.5 * M_PI / 180, 20.5 * M_PI / 180, n);
    proj_context_set_search_paths(nullptr, 0, nullptr);
    EXPECT_TRUE(found);
    EXPECT_TRUE(inside);
    EXPECT_NEAR(n, 7.5, 1e-9);
    // The default grid is still found on PROJ's own path afterwards.
    EXPECT_TRUE(egm.bLoad(CEgmModule::strDefaultFile()));
}
