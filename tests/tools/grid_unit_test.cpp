// A job made from a system that measures in feet (or links, yards ...)
// reads and shows its grid x and y in that unit at every command edge, and
// keeps metres inside; a job whose projection is kept as PROJ's definition
// converts nothing, rather than something wrong, when the definition is gone
// (as a program that does not know it reads the job).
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

std::vector<double> Numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    std::string field;
    while (in >> field) {
        char* end = nullptr;
        const double d = std::strtod(field.c_str(), &end);
        if (end && *end == '\0') v.push_back(d);
    }
    return v;
}

}  // namespace

TEST(GridUnit, EveryEdgeReadsAndShowsTheSystemsUnit) {
    kvtest::TempDir home;
    const std::string job = home.native("ft.rpb");
    // NAD83 / New York Long Island (ftUS): x north, y east in US survey feet.
    const kvtest::KvrtkResult made = kvtest::RunKvrtk(home, "new '" + job + "' --epsg 2263");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("grid unit: US survey foot"), std::string::npos) << made.out;
    const kvtest::KvrtkResult info = kvtest::RunKvrtk(home, "info '" + job + "'");
    EXPECT_NE(info.out.find("grid unit: US survey foot (0.3048006096"), std::string::npos) << info.out;

    ASSERT_EQ(kvtest::RunKvrtk(home, "add-point '" + job + "' P1 212522.5 989791.25 10").status, 0);
    const kvtest::KvrtkResult list = kvtest::RunKvrtk(home, "list '" + job + "'");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("P1\t\t212522.5000\t989791.2500\t10.0000"), std::string::npos) << list.out;

    // The listed WGS 84 position is that of the same feet through convert,
    // and convert takes it back to the same feet.
    const kvtest::KvrtkResult wgs = kvtest::RunKvrtk(home, "list '" + job + "' --wgs84");
    const std::vector<double> listed = Numbers(wgs.out);
    const kvtest::KvrtkResult inv = kvtest::RunKvrtk(home, "convert '" + job + "' --inverse", "212522.5 989791.25 10\n");
    ASSERT_EQ(inv.status, 0) << inv.err;
    const std::vector<double> geo = Numbers(inv.out);
    ASSERT_EQ(listed.size(), 3u) << wgs.out;
    ASSERT_EQ(geo.size(), 3u) << inv.out;
    EXPECT_NEAR(listed[0], geo[0], 1e-10);
    EXPECT_NEAR(listed[1], geo[1], 1e-10);
    EXPECT_NEAR(geo[0], 40.75, 0.01);  // midtown Manhattan: the feet were not taken as metres
    char line[100];
    std::snprintf(line, sizeof line, "%.11f %.11f %.6f\n", geo[0], geo[1], geo[2]);
    const std::vector<double> grid = Numbers(kvtest::RunKvrtk(home, "convert '" + job + "'", line).out);
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_NEAR(grid[0], 212522.5, 1e-4);
    EXPECT_NEAR(grid[1], 989791.25, 1e-4);
}

TEST(GridUnit, DefinitionKindWithoutItsDefinitionConvertsNothing) {
    kvtest::TempDir home;
    const std::string job = home.native("k.rpb");
    ASSERT_EQ(kvtest::RunKvrtk(home, "new '" + job + "' --epsg 5514").status, 0);
    const kvtest::KvrtkResult info = kvtest::RunKvrtk(home, "info '" + job + "'");
    EXPECT_NE(info.out.find("PROJ_DATUM"), std::string::npos) << info.out;
    const kvtest::KvrtkResult before = kvtest::RunKvrtk(home, "convert '" + job + "'", "50 15 0\n");
    ASSERT_EQ(before.status, 0) << before.err;

    const std::string db = job.substr(0, job.size() - 4) + ".db";
    kvtest::RunCommand("sqlite3 '" + db + "' 'delete from Table_Datum_Definition'");
    const kvtest::KvrtkResult after = kvtest::RunKvrtk(home, "convert '" + job + "'", "50 15 0\n");
    EXPECT_NE(after.status, 0);
    EXPECT_EQ(after.out, "\n");
    EXPECT_NE(after.err.find("line 1"), std::string::npos) << after.err;
}

namespace {

std::string Gga(const std::string& time, const std::string& latLon) {
    const std::string body = "GPGGA," + time + "," + latLon + ",4,18,0.7,20.000,M,-32.000,M,1.0,0001";
    unsigned char sum = 0;
    for (char c : body) sum = static_cast<unsigned char>(sum ^ static_cast<unsigned char>(c));
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

}  // namespace

// Stakeout in a feet system: positions, distance and the north/east to go in
// feet; a station given in feet.
TEST(GridUnit, StakeGuidanceInTheSystemsUnit) {
    kvtest::TempDir home;
    const std::string job = home.native("s.rpb");
    ASSERT_EQ(kvtest::RunKvrtk(home, "new '" + job + "' --epsg 2263").status, 0);
    // Where the receiver stands, in the job's feet.
    const std::vector<double> here =
        Numbers(kvtest::RunKvrtk(home, "convert '" + job + "'", "40.75 -73.98 0\n").out);
    ASSERT_EQ(here.size(), 3u);
    char args[160];
    std::snprintf(args, sizeof args, " S %.4f %.4f 0 --stake", here[0] + 30.0, here[1] - 40.0);
    ASSERT_EQ(kvtest::RunKvrtk(home, "add-point '" + job + "'" + args).status, 0);
    const std::string log = home.native("fix.nmea");
    kvtest::WriteFileBytes(log, Gga("120000.00", "4045.0000000,N,07358.8000000,W"));
    const kvtest::KvrtkResult r = kvtest::RunKvrtk(home, "stake '" + job + "' --point S --nmea '" + log + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("# grid unit US survey foot"), std::string::npos) << r.out;
    const auto row = r.out.rfind("\n", r.out.size() - 2);
    const std::vector<double> v = Numbers(r.out.substr(row + 1));
    // time and quality are words; then x y h distance azimuth north east up
    ASSERT_GE(v.size(), 8u) << r.out;
    EXPECT_NEAR(v[0], here[0], 0.01) << r.out;
    EXPECT_NEAR(v[1], here[1], 0.01) << r.out;
    EXPECT_NEAR(v[3], 50.0, 0.01) << r.out;  // 30 north, 40 west: 50 ft
    EXPECT_NEAR(v[5], 30.0, 0.01) << r.out;
    EXPECT_NEAR(v[6], -40.0, 0.01) << r.out;
}
