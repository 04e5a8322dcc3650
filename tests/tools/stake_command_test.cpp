// kvrtk stake: guidance rows from a receiver log for every kind of target, the
// staked point stored with --record, and bad targets and bad logs refused or
// printed without a NaN, with the job left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "comm/gpsfake.h"
#include "comm/nmea_log.h"
#include "common/temp_dir.h"
#include "geometry/line_fixtures.h"
#include "kvrtk/job.h"
#include "kvrtk/job_database.h"
#include "tools/kvrtk_runner.h"

namespace {

const std::string& kDemoLog = kvtest::kDemoStakeLog;

struct Result {
    int status;
    std::string out;
    std::string err;
};

// With a time limit, a run that does not end within so many seconds is
// stopped (status 124) instead of holding up the tests.
Result RunKv(const kvtest::TempDir& home, const std::string& args, int limitSeconds = 0) {
    const std::string err = home.native(".stderr");
    const std::string limit = limitSeconds > 0 ? "timeout " + std::to_string(limitSeconds) + " " : "";
    int status = 0;
    std::string out = kvtest::RunCommand("KVRTK_HOME='" + home.path() + "' " + limit + "'" KVRTK_BIN "' " + args +
                                             " </dev/null 2>'" + err + "'",
                                         &status);
    return {status, out, kvtest::ReadFileBytes(err)};
}

std::vector<std::vector<std::string>> Rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        rows.push_back(row);
    }
    return rows;
}

// One demo job shared by the tests of this file (building it takes a moment);
// tests that change a job copy it first.
class StakeCommand : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_home = new kvtest::TempDir;
        Result r = RunKv(*s_home, "demo '" + s_home->native("demo") + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        s_demoOut = new std::string(r.out);
    }
    static void TearDownTestSuite() {
        delete s_home;
        s_home = nullptr;
        delete s_demoOut;
        s_demoOut = nullptr;
    }
    // A private copy of the demo job.
    std::string CopyJob() {
        for (const char* ext : {".rpb", ".db"})
            kvtest::WriteFileBytes(m_dir.native(std::string("job") + ext),
                                   kvtest::ReadFileBytes(s_home->native(std::string("demo/kowloon") + ext)));
        return m_dir.native("job.rpb");
    }
    // Hashes of the archive's bytes and of the database's rows (its file
    // header changes whenever the job is opened): equal values mean an
    // unchanged job.
    std::pair<size_t, size_t> JobBytes() {
        const std::string dump = kvtest::RunCommand("sqlite3 '" + m_dir.native("job.db") + "' .dump");
        EXPECT_FALSE(dump.empty());
        return {std::hash<std::string>{}(kvtest::ReadFileBytes(m_dir.native("job.rpb"))),
                std::hash<std::string>{}(dump)};
    }
    // The first GGA position of the demo log, for logs written by the tests.
    static std::string DemoLatLon() {
        const std::string log = kvtest::ReadFileBytes(kDemoLog);
        const size_t at = log.find("GGA,") + 4 + 10;  // past the time field
        return log.substr(at, log.find(",4,", at) - at);  // "lat,N,lon,E"
    }
    static std::string Gga(int second, const std::string& latLon, const char* alt = "47.438") {
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d.00", second / 3600, second / 60 % 60, second % 60);
        return kvtest::NmeaLine(std::string("GPGGA,") + time + "," + latLon + ",4,18,0.7," + alt + ",M,0.000,M,1.0,0001");
    }

    static kvtest::TempDir* s_home;
    static std::string* s_demoOut;
    kvtest::TempDir m_dir;
};

kvtest::TempDir* StakeCommand::s_home = nullptr;
std::string* StakeCommand::s_demoOut = nullptr;

TEST_F(StakeCommand, DemoStakesOutSP5AndKeepsTheFinalFrame) {
    ASSERT_TRUE(s_demoOut);
    const std::string frame = s_home->native("demo/stake_SP5_final.png");
    EXPECT_NE(s_demoOut->find("stakeout frame of the final fix: " + frame), std::string::npos) << *s_demoOut;
    EXPECT_EQ(kvtest::ReadFileBytes(frame).substr(1, 3), "PNG");
    const std::string row = kvtest::RunCommand("sqlite3 '" + s_home->native("demo/kowloon.db") +
                                               "' \"select Db_GpsPt_nPointType, abs(Db_GpsPt_pStakeErrorX) < 0.01, "
                                               "abs(Db_GpsPt_pStakeErrorY) < 0.01 from Table_GpsPtArray_Point_Array "
                                               "where Db_GpsPt_strName = 'SP5-S'\"");
    EXPECT_EQ(row, std::to_string(0x80 | 1) + "|1|1\n");
}

TEST_F(StakeCommand, PointGuidanceFromTheReceiverLog) {
    const std::string job = CopyJob();
    const auto before = JobBytes();
    Result r = RunKv(m_dir, "stake '" + job + "' --point SP5 --nmea '" + kDemoLog + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("# stake point SP5\n# time quality x y h distance", 0), 0u) << r.out;
    const auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 66u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 14u);
        EXPECT_EQ(row[1], "fixed");
        // Distance and the north/east to go agree, and point to SP5 (820000, 835724).
        const double x = std::stod(row[2]), y = std::stod(row[3]);
        const double north = std::stod(row[7]), east = std::stod(row[8]);
        EXPECT_NEAR(north, 820000 - x, 0.0011);
        EXPECT_NEAR(east, 835724 - y, 0.0011);
        EXPECT_NEAR(std::stod(row[5]), std::hypot(north, east), 0.002);
        EXPECT_EQ(row[10], "-");
        EXPECT_EQ(row[13], "-");
    }
    EXPECT_EQ(rows.front()[0], "02:00:00.00");
    EXPECT_NEAR(std::stod(rows.front()[5]), 30.0, 0.01);
    EXPECT_NEAR(std::stod(rows.front()[6]), std::atan2(18.0, 24.0) * 180 / M_PI, 0.02);
    EXPECT_EQ(rows.front()[12], "map");
    EXPECT_LT(std::stod(rows.back()[5]), 0.01);
    EXPECT_EQ(rows.back()[12], "close");
    EXPECT_EQ(r.out.find("nan"), std::string::npos);
    EXPECT_EQ(JobBytes(), before);  // nothing recorded, nothing changed
}

TEST_F(StakeCommand, FramesOfEveryFix) {
    const std::string job = CopyJob();
    const std::string frames = m_dir.native("frames");
    ASSERT_EQ(kvtest::RunCommand("mkdir '" + frames + "'"), "");
    Result r = RunKv(m_dir, "stake '" + job + "' --point SP5 --nmea '" + kDemoLog + "' --frames '" + frames +
                               "' --size 200x150");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kvtest::RunCommand("ls '" + frames + "' | wc -l"), "66\n");
    const std::string png = kvtest::ReadFileBytes(frames + "/frame_00066.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Width and height from the PNG header, big-endian at bytes 16 and 20.
    auto be = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be(16), 200);
    EXPECT_EQ(be(20), 150);

    r = RunKv(m_dir, "stake '" + job + "' --point SP5 --nmea '" + kDemoLog + "' --frames '" + m_dir.native("nowhere") + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

TEST_F(StakeCommand, LineTargets) {
    const std::string job = CopyJob();
    struct Case {
        std::string target;
        const char* line;
    };
    // ROAD-A runs from (819900, 835600) towards (820100, 835780); SP5 lies beside it.
    const Case cases[] = {
        {"--line ROAD-A", "ROAD-A"},
        {"--line road-a --station 100 --offset -2", "ROAD-A"},
        {"--nearest-line", nullptr},
        {"--ref-line PT1,PT2", "PT1,PT2"},
    };
    for (const Case& c : cases) {
        Result r = RunKv(m_dir, "stake '" + job + "' " + c.target + " --nmea '" + kDemoLog + "'");
        ASSERT_EQ(r.status, 0) << c.target << ": " << r.err;
        const auto rows = Rows(r.out);
        ASSERT_EQ(rows.size(), 66u) << c.target;
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 14u);
            EXPECT_NE(row[10], "-") << c.target;  // station and offset are given
            if (c.line) {
                EXPECT_EQ(row[13], c.line);
            }
        }
        EXPECT_EQ(r.out.find("nan"), std::string::npos) << c.target;
    }
    // The nearest point of ROAD-A: distance equals the offset of the position.
    Result r = RunKv(m_dir, "stake '" + job + "' --line ROAD-A --nmea '" + kDemoLog + "'");
    for (const auto& row : Rows(r.out)) EXPECT_NEAR(std::stod(row[5]), std::fabs(std::stod(row[11])), 0.0011);
    // Station 100 offset -2: the same design point on every row.
    r = RunKv(m_dir, "stake '" + job + "' --line ROAD-A --station 100 --offset -2 --nmea '" + kDemoLog + "'");
    const double ux = 200 / std::hypot(200.0, 180.0), uy = 180 / std::hypot(200.0, 180.0);
    const double dx = 819900 + 100 * ux + 2 * uy, dy = 835600 + 100 * uy - 2 * ux;  // left: turn the direction back
    for (const auto& row : Rows(r.out)) {
        EXPECT_NEAR(std::stod(row[2]) + std::stod(row[7]), dx, 0.0011);
        EXPECT_NEAR(std::stod(row[3]) + std::stod(row[8]), dy, 0.0011);
    }
}

TEST_F(StakeCommand, QuakeLineFile) {
    const std::string job = CopyJob();
    kvtest::WriteFileBytes(m_dir.native("q.txt"), "@Q1,1,819990,835700,50,820010,835750,51\r\n@Q1-1,820000,835725,50.5\r\n");
    Result r = RunKv(m_dir, "stake '" + job + "' --quake-line '" + m_dir.native("q.txt") + "' --nmea '" + kDemoLog + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 66u);
    EXPECT_EQ(rows.front()[12], "far");
    EXPECT_EQ(rows.back()[12], "close");
    EXPECT_EQ(rows.back()[13], "Q1");
    // Standing still (moves under 5 mm) the window keeps the guidance of the
    // last fix it took.
    for (const auto& row : rows) EXPECT_NEAR(std::stod(row[5]), std::fabs(std::stod(row[11])), 0.0061);
}

TEST_F(StakeCommand, RecordStoresTheStakedPointWithItsError) {
    const std::string job = CopyJob();
    Result r = RunKv(m_dir, "stake '" + job + "' --point SP5 --nmea '" + kDemoLog + "' --record SP5-R");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto last = Rows(r.out).back();
    const std::string row = kvtest::RunCommand(
        "sqlite3 -separator ' ' '" + m_dir.native("job.db") +
        "' \"select Db_GpsPt_strCode, Db_GpsPt_nPointType, Db_GpsPt_pStakeErrorX, Db_GpsPt_pStakeErrorY, "
        "Db_GpsPt_pStakeErrorH from Table_GpsPtArray_Point_Array where Db_GpsPt_strName = 'SP5-R'\"");
    std::istringstream in(row);
    std::string code;
    int type = 0;
    double ex = 0, ey = 0, eh = 0;
    ASSERT_TRUE(in >> code >> type >> ex >> ey >> eh) << row;
    EXPECT_EQ(code, "SP5");
    EXPECT_EQ(type & 0x1F, 1);
    EXPECT_NE(type & 0x80, 0);
    EXPECT_NEAR(ex, std::stod(last[7]), 0.0006);
    EXPECT_NEAR(ey, std::stod(last[8]), 0.0006);
    EXPECT_NEAR(eh, std::stod(last[9]), 0.0006);
    Result list = RunKv(m_dir, "list '" + job + "'");
    EXPECT_NE(list.out.find("SP5-R\tSP5"), std::string::npos) << list.out;

    // The same name again is refused and the job stays as it is.
    const auto before = JobBytes();
    r = RunKv(m_dir, "stake '" + job + "' --point SP5 --nmea '" + kDemoLog + "' --record sp5-r");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already in the job"), std::string::npos) << r.err;
    EXPECT_EQ(JobBytes(), before);
}

// --record takes no name of a stake point, nor one longer than a point name
// holds (it used to be cut, so that two long names became one).
TEST_F(StakeCommand, RecordRefusesStakePointNamesAndLongNames) {
    const std::string job = CopyJob();
    std::string cjk;
    for (int i = 0; i < 67; ++i) cjk += "\xE6\xB5\x8B";  // 201 bytes
    const struct {
        std::string name, message;
    } cases[] = {
        {"SP5", "kvrtk: a stake point named \"SP5\" is already in the job; the job is unchanged\n"},
        {std::string(201, 'N'), "kvrtk: the name is longer than the 200 bytes a point name can hold; the job is unchanged\n"},
        {cjk, "kvrtk: the name is longer than the 200 bytes a point name can hold; the job is unchanged\n"},
    };
    const auto before = JobBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = RunKv(m_dir, "stake '" + job + "' --point SP5 --nmea '" + kDemoLog + "' --record '" + c.name + "'");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(JobBytes(), before);
    }
}

TEST_F(StakeCommand, UsageAndHelp) {
    Result help = RunKv(m_dir, "stake --help");
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"usage: kvrtk stake", "--nearest-line", "azimuth", "station offset", "--record"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    const char* bad[] = {
        "stake",
        "stake j.rpb --nmea f",                                   // no target
        "stake j.rpb --point A --line B --nmea f",                // two targets
        "stake j.rpb --point A",                                  // no source
        "stake j.rpb --point A --nmea f --gpsd",                  // two sources
        "stake j.rpb --point A --station 5 --nmea f",             // station for a point
        "stake j.rpb --line A --offset 5 --nmea f",               // offset without station
        "stake j.rpb --line A --station x --nmea f",
        "stake j.rpb --ref-line A --nmea f",
        "stake j.rpb --point A --nmea f --size 10x10",
        "stake j.rpb --point A --nmea f --size 320",
        "stake j.rpb --point A --nmea f --bogus",
        "stake j.rpb --point A --nmea f --timeout 0",
        "stake j.rpb --point A --nmea f --timeout x",
    };
    for (const char* args : bad) EXPECT_EQ(RunKv(m_dir, args).status, 2) << args;
}

TEST_F(StakeCommand, TargetsThatCannotBeStaked) {
    const std::string job = CopyJob();
    ASSERT_EQ(RunKv(m_dir, "add-point '" + job + "' TWIN1 820000 835700 50").status, 0);
    ASSERT_EQ(RunKv(m_dir, "add-point '" + job + "' TWIN2 820000.001 835700.002 52").status, 0);
    kvtest::WriteFileBytes(m_dir.native("zero.txt"), "@Z,1,820000,835700,50,820000,835700,50\r\n");
    kvtest::WriteFileBytes(m_dir.native("junk.txt"), "not a line\r\n");
    const auto before = JobBytes();
    const std::pair<std::string, const char*> cases[] = {
        {"--point NOSUCH", "no stake point or point named"},
        {"--line NOSUCH", "no line named"},
        {"--ref-line PT1,NOSUCH", "no point named"},
        {"--ref-line TWIN1,TWIN2", "coincide"},
        {"--quake-line '" + m_dir.native("zero.txt") + "'", "zero length"},
        {"--quake-line '" + m_dir.native("junk.txt") + "'", "not a readable quake-line file"},
        {"--point SP5 --nmea-missing", nullptr},
    };
    for (const auto& [target, message] : cases) {
        if (!message) continue;
        Result r = RunKv(m_dir, "stake '" + job + "' " + target + " --nmea '" + kDemoLog + "' --record X1");
        EXPECT_EQ(r.status, 1) << target;
        EXPECT_NE(r.err.find(message), std::string::npos) << target << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // No gpsd listens on port 1; a port out of range is bad usage.
    Result r = RunKv(m_dir, "stake '" + job + "' --point SP5 --gpsd 127.0.0.1:1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("127.0.0.1:1"), std::string::npos) << r.err;
    EXPECT_EQ(RunKv(m_dir, "stake '" + job + "' --point SP5 --gpsd 127.0.0.1:70000").status, 2);
    r = RunKv(m_dir, "stake '" + m_dir.native("none.rpb") + "' --point SP5 --nmea '" + kDemoLog + "'");
    EXPECT_EQ(r.status, 1);
    r = RunKv(m_dir, "stake '" + job + "' --point SP5 --nmea '" + m_dir.native("missing.nmea") + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(JobBytes(), before);
}

TEST_F(StakeCommand, BadLogsGiveDefinedResults) {
    const std::string job = CopyJob();
    const auto before = JobBytes();
    const std::string latLon = DemoLatLon();
    struct Case {
        const char* name;
        std::string log;
        int status;
    };
    std::string repeated;
    for (int i = 0; i < 10000; ++i) repeated += Gga(3600 + i, latLon);
    const std::string far = "2219.12715561,S,06410.28517678,W";  // 10,000 km and more away
    const Case cases[] = {
        {"empty", "", 1},
        {"noise", "garbage\r\n$GPGGA,1,2*00\r\n", 1},
        {"no position", kvtest::NmeaLine("GPGGA,020000.00,,,,,0,00,99.9,,M,,M,,"), 1},
        {"nan fields", kvtest::NmeaLine("GPGGA,020000.00,nan,N,nan,E,4,18,0.7,nan,M,0.000,M,1.0,0001") + Gga(7201, latLon), 0},
        {"jumps", Gga(7200, latLon) + Gga(7201, far) + Gga(7202, latLon) + Gga(7203, far), 0},
        {"repeated", repeated, 0},
        {"float only", kvtest::NmeaLine("GPGGA,020000.00," + latLon + ",5,18,0.7,47.438,M,0.000,M,1.0,0001"), 1},
    };
    kvtest::WriteFileBytes(m_dir.native("q.txt"), "@Q1,1,819990,835700,50,820010,835750,51\r\n@Q1-1,820000,835725,50.5\r\n");
    const std::string quake = "--quake-line '" + m_dir.native("q.txt") + "'";
    for (const Case& c : cases) {
        kvtest::WriteFileBytes(m_dir.native("bad.nmea"), c.log);
        for (const char* target : {"--point SP5", "--line ROAD-A", "--nearest-line", "--ref-line PT1,PT2", quake.c_str()}) {
            // The point window keeps every fix in its trace: the repeated fix is its worst case.
            if (std::string(c.name) == "repeated" && std::string(target) != "--point SP5") continue;
            // A log that fails fails with --record as well, and stores nothing.
            const std::string record = c.status ? " --record X1" : "";
            Result r = RunKv(m_dir, "stake '" + job + "' " + target + " --nmea '" + m_dir.native("bad.nmea") + "'" + record);
            EXPECT_EQ(r.status, c.status) << c.name << " " << target << ": " << r.err;
            EXPECT_EQ(r.out.find("nan"), std::string::npos) << c.name << " " << target;
            EXPECT_EQ(r.out.find("inf"), std::string::npos) << c.name << " " << target;
            if (c.status) {
                EXPECT_FALSE(r.err.empty());
            }
            if (std::string(c.name) == "float only") {
                EXPECT_NE(r.err.find("no RTK fixed position to record"), std::string::npos) << target << ": " << r.err;
            }
            if (std::string(c.name) == "repeated") {
                EXPECT_EQ(Rows(r.out).size(), 10000u);
            }
        }
    }
    EXPECT_EQ(JobBytes(), before);
}

}  // namespace

namespace {

TEST_F(StakeCommand, LinesOfZeroLengthInTheJob) {
    const std::string job = CopyJob();
    {
        // ZERO stands where the demo walk starts, 30 m from SP5: the nearest
        // line at the first fix.
        CRTKDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(CString::FromUtf8(job)));
        CLineArray zero = linetest::TwoPoint(L"ZERO", {819976, 835706, 47}, {819976, 835706, 47});
        ASSERT_TRUE(doc.m_pLines->bAddOneLine(&zero));
        ASSERT_TRUE(doc.vSaveDocument());
        CJobDatabase::DataBase_Close();
    }
    const auto before = JobBytes();
    Result r = RunKv(m_dir, "stake '" + job + "' --line ZERO --nmea '" + kDemoLog + "' --record X1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line \"ZERO\" has zero length"), std::string::npos) << r.err;
    // Chosen as the nearest line it guides to its one point, without a NaN.
    r = RunKv(m_dir, "stake '" + job + "' --nearest-line --nmea '" + kDemoLog + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 66u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 14u);
        EXPECT_EQ(row[13], "ZERO");
        EXPECT_NEAR(std::stod(row[2]) + std::stod(row[7]), 819976, 0.0011);
        EXPECT_NEAR(std::stod(row[3]) + std::stod(row[8]), 835706, 0.0011);
    }
    EXPECT_EQ(r.out.find("nan"), std::string::npos);
    EXPECT_EQ(r.out.find("inf"), std::string::npos);
    EXPECT_EQ(JobBytes(), before);
}

// The demo walk to SP5 behind `seconds` of standing at its first position,
// and a few seconds of standing at its last: gpsfake starts feeding with its
// first client, and the command connects a moment after that client, so the
// wait is spent on the lead-in; gpsd reports an epoch when the next one
// begins, so the walk's last epoch needs one after it.
std::string WalkWithLeadIn(int seconds) {
    std::istringstream demo(kvtest::ReadFileBytes(kDemoLog));
    std::vector<std::string> lines;  // sentences without "$" and checksum
    std::string log, line;
    while (std::getline(demo, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line.substr(1, line.find('*') - 1));
        log += line + "\r\n";  // gpsd takes sentences ended by CR LF only
    }
    // One epoch (its three sentences) at another time of day.
    auto epoch = [](const std::vector<std::string>& bodies, const std::string& from, int t) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d.00", t / 3600, t / 60 % 60, t % 60);
        std::string text;
        for (std::string body : bodies) text += kvtest::NmeaLine(body.replace(body.find(from), from.size(), time));
        return text;
    };
    const std::vector<std::string> first(lines.begin(), lines.begin() + 3), last(lines.end() - 3, lines.end());
    const std::string lastTime = last.front().substr(6, 9);  // after "GPGGA,"
    std::string leadIn, trail;
    for (int i = seconds; i > 0; --i) leadIn += epoch(first, "020000.00", 7200 - i);
    for (int i = 1; i <= 3; ++i) trail += epoch(last, lastTime, 7200 + 65 + i);
    return leadIn + log + trail;
}

TEST_F(StakeCommand, WalkToSP5ThroughGpsd) {
    if (!kvtest::HaveGpsfake()) GTEST_SKIP() << "gpsfake or gpsd is not installed (Debian packages gpsd, gpsd-clients)";
    const std::string job = CopyJob();
    kvtest::WriteFileBytes(m_dir.native("walk.nmea"), WalkWithLeadIn(600));
    const int port = kvtest::FreePort();
    kvtest::GpsFake fake(m_dir.native("walk.nmea"), port, m_dir.native("gpsfake.out"));
    const bool up = kvtest::WaitForListener(port);
    ASSERT_TRUE(up) << kvtest::ReadFileBytes(m_dir.native("gpsfake.out"));
    // The run ends 10 s after the last fix of the log; `timeout` turns a
    // hang into a failure.
    Result r = RunKv(m_dir, "stake '" + job + "' --point SP5 --gpsd 127.0.0.1:" + std::to_string(port) +
                               " --record SP5-G --timeout 10", 120);
    ASSERT_EQ(r.status, 0) << r.err << kvtest::ReadFileBytes(m_dir.native("gpsfake.out"));
    EXPECT_EQ(r.out.rfind("# stake point SP5\n# time quality x y h distance", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("nan"), std::string::npos);
    const auto rows = Rows(r.out);
    ASSERT_GT(rows.size(), 66u) << r.out;  // the walk and some of the lead-in
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 14u) << r.out;
        EXPECT_EQ(row[1], "fixed");
        // North and east to go point to SP5 (820000, 835724) from the position.
        EXPECT_NEAR(std::stod(row[7]), 820000 - std::stod(row[2]), 0.0011);
        EXPECT_NEAR(std::stod(row[8]), 835724 - std::stod(row[3]), 0.0011);
    }
    EXPECT_NEAR(std::stod(rows.front()[5]), 30.0, 0.01);  // standing 30 m away
    EXPECT_EQ(rows.front()[12], "map");

    // The walk's rows are those of the same log read from the file: gpsd
    // hands on the positions to the millimetre.
    Result file = RunKv(m_dir, "stake '" + job + "' --point SP5 --nmea '" + kDemoLog + "'");
    ASSERT_EQ(file.status, 0) << file.err;
    const auto fileRows = Rows(file.out);
    ASSERT_EQ(fileRows.size(), 66u);
    ASSERT_EQ(fileRows.back()[0], "02:01:05.00");
    std::map<std::string, std::vector<std::string>> byTime;
    for (const auto& row : rows) byTime[row[0]] = row;
    for (const auto& f : fileRows) {
        ASSERT_TRUE(byTime.count(f[0])) << f[0] << "\n" << r.out;
        const auto& g = byTime[f[0]];
        for (size_t col : {2u, 3u, 4u, 5u}) EXPECT_NEAR(std::stod(g[col]), std::stod(f[col]), 0.002) << f[0] << " " << col;
        EXPECT_EQ(g[12], f[12]) << f[0];
    }
    EXPECT_LT(std::stod(rows.back()[5]), 0.01);
    EXPECT_EQ(rows.back()[12], "close");

    // The last fixed position is stored as a staked point with its stake error.
    const std::string row = kvtest::RunCommand(
        "sqlite3 -separator ' ' '" + m_dir.native("job.db") +
        "' \"select Db_GpsPt_nPointType, Db_GpsPt_pStakeErrorX, Db_GpsPt_pStakeErrorY from "
        "Table_GpsPtArray_Point_Array where Db_GpsPt_strName = 'SP5-G'\"");
    std::istringstream in(row);
    int type = 0;
    double ex = 0, ey = 0;
    ASSERT_TRUE(in >> type >> ex >> ey) << row;
    EXPECT_EQ(type, 0x80 | 1);
    EXPECT_NEAR(ex, std::stod(rows.back()[7]), 0.0006);
    EXPECT_NEAR(ey, std::stod(rows.back()[8]), 0.0006);
}

}  // namespace
