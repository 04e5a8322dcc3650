// kvrtk route: piles and mileage of a job's route or a route file, guidance
// for a position and for NMEA fixes, and the two exports.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <string>

#include "common/temp_dir.h"
#include "route/route_fixture.h"

namespace {

// Outcome of one command run: the exit status, the captured standard output, and the standard
// error text read back from a file.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// `env` goes before the program (for example an ASAN_OPTIONS setting).
Result Kvrtk(const kvtest::TempDir& home, const std::string& args, const std::string& env = "") {
    // Standard error goes to a hidden file in the home folder so it stays apart from the stdout
    // that RunCommand returns; each call overwrites it.
    const std::string err = home.native(".stderr");
    int status = 0;
    // The command runs inside home with KVRTK_HOME pointing there, so relative job and route paths
    // resolve in home. Stdin is /dev/null, so a read for input gets end of file instead of
    // blocking. KVRTK_BIN is a string literal joined to its neighbours by literal concatenation.
    std::string out = kvtest::RunCommand("cd '" + home.path() + "' && KVRTK_HOME='" + home.path() + "' " + env + " '" KVRTK_BIN
                                             "' " + args + " </dev/null 2>'" + err + "'",
                                         &status);
    return {status, out, kvtest::ReadFileBytes(err)};
}

class RouteCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts from a fresh job; the ASSERT ends SetUp on failure, so no test runs
        // against a missing job.
        ASSERT_EQ(Kvrtk(home, "new job.rpb --system UTM50N").status, 0);
        // J3 stands 12 m above J2 at the same X and Y; the TOPO point and J2-001v3512 do not
        // appear among the expected piles.
        for (const char* p : {"J1 0 0 0 --code POWER", "J2 3 4 0 --code power", "J2-001v3512 1.5 2.5 0 --code DAOHENG",
                              "J3 3 4 12 --code POWER", "T1 9 9 9 --code TOPO"})
            ASSERT_EQ(Kvrtk(home, std::string("add-point job.rpb ") + p).status, 0);
    }
    kvtest::TempDir home;
};

TEST_F(RouteCommand, PilesWithTheirMileage) {
    const Result r = Kvrtk(home, "route job.rpb");
    EXPECT_EQ(r.status, 0) << r.err;
    // The mileage is worked out as follows: J1 to J2 is hypot(3, 4) = 5, and J3 adds the 12 m
    // rise, giving 17.000.
    EXPECT_EQ(r.out, "route points: 4\npiles: 3\nJ1\t0.000\nJ2\t5.000\nJ3\t17.000\n");
}

TEST_F(RouteCommand, GuidanceAtAPosition) {
    routetest::WriteRouteFile(home);
    // The route comes from the fixture's route.txt instead of the job's points, which is why the
    // expected counts differ from those in PilesWithTheirMileage.
    const Result r = Kvrtk(home, "route job.rpb --from route.txt --segment J2,J3 --at 1132.4,2038.2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("route points: 38\npiles: 4\n"), std::string::npos);
    EXPECT_NE(r.out.find("segment: J2 -> J3\n"), std::string::npos);
    // 3 m left of J2 -> J3, 50 m along it.
    char expect[256];
    // The expected value is printed with the same %.3f the program uses, so the rounding matches.
    // (32.4, 38.2) is the position's offset from (1100, 2000), and hypot(32.4, 38.2) = sqrt(2509)
    // = hypot(50, 3), matching 3 m off and 50 m along.
    std::snprintf(expect, sizeof expect, "距电力线 = 3.000\n距拐角桩 = %.3f\n", std::hypot(32.4, 38.2));
    EXPECT_NE(r.out.find(expect), std::string::npos) << r.out;
    // The route length up to J2, sqrt(100² + 2²) ≈ 100.020, plus the 50 m along J2 -> J3 gives
    // 150.020.
    std::snprintf(expect, sizeof expect, "里程 = %.3f\n", std::sqrt(100.0 * 100 + 4) + 50);
    EXPECT_NE(r.out.find(expect), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("角度 = 左偏3°26'"), std::string::npos) << r.out;
    // The repeated name is reported, in the command's language.
    EXPECT_NE(r.err.find("kvrtk: route: a second point named j01-004 is passed over\n"), std::string::npos) << r.err;
    // Beyond the forward pile: off the segment.
    const Result off = Kvrtk(home, "route job.rpb --from route.txt --segment J2,J3 --at 1200,2200");
    // Only the message is checked here, not the status.
    EXPECT_NE(off.out.find("当前点不在所列桩段上，请确认..."), std::string::npos);
}

TEST_F(RouteCommand, PictureOfTheRouteWindow) {
    routetest::WriteRouteFile(home);
    // Fontconfig keeps its caches for the life of the process; the leak
    // checker would count them.
    const std::string noLeakCheck = "ASAN_OPTIONS=detect_leaks=0";
    const Result r =
        Kvrtk(home, "route job.rpb --from route.txt --segment J2,J3 --at 1132.4,2038.2 --png r.png", noLeakCheck);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string png = kvtest::ReadFileBytes(home.native("r.png"));
    // More than 24 bytes covers the 8-byte signature and the IHDR width and height at offsets 16
    // and 20. Bytes 1 to 3 of the signature read "PNG".
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // IHDR: 320 x 480.
    auto be32 = [&](size_t at) {
        return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 | (unsigned char)png[at + 2] << 8 |
               (unsigned char)png[at + 3];
    };
    EXPECT_EQ(be32(16), 320);
    EXPECT_EQ(be32(20), 480);
    // A PNG path inside a missing folder is a run-time failure (status 1), not bad usage.
    EXPECT_EQ(Kvrtk(home, "route job.rpb --png nowhere/r.png", noLeakCheck).status, 1);
}

TEST_F(RouteCommand, ExportsBesideTheGivenPaths) {
    // The exports need an existing folder. Each export also writes siblings named from the given
    // stem: a.org brings a.txt, and b.xyz becomes b.med and b.dat, all compared byte for byte with
    // the fixtures.
    kvtest::RunCommand("mkdir -p '" + home.native("out") + "'");
    routetest::WriteRouteFile(home);
    const Result r = Kvrtk(home, "route job.rpb --from route.txt --export-org out/a.org --export-siwei out/b.xyz");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string data = std::string(KVRTK_TEST_DATA) + "/route/";
    EXPECT_EQ(kvtest::ReadFileBytes(home.native("out/a.org")), kvtest::ReadFileBytes(data + "fixture.org"));
    EXPECT_EQ(kvtest::ReadFileBytes(home.native("out/a.txt")), kvtest::ReadFileBytes(data + "fixture.txt"));
    EXPECT_EQ(kvtest::ReadFileBytes(home.native("out/b.med")), kvtest::ReadFileBytes(data + "fixture.med"));
    EXPECT_EQ(kvtest::ReadFileBytes(home.native("out/b.dat")), kvtest::ReadFileBytes(data + "fixture.dat"));
}

TEST_F(RouteCommand, FailuresAndUsage) {
    struct Case {
        const char* args;
        int status;
        const char* err;
    };
    // Status 2 means bad usage and 1 a failure while running. Each expected text only has to occur
    // somewhere in stderr.
    const Case cases[] = {
        {"route", 2, "usage: kvrtk route"},
        {"route job.rpb --at 1", 2, "--at: expected X,Y or X,Y,H"},
        {"route job.rpb --at 1,x", 2, "--at: expected X,Y or X,Y,H"},
        {"route job.rpb --at 1,2 --nmea f.nmea", 2, "usage"},
        {"route job.rpb --bogus", 2, "usage"},
        {"route job.rpb --segment J2", 2, "usage"},
        {"route missing.rpb", 1, "kvrtk: "},
        {"route job.rpb --from none.txt", 1, "kvrtk: none.txt: no such file\n"},
        {"route job.rpb --from .", 1, "kvrtk: .: is a folder, not a regular file\n"},
        {"route job.rpb --segment J2,J9", 1, "no pile segment J2 -> J9"},
        {"route job.rpb --export-org nowhere/x.org", 1, "DaoHeng export failed: nowhere/x.org cannot be written (No such file or directory)\n"},
        {"route job.rpb --nmea none.nmea", 1, "kvrtk: "},
        {"route job.rpb --gpsd 127.0.0.1:1", 1, "127.0.0.1"},   // nothing listens on port 1
        {"route job.rpb --gpsd 127.0.0.1:99999", 2, "usage"},
        {"route job.rpb --at 1,2 --gpsd 127.0.0.1", 2, "usage"},
        {"route job.rpb --fixes 2", 2, "usage"},                  // no fix source
        {"route job.rpb --nmea f.nmea --fixes 0", 2, "--fixes: expected a whole number"},
    };
    for (const Case& c : cases) {
        const Result r = Kvrtk(home, c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
        // A failure is one line, in the command's language.
        if (c.status == 1) EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        // Where char is signed, bytes of 0x80 and above are negative, so this holds only for
        // failure messages written in ASCII.
        if (c.status == 1) EXPECT_TRUE(std::all_of(r.err.begin(), r.err.end(), [](char ch) { return ch > 0; })) << r.err;
    }
    // one.txt does not exist yet, so the first run fails on the missing file. Once it holds a
    // single point, the failure is the SiWei pile count.
    const Result one = Kvrtk(home, "route job.rpb --from one.txt --export-siwei x.dat");
    EXPECT_EQ(one.status, 1);
    kvtest::WriteFileBytes(home.native("one.txt"), "0,0,0,J1\n");
    const Result single = Kvrtk(home, "route job.rpb --from one.txt --export-siwei x.dat");
    EXPECT_EQ(single.status, 1);
    EXPECT_EQ(single.err, "kvrtk: SiWei export failed: the route has fewer than two piles\n");
    EXPECT_EQ(Kvrtk(home, "route --help").status, 0);
}

// Builds a GGA sentence at 30°00'N 117°00'E with the given time and quality. The checksum is the
// XOR of every character between '$' and '*', printed as two upper-case hex digits.
std::string Gga(const char* time, int quality) {
    char body[128];
    std::snprintf(body, sizeof body, "GPGGA,%s,3000.0000,N,11700.0000,E,%d,12,0.8,20.000,M,0.000,M,,", time, quality);
    unsigned sum = 0;
    for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
    char line[160];
    std::snprintf(line, sizeof line, "$%s*%02X\r\n", body, sum);
    return line;
}

TEST_F(RouteCommand, GuidanceForEachFix) {
    // 30°N 117°E in UTM zone 50 north, from PROJ.
    const std::string grid = kvtest::RunCommand("echo '30 117' | cs2cs -f %.4f EPSG:4326 EPSG:32650");
    double e = 0, n = 0;
    ASSERT_EQ(std::sscanf(grid.c_str(), "%lf %lf", &e, &n), 2) << grid;
    // A pile line running north, 2.5 m west of the fix.
    char route[256];
    // Rows are northing, easting, height and name. The line runs north at easting e - 2.5 from n -
    // 40, so the fix lies 2.5 m east (right of it) and 40 m past J1, which gives the expected 里程 =
    // 40.000.
    std::snprintf(route, sizeof route, "%.4f,%.4f,0,J1\n%.4f,%.4f,0,J2\n", n - 40, e - 2.5, n + 60, e - 2.5);
    kvtest::WriteFileBytes(home.native("line.txt"), route);
    // In GGA, quality 4 is RTK fixed and 5 is RTK float. The third sentence has a bad checksum and
    // no fields.
    kvtest::WriteFileBytes(home.native("fixes.nmea"), Gga("120000.00", 4) + Gga("120001.00", 5) + "$GPGGA,bad*00\r\n");
    const Result r = Kvrtk(home, "route job.rpb --from line.txt --nmea fixes.nmea");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("fix 1 (RTK fixed): 距电力线 = 2.500;距拐角桩 = "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("右偏"), std::string::npos);
    EXPECT_NE(r.out.find("里程 = 40.000"), std::string::npos);
    // A float solution is not a fixed position.
    EXPECT_NE(r.out.find("fix 2 (RTK float): 距电力线 = 2.500;"), std::string::npos);
    EXPECT_NE(r.out.find("当前点不固定，请稍后测量..."), std::string::npos);
    // Fixes come through the same source as every receiver command: the
    // broken sentence is counted and said, like track and stake say it.
    EXPECT_EQ(r.err.rfind("kvrtk: skipped sentences: 1", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Only the first fix.
    const Result first = Kvrtk(home, "route job.rpb --from line.txt --nmea fixes.nmea --fixes 1");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("fix 1 "), std::string::npos);
    EXPECT_EQ(first.out.find("fix 2 "), std::string::npos);
}

}  // namespace

namespace {

// This test uses its own TempDir rather than the fixture's job, since the demo builds its own.
TEST(RouteDemo, DemoJobCarriesTheRouteAndBothExports) {
    kvtest::TempDir home;
    const Result r = Kvrtk(home, "demo demo");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("route: 4 piles"), std::string::npos) << r.out;
    const std::string med = kvtest::ReadFileBytes(home.native("demo/route.med"));
    const std::string org = kvtest::ReadFileBytes(home.native("demo/route.org"));
    for (const char* pile : {"J1", "J2", "J3", "J4"}) {
        // Pile names are matched in the forms each export writes them: space-delimited in the .med
        // file, and followed by ",0," in the .org file.
        EXPECT_NE(med.find(std::string(" ") + pile + " "), std::string::npos) << pile;
        EXPECT_NE(org.find(std::string(",") + pile + ",0,"), std::string::npos) << pile;
    }
    EXPECT_FALSE(kvtest::ReadFileBytes(home.native("demo/route.txt")).empty());
    EXPECT_FALSE(kvtest::ReadFileBytes(home.native("demo/route.dat")).empty());
    // The route points are in the saved job.
    const Result listed = Kvrtk(home, "route demo/kowloon.rpb");
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The demo's route is stored in kowloon.rpb itself, since no --from is given.
    EXPECT_NE(listed.out.find("route points: 13\npiles: 4\n"), std::string::npos) << listed.out;
}

}  // namespace
