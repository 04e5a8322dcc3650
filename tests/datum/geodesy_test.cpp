// Geodetic <-> Earth-centred on WGS-84 against PROJ's cartesian conversion.
#include <gtest/gtest.h>

#include <cmath>

#include "kvrtk/platform/datum/kvdatum.h"
#include "oracle.h"

using namespace datumtest;

TEST(Geodesy, GeodeticToEarthCentredAgreesWithCctPoleToPole) {
    std::vector<Triple> pts;  // lon, lat, h for cct
    const double heights[] = {-100.0, 0.0, 1234.5, 10000.0};
    for (int i = 0; i <= 180; ++i) {
        const double lat = -90.0 + i;
        for (double h : heights) pts.push_back({-180.0 + 2.0 * i + 0.3, lat, h});
    }
    const std::vector<Triple> ref = Cct("+proj=cart +ellps=WGS84", pts);
    ASSERT_EQ(ref.size(), pts.size());
    CConvert c;
    for (size_t i = 0; i < pts.size(); ++i) {
        double X, Y, Z;
        ASSERT_TRUE(c.BLHtoXYZ(pts[i][1] * kDeg, pts[i][0] * kDeg, pts[i][2], &X, &Y, &Z));
        EXPECT_NEAR(X, ref[i][0], 1e-4) << i;
        EXPECT_NEAR(Y, ref[i][1], 1e-4) << i;
        EXPECT_NEAR(Z, ref[i][2], 1e-4) << i;
        // Back: from PROJ's Earth-centred value to geodetic, compared in metres.
        double B, L, H;
        ASSERT_TRUE(c.XYZtoBLH(ref[i][0], ref[i][1], ref[i][2], &B, &L, &H));
        EXPECT_NEAR((B - pts[i][1] * kDeg) * 6.4e6, 0.0, 1e-4) << i;
        if (std::fabs(pts[i][1]) < 90.0) {
            EXPECT_NEAR(std::remainder(L - pts[i][0] * kDeg, 2 * kPi) * 6.4e6 * std::cos(B), 0.0, 1e-4) << i;
        }
        EXPECT_NEAR(H, pts[i][2], 1e-4) << i;
    }
}

TEST(Geodesy, EarthCentredToGeodeticClosesFarFromTheSurface) {
    // Deep inside the Earth and far above it the closed form must still give
    // a geodetic position whose Earth-centred value is the input.
    CConvert c;
    for (int i = 0; i < 400; ++i) {
        const double t = i * 0.731;
        const double r = 1.0e3 + 4.0e7 * std::fabs(std::sin(t * 3.1));
        const double X = r * std::cos(t) * std::cos(t * 0.37), Y = r * std::sin(t) * std::cos(t * 0.37),
                     Z = r * std::sin(t * 0.37);
        double B, L, H, X2, Y2, Z2;
        ASSERT_TRUE(c.XYZtoBLH(X, Y, Z, &B, &L, &H));
        ASSERT_TRUE(c.BLHtoXYZ(B, L, H, &X2, &Y2, &Z2));
        EXPECT_NEAR(X2, X, 1e-6 * (1 + r / 1e7)) << i;
        EXPECT_NEAR(Y2, Y, 1e-6 * (1 + r / 1e7)) << i;
        EXPECT_NEAR(Z2, Z, 1e-6 * (1 + r / 1e7)) << i;
    }
}

TEST(Geodesy, RoundTripsStayWithinMicrometresIncludingPolesAndCentre) {
    CConvert c;
    const double cases[][3] = {{90, 0, 0},     {-90, 45, 10000}, {0, 180, -100}, {45, -179.999999, 5000},
                               {89.9999999, 10, 1}, {-0.0000001, 0, 0}, {30, 120, -6000000}};
    for (const auto& k : cases) {
        double X, Y, Z, B, L, H;
        ASSERT_TRUE(c.BLHtoXYZ(k[0] * kDeg, k[1] * kDeg, k[2], &X, &Y, &Z));
        ASSERT_TRUE(c.XYZtoBLH(X, Y, Z, &B, &L, &H));
        double X2, Y2, Z2;
        ASSERT_TRUE(c.BLHtoXYZ(B, L, H, &X2, &Y2, &Z2));
        EXPECT_NEAR(X2, X, 1e-6);
        EXPECT_NEAR(Y2, Y, 1e-6);
        EXPECT_NEAR(Z2, Z, 1e-6);
        EXPECT_NEAR(H, k[2], 1e-6);
    }
    double B = 1, L = 1, H = 1;
    ASSERT_TRUE(c.XYZtoBLH(0, 0, 0, &B, &L, &H));  // the centre: defined, not NaN
    EXPECT_FALSE(std::isnan(B) || std::isnan(L) || std::isnan(H));
}

TEST(Geodesy, OtherEllipsoidsTakeFlatteningOrItsInverse) {
    CConvert a, b;
    a.SetTuoQiu(6378245.0, 298.3);        // Krassovsky by inverse flattening
    b.SetTuoQiu(6378245.0, 1.0 / 298.3);  // and by the flattening itself
    double x1, y1, z1, x2, y2, z2;
    ASSERT_TRUE(a.BLHtoXYZ(0.6, 2.0, 30, &x1, &y1, &z1));
    ASSERT_TRUE(b.BLHtoXYZ(0.6, 2.0, 30, &x2, &y2, &z2));
    EXPECT_DOUBLE_EQ(x1, x2);
    EXPECT_DOUBLE_EQ(z1, z2);
    const std::vector<Triple> ref = Cct("+proj=cart +a=6378245 +rf=298.3", {{2.0 / kDeg, 0.6 / kDeg, 30}});
    ASSERT_EQ(ref.size(), 1u);
    EXPECT_NEAR(x1, ref[0][0], 1e-4);
    EXPECT_NEAR(y1, ref[0][1], 1e-4);
    EXPECT_NEAR(z1, ref[0][2], 1e-4);
}

// The closed form against GeographicLib from the centre of the Earth to far
// out: poles and equator, inside the evolute near the centre (where the
// cubic has three real roots, and on the equatorial plane where the
// general formulas give 0/0), the surface and high above it.
TEST(Geodesy, EarthCentredToGeodeticAgreesWithCartConvertEverywhere) {
    const double a = 6378137.0, b = 6356752.314245179;
    std::vector<Triple> pts = {
        {0, 0, b},          {0, 0, -b},       {0, 0, b + 8848},  {0, 0, -1000},     {1e-3, 0, b},
        {a, 0, 0},          {0, a, 0},        {-a, 0, 0},        {0, -a - 100, 0},  {a - 10000, 0, 0},
        {0, 0, 0},          {1, 0, 0},        {0, 1, 1e-12},     {30000, 0, 1e-6},  {-30795.7, -144.65, 1.6e-5},
        {30000, 5000, 20},  {42000, 0, 0},    {42697, 0, -1e-3}, {42698, 0, 0},     {45000, 0, 1},
        {1e3, 1e3, 1e3},    {-2e4, 3e4, -5e3}, {4.2164e7, 0, 0}, {1e9, 2e8, 3e8},   {0, 0, -1e9},
        {-4e6, 3e6, 3.5e6}, {1.2e6, -6.2e6, 9e5},
    };
    // A spiral from 1 km to 40 000 km from the centre over every latitude.
    for (int i = 0; i < 200; ++i) {
        const double t = i * 0.731, r = 1.0e3 * std::pow(4.0e4, i / 199.0);
        pts.push_back({r * std::cos(t) * std::cos(t * 0.37), r * std::sin(t) * std::cos(t * 0.37),
                       r * std::sin(t * 0.37)});
    }
    const std::vector<Triple> ref = CartConvertReverse(pts);
    ASSERT_EQ(ref.size(), pts.size());
    CConvert c;
    for (size_t i = 0; i < pts.size(); ++i) {
        double B, L, H;
        ASSERT_TRUE(c.XYZtoBLH(pts[i][0], pts[i][1], pts[i][2], &B, &L, &H)) << i;
        EXPECT_NEAR(B / kDeg, ref[i][0], 1e-9) << i;
        EXPECT_NEAR(std::remainder(L / kDeg - ref[i][1], 360.0), 0.0, 1e-9) << i;
        EXPECT_NEAR(H, ref[i][2], 1e-4) << i;
    }
}
