// kvrtk stake, track and chart on receiver logs as real receivers write them:
// fixes without a height, a missing geoid separation, skipped sentences,
// sources that never end or fall silent, damaged track files; and the job's
// time zone from `new` to the exported times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "comm/nmea_log.h"
#include "common/temp_dir.h"

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

// kvrtk with its program folder in `home`; `env` goes before the command.
Result RunKv(const kvtest::TempDir& home, const std::string& args, const std::string& env = "") {
    const std::string err = home.native(".stderr");
    int status = 0;
    std::string out = kvtest::RunCommand(env + " KVRTK_HOME='" + home.path() + "' '" KVRTK_BIN "' " + args +
                                             " </dev/null 2>'" + err + "'",
                                         &status);
    return {status, out, kvtest::ReadFileBytes(err)};
}

std::string Log(std::initializer_list<const char*> bodies) {
    std::string text;
    for (const char* b : bodies) text += kvtest::NmeaLine(b);
    return text;
}

// Rows of the stake output (the lines that do not start with "#").
std::vector<std::vector<std::string>> Rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::size_t from = 0;
        for (std::size_t sp; (sp = line.find(' ', from)) != std::string::npos; from = sp + 1)
            cols.push_back(line.substr(from, sp - from));
        cols.push_back(line.substr(from));
        rows.push_back(cols);
    }
    return rows;
}

// A job on UTM zone 50N in a +08:00 zone, with a stake point near Hong Kong.
class ReceiverCommands : public ::testing::Test {
protected:
    void SetUp() override {
        job = "'" + home.native("hk.rpb") + "'";
        ASSERT_EQ(RunKv(home, "new " + job + " --system UTM50N --time-zone +08:00").status, 0);
        ASSERT_EQ(RunKv(home, "add-point " + job + " SP 2469800 208900 40 --stake").status, 0);
    }
    std::string Write(const char* name, const std::string& text) {
        kvtest::WriteFileBytes(home.native(name), text);
        return "'" + home.native(name) + "'";
    }
    kvtest::TempDir home;
    std::string job;
};

TEST_F(ReceiverCommands, FixWithoutHeightPrintsNoneAndIsNotRecorded) {
    // RTK fixed by RMC's mode, but no GGA: a position without a height.
    const std::string log = Write("rmc.nmea", Log({"GNRMC,133901.50,A,2219.1580,N,11410.1640,E,0.0,,180320,,,R"}));
    const Result r = RunKv(home, "stake " + job + " --point SP --nmea " + log + " --record P1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no height"), std::string::npos) << r.err;
    const auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 14u);
    EXPECT_EQ(rows[0][1], "fixed");
    EXPECT_NE(rows[0][2], "-");  // x and y are there
    EXPECT_EQ(rows[0][4], "-");  // h
    EXPECT_EQ(rows[0][9], "-");  // up: no cut or fill
    EXPECT_NE(RunKv(home, "info " + job).out.find("points: 0"), std::string::npos);
}

// The point window shows the position's height: a fix without one draws no
// frame, the fixes with one draw theirs.
TEST_F(ReceiverCommands, FixWithoutHeightDrawsNoFrame) {
    const std::string log =
        Write("mixed.nmea", Log({"GPGGA,133901.50,2219.1580,N,11410.1640,E,4,22,0.6,52.31,M,-2.70,M,1.0,0031",
                                 "GPRMC,133901.50,A,2219.1580,N,11410.1640,E,0.0,,180320,,,R",
                                 "GNRMC,133902.50,A,2219.1590,N,11410.1650,E,0.0,,180320,,,R"}));
    const std::string frames = home.native("frames");
    ASSERT_EQ(kvtest::RunCommand("mkdir '" + frames + "'"), "");
    const Result r = RunKv(home, "stake " + job + " --point SP --nmea " + log + " --frames '" + frames + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Rows(r.out).size(), 2u);
    EXPECT_EQ(kvtest::RunCommand("ls '" + frames + "'"), "frame_00001.png\n");
    EXPECT_NE(r.err.find("kvrtk: 1 fix without a height drew no frame\n"), std::string::npos) << r.err;
}

TEST_F(ReceiverCommands, MissingSeparationTakesTheGeoidOnceAndTimesAreUtcPlusTheZone) {
    const std::string log =
        Write("nosep.nmea", Log({"GPGGA,133901.50,2219.1580,N,11410.1640,E,4,22,0.6,52.31,M,,M,1.0,0031",
                                 "GPRMC,133901.50,A,2219.1580,N,11410.1640,E,0.0,,180320,,,R",
                                 "GPGGA,133902.50,2219.1580,N,11410.1640,E,4,22,0.6,52.31,M,,M,1.0,0031",
                                 "GPRMC,133902.50,A,2219.1580,N,11410.1640,E,0.0,,180320,,,R"}));
    const Result r = RunKv(home, "stake " + job + " --point SP --nmea " + log + " --record P1");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 2u);
    // EGM96 puts the geoid about 2.7 m below the ellipsoid here: the height
    // is the sea-level one less that, never the sea-level one itself.
    const double h = std::atof(rows[0][4].c_str());
    EXPECT_LT(h, 52.31 - 1.0);
    EXPECT_GT(h, 52.31 - 5.0);
    std::size_t notes = 0;
    for (std::size_t at = 0; (at = r.err.find("EGM96", at)) != std::string::npos; ++at) ++notes;
    EXPECT_EQ(notes, 1u) << r.err;
    // The recorded point's time is 13:39:02.50 UTC, shown at +08:00.
    const Result e = RunKv(home, "export " + job + " stake '" + home.native("stake.txt") + "'");
    ASSERT_EQ(e.status, 0) << e.err;
    std::string text;
    for (const char* name : {"stake.txt", "stake.txt.csv", "stake.txt.txt"}) text += kvtest::ReadFileBytes(home.native(name));
    EXPECT_NE(text.find("2020Y03M18D21H39M"), std::string::npos) << text;
    EXPECT_EQ(text.find("21H39M2"), std::string::npos) << text;  // not 18 s late
}

TEST_F(ReceiverCommands, CountsAndSkippedLinesAgreeBetweenTrackChartAndStake) {
    std::string text;
    for (int s = 0; s < 6; ++s) {
        char gga[160], rmc[160];
        std::snprintf(gga, sizeof gga, "GPGGA,0200%02d.00,2219.%04d,N,11410.1640,E,4,22,0.6,52.31,M,-2.88,M,1.0,0031", s,
                      1580 + 10 * s);
        std::snprintf(rmc, sizeof rmc, "GPRMC,0200%02d.00,A,2219.%04d,N,11410.1640,E,0.0,,120326,,,R", s, 1580 + 10 * s);
        text += kvtest::NmeaLine(gga) + kvtest::NmeaLine(rmc);
        // Between the epochs: a receiver without a fix, and a damaged sentence.
        text += kvtest::NmeaLine("GPGGA,,,,,,0,,,,,,,,") + kvtest::NmeaLine("GPRMC,,V,,,,,,,,,,N");
        if (s == 2) text += "$GPGGA,020002.50,2219.1580,N,11410.1640,E,4,22,0.6,52.31,M,-2.88,M,1.0,0031*00\r\n";
    }
    const std::string log = Write("mixed.nmea", text);
    const Result track = RunKv(home, "track " + job + " --nmea " + log + " '" + home.native("t.trk") + "'");
    const Result chart = RunKv(home, "chart " + job + " --nmea " + log + " '" + home.native("c.png") + "'");
    const Result stake = RunKv(home, "stake " + job + " --point SP --nmea " + log);
    for (const Result* r : {&track, &chart, &stake}) {
        ASSERT_EQ(r->status, 0) << r->err;
        EXPECT_NE(r->err.find("skipped sentences: 1 (1 bad checksums"), std::string::npos) << r->err;
    }
    EXPECT_NE(track.out.find("fixes: 6\n"), std::string::npos) << track.out;
    EXPECT_NE(chart.out.find("fixes: 6\n"), std::string::npos) << chart.out;
    std::size_t guided = 0;
    for (const auto& row : Rows(stake.out)) guided += row[2] != "-";
    EXPECT_EQ(guided, 6u);
}

// A source that never stops sending, and one that falls silent after three
// epochs: the time-out ends the run, says so, and the last epoch counts.
TEST_F(ReceiverCommands, TimeoutEndsEndlessSourcesAndKeepsTheLastEpoch) {
    for (const std::string& cmd : {"stake " + job + " --point SP --nmea /dev/zero --timeout 1",
                                  "track " + job + " --nmea /dev/zero '" + home.native("z.trk") + "' --timeout 1",
                                  "chart " + job + " --nmea /dev/zero '" + home.native("z.png") + "' --timeout 1"}) {
        SCOPED_TRACE(cmd);
        const Result r = RunKv(home, cmd);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("stopped after 1 s without a fix"), std::string::npos) << r.err;
    }
    std::string text;
    for (int s = 0; s < 3; ++s) {
        char gga[160];
        std::snprintf(gga, sizeof gga, "GPGGA,02000%d.00,2219.%04d,N,11410.1640,E,4,22,0.6,52.31,M,-2.88,M,1.0,0031", s,
                      1580 + 10 * s);
        text += kvtest::NmeaLine(gga);
    }
    Write("three.nmea", text);
    const std::string fifo = home.native("receiver");
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    // The writer stays open, silent, after its three epochs.
    const Result r = RunKv(home, "stake " + job + " --point SP --nmea '" + fifo + "' --timeout 1 --record P3",
                         "(cat '" + home.native("three.nmea") + "'; sleep 4) >'" + fifo + "' 2>/dev/null </dev/null &");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Rows(r.out).size(), 3u) << r.out;
    const Result list = RunKv(home, "list " + job + " --wgs84");
    // 2219.1600 N: the third epoch's latitude, 22.31933333 degrees.
    EXPECT_NE(list.out.find("P3\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("22.3193333"), std::string::npos) << list.out;
}

TEST_F(ReceiverCommands, TrackFileThatDoesNotReadToItsEndIsAnError) {
    const std::string one = "0.3895\r\n1.9926\r\n40.0\r\n";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    for (const Case& c : {Case{"a bad row", one + one + one + "0.3895\r\nx\r\n40\r\n" + one, "line 11: longitude"},
                          Case{"garbage", std::string("\x7f" "ELF\x02\x01", 6), "line 1: latitude"},
                          Case{"a partial point", one + "0.3895\r\n", "line 4: the last point is incomplete"}}) {
        SCOPED_TRACE(c.name);
        const std::string file = Write("bad.trk", c.text);
        const Result r = RunKv(home, "track " + job + " --read " + file);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST_F(ReceiverCommands, NewJobsTakeTheirTimeZone) {
    EXPECT_NE(RunKv(home, "info " + job).out.find("time zone: UTC+08:00\n"), std::string::npos);
    const std::string other = "'" + home.native("other.rpb") + "'";
    ASSERT_EQ(RunKv(home, "new " + other, "TZ=America/St_Johns").status, 0);
    const std::string info = RunKv(home, "info " + other).out;
    // Newfoundland: -03:30, or -02:30 in summer time.
    EXPECT_TRUE(info.find("time zone: UTC-03:30\n") != std::string::npos ||
                info.find("time zone: UTC-02:30\n") != std::string::npos)
        << info;
    for (const char* bad : {"8", "+8:00", "+08:60", "+15:00", "08:00", "+08:00:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RunKv(home, "new '" + home.native("bad.rpb") + "' --time-zone " + bad).status, 2);
    }
    for (const char* command : {"stake", "track"})
        EXPECT_NE(RunKv(home, std::string(command) + " --help").out.find("ellipsoidal"), std::string::npos) << command;
}

}  // namespace
