// kvrtk track, chart, panel, area and distance on a small job and the test
// receiver log: what they print, what they write, and how they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

#include "comm/gpsfake.h"
#include "comm/nmea_log.h"
#include "common/temp_dir.h"

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result RunTool(const kvtest::TempDir& home, const std::string& args) {
    const std::string err = home.native(".stderr");
    int status = 0;
    std::string out = kvtest::RunCommand("KVRTK_HOME='" + home.path() + "' '" KVRTK_BIN "' " + args + " </dev/null 2>'" +
                                             err + "'",
                                         &status);
    return {status, out, kvtest::ReadFileBytes(err)};
}

double NumberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + label.size());
}

// A job in the Hong Kong grid with a square of 100 m and a north-going point pair.
class FixCommands : public ::testing::Test {
protected:
    void SetUp() override {
        job = "'" + home.native("site.rpb") + "'";
        ASSERT_EQ(RunTool(home, "new " + job + " --epsg 2326").status, 0);
        for (const char* p : {"A 819000 836000 10", "B 819100 836000 10", "C 819100 836100 10", "D 819000 836100 10",
                              "E 819050 836050 12"})
            ASSERT_EQ(RunTool(home, "add-point " + job + " " + p).status, 0) << p;
        const kvtest::NmeaLog log = kvtest::MakeSurveyLog(22.3193, 114.1694, 52.31, 300);
        kvtest::WriteFileBytes(home.native("rover.nmea"), log.text);
    }
    kvtest::TempDir home;
    std::string job;
};

TEST_F(FixCommands, TrackRecordsAndReadsBack) {
    Result r = RunTool(home, "track " + job + " --nmea '" + home.native("rover.nmea") + "' '" + home.native("walk.trk") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const double points = NumberAfter(r.out, "points: ");
    const double length = NumberAfter(r.out, "length: ");
    EXPECT_GT(points, 20);
    // 1.2 m/s for the 28 s with a position (dropout and no-fix excluded, steps of 0.5 m and more).
    EXPECT_NEAR(length, 1.2 * 28.0, 3.0);
    EXPECT_NE(r.err.find("skipped sentences: 3 (2 bad checksums, 1 broken"), std::string::npos) << r.err;
    Result read = RunTool(home, "track " + job + " --read '" + home.native("walk.trk") + "'");
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(NumberAfter(read.out, "points: "), points);
    // Grid points of the Hong Kong grid near the demo site.
    double x = 0, y = 0, h = 0;
    ASSERT_EQ(std::sscanf(read.out.c_str(), "%lf %lf %lf", &x, &y, &h), 3);
    EXPECT_NEAR(x, 819900, 1500);
    EXPECT_NEAR(y, 835500, 1500);
}

TEST_F(FixCommands, ChartDrawsAndReportsTheSpread) {
    const std::string png = home.native("chart.png");
    Result r = RunTool(home, "chart " + job + " --nmea '" + home.native("rover.nmea") + "' '" + png + "' --half-range 50");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NEAR(NumberAfter(r.out, "largest distance: "), 1.2 * 29.9, 0.5);  // the last fix with a position
    EXPECT_NEAR(NumberAfter(r.out, "half range: "), 50.0, 1e-9);
    EXPECT_EQ(kvtest::ReadFileBytes(png).substr(1, 3), "PNG");
}

TEST_F(FixCommands, PanelTexts) {
    struct Case {
        const char* args;
        const char* azimuth;
        const char* speed;
    };
    for (const Case& c : std::vector<Case>{{"--azimuth 90 --speed 2.5", "azimuth: 90:00:00.0 DMS", "speed: 2.5 m/s"},
                                           {"--azimuth -90 --speed 2.5 --kmh", "azimuth: 270:00:00.0 DMS",
                                            "speed: 9.0 km/h"}}) {
        Result r = RunTool(home, "panel '" + home.native("p.png") + "' " + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.azimuth), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.speed), std::string::npos) << r.out;
    }
}

TEST_F(FixCommands, AreaOfNamedPoints) {
    Result r = RunTool(home, "area " + job + " A B C D");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("area: 10000.000 m2\nperimeter: 400.000 m\ndirection: clockwise\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("crosses"), std::string::npos);
    Result bow = RunTool(home, "area " + job + " A C B D");
    ASSERT_EQ(bow.status, 0);
    EXPECT_NE(bow.out.find("area: 0.000 m2"), std::string::npos) << bow.out;
    EXPECT_NE(bow.out.find("crosses itself"), std::string::npos);
    Result back = RunTool(home, "area " + job + " D C B A");
    EXPECT_NE(back.out.find("direction: counterclockwise"), std::string::npos) << back.out;
}

TEST_F(FixCommands, DistanceBetweenPoints) {
    Result r = RunTool(home, "distance " + job + " A E");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Computed H. Dist:\n70.711\n");
}

TEST_F(FixCommands, BadUsageAndFailures) {
    const std::string nmea = " --nmea '" + home.native("rover.nmea") + "' ";
    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"track " + job, 2, "usage"},
        {"track " + job + " '" + home.native("t.trk") + "'", 2, "source"},
        {"track " + job + nmea + "--gpsd '" + home.native("t.trk") + "'", 2, "one source"},
        {"track " + job + " --nmea '" + home.native("missing.nmea") + "' '" + home.native("t.trk") + "'", 1,
         "cannot open NMEA source"},
        {"track " + job + " --gpsd 127.0.0.1:1 '" + home.native("t.trk") + "'", 1, "cannot connect to gpsd"},
        {"track " + job + " --read '" + home.native("missing.trk") + "'", 1, "cannot read track file"},
        {"track '" + home.native("nojob.rpb") + "'" + nmea + "'" + home.native("t.trk") + "'", 1, ""},
        {"chart " + job + nmea + "'" + home.native("c.png") + "' --half-range -1", 2, "half-range"},
        {"panel '" + home.native("p.png") + "' --azimuth 10", 2, "usage"},
        {"panel '" + home.native("p.png") + "' --azimuth x --speed 1", 2, "--azimuth: expected a number"},
        {"area " + job + " A", 2, "usage"},
        {"area " + job + " A NOPE", 1, "no point named NOPE"},
        {"distance " + job + " A", 2, "usage"},
        {"distance " + job + " A NOPE", 1, "no point or line named NOPE"},
        {"distance " + job + " A --line B", 1, "no point or line named B"},
    };
    for (const Case& c : cases) {
        Result r = RunTool(home, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
    // Nothing was written by the failed recordings.
    struct stat st;
    EXPECT_NE(::stat(home.native("t.trk").c_str(), &st), 0);
}

TEST_F(FixCommands, Help) {
    for (const char* cmd : {"track", "chart", "panel", "area", "distance"}) {
        Result r = RunTool(home, std::string(cmd) + " --help");
        EXPECT_EQ(r.status, 0) << cmd;
        EXPECT_NE(r.out.find("usage: kvrtk"), std::string::npos) << cmd;
    }
}

}  // namespace

namespace {

TEST(FixDemo, DemoRecordsTheRoverTrackAndDrawsItsChart) {
    kvtest::TempDir home;
    const std::string dir = home.native("demo");
    Result r = RunTool(home, "demo '" + dir + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("rover track: " + dir + "/rover.trk ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("position chart: " + dir + "/position_chart.png (180 fixes"), std::string::npos) << r.out;
    EXPECT_EQ(kvtest::ReadFileBytes(dir + "/position_chart.png").substr(1, 3), "PNG");
    Result read = RunTool(home, "track '" + dir + "/kowloon.rpb' --read '" + dir + "/rover.trk'");
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_GT(NumberAfter(read.out, "points: "), 50);
}

}  // namespace

namespace {

TEST(FixDemo, TrackFromGpsfakeThroughGpsd) {
    if (!kvtest::HaveGpsfake()) GTEST_SKIP() << "gpsfake or gpsd is not installed (Debian packages gpsd, gpsd-clients)";
    kvtest::TempDir home;
    const std::string job = "'" + home.native("site.rpb") + "'";
    ASSERT_EQ(RunTool(home, "new " + job + " --epsg 2326").status, 0);
    // A long lead-in: gpsfake starts feeding with the first client, the probe below.
    const kvtest::NmeaLog log = kvtest::MakeSurveyLog(22.3193, 114.1694, 52.31, 100, -600);
    kvtest::WriteFileBytes(home.native("rover.nmea"), log.text);
    const int port = kvtest::FreePort();
    kvtest::GpsFake fake(home.native("rover.nmea"), port, home.native("gpsfake.out"));
    const bool up = kvtest::WaitForListener(port);
    ASSERT_TRUE(up) << kvtest::ReadFileBytes(home.native("gpsfake.out"));
    Result r = RunTool(home, "track " + job + " --gpsd 127.0.0.1:" + std::to_string(port) + " '" +
                                 home.native("gpsd.trk") + "' --timeout 3");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(NumberAfter(r.out, "points: "), 10) << r.out;
    Result read = RunTool(home, "track " + job + " --read '" + home.native("gpsd.trk") + "'");
    double x = 0, y = 0, h = 0;
    ASSERT_EQ(std::sscanf(read.out.c_str(), "%lf %lf %lf", &x, &y, &h), 3) << read.out;
    EXPECT_NEAR(x, 819900, 1500);
    EXPECT_NEAR(y, 835500, 1500);
}

}  // namespace
