#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using Result = kvtest::KvrtkResult;
using kvtest::RunKvrtk;

using kvtest::LineCount;

// Names, sizes and contents of every file in the folder but the runner's own.
std::map<std::string, std::string> Snapshot(const kvtest::TempDir& dir) {
    std::map<std::string, std::string> files;
    std::istringstream names(kvtest::RunCommand("ls -A '" + dir.path() + "'"));
    std::string name;
    while (std::getline(names, name)) {
        if (name.empty() || name[0] == '.' || name == "logs.txt") continue;
        files[name] = kvtest::ReadFileBytes(dir.native(name));
    }
    return files;
}

}  // namespace

TEST(KvrtkCommand, HelpVersionAndUsage) {
    kvtest::TempDir home;
    for (const char* cmd : {"demo", "new", "info", "add-point", "list", "convert"}) {
        Result r = RunKvrtk(home, std::string(cmd) + " --help");
        EXPECT_EQ(r.status, 0) << cmd;
        EXPECT_NE(r.out.find("usage: kvrtk"), std::string::npos) << cmd;
    }
    EXPECT_EQ(RunKvrtk(home, "--version").status, 0);
    EXPECT_EQ(RunKvrtk(home, "--help").status, 0);
    EXPECT_EQ(RunKvrtk(home, "").status, 2);
    EXPECT_EQ(RunKvrtk(home, "frobnicate").status, 2);
    EXPECT_EQ(RunKvrtk(home, "info").status, 2);
    EXPECT_EQ(RunKvrtk(home, "add-point a.rpb P 1 2").status, 2);
    EXPECT_EQ(RunKvrtk(home, "add-point a.rpb P 1 two 3").status, 2);
    EXPECT_EQ(RunKvrtk(home, "new a.rpb --epsg").status, 2);
}

TEST(KvrtkCommand, NewFromEpsgThenAddListAndInfo) {
    kvtest::TempDir home;
    std::string job = home.native("hk.rpb");
    Result created = RunKvrtk(home, "new '" + job + "' --epsg 2326");
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_NE(created.out.find("7-parameter"), std::string::npos) << created.out;

    ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' CP1 819069.8 836694.05 10 --code CTRL").status, 0);
    ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' 测站2 819100 836700 12.5").status, 0);
    ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' SP1 819200 836800 11 --stake").status, 0);
    Result list = RunKvrtk(home, "list '" + job + "'");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("CP1\tCTRL\t819069.8000\t836694.0500\t10.0000"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("测站2\t"), std::string::npos);
    EXPECT_NE(list.out.find("SP1\t\t819200.0000\t836800.0000\t11.0000\tstake"), std::string::npos);
    Result wgs = RunKvrtk(home, "list '" + job + "' --wgs84");
    EXPECT_NE(wgs.out.find("CP1\tCTRL\t22.3"), std::string::npos) << wgs.out;

    Result info = RunKvrtk(home, "info '" + job + "'");
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char* want : {"archive version: 3012", "database version: 1.06", "Hong Kong 1980 Grid System",
                             "7-parameter transformation", "points: 2", "stake points: 1", "lines: 0",
                             "calibration pairs: 0"})
        EXPECT_NE(info.out.find(want), std::string::npos) << want << "\n" << info.out;
}

TEST(KvrtkCommand, NewRefusesSystemsTheDatumLibraryCannotExpress) {
    kvtest::TempDir home;
    // Tunisia Mining Grid and LCC West Orientated: methods PROJ cannot run either.
    for (const char* code : {"22300", "4326", "99999", "2218"}) {
        Result r = RunKvrtk(home, std::string("new '") + home.native("x.rpb") + "' --epsg " + code);
        EXPECT_EQ(r.status, 1) << code;
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_TRUE(Snapshot(home).empty()) << code;
    }
    Result utm = RunKvrtk(home, "new '" + home.native("utm.rpb") + "' --system UTM50N");
    EXPECT_EQ(utm.status, 0) << utm.err;
    Result again = RunKvrtk(home, "new '" + home.native("utm.rpb") + "' --system UTM50N");
    EXPECT_EQ(again.status, 1);
    Result unknown = RunKvrtk(home, "new '" + home.native("u2.rpb") + "' --system NoSuchSystem");
    EXPECT_EQ(unknown.status, 1);
}

TEST(KvrtkCommand, ConvertBothWaysAtFullPrecision) {
    kvtest::TempDir home;
    std::string job = home.native("c.rpb");
    ASSERT_EQ(RunKvrtk(home, "new '" + job + "' --epsg 2326").status, 0);
    Result fwd = RunKvrtk(home, "convert '" + job + "'", "22.3193 114.1694 52.31\n22.30 114.20 0\r\n");
    ASSERT_EQ(fwd.status, 0) << fwd.err;
    EXPECT_EQ(LineCount(fwd.out), 2);
    Result back = RunKvrtk(home, "convert '" + job + "' --inverse", fwd.out);
    ASSERT_EQ(back.status, 0) << back.err;
    std::istringstream in(back.out);
    double lat, lon, h;
    in >> lat >> lon >> h;
    EXPECT_NEAR(lat, 22.3193, 1e-9);
    EXPECT_NEAR(lon, 114.1694, 1e-9);
    EXPECT_NEAR(h, 52.31, 1e-4);
    // One line out for each line in; bad lines are named on stderr and fail the run.
    Result bad = RunKvrtk(home, "convert '" + job + "'", "22.3 114.2 1\nnot a number\n22.3 114.2\n91 0 0\n22.3 114.2 1\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(LineCount(bad.out), 5);
    EXPECT_EQ(LineCount(bad.err), 3) << bad.err;
    EXPECT_NE(bad.err.find("line 2"), std::string::npos);
}

TEST(KvrtkCommand, FailuresSayOneLineAndChangeNothing) {
    kvtest::TempDir home;
    std::string job = home.native("j.rpb");
    ASSERT_EQ(RunKvrtk(home, "new '" + job + "' --system UTM50N").status, 0);
    ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' P1 1 2 3").status, 0);
    kvtest::WriteFileBytes(home.native("junk.rpb"), "this is not a job archive at all");
    kvtest::WriteFileBytes(home.native("junk.db"), "nor a database");
    kvtest::WriteFileBytes(home.native("nodb.rpb"), kvtest::ReadFileBytes(job));
    const auto before = Snapshot(home);
    const std::string cases[] = {
        "info '" + home.native("missing.rpb") + "'",
        "list '" + home.native("junk.rpb") + "'",
        "info '" + home.native("nodb.rpb") + "'",
        "add-point '" + home.native("nodb.rpb") + "' P2 1 2 3",
        "convert '" + home.native("missing.rpb") + "'",
        "info '" + home.path() + "'",
    };
    for (const auto& c : cases) {
        Result r = RunKvrtk(home, c);
        EXPECT_EQ(r.status, 1) << c;
        EXPECT_EQ(LineCount(r.err), 1) << c << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("kvrtk: ", 0), 0u) << r.err;
        EXPECT_EQ(Snapshot(home), before) << c;
    }
}

TEST(KvrtkCommand, ReadOnlyFolder) {
    kvtest::TempDir home;
    kvtest::TempDir jobs;
    std::string job = jobs.native("ro.rpb");
    ASSERT_EQ(RunKvrtk(home, "new '" + job + "' --system UTM50N").status, 0);
    // Root ignores permission bits, so the folder is also made immutable where the file system allows it.
    chmod(jobs.path().c_str(), 0555);
    kvtest::RunCommand("chattr +i '" + jobs.path() + "' 2>/dev/null");
    bool writable = kvtest::RunCommand("touch '" + jobs.native("probe") + "' 2>/dev/null && echo yes") == "yes\n";
    if (writable) {
        kvtest::RunCommand("rm -f '" + jobs.native("probe") + "'");
        chmod(jobs.path().c_str(), 0755);
        GTEST_SKIP() << "cannot make a folder read-only here";
    }
    const std::string before = kvtest::ReadFileBytes(job);
    Result add = RunKvrtk(home, "add-point '" + job + "' P9 1 2 3");
    Result made = RunKvrtk(home, "new '" + jobs.native("other.rpb") + "'");
    kvtest::RunCommand("chattr -i '" + jobs.path() + "' 2>/dev/null");
    chmod(jobs.path().c_str(), 0755);
    EXPECT_EQ(add.status, 1);
    EXPECT_EQ(LineCount(add.err), 1) << add.err;
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(LineCount(made.err), 1) << made.err;
    EXPECT_EQ(kvtest::ReadFileBytes(job), before);
    EXPECT_EQ(kvtest::RunCommand("ls '" + jobs.path() + "'"), "ro.db\nro.rpb\n");
}

TEST(KvrtkCommand, DemoBuildsAndReopensTheSampleJob) {
    kvtest::TempDir home;
    Result r = RunKvrtk(home, "demo '" + home.native("demo") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("base set-ups 2, points 38, stake points 8, lines 4, calibration pairs 4"), std::string::npos)
        << r.out;
    Result info = RunKvrtk(home, "info '" + home.native("demo/kowloon.rpb") + "'");
    EXPECT_EQ(info.status, 0) << info.err;
}

// Systems taken from PROJ's database project like PROJ itself: for grids on
// WGS 84 the whole conversion is the projection, so `cs2cs` is an exact oracle.
TEST(KvrtkCommand, EpsgSystemsAgreeWithProjToOneMillimetre) {
    kvtest::TempDir home;
    const struct {
        const char* code;
        std::vector<std::pair<double, double>> latLon;
    } cases[] = {
        {"32650", {{30.0, 117.5}, {45.0, 119.0}, {-10.0, 115.0}}},
        {"3395", {{10.0, 20.0}, {-50.0, -60.0}}},
        {"3031", {{-75.0, 30.0}, {-80.0, -120.0}}},
        {"3413", {{75.0, -40.0}, {80.0, 100.0}}},
        {"5041", {{85.0, 30.0}, {87.0, -100.0}}},
        {"5042", {{-85.0, 30.0}, {-88.0, 150.0}}},
        {"6933", {{20.0, 10.0}, {-45.0, -100.0}}},
        {"4087", {{40.0, 30.0}, {-20.0, -60.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string job = home.native(std::string("e") + c.code + ".rpb");
        Result made = RunKvrtk(home, "new '" + job + "' --epsg " + c.code);
        ASSERT_EQ(made.status, 0) << made.err;
        std::string input;
        for (const auto& p : c.latLon) input += std::to_string(p.first) + " " + std::to_string(p.second) + " 0\n";
        Result ours = RunKvrtk(home, "convert '" + job + "'", input);
        ASSERT_EQ(ours.status, 0) << ours.err;
        kvtest::WriteFileBytes(home.native(".cs2cs"), input);
        std::string theirs =
            kvtest::RunCommand(std::string("cs2cs -d 6 EPSG:4326 EPSG:") + c.code + " < '" + home.native(".cs2cs") + "'");
        std::istringstream a(ours.out), b(theirs);
        for (size_t i = 0; i < c.latLon.size(); ++i) {
            double x, y, h, e, n, z;
            ASSERT_TRUE(static_cast<bool>(a >> x >> y >> h));
            ASSERT_TRUE(static_cast<bool>(b >> e >> n >> z)) << theirs;
            EXPECT_NEAR(x, n, 1e-3);  // grid x is north
            EXPECT_NEAR(y, e, 1e-3);
        }
    }
}

// A system with a 7-parameter transformation: the datum library keeps the
// WGS 84 -> local parameters, PROJ publishes local -> WGS 84; the reversal is
// exact, so the grid agrees with PROJ's inverse of the operation to 0.1 mm
// (negating the seven values left several millimetres).
TEST(KvrtkCommand, EpsgSevenParameterSystemAgreesWithProjToATenthOfAMillimetre) {
    kvtest::TempDir home;
    std::string job = home.native("hk.rpb");
    ASSERT_EQ(RunKvrtk(home, "new '" + job + "' --epsg 2326").status, 0);
    const std::string input = "22.3193 114.1694 52.31\n22.25 114.0 10\n22.5 114.3 200\n";
    Result ours = RunKvrtk(home, "convert '" + job + "'", input);
    ASSERT_EQ(ours.status, 0) << ours.err;
    kvtest::WriteFileBytes(home.native(".cs2cs"), input);
    std::istringstream a(ours.out), b(kvtest::RunCommand("cs2cs -d 6 EPSG:4326 EPSG:2326 < '" + home.native(".cs2cs") + "'"));
    for (int i = 0; i < 3; ++i) {
        double x, y, h, n, e, z;
        ASSERT_TRUE(static_cast<bool>(a >> x >> y >> h));
        ASSERT_TRUE(static_cast<bool>(b >> n >> e >> z));
        EXPECT_NEAR(x, n, 1e-4);
        EXPECT_NEAR(y, e, 1e-4);
    }
}
