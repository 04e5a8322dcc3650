// A published 7-parameter transformation (local datum -> WGS 84), reversed
// for a coordinate system, converts WGS 84 like PROJ's inverse of the same
// operation to 0.1 mm over its area of use.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "kvrtk/platform/datum/kvdatum.h"
#include "oracle.h"

namespace {

using datumtest::Triple;

struct Published {
    const char* name;
    double p[7];  // dx dy dz (m), rx ry rz (arc-seconds, position vector), scale (ppm)
    double lat0, lat1, lon0, lon1;
};

// The transformations of DHDN (3068, 31467), Amersfoort (28992) and Hong
// Kong 1980 (2326); the last two are published in the coordinate-frame
// convention and appear here with their rotations negated.
const Published kCases[] = {
    {"DHDN to WGS 84 (2)", {598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7}, 47.3, 55.0, 5.9, 13.8},
    {"DHDN to WGS 84 (3)", {612.4, 77, 440.2, -0.054, 0.057, -2.797, 2.55}, 50.2, 54.7, 9.9, 15.0},
    {"Amersfoort to WGS 84 (4)",
     {565.4171, 50.3319, 465.5524, -0.398957388243134, 0.343987817378283, -1.87740163998045, 4.0725},
     50.75, 53.7, 3.2, 7.2},
    {"Hong Kong 1980 to WGS 84 (1)", {-162.619, -276.959, -161.764, 0.067753, -2.243648, -1.158828, -1.094246},
     22.1, 22.6, 113.8, 114.5},
};

Triple Ecef(const Triple& latLonH) {
    const double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
    const double b = latLonH[0] * datumtest::kDeg, l = latLonH[1] * datumtest::kDeg, h = latLonH[2];
    const double n = a / std::sqrt(1 - e2 * std::sin(b) * std::sin(b));
    return {(n + h) * std::cos(b) * std::cos(l), (n + h) * std::cos(b) * std::sin(l), (n * (1 - e2) + h) * std::sin(b)};
}

}  // namespace

TEST(HelmertReverse, AgreesWithProjsInverseOverTheAreaOfUse) {
    for (const Published& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<Triple> wgs84;
        for (const Triple& p : datumtest::Spread(c.lat0, c.lat1, c.lon0, c.lon1, 100, 300)) wgs84.push_back(Ecef(p));
        char op[300];
        std::snprintf(op, sizeof op,
                      "+proj=helmert +x=%.17g +y=%.17g +z=%.17g +rx=%.17g +ry=%.17g +rz=%.17g +s=%.17g "
                      "+convention=position_vector",
                      c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6]);
        const std::vector<Triple> proj = datumtest::Cct(op, wgs84, true);
        ASSERT_EQ(proj.size(), wgs84.size());

        double reversed[7];
        ASSERT_TRUE(bReverseHelmert(c.p, reversed));
        CDatumNew system;
        system.vSetSevenPar(2, reversed[0], reversed[1], reversed[2], reversed[3], reversed[4], reversed[5],
                            reversed[6]);
        double worst = 0;
        for (size_t i = 0; i < wgs84.size(); ++i) {
            XYZ p(wgs84[i][0], wgs84[i][1], wgs84[i][2]);
            ASSERT_TRUE(p.bConvert(system));
            worst = std::fmax(worst, std::sqrt(std::pow(p.X - proj[i][0], 2) + std::pow(p.Y - proj[i][1], 2) +
                                               std::pow(p.Z - proj[i][2], 2)));
            // And back: the system's own inverse returns the WGS 84 point.
            ASSERT_TRUE(p.InConvert(system));
            EXPECT_NEAR(p.X, wgs84[i][0], 1e-6);
            EXPECT_NEAR(p.Y, wgs84[i][1], 1e-6);
            EXPECT_NEAR(p.Z, wgs84[i][2], 1e-6);
        }
        EXPECT_LE(worst, 1e-4);
    }
}

TEST(HelmertReverse, ShiftsOnlyAreNegatedAndBadValuesRefused) {
    const double shifts[7] = {-100.5, 20.25, 0, 0, 0, 0, 0};
    double out[7] = {1, 1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(bReverseHelmert(shifts, out));
    const double expected[7] = {100.5, -20.25, 0, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(out[i], expected[i]) << i;
        EXPECT_FALSE(std::signbit(out[i]) && out[i] == 0) << "no negative zero at " << i;
    }
    const double before[7] = {9, 9, 9, 9, 9, 9, 9};
    for (const auto& bad : {std::array<double, 7>{NAN, 0, 0, 0, 0, 0, 0}, std::array<double, 7>{0, 0, 0, 0, 0, INFINITY, 0},
                            std::array<double, 7>{1, 2, 3, 0, 0, 0, -1e6}}) {
        double o[7] = {9, 9, 9, 9, 9, 9, 9};
        EXPECT_FALSE(bReverseHelmert(bad.data(), o));
        for (int i = 0; i < 7; ++i) EXPECT_EQ(o[i], before[i]);
    }
}
