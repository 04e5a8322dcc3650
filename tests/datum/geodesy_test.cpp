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
