// Projected systems of every family the job carries convert like PROJ's own
// operation from WGS 84 (the one under the datum transformation that
// `kvrtk new` names), run with cct: 200 points over each system's area of
// use, forward, inverse and round trip, to 1 mm. The comparison itself is
// scripts/epsg_sweep, which `./run epsg-sweep` runs over every projected
// code of PROJ's database.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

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

TEST(EpsgFamilies, ConvertLikeProjsSameOperation) {
    kvtest::TempDir home;
    std::string codes;
    for (const System& s : kSystems) codes += std::string(codes.empty() ? "" : ",") + s.code;
    const std::string script = std::string(KVRTK_TEST_DATA) + "/../../scripts/epsg_sweep";
    int status = -1;
    const std::string out = kvtest::RunCommand("KVRTK_HOME='" + home.path() + "' PROJ_NETWORK=OFF python3 '" + script +
                                                   "' '" KVRTK_BIN "' --points 200 --list --codes " + codes,
                                               &status);
    ASSERT_EQ(status, 0) << out;
    for (const System& s : kSystems) {
        SCOPED_TRACE(std::string("EPSG:") + s.code + " " + s.what);
        const std::string key = std::string("\n") + s.code + "\t";
        const auto at = ("\n" + out).find(key);
        ASSERT_NE(at, std::string::npos) << out;
        const std::string line = ("\n" + out).substr(at + 1, ("\n" + out).find('\n', at + 1) - at - 1);
        // code, class, worst forward / inverse / round trip in metres, reason
        EXPECT_NE(line.find("\taccepted, right\t"), std::string::npos) << line;
    }
}

// A compound system whose height system needs a geoid grid that is not on
// this machine is refused with the grid's name; PROJ's network is off, so
// the grid is never fetched.
TEST(EpsgFamilies, CompoundSystemNamesTheMissingGeoidGrid) {
    kvtest::TempDir home;
    kvtest::TempDir projData;
    kvtest::RunCommand("ln -s \"$(projinfo --searchpaths | tail -n 1)/proj.db\" '" + projData.native("proj.db") + "'");
    int status = 0;
    const std::string job = home.native("c.rpb");
    const std::string err = kvtest::RunCommand("PROJ_DATA='" + projData.path() + "' PROJ_NETWORK=OFF KVRTK_HOME='" +
                                                   home.path() + "' '" KVRTK_BIN "' new '" + job +
                                                   "' --epsg 7415 2>&1 >/dev/null",
                                               &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("NAP height"), std::string::npos) << err;
    EXPECT_NE(err.find("nlgeo2018"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(std::filesystem::exists(job));
}
