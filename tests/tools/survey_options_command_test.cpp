// kvrtk options: the job's survey options shown and set under the write lock,
// used by kvrtk survey, and overridden by survey's own options for one run only.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/temp_dir.h"
#include "survey/survey_log.h"
#include "tools/kvrtk_runner.h"

namespace {

// Same fixture pattern as the survey command tests: a fresh UTM50N job in a temp directory for
// each test.
class SurveyOptions : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Run("new '" + Job() + "' --system UTM50N").status, 0); }
    std::string Job() const { return m_dir.native("job.rpb"); }
    kvtest::KvrtkResult Run(const std::string& args) const { return kvtest::RunKvrtk(m_dir, args); }
    // Hashes the archive bytes together with the sqlite3 dump of job.db, so any write to either is
    // seen.
    size_t JobState() const {
        return std::hash<std::string>{}(kvtest::ReadFileBytes(Job()) +
                                        kvtest::RunCommand("sqlite3 '" + m_dir.native("job.db") + "' .dump"));
    }
    kvtest::TempDir m_dir;
};

TEST_F(SurveyOptions, SetFieldsStayInTheJobAndDriveTheSurvey) {
    const kvtest::KvrtkResult set = Run("options '" + Job() + "' topo time 0 step 3 fixed-only off h-precision 0.02");
    ASSERT_EQ(set.status, 0) << set.err;
    // The fields come back in the command's own order (step, time, h-precision), not in the order
    // they were given, and h-precision is printed with three decimals.
    EXPECT_NE(set.out.find("topo step 3\ntopo time 0\ntopo h-precision 0.020\n"), std::string::npos) << set.out;
    EXPECT_NE(set.out.find("topo fixed-only off\n"), std::string::npos);
    const std::string shown = Run("options '" + Job() + "' topo").out;
    // Setting prints the whole topo section, so it matches what the topo query shows afterwards.
    EXPECT_EQ(shown, set.out);
    // With no section named, every section is shown, 24 lines in all.
    EXPECT_EQ(kvtest::LineCount(Run("options '" + Job() + "'").out), 24);

    // The survey takes them: three epochs, any solution.
    std::vector<kvsurveytest::Epoch> log = kvsurveytest::Steady(4);
    // All four epochs are float, so the survey can succeed only because fixed-only was set off.
    for (auto& e : log) e.quality = 5;
    const std::string path = m_dir.native("float.nmea");
    kvtest::WriteFileBytes(path, kvsurveytest::LogText(kvsurveytest::Mark(), log));
    kvtest::KvrtkResult r = Run("survey '" + Job() + "' A --nmea '" + path + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    // With no --epochs given, the header shows the stored values: 3 epochs, h 0.020 m and any
    // solution.
    EXPECT_NE(r.out.find("# survey A topo: 3 epochs, precision h 0.020 m v 0.040 m, any solution"), std::string::npos)
            << r.out;
    // An override is for its run only.
    r = Run("survey '" + Job() + "' B --nmea '" + path + "' --fixed-only --epochs 2");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kvrtk: 4 epochs, none RTK fixed; the job is unchanged\n");
    EXPECT_EQ(Run("options '" + Job() + "' topo").out, shown);
}

TEST_F(SurveyOptions, BadFieldsAndValuesChangeNothing) {
    struct Case {
        const char* args;
        int status;
        const char* err;
    } cases[] = {
            {"topo h-precision abc", 1, "kvrtk: topo h-precision: \"abc\": expected a number from 0.0001 to 1000\n"},
            {"topo time 2.5", 1, "kvrtk: topo time: \"2.5\": expected a whole number from 0 to 86400\n"},
            {"topo step 0", 1, "kvrtk: topo step: \"0\": expected a step other than 0\n"},
            {"topo fixed-only maybe", 1, "kvrtk: topo fixed-only: \"maybe\": expected on or off\n"},
            {"control h-precision 0.02 colour red", 1,
             "kvrtk: control: no field named \"colour\" (see kvrtk options --help)\n"},
            {"continuous h-tolerance 0 v-tolerance 0", 1,
             "kvrtk: continuous: the horizontal and the vertical tolerance cannot both be 0; the job is unchanged\n"},
            {"rapid h-precision", 2, nullptr},
            {"sideways", 2, nullptr},
    };
    // Each case is compared with the state taken just before it; status 1 is a bad field or value,
    // and status 2 is a usage error whose text is not checked.
    for (const Case& c : cases) {
        const size_t before = JobState();
        const kvtest::KvrtkResult r = Run("options '" + Job() + "' " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        if (c.err) EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(JobState(), before) << c.args;
    }
    // A job that does not exist is status 1.
    EXPECT_EQ(Run("options '" + m_dir.native("none.rpb") + "'").status, 1);
}

}  // namespace
