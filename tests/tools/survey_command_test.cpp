// kvrtk survey: a measured point from a generated log (counted and dropped
// epochs, the stored point), the reason when nothing can be stored, bad input
// refused with the job unchanged, and a continuous run ended by a signal
// keeping every point it stored in a sound database.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "survey/survey_log.h"
#include "tools/kvrtk_runner.h"

namespace {

using namespace kvsurveytest;

// Fixture for the survey command tests: each test gets a fresh job in its own temp directory, and
// every run uses that directory, so the archive, its job.db and the logs written by Log sit side
// by side.
class SurveyCommand : public testing::Test {
protected:
    void SetUp() override {
        // Every test needs a job to survey into, so a failed creation stops the test here instead
        // of producing confusing refusals later.
        const kvtest::KvrtkResult r = Run("new '" + Job() + "' --system UTM50N");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::string Job() const { return m_dir.native("job.rpb"); }
    kvtest::KvrtkResult Run(const std::string& args) const { return kvtest::RunKvrtk(m_dir, args); }
    // Writes the given epochs as a log around the shared Mark and returns its path, ready to pass
    // to --nmea.
    std::string Log(const std::string& name, const std::vector<Epoch>& epochs) const {
        const std::string path = m_dir.native(name);
        kvtest::WriteFileBytes(path, LogText(Mark(), epochs));
        return path;
    }
    // The archive's bytes and the database's rows: equal values, an unchanged job.
    size_t JobState() const {
        // This needs the sqlite3 shell on the PATH; .dump turns the rows into text, so any change
        // to either the archive bytes or the database rows changes the hash.
        return std::hash<std::string>{}(kvtest::ReadFileBytes(Job()) +
                                        kvtest::RunCommand("sqlite3 '" + m_dir.native("job.db") + "' .dump"));
    }
    // rfind(head, 0) can only match at position 0, so only lines that begin with head count; the
    // first such line wins, and an empty string comes back when none matches, which then fails the
    // caller's comparison.
    static std::string LineStarting(const std::string& out, const std::string& head) {
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(head, 0) == 0) return line.substr(head.size());
        return "";
    }

    kvtest::TempDir m_dir;
};

// Steady(8) plus one inserted float epoch and one inserted outlier gives 10 epochs; with --epochs
// 8 the command must count the 8 steady ones and drop 2, leaving the mean on the mark.
TEST_F(SurveyCommand, TopoPointIsTheMeanOfTheCountedEpochs) {
    std::vector<Epoch> log = Steady(8);
    Epoch fl = log[0];
    // The float copy has quality 5, wider sigmas and a 0.3 m shift north; it must be reported as
    // not fixed rather than as an outlier.
    fl.quality = 5, fl.sigN = fl.sigE = 0.2, fl.n += 0.3;
    log.insert(log.begin() + 3, fl);
    Epoch outlier = log[1];
    // The outlier copy is still fixed, but it is shifted 0.6 m east, so only the outlier test can
    // drop it.
    outlier.e += 0.6;
    log.insert(log.begin() + 5, outlier);
    const std::string path = Log("rover.nmea", log);
    const kvtest::KvrtkResult r =
            Run("survey '" + Job() + "' P1 --nmea '" + path + "' --epochs 8 --antenna-height 1.25 --code TREE");
    ASSERT_EQ(r.status, 0) << r.err;
    // The counts add up to the whole log: 8 used plus 1 not fixed plus 1 outlier is 10 epochs.
    EXPECT_EQ(LineStarting(r.out, "epochs used "), "8 dropped 2 (1 not fixed, 1 outlier)") << r.out;
    EXPECT_EQ(LineStarting(r.out, "point "), "P1 Topo point");
    EXPECT_EQ(LineStarting(r.out, "station "), "0031");
    std::istringstream wgs(LineStarting(r.out, "wgs84 lat lon h: "));
    double lat = 0, lon = 0, h = 0;
    wgs >> lat >> lon >> h;
    const Mark mark;
    EXPECT_NEAR(lat, mark.latDeg, 2e-9);
    EXPECT_NEAR(lon, mark.lonDeg, 2e-9);
    // The logged height is at the antenna, so the stored height is 1.25 m lower; lat and lon are
    // compared to 2e-9 degrees.
    EXPECT_NEAR(h, mark.h - 1.25, 1e-4);
    // One line per epoch between the header and the point.
    EXPECT_NE(r.out.find("10:00:03.00 float not fixed"), std::string::npos);
    EXPECT_NE(r.out.find("10:00:05.00 fixed outlier"), std::string::npos);
    // The job has it, with the grid the command printed.
    const std::string list = Run("list '" + Job() + "'").out;
    // The list line starts with the name and the --code value, separated by tabs.
    EXPECT_EQ(list.rfind("P1\tTREE\t", 0), 0u) << list;
    std::istringstream grid(LineStarting(r.out, "grid x y h: "));
    double x = 0, y = 0, gh = 0;
    grid >> x >> y >> gh;
    // In "P1\tTREE\t..." the first tab is at index 2, so searching from 3 finds the tab after TREE
    // at 7; the numbers start at 8.
    const std::vector<std::vector<double>> rows = kvtest::NumberRows(list.substr(list.find('\t', 3) + 1));
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows[0].size(), 3u);
    // Only x and y are compared with the printed grid, to a millimetre.
    EXPECT_NEAR(rows[0][0], x, 1e-3);
    EXPECT_NEAR(rows[0][1], y, 1e-3);
}

TEST_F(SurveyCommand, NothingStoredSaysWhyAndLeavesTheJob) {
    std::vector<Epoch> floats = Steady(12);
    for (Epoch& e : floats) e.quality = 5, e.sigN = e.sigE = 0.1, e.sigU = 0.2;
    const std::string floatLog = Log("float.nmea", floats);
    const std::string steady = Log("steady.nmea", Steady(6));
    // TAKEN is stored first so the name-clash case below has a point to clash with; that case uses
    // "taken", so the expected message shows that names are matched regardless of case.
    ASSERT_EQ(Run("survey '" + Job() + "' TAKEN --nmea '" + steady + "' --epochs 2").status, 0);
    // Status 1 is for refusals after the arguments parse (nothing to store, a clash, a missing
    // log), and status 2 is for a bad command line; an empty err means the text itself is not
    // checked.
    struct Case {
        std::string args;
        int status;
        std::string err;
    } cases[] = {
            {"P2 --nmea '" + floatLog + "' --fixed-only", 1, "kvrtk: 12 epochs, none RTK fixed; the job is unchanged\n"},
            {"P2 --nmea '" + floatLog + "' --any-solution --h-precision 0.05", 1,
             "kvrtk: 12 epochs, none within the precision limits (h 0.050 m, v 0.040 m); the job is unchanged\n"},
            {"P2 --nmea '" + steady + "' --epochs 7", 1,
             "kvrtk: the occupation was not complete: 6 of 7 epochs counted; the job is unchanged\n"},
            {"taken --nmea '" + steady + "'", 1, "kvrtk: a point named \"taken\" is already in the job\n"},
            {"P2 --nmea '" + m_dir.native("missing.nmea") + "'", 1, ""},
            {"P2 --nmea '" + steady + "' --epochs 0", 2,
             "kvrtk: --epochs: expected a number of epochs between 1 and 1000000\n"},
            {"P2 --nmea '" + steady + "' --epochs 2.5", 2,
             "kvrtk: --epochs: expected a number of epochs between 1 and 1000000\n"},
            {"P2 --nmea '" + steady + "' --time 1e400", 2, ""},
            {"P2 --nmea '" + steady + "' --time 5 --epochs 3", 2, ""},
            {"P2 --nmea '" + steady + "' --method rapid --epochs 3", 2, ""},
            {"P2 --nmea '" + steady + "' --method sideways", 2, ""},
            {"P2 --nmea '" + steady + "' --h-precision -1", 2,
             "kvrtk: --h-precision: expected a precision in metres above 0 and at most 1000\n"},
            {"P2 --nmea '" + steady + "' --antenna-height nan", 2,
             "kvrtk: --antenna-height: expected a height in metres between 0 and 100\n"},
            {"P2 --nmea '" + steady + "' --fixed-only --any-solution", 2, ""},
            {"P2", 2, ""},
            {"--nmea '" + steady + "'", 2, ""},
    };
    // Each case is compared with the state taken just before it, so a case that writes to the job
    // fails on its own.
    for (const Case& c : cases) {
        const size_t before = JobState();
        const kvtest::KvrtkResult r = Run("survey '" + Job() + "' " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err) << c.args;
        } else {
            // With status 1 the message must be exactly one line; with status 2 the value is
            // compared with itself, so usage text of any length passes.
            EXPECT_EQ(kvtest::LineCount(r.err), c.status == 2 ? kvtest::LineCount(r.err) : 1) << c.args << r.err;
        }
        // Refused and failed runs alike must leave both the archive and the database untouched.
        EXPECT_EQ(JobState(), before) << c.args;
    }
    // A job path that does not exist is a failure with status 1 and a one-line message, not a
    // usage error.
    const kvtest::KvrtkResult missing = Run("survey '" + m_dir.native("nojob.rpb") + "' P --nmea '" + steady + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(kvtest::LineCount(missing.err), 1) << missing.err;
}

TEST_F(SurveyCommand, SignalEndsAContinuousRunKeepingEveryPointStored) {
    std::vector<Epoch> walk;
    for (int i = 0; i < 40; ++i) {
        Epoch e;
        // Each epoch is 0.03 m north of the previous one, so the 40 epochs cover 1.17 m.
        e.n = 0.03 * i;
        walk.push_back(e);
    }
    const std::string log = Log("walk.nmea", walk);
    // The survey's output and errors go to files, so the script's own output is only the exit
    // status echoed below.
    const std::string fifo = m_dir.native("rover.fifo"), out = m_dir.native("out.txt"), err = m_dir.native("err.txt");
    // The log, then a receiver that stays silent; the run is interrupted while it waits.
    const std::string script =
            "mkfifo '" + fifo + "' && ( cat '" + log + "'; exec sleep 30 ) > '" + fifo + "' & W=$!; " +
            "KVRTK_HOME='" + m_dir.path() + "' '" KVRTK_BIN "' survey '" + Job() + "' C1 --nmea '" + fifo +
            "' --method continuous >'" + out + "' 2>'" + err + "' & K=$!; " +
            "for i in $(seq 200); do [ \"$(grep -c '^point ' '" + out + "')\" -ge 12 ] && break; sleep 0.05; done; " +
            "sleep 0.3; kill -INT $K; wait $K; echo $?; kill $W 2>/dev/null; wait 2>/dev/null";
    // The writer cats the log into the FIFO and then execs sleep, keeping the FIFO open with no
    // end of file. The poll waits up to 200 × 0.05 s = 10 s for 12 point lines, then 0.3 s more
    // before SIGINT; wait $K gives the survey's own exit status.
    const std::string status = kvtest::RunCommand(script);
    const std::string printed = kvtest::ReadFileBytes(out);
    // An interrupted continuous run must still exit with status 0.
    EXPECT_EQ(status, "0\n") << kvtest::ReadFileBytes(err) << printed;
    // Every point printed is in the job, named C1, C2 ... in order, in a sound database.
    int points = 0;
    // Each match starts at a newline, and ++at resumes the search one character later, so each
    // point line is counted once.
    for (size_t at = 0; (at = printed.find("\npoint C", at)) != std::string::npos; ++at) ++points;
    EXPECT_GE(points, 12) << printed;
    // The closing summary must report the same number as the point lines printed.
    EXPECT_NE(printed.find("points stored: " + std::to_string(points) + " of "), std::string::npos) << printed;
    // Both integrity_check output "ok" and a line count equal to the printed points must hold
    // after the interruption.
    EXPECT_EQ(kvtest::RunCommand("sqlite3 '" + m_dir.native("job.db") + "' 'pragma integrity_check'"), "ok\n");
    const std::string list = Run("list '" + Job() + "'").out;
    EXPECT_EQ(kvtest::LineCount(list), points) << list;
    // The names must run from C1 upward with no gaps.
    for (int i = 1; i <= points; ++i)
        EXPECT_NE(list.find("C" + std::to_string(i) + "\t"), std::string::npos) << i << list;
    // The interrupted job must still open for info.
    EXPECT_EQ(Run("info '" + Job() + "'").status, 0);
}

TEST_F(SurveyCommand, ContinuousNamesPassOverNamesInUse) {
    // C2 is taken before the survey, so continuous naming has to step over it.
    ASSERT_EQ(Run("add-point '" + Job() + "' C2 0 0 0").status, 0);
    std::vector<Epoch> walk;
    for (int i = 0; i < 4; ++i) {
        Epoch e;
        e.e = 0.1 * i;
        walk.push_back(e);
    }
    const kvtest::KvrtkResult r = Run("survey '" + Job() + "' C1 --nmea '" + Log("w.nmea", walk) +
                                      "' --method continuous");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string list = Run("list '" + Job() + "'").out;
    // Four epochs give four points; with C2 taken they become C1, C3, C4 and C5, and the five
    // names make five list lines.
    for (const char* name : {"C1\t", "C2\t", "C3\t", "C4\t", "C5\t"}) EXPECT_NE(list.find(name), std::string::npos) << name;
    EXPECT_EQ(kvtest::LineCount(list), 5) << list;
}

}  // namespace
