// Every projection type against PROJ's cct run with the same parameters
// written out independently here, and against GeographicLib for the
// transverse Mercator grids.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "kvrtk/platform/datum/kvdatum.h"
#include "oracle.h"

using namespace datumtest;

namespace {

struct ProjCase {
    int type;
    const char* label;
    std::function<void(CDatumBase&)> set;  // angles in radians
    std::string proj;                      // the same projection written for cct
    double lat0, lat1, lon0, lon1;         // useful area, degrees
    double a = 6378137.0, rf = 298.257223563;
    double mapHigh = 0;
};

std::vector<ProjCase> Cases() {
    const double d = kDeg;
    const std::string wgs = " +a=6378137 +rf=298.257223563";
    std::vector<ProjCase> c = {
        {1, "albers", [=](CDatumBase& p) { p.dOLat = 23 * d; p.dOLon = -96 * d; p.dParallel_One = 29.5 * d; p.dParallel_Two = 45.5 * d; p.dE0 = 1000; p.dN0 = 2000; },
         "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=1000 +y_0=2000" + wgs, 20, 50, -120, -70},
        {2, "azeq", [=](CDatumBase& p) { p.dOLat = 40 * d; p.dOLon = 116 * d; p.dE0 = 500000; },
         "+proj=aeqd +lat_0=40 +lon_0=116 +x_0=500000 +y_0=0" + wgs, 20, 60, 90, 140},
        {3, "bng", nullptr,
         "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +a=6377563.396 +rf=299.3249646",
         50, 58, -6, 1, 6377563.396, 299.3249646},
        {4, "bonne", [=](CDatumBase& p) { p.dOLat = 45 * d; p.dOLon = 10 * d; },
         "+proj=bonne +lat_1=45 +lon_0=10 +x_0=0 +y_0=0" + wgs, 30, 60, -10, 30},
        {5, "cassini", [=](CDatumBase& p) { p.dOLat = 31 * d; p.dOLon = 121 * d; p.dE0 = 100; p.dN0 = -50; },
         "+proj=cass +lat_0=31 +lon_0=121 +x_0=100 +y_0=-50" + wgs, 29, 33, 119, 123},
        {6, "cyleqa", [=](CDatumBase& p) { p.dOLat = 30 * d; p.dOLon = 0; },
         "+proj=cea +lat_ts=30 +lon_0=0 +x_0=0 +y_0=0" + wgs, -60, 60, -150, 150},
        {7, "eckert4", [=](CDatumBase& p) { p.dOLon = 20 * d; },
         "+proj=eck4 +lon_0=20 +x_0=0 +y_0=0" + wgs, -80, 80, -150, 170},
        {8, "eckert6", [=](CDatumBase& p) { p.dOLon = -30 * d; },
         "+proj=eck6 +lon_0=-30 +x_0=0 +y_0=0" + wgs, -80, 80, -200, 140},
        {9, "eqdcyl", [=](CDatumBase& p) { p.dParallel = 30 * d; p.dOLon = 0; },
         "+proj=eqc +lat_ts=30 +lon_0=0 +x_0=0 +y_0=0" + wgs, -80, 80, -170, 170},
        {10, "gnomonic", [=](CDatumBase& p) { p.dOLat = 30 * d; p.dOLon = 100 * d; },
         "+proj=gnom +lat_0=30 +lon_0=100 +x_0=0 +y_0=0" + wgs, 10, 50, 80, 120},
        {11, "grinten", [=](CDatumBase& p) { p.dOLon = 0; },
         "+proj=vandg +lon_0=0 +x_0=0 +y_0=0" + wgs, -70, 70, -170, 170},
        {12, "lambert1", [=](CDatumBase& p) { p.dOLat = 40 * d; p.dOLon = -100 * d; p.dScale = 0.9996; p.dE0 = 500000; },
         "+proj=lcc +lat_1=40 +lat_0=40 +lon_0=-100 +k_0=0.9996 +x_0=500000 +y_0=0" + wgs, 25, 55, -125, -75},
        {13, "lambert2", [=](CDatumBase& p) { p.dOLat = 20 * d; p.dOLon = 110 * d; p.dParallel_One = 25 * d; p.dParallel_Two = 47 * d; p.dScale = 1; },
         "+proj=lcc +lat_0=20 +lon_0=110 +lat_1=25 +lat_2=47 +k_0=1 +x_0=0 +y_0=0" + wgs, 20, 50, 80, 140},
        {14, "mercator", [=](CDatumBase& p) { p.dOLon = 110 * d; p.dScale = 0.997; },
         "+proj=merc +lon_0=110 +k_0=0.997 +x_0=0 +y_0=0" + wgs, -75, 75, -60, 280},
        {15, "miller", [=](CDatumBase& p) { p.dOLon = 0; },
         "+proj=mill +lon_0=0 +x_0=0 +y_0=0" + wgs, -80, 80, -170, 170},
        {16, "mollweid", [=](CDatumBase& p) { p.dOLon = 0; },
         "+proj=moll +lon_0=0 +x_0=0 +y_0=0" + wgs, -80, 80, -170, 170},
        {17, "neys", [=](CDatumBase& p) { p.dOLat = 70 * d; p.dOLon = 100 * d; p.dParallel_One = 71 * d; p.dParallel_Two = 85 * d; p.dScale = 1; },
         "+proj=lcc +lat_0=70 +lon_0=100 +lat_1=71 +lat_2=85 +k_0=1 +x_0=0 +y_0=0" + wgs, 60, 85, 60, 140},
        {18, "nzmg", [=](CDatumBase& p) { p.dOLat = -41 * d; p.dOLon = 173 * d; },
         "+proj=nzmg +a=6378388 +rf=297", -47, -34, 166, 179, 6378388, 297},
        {19, "omerc", [=](CDatumBase& p) { p.dOLat = 40 * d; p.dLat1 = 35 * d; p.dLon1 = -5 * d; p.dLat2 = 45 * d; p.dLon2 = 5 * d; p.dScale = 0.9996; },
         "+proj=omerc +lat_0=40 +lat_1=35 +lon_1=-5 +lat_2=45 +lon_2=5 +k_0=0.9996 +x_0=0 +y_0=0" + wgs, 35, 45, -5, 5},
        {20, "orthogr", [=](CDatumBase& p) { p.dOLat = 30 * d; p.dOLon = 110 * d; },
         "+proj=ortho +lat_0=30 +lon_0=110 +x_0=0 +y_0=0" + wgs, 0, 60, 80, 140},
        {21, "polarst", [=](CDatumBase& p) { p.dOLat = 71 * d; p.dOLon = -45 * d; },
         "+proj=stere +lat_0=90 +lat_ts=71 +lon_0=-45 +x_0=0 +y_0=0" + wgs, 60, 89, -180, 180},
        {22, "polycon", [=](CDatumBase& p) { p.dOLat = 30 * d; p.dOLon = -96 * d; },
         "+proj=poly +lat_0=30 +lon_0=-96 +x_0=0 +y_0=0" + wgs, 20, 40, -110, -80},
        {23, "sinusoid", [=](CDatumBase& p) { p.dOLon = 0; },
         "+proj=sinu +lon_0=0 +x_0=0 +y_0=0" + wgs, -80, 80, -170, 170},
        {24, "stereogr double", [=](CDatumBase& p) { p.dOLat = 52.15616055555555 * d; p.dOLon = 5.38763888888889 * d; p.dScale = 0.9999079; p.dE0 = 155000; p.dN0 = 463000; },
         "+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k_0=0.9999079 +x_0=155000 +y_0=463000" + wgs, 50, 54, 3, 8},
        {24, "stereogr oblique", [=](CDatumBase& p) { p.nType = 1; p.dOLat = 46 * d; p.dOLon = 25 * d; p.dScale = 0.99975; p.dE0 = 500000; p.dN0 = 500000; },
         "+proj=stere +lat_0=46 +lon_0=25 +k_0=0.99975 +x_0=500000 +y_0=500000" + wgs, 43, 49, 20, 30},
        {25, "tranmerc", [=](CDatumBase& p) { p.dOLon = 9 * d; p.dScale = 0.9996; p.dE0 = 500000; },
         "+proj=tmerc +lat_0=0 +lon_0=9 +k_0=0.9996 +x_0=500000 +y_0=0" + wgs, 0, 60, 6, 12},
        {26, "trcyleqa", [=](CDatumBase& p) { p.dOLon = -80 * d; p.dScale = 1; },
         "+proj=tcea +lat_0=0 +lon_0=-80 +k_0=1 +x_0=0 +y_0=0" + wgs, -40, 40, -100, -60},
        {27, "ups north", [](CDatumBase& p) { p.Hemisphere = 'N'; },
         "+proj=ups" + wgs, 84, 89.9, -180, 180},
        {27, "ups south", [](CDatumBase& p) { p.Hemisphere = 'S'; },
         "+proj=ups +south" + wgs, -89.9, -80, -180, 180},
        {28, "utm 50 north", [=](CDatumBase& p) { p.dOLon = 117 * d; },
         "+proj=utm +zone=50" + wgs, 0, 84, 114, 120},
        {28, "utm 23 south by zone", [](CDatumBase& p) { p.Utm_Override = 1; p.Utm_Zone = 23; p.Hemisphere = 'S'; },
         "+proj=utm +zone=23 +south" + wgs, -80, 0, -48, -42},
        {29, "gauss", [=](CDatumBase& p) { p.dOLon = 117 * d; p.dScale = 1; p.dE0 = 500000; },
         "+proj=tmerc +lat_0=0 +lon_0=117 +k_0=1 +x_0=500000 +y_0=0" + wgs, 18, 54, 114, 120},
        {30, "omerc angle", [=](CDatumBase& p) { p.dOLat = 4 * d; p.dOLon = 115 * d; p.dAzimuth = 53.31582047222222 * d; p.dScale = 0.99984; p.dE0 = 590476.87; p.dN0 = 442857.65; p.uEquator = 1; },
         "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047222222 +k_0=0.99984 +no_uoff +x_0=590476.87 +y_0=442857.65" + wgs, 1, 7, 110, 119},
    };
    return c;
}

CDatumNew MakeSystem(const ProjCase& k) {
    CDatumNew d;
    d.dA = k.a;
    d.dF = k.rf;
    d.dMapHigh = k.mapHigh;
    if (k.type == 3) {
        d.vSetDatumBase(nullptr);
        d.DatumType = 3;
    } else {
        EXPECT_TRUE(d.bSetDatumType(k.type));
        k.set(*d.pGetDatumBase());
        d.pGetDatumBase()->vComputeParameter();
    }
    return d;
}

}  // namespace

TEST(Projections, EveryTypeAgreesWithCctBothWaysAndRoundTrips) {
    for (const ProjCase& k : Cases()) {
        SCOPED_TRACE(k.label);
        const CDatumNew d = MakeSystem(k);
        const std::vector<Triple> geo = Spread(k.lat0, k.lat1, k.lon0, k.lon1, 1000);
        std::vector<Triple> lonlat;
        for (const Triple& g : geo) lonlat.push_back({g[1], g[0], 0});
        const std::vector<Triple> ref = Cct(k.proj, lonlat);
        ASSERT_EQ(ref.size(), geo.size());
        const std::vector<Triple> back = Cct(k.proj, ref, true);
        ASSERT_EQ(back.size(), geo.size());
        int bad = 0;
        for (size_t i = 0; i < geo.size() && bad < 5; ++i) {
            double x, y;
            if (!d.bProject(geo[i][0] * kDeg, geo[i][1] * kDeg, x, y)) {
                ADD_FAILURE() << "forward failed at " << geo[i][0] << " " << geo[i][1];
                ++bad;
                continue;
            }
            // Grid x is north: PROJ's second value.
            if (std::fabs(x - ref[i][1]) > 1e-3 || std::fabs(y - ref[i][0]) > 1e-3) {
                ADD_FAILURE() << "forward " << i << ": " << x << " " << y << " vs " << ref[i][1] << " " << ref[i][0];
                ++bad;
            }
            double B, L;
            ASSERT_TRUE(d.bUnproject(ref[i][1], ref[i][0], B, L));
            // PROJ's inverse is a series for a few projections (equal-area
            // cylindrical): where cct's own round trip misses the starting
            // point, that miss is allowed on top of the millimetre.
            const double dn = (B / kDeg - back[i][1]) * kDeg * 6.4e6;
            const double de = std::remainder(L / kDeg - back[i][0], 360.0) * kDeg * 6.4e6 * std::cos(B);
            const double cn = (back[i][1] - geo[i][0]) * kDeg * 6.4e6;
            const double ce = std::remainder(back[i][0] - geo[i][1], 360.0) * kDeg * 6.4e6 * std::cos(B);
            if (std::fabs(dn) > 1e-3 + std::fabs(cn) || std::fabs(de) > 1e-3 + std::fabs(ce)) {
                ADD_FAILURE() << "inverse " << i << ": " << dn << " " << de;
                ++bad;
            }
            // Grid -> geodetic -> grid closes.
            double x2, y2;
            ASSERT_TRUE(d.bProject(B, L, x2, y2));
            if (std::fabs(x2 - ref[i][1]) > 1e-4 || std::fabs(y2 - ref[i][0]) > 1e-4) {
                ADD_FAILURE() << "round trip " << i << ": " << x2 - ref[i][1] << " " << y2 - ref[i][0];
                ++bad;
            }
        }
    }
}

TEST(Projections, TransverseMercatorZonesAgreeWithGeographicLib) {
    struct Zone {
        const char* label;
        double lon0, k0, fe, fn;
        int type;
    };
    const Zone zones[] = {
        {"Gauss 3-degree zone 39", 117, 1.0, 500000, 0, 29},
        {"Gauss 6-degree zone 20", 117, 1.0, 20500000, 0, 29},
        {"UTM zone 50", 117, 0.9996, 500000, 0, 28},
    };
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.label);
        CDatumNew d;
        ASSERT_TRUE(d.bSetDatumType(z.type));
        CDatumBase& p = *d.pGetDatumBase();
        p.dOLon = z.lon0 * kDeg;
        p.dScale = z.k0;
        p.dE0 = z.fe;
        p.dN0 = z.fn;
        // Out to 3 degrees and beyond from the central meridian, both hemispheres.
        std::vector<Triple> geo = Spread(-60, 70, z.lon0 - 6.5, z.lon0 + 6.5, 600);
        for (double dl : {3.0, 4.5, 6.0}) geo.push_back({35.0, z.lon0 + dl, 0});
        const std::vector<Triple> ref = TmProj(z.lon0, z.k0, geo);
        ASSERT_EQ(ref.size(), geo.size());
        for (size_t i = 0; i < geo.size(); ++i) {
            double x, y;
            ASSERT_TRUE(d.bProject(geo[i][0] * kDeg, geo[i][1] * kDeg, x, y)) << i;
            EXPECT_NEAR(y, ref[i][0] + z.fe, 1e-3) << geo[i][0] << " " << geo[i][1];
            EXPECT_NEAR(x, ref[i][1] + z.fn, 1e-3) << geo[i][0] << " " << geo[i][1];
        }
    }
}

TEST(Projections, ProjectionHeightRaisesTheGaussScale) {
    // 50 m projection height at a 30-degree origin: k = 1 + 50 / sqrt(M N).
    CDatumNew d;
    ASSERT_TRUE(d.bSetDatumType(29));
    d.dMapHigh = 50;
    CDatumBase& p = *d.pGetDatumBase();
    p.dOLat = 30 * kDeg;
    p.dOLon = 117 * kDeg;
    p.dE0 = 500000;
    const double e2 = (2 - 1 / 298.257223563) / 298.257223563;
    const double s = std::sin(30 * kDeg);
    const double R = 6378137.0 * std::sqrt(1 - e2) / (1 - e2 * s * s);
    char def[200];
    std::snprintf(def, sizeof def, "+proj=tmerc +lat_0=30 +lon_0=117 +k_0=%.17g +x_0=500000 +a=6378137 +rf=298.257223563",
                  1 + 50 / R);
    const std::vector<Triple> ref = Cct(def, {{118.5, 31.2, 0}});
    ASSERT_EQ(ref.size(), 1u);
    double x, y;
    ASSERT_TRUE(d.bProject(31.2 * kDeg, 118.5 * kDeg, x, y));
    EXPECT_NEAR(x, ref[0][1], 1e-4);
    EXPECT_NEAR(y, ref[0][0], 1e-4);
}

TEST(Projections, ChangedParametersRebuildTheProjection) {
    CDatumNew d;
    ASSERT_TRUE(d.bSetDatumType(25));
    double x1, y1, x2, y2;
    ASSERT_TRUE(d.bProject(0.5, 0.1, x1, y1));
    d.pGetDatumBase()->dE0 = 1000;  // changed directly, as the table reader does
    ASSERT_TRUE(d.bProject(0.5, 0.1, x2, y2));
    EXPECT_DOUBLE_EQ(y2 - y1, 1000.0);
    EXPECT_DOUBLE_EQ(x2, x1);
    d.dA = 6378245.0;  // ellipsoid of the system changed
    d.dF = 298.3;
    ASSERT_TRUE(d.bProject(0.5, 0.1, x2, y2));
    EXPECT_GT(std::fabs(x2 - x1), 10.0);
}

TEST(Projections, TypeNamesAndClasses) {
    EXPECT_STREQ(CDatumBase::strGetTypeName(28), L"UTM_DATUM");
    EXPECT_STREQ(CDatumBase::strGetTypeName(29), L"GAUSS_DATUM");
    EXPECT_STREQ(CDatumBase::strGetTypeName(30), L"OMERCANGLE_DATUM");
    EXPECT_STREQ(CDatumBase::strGetTypeName(3), L"BNG_DATUM");
    EXPECT_STREQ(CDatumBase::strGetTypeName(0), L"UNKNOWN_DATUM");
    EXPECT_STREQ(CDatumBase::strGetTypeName(kDatumTypeProj), L"PROJ_DATUM");
    EXPECT_STREQ(CDatumBase::strGetTypeName(kDatumTypeProj + 1), L"UNKNOWN_DATUM");
    EXPECT_EQ(CDatumBase::pCreate(3), nullptr);
    EXPECT_EQ(CDatumBase::pCreate(0), nullptr);
    EXPECT_EQ(CDatumBase::pCreate(kDatumTypeProj + 1), nullptr);
    {
        // The kind kept as PROJ's definition: without one it projects nothing.
        std::unique_ptr<CDatumBase> p(CDatumBase::pCreate(kDatumTypeProj));
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->GetRuntimeClass()->m_lpszClassName, "CProjDatum");
        double x, y;
        EXPECT_FALSE(p->bForward(0.5, 0.2, x, y));
    }
    const char* names[] = {nullptr, "CAlbersDatum", "CAzeqDatum", nullptr, "CBonneDatum", "CCassiniDatum",
                           "CCyleqaDatum", "CEckert4Datum", "CEckert6Datum", "CEqdcylDatum", "CGnomonicDatum",
                           "CGrintenDatum", "CLambert1Datum", "CLambert2Datum", "CMercatorDatum", "CMillerDatum",
                           "CMollweidDatum", "CNeysDatum", "CNzmgDatum", "COmercDatum", "COrthogrDatum",
                           "CPolarstDatum", "CPolyconDatum", "CSinusoidDatum", "CStereogrDoubleDatum",
                           "CTranMercDatum", "CTrcyleqaDatum", "CUpsDatum", "CUtmDatum", "CGaussDatum",
                           "COmercAngleDatum"};
    for (int t = 1; t <= 30; ++t) {
        if (t == 3) continue;
        std::unique_ptr<CDatumBase> p(CDatumBase::pCreate(t));
        ASSERT_NE(p, nullptr) << t;
        EXPECT_EQ(p->nGetDatumType(), t);
        EXPECT_STREQ(p->GetRuntimeClass()->m_lpszClassName, names[t]);
    }
}
