// Projected systems of every family the job carries convert like PROJ's own
// operation from WGS 84 (the one under the datum transformation that
// `kvrtk new` names), run with cct: 200 points over each system's area of
// use, forward, inverse and round trip, to 1 mm. The comparison itself is
// scripts/epsg_sweep, which `./run epsg-sweep` runs over every projected
// code of PROJ's database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

struct System {
    const char* code;
    const char* what;  // family: method, unit, why the system is in the table
};

const System kSystems[] = {
    // The datum library's own types, where they went wrong or were refused
    {"32633", "UTM"},
    {"4647", "transverse Mercator, zone number prefixed to the false easting"},
    {"5650", "transverse Mercator, zone number prefixed to the false easting"},
    {"27700", "transverse Mercator, 7 parameters"},
    {"23700", "Hotine variant B at azimuth 90 degrees (EOV)"},
    {"2056", "Hotine variant B at azimuth 90 degrees (Swiss)"},
    {"5938", "polar stereographic A, scale 0.994, central meridian -33"},
    {"5939", "polar stereographic A, scale 0.994"},
    {"5482", "polar stereographic A, south pole, central meridian 180"},
    // Kept as PROJ's own definition
    {"29874", "Hotine variant A, grid rotated away from the initial line"},
    {"3035", "Lambert azimuthal equal area"},
    {"9311", "Lambert azimuthal equal area (spherical)"},
    {"5514", "Krovak (north orientated)"},
    {"2065", "Krovak, southing and westing, Ferro prime meridian"},
    {"2048", "transverse Mercator (south orientated)"},
    {"6244", "Colombia Urban"},
    {"8857", "Equal Earth"},
    {"3857", "Popular Visualisation Pseudo Mercator"},
    {"8441", "Laborde oblique Mercator"},
    {"3139", "hyperbolic Cassini-Soldner, links"},
    {"3993", "Guam projection"},
    {"6201", "Lambert 2SP Michigan, US survey feet"},
    {"31300", "Lambert 2SP Belgium"},
    {"9895", "transverse Mercator 3D"},
    // Linear units other than the metre
    {"2263", "Lambert 2SP, US survey foot"},
    {"2222", "transverse Mercator, international foot"},
    {"2136", "transverse Mercator, Gold Coast foot"},
    {"2314", "Cassini-Soldner, Clarke's foot"},
    {"3140", "hyperbolic Cassini-Soldner, link"},
    {"29371", "transverse Mercator, German legal metre"},
    {"27291", "transverse Mercator, British yard (Sears 1922)"},
    {"29872", "Hotine, British foot (Sears 1922)"},
    {"29871", "Hotine, British chain (Sears 1922)"},
};

}  // namespace

// The systems are compared in a few parts of the table, each a case of its
// own, so that the parts run beside each other.
constexpr size_t kParts = 4;

class EpsgFamilies : public ::testing::TestWithParam<size_t> {
protected:
    // The systems of this case's part of the table.
    static std::vector<System> Part(size_t part) {
        const size_t count = std::size(kSystems), per = (count + kParts - 1) / kParts;
        const size_t first = std::min(count, part * per), last = std::min(count, first + per);
        return std::vector<System>(kSystems + first, kSystems + last);
    }
};

TEST_P(EpsgFamilies, ConvertLikeProjsSameOperation) {
    const std::vector<System> systems = Part(GetParam());
    ASSERT_FALSE(systems.empty());
    kvtest::TempDir home;
    std::string codes;
    for (const System& s : systems) codes += std::string(codes.empty() ? "" : ",") + s.code;
    const std::string script = std::string(KVRTK_TEST_DATA) + "/../../scripts/epsg_sweep";
    int status = -1;
    const std::string out = kvtest::RunCommand("KVRTK_HOME='" + home.path() + "' PROJ_NETWORK=OFF python3 '" + script +
                                                   "' '" KVRTK_BIN "' --points 200 --list --codes " + codes,
                                               &status);
    ASSERT_EQ(status, 0) << out;
    for (const System& s : systems) {
        SCOPED_TRACE(std::string("EPSG:") + s.code + " " + s.what);
        const std::string key = std::string("\n") + s.code + "\t";
        const auto at = ("\n" + out).find(key);
        ASSERT_NE(at, std::string::npos) << out;
        const std::string line = ("\n" + out).substr(at + 1, ("\n" + out).find('\n', at + 1) - at - 1);
        // code, class, worst forward / inverse / round trip in metres, reason
        EXPECT_NE(line.find("\taccepted, right\t"), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(TableParts, EpsgFamilies, ::testing::Range(size_t{0}, kParts));

// A compound system takes its height system through the geoid grid PROJ
// finds on this machine, and is refused with the grid's name when PROJ
// cannot find it (PROJ's network is off, so no grid is fetched). The grid
// here is written by the test: a constant 10 m undulation in the GTX layout.
TEST(EpsgGeoid, CompoundSystemTakesItsGeoidGridOrNamesTheMissingOne) {
    kvtest::TempDir home;
    kvtest::TempDir projData;
    kvtest::RunCommand("ln -s \"$(projinfo --searchpaths | tail -n 1)/proj.db\" '" + projData.native("proj.db") + "'");
    const std::string env = "PROJ_DATA='" + projData.path() + "' PROJ_NETWORK=OFF KVRTK_HOME='" + home.path() + "' ";

    int status = 0;
    const struct {
        const char* code;
        const char* heights;
        const char* grid;
    } missingGrids[] = {
        {"7415", "NAP height", "nlgeo2018"},  // Amersfoort / RD New + NAP height
        {"7405", "ODN height", "OSGM15"},     // British National Grid + ODN height
    };
    for (const auto& c : missingGrids) {
        SCOPED_TRACE(c.code);
        const std::string missing = home.native(std::string("m") + c.code + ".rpb");
        const std::string err = kvtest::RunCommand(
            env + "'" KVRTK_BIN "' new '" + missing + "' --epsg " + c.code + " 2>&1 >/dev/null", &status);
        EXPECT_NE(status, 0);
        EXPECT_NE(err.find(c.heights), std::string::npos) << err;
        EXPECT_NE(err.find(c.grid), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(std::filesystem::exists(missing));
    }

    // WGS 84 / World Mercator + EGM2008 height, with a grid under the name
    // PROJ knows for EGM2008.
    std::string gtx;
    auto bigEndian = [&gtx](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = n; i-- > 0;) gtx.push_back(static_cast<char>(b[i]));
    };
    const double head[4] = {-90.0, -180.0, 10.0, 10.0};  // south, west, spacing in latitude and longitude
    const int32_t size[2] = {19, 37};                    // rows, columns
    for (double d : head) bigEndian(&d, sizeof d);
    for (int32_t n : size) bigEndian(&n, sizeof n);
    for (int i = 0; i < 19 * 37; ++i) {
        const float undulation = 10.0f;
        bigEndian(&undulation, sizeof undulation);
    }
    kvtest::WriteFileBytes(projData.native("egm08_25.gtx"), gtx);
    const std::string job = home.native("egm.rpb");
    const std::string made = kvtest::RunCommand(env + "'" KVRTK_BIN "' new '" + job + "' --epsg 6893 2>&1", &status);
    ASSERT_EQ(status, 0) << made;
    EXPECT_NE(made.find("heights: EGM2008 height (geoid grid egm08_25.gtx"), std::string::npos) << made;
    const std::string info = kvtest::RunCommand(env + "'" KVRTK_BIN "' info '" + job + "'");
    EXPECT_NE(info.find("heights: EGM2008 height (geoid grid egm08_25.gtx)"), std::string::npos) << info;
    kvtest::WriteFileBytes(home.native("in"), "10 20 100\n");
    const std::string out = kvtest::RunCommand(env + "'" KVRTK_BIN "' convert '" + job + "' < '" + home.native("in") + "'");
    EXPECT_NE(out.find(" 90.000000\n"), std::string::npos) << out;
}
