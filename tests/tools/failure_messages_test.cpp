// Failures said in one line of words: a damaged job database, an output that
// cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::RunKvrtk;
using kvtest::TempDir;

// Each way of damaging the database, and the words that say it.
TEST(FailureMessages, DamagedDatabaseInWords) {
    const struct {
        const char* what;
        std::string damage;  // shell command run on the database file DB
        std::string reason;
    } cases[] = {
        {"overwritten with text", "printf 'not a database at all%.0s' $(seq 1 400) > DB", "the file is not a database"},
        {"cut short", "truncate -s 3000 DB", "the database file is damaged"},
        {"a table dropped", "sqlite3 DB 'drop table Table_StakePoints'",
         "it does not hold the job's tables as this program writes them"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        const std::string job = home.native("job" + std::to_string(++n) + ".rpb");
        const std::string db = home.native("job" + std::to_string(n) + ".db");
        ASSERT_EQ(RunKvrtk(home, "new '" + job + "' --system UTM50N").status, 0);
        ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' A 3500000 500000 1").status, 0);
        std::string damage = c.damage;
        damage.replace(damage.find("DB"), 2, "'" + db + "'");
        kvtest::RunCommand(damage);
        kvtest::WriteFileBytes(home.native("list.csv"), "B,3500001,500001,1\n");
        for (const std::string& args : {"info '" + job + "'", "list '" + job + "'",
                                       "import '" + job + "' '" + home.native("list.csv") + "' --format 0"}) {
            SCOPED_TRACE(args);
            const auto r = RunKvrtk(home, args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.rfind("kvrtk: " + job + ": the job database " + db + " cannot be read: " + c.reason, 0), 0u)
                << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(r.err.find("SQLITE_"), std::string::npos) << r.err;
        }
    }
}

// An output in a folder that takes no new file: the system's reason. /sys
// refuses new files even to the superuser.
TEST(FailureMessages, ExportsSayWhyTheyCannotWrite) {
    if (kvtest::RunCommand("touch /sys/kvrtk-probe 2>&1; echo $?") == "0\n") GTEST_SKIP() << "/sys takes files here";
    TempDir home;
    const std::string job = home.native("job.rpb");
    ASSERT_EQ(RunKvrtk(home, "new '" + job + "' --system UTM50N").status, 0);
    ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' A 3500000 500000 1").status, 0);
    const struct {
        const char* format;
        std::string message;
    } cases[] = {
        {"grid:1", "kvrtk: /sys/kvrtk-out.csv: cannot be written (Permission denied)\n"},
        {"geodetic", "kvrtk: /sys/kvrtk-out.dat: cannot be written (Permission denied)\n"},
        {"kml", "kvrtk: cannot write the KML file /sys/kvrtk-out.kml (Permission denied)\n"},
        {"project", "kvrtk: cannot write the project file /sys/kvrtk-out.rpt (Permission denied)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const auto r = RunKvrtk(home, "export '" + job + "' " + c.format + " /sys/kvrtk-out");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
    }
}

}  // namespace
