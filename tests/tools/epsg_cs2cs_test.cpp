// Systems taken from PROJ's database convert like PROJ's cs2cs, both ways, to
// 1 mm over their whole area of use: every projection method of the import,
// prime meridians other than Greenwich, 3- and 7-parameter and null-shift
// datums. 200 points per system, one cs2cs run per direction and system.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

constexpr int kPoints = 200;
constexpr double kTolerance = 1e-3;  // metres
constexpr double kMetresPerDegree = 111320.0;

struct System {
    const char* code;
    const char* what;  // method, datum, prime meridian: why the system is in the table
};

const System kSystems[] = {
    // Transverse Mercator: UTM, Gauss-Kruger, plain
    {"32650", "UTM north, WGS 84"},
    {"32733", "UTM south, WGS 84"},
    {"25832", "UTM, ETRS89 (null shift)"},
    {"3006", "transverse Mercator, SWEREF99 (null shift)"},
    {"2193", "transverse Mercator, NZGD2000 (null shift)"},
    {"27700", "transverse Mercator, OSGB36, 7 parameters"},
    {"2326", "transverse Mercator, Hong Kong 1980, 7 parameters"},
    {"2100", "transverse Mercator, GGRS87, 3 parameters"},
    {"2039", "transverse Mercator, Israel 1993, 3 parameters"},
    {"20790", "transverse Mercator, Lisbon prime meridian, 7 parameters"},
    {"27391", "transverse Mercator, Oslo prime meridian, 7 parameters"},
    {"20008", "Gauss-Kruger, Pulkovo 1995, 7 parameters"},
    // Lambert conic conformal, one and two standard parallels
    {"27572", "Lambert 1SP, Paris prime meridian, 3 parameters"},
    {"27562", "Lambert 1SP, Paris prime meridian, 3 parameters"},
    {"2154", "Lambert 2SP, RGF93 (null shift)"},
    {"31370", "Lambert 2SP, Belge 1972, 7 parameters"},
    {"3347", "Lambert 2SP, NAD83"},
    // Mercator, one and two standard parallels
    {"3395", "Mercator 1SP, WGS 84"},
    {"5330", "Mercator 1SP, Jakarta prime meridian, 3 parameters"},
    {"3002", "Mercator 1SP, Makassar, 3 parameters"},
    {"3994", "Mercator 2SP, WGS 84"},
    // Cassini-Soldner, polyconic
    {"24500", "Cassini-Soldner, Kertau 1968"},
    {"3068", "Cassini-Soldner, DHDN, 7 parameters"},
    {"5880", "polyconic, SIRGAS 2000 (null shift)"},
    // Albers equal area
    {"3577", "Albers, GDA94 (null shift)"},
    {"5070", "Albers, NAD83"},
    // Oblique and polar stereographic, UPS
    {"28992", "oblique stereographic, Amersfoort, 7 parameters"},
    {"3844", "oblique stereographic, Pulkovo 1942(58), 7 parameters"},
    {"2953", "oblique stereographic, NAD83(CSRS)"},
    {"5041", "UPS north"},
    {"5042", "UPS south"},
    {"3031", "polar stereographic B, south"},
    {"3413", "polar stereographic B, north"},
    {"3976", "polar stereographic B, south, WGS 84"},
    // New Zealand Map Grid, equidistant and equal-area cylindrical
    {"27200", "New Zealand Map Grid, NZGD49, 7 parameters"},
    {"4087", "equidistant cylindrical, WGS 84"},
    {"6933", "Lambert cylindrical equal area, WGS 84"},
    // Hotine oblique Mercator, variants A and B
    {"2056", "Hotine B, CH1903+, 3 parameters"},
    {"21781", "Hotine B, CH1903, 3 parameters"},
    {"21780", "Hotine B, Bern prime meridian, 3 parameters"},
    {"3079", "Hotine A, NAD83(HARN)"},
};

// cs2cs runs without the transformation grids that Debian installs (its
// PROJ_DATA holds only proj.db): a job keeps a 3- or 7-parameter
// transformation, and where a grid would be better (DHDN's BETA2007,
// NZGD49's grid) `kvrtk new` says so and names the accuracy it keeps.
//
// Not compared with cs2cs, with the reason:
//   2062, 21500: Madrid 1870 (Madrid) and Belge 1950 (Brussels) have no
//     transformation to WGS 84 in PROJ's database; the job is made only with
//     --no-datum-shift, and cs2cs then uses a ballpark shift of its own.
//   4534 and the other CGCS2000 grids: likewise, China 2000.
//   23031 (ED50), 3388 (Pulkovo 1942), 29101 (SAD69), 31467 (DHDN, former
//     East and West Germany): PROJ picks among
//     several regional transformations point by point; the job keeps one for
//     the whole area, the most accurate of those that cover most of it.
//   2436 (Beijing 1954): PROJ's only transformation covers a small part of
//     the area; cs2cs falls back to a ballpark shift outside it.

struct Area {
    double west = 0, east = 0, south = 0, north = 0;
};

bool ParseArea(const std::string& out, Area& a) {
    const auto at = out.find("area of use: ");
    return at != std::string::npos &&
           std::sscanf(out.c_str() + at, "area of use: %lf to %lf east, %lf to %lf north", &a.west, &a.east, &a.south,
                       &a.north) == 4;
}

// True when PROJ writes the system's easting first.
bool EastingFirst(const std::string& code) {
    std::string wkt = kvtest::RunCommand("projinfo -o WKT2_2019 --single-line EPSG:" + code + " 2>/dev/null");
    const auto axis = wkt.find("AXIS[\"");
    if (axis == std::string::npos) return true;
    const std::string name = wkt.substr(axis + 6, 12);
    return name.rfind("easting", 0) == 0 || name.rfind("Easting", 0) == 0 || name.rfind("(E)", 0) == 0 ||
           name.rfind("x", 0) == 0 || name.rfind("(X)", 0) == 0 || name.rfind("(x)", 0) == 0;
}


// Cases are shown by their code.
void PrintTo(const System& s, std::ostream* os) { *os << "EPSG:" << s.code; }

}  // namespace

// One case per system, so that the cases run beside each other.
class EpsgSystems : public ::testing::TestWithParam<System> {};

TEST_P(EpsgSystems, ConvertLikeCs2csBothWaysOverTheAreaOfUse) {
    const System& s = GetParam();
    kvtest::TempDir home;
    kvtest::TempDir projData;
    kvtest::RunCommand("ln -s \"$(projinfo --searchpaths | tail -n 1)/proj.db\" '" + projData.native("proj.db") + "'");
    const std::string cs2cs = "PROJ_DATA='" + projData.path() + "' PROJ_NETWORK=OFF cs2cs ";
    // Each system its own points, from a seed of its own.
    unsigned seed = 12345u + static_cast<unsigned>(std::atoi(s.code));
    auto uniform = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xFFFFFF) / double(0xFFFFFF);
    };
    {
        SCOPED_TRACE(std::string("EPSG:") + s.code + " " + s.what);
        const std::string job = home.native(std::string("e") + s.code + ".rpb");
        const kvtest::KvrtkResult made = kvtest::RunKvrtk(home, "new '" + job + "' --epsg " + s.code);
        ASSERT_EQ(made.status, 0) << made.err;
        Area area;
        ASSERT_TRUE(ParseArea(made.out, area)) << made.out;
        // Points inside the area of use, kept a little away from its edges
        // and from the poles, where longitudes lose their meaning.
        const double mx = (area.east - area.west) * 0.02, my = (area.north - area.south) * 0.02;
        std::string input;
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < kPoints; ++i) {
            const double lat = std::fmax(-89.5, std::fmin(89.5, area.south + my + uniform() * (area.north - area.south - 2 * my)));
            const double lon = area.west + mx + uniform() * (area.east - area.west - 2 * mx);
            points.emplace_back(lat, lon);
            char line[80];
            std::snprintf(line, sizeof line, "%.10f %.10f 0\n", lat, lon);
            input += line;
        }
        const bool eastFirst = EastingFirst(s.code);

        const kvtest::KvrtkResult ours = kvtest::RunKvrtk(home, "convert '" + job + "'", input);
        ASSERT_EQ(ours.status, 0) << ours.err;
        kvtest::WriteFileBytes(home.native(".cs2cs"), input);
        const auto theirs = kvtest::NumberRows(kvtest::RunCommand(cs2cs + "-f %.6f EPSG:4326 EPSG:" + s.code + " < '" +
                                                    home.native(".cs2cs") + "'"));
        const auto grid = kvtest::NumberRows(ours.out);
        ASSERT_EQ(grid.size(), size_t(kPoints));
        ASSERT_EQ(theirs.size(), size_t(kPoints));
        double worst = 0;
        std::string grids, back;
        for (int i = 0; i < kPoints; ++i) {
            ASSERT_EQ(grid[i].size(), 3u);
            ASSERT_GE(theirs[i].size(), 2u);
            const double north = eastFirst ? theirs[i][1] : theirs[i][0];
            const double east = eastFirst ? theirs[i][0] : theirs[i][1];
            worst = std::fmax(worst, std::hypot(grid[i][0] - north, grid[i][1] - east));
            char line[120];
            std::snprintf(line, sizeof line, "%.6f %.6f 0\n", grid[i][0], grid[i][1]);
            grids += line;
            std::snprintf(line, sizeof line, "%.6f %.6f 0\n", eastFirst ? east : north, eastFirst ? north : east);
            back += line;
        }
        EXPECT_LE(worst, kTolerance) << "grid, worst of " << kPoints;

        // The other way: our grid values back to WGS 84, PROJ's likewise.
        const kvtest::KvrtkResult inv = kvtest::RunKvrtk(home, "convert '" + job + "' --inverse", grids);
        ASSERT_EQ(inv.status, 0) << inv.err;
        kvtest::WriteFileBytes(home.native(".cs2cs"), back);
        const auto geo = kvtest::NumberRows(inv.out);
        const auto theirGeo = kvtest::NumberRows(kvtest::RunCommand(cs2cs + "-f %.12f EPSG:" + s.code + " EPSG:4326 < '" +
                                                      home.native(".cs2cs") + "'"));
        ASSERT_EQ(geo.size(), size_t(kPoints));
        ASSERT_EQ(theirGeo.size(), size_t(kPoints));
        // PROJ applies a 7-parameter transformation forwards with its
        // rotation matrix and backwards with the transpose, which is not
        // its inverse: its own round trip opens by up to the square of the
        // rotation times the Earth's radius (a few millimetres for rotations
        // of several arc-seconds). The job's two directions are exact
        // inverses of each other and follow PROJ's forward direction, so
        // back on WGS 84 they may differ from PROJ by PROJ's own misclosure.
        double excess = 0;
        for (int i = 0; i < kPoints; ++i) {
            ASSERT_EQ(geo[i].size(), 3u);
            auto metres = [](double lat1, double lon1, double lat2, double lon2) {
                return std::hypot((lat1 - lat2) * kMetresPerDegree, std::remainder(lon1 - lon2, 360.0) *
                                                                        kMetresPerDegree * std::cos(lat1 * M_PI / 180));
            };
            const double misclosure = metres(points[i].first, points[i].second, theirGeo[i][0], theirGeo[i][1]);
            const double difference = metres(geo[i][0], geo[i][1], theirGeo[i][0], theirGeo[i][1]);
            excess = std::fmax(excess, difference - misclosure);
        }
        EXPECT_LE(excess, kTolerance) << "geodetic beyond PROJ's own misclosure, worst of " << kPoints;
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, EpsgSystems, ::testing::ValuesIn(kSystems),
                         [](const ::testing::TestParamInfo<System>& info) { return std::string("EPSG") + info.param.code; });
