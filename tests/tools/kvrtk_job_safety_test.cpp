// Commands that fail leave the job as it was; reading commands change
// nothing and read from read-only media; damaged databases and leftovers of
// killed commands are named or cleaned up, never taken silently.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::RunKvrtk;

using kvtest::LineCount;

std::string Sql(const std::string& db, const std::string& sql) {
    return kvtest::RunCommand("sqlite3 '" + db + "' \"" + sql + "\" 2>&1");
}

// chattr +i keeps even root from replacing a file or writing into a folder.
bool Immutable(const std::string& path, bool on) {
    int status = 0;
    kvtest::RunCommand(std::string("chattr ") + (on ? "+i" : "-i") + " '" + path + "' 2>/dev/null", &status);
    return status == 0;
}

struct JobFixture : ::testing::Test {
    kvtest::TempDir home;
    std::string job = home.native("j.rpb");
    std::string db = home.native("j.db");
    void SetUp() override {
        ASSERT_EQ(RunKvrtk(home, "new '" + job + "' --system UTM50N").status, 0);
        ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' P1 3300000 500000 10").status, 0);
    }
};

}  // namespace

// Before, the point stayed in the database although add-point said it failed.
TEST_F(JobFixture, FailedAddPointLeavesTheJobAsItWas) {
    const std::string archive = kvtest::ReadFileBytes(job);
    const std::string rows = Sql(db, "select Db_GpsPt_strName from Table_GpsPtArray_Point_Array");
    if (!Immutable(job, true)) GTEST_SKIP() << "cannot make a file immutable here";
    kvtest::KvrtkResult r = RunKvrtk(home, "add-point '" + job + "' P2 3300001 500001 11");
    kvtest::KvrtkResult s = RunKvrtk(home, "add-point '" + job + "' S2 3300001 500001 11 --stake");
    Immutable(job, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LineCount(r.err), 1) << r.err;
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(Sql(db, "select Db_GpsPt_strName from Table_GpsPtArray_Point_Array"), rows);
    EXPECT_EQ(Sql(db, "select count(*) from Table_StakePoints"), "0\n");
    EXPECT_EQ(kvtest::ReadFileBytes(job), archive);
    // And the job still takes the point once the archive can be replaced.
    EXPECT_EQ(RunKvrtk(home, "add-point '" + job + "' P2 3300001 500001 11").status, 0);
}

// Before, every open rewrote the version row, so nothing could be read from
// a read-only folder.
TEST_F(JobFixture, ReadingCommandsWorkOnReadOnlyMediaAndWriteNothing) {
    if (!Immutable(db, true) || !Immutable(job, true) || !Immutable(home.path(), true)) {
        Immutable(home.path(), false);
        Immutable(db, false);
        Immutable(job, false);
        GTEST_SKIP() << "cannot make files immutable here";
    }
    kvtest::KvrtkResult info = RunKvrtk(home, "info '" + job + "'");
    kvtest::KvrtkResult list = RunKvrtk(home, "list '" + job + "'");
    kvtest::KvrtkResult conv = RunKvrtk(home, "convert '" + job + "'", "30 117 0\n");
    Immutable(home.path(), false);
    Immutable(db, false);
    Immutable(job, false);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("points: 1"), std::string::npos) << info.out;
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("P1\t"), std::string::npos);
    EXPECT_EQ(conv.status, 0) << conv.err;
}

// Before, a database locked by another program kept the command waiting
// two minutes. The lock here is held for 20 s; the command must give up
// with a clear message long before that.
TEST_F(JobFixture, LockedDatabaseGivesAClearMessage) {
    const std::string ready = home.native("locked");
    const std::string holder = "/usr/bin/python3 -c \"import sqlite3,time,sys; c=sqlite3.connect(sys.argv[1], isolation_level=None); "
                               "c.execute('begin exclusive'); open(sys.argv[2],'w').close(); time.sleep(20)\" '" +
                               db + "' '" + ready + "' >/dev/null 2>&1 & echo $!";
    const std::string pid = kvtest::RunCommand(holder);
    kvtest::RunCommand("for i in $(seq 100); do [ -e '" + ready + "' ] && break; sleep 0.1; done");
    kvtest::KvrtkResult info = RunKvrtk(home, "info '" + job + "'");
    kvtest::KvrtkResult add = RunKvrtk(home, "add-point '" + job + "' P3 1 2 3");
    kvtest::RunCommand("kill " + pid + " 2>/dev/null");
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.err.find("locked by another program"), std::string::npos) << info.err;
    EXPECT_EQ(add.status, 1);
    EXPECT_EQ(LineCount(add.err), 1) << add.err;
}

// A killed `new` can leave the database without its archive; that database
// holds nothing but the new job's system and no longer blocks the name. A
// database with points is never replaced.
TEST(KvrtkLeftovers, DatabaseOfAKilledNewIsReplacedOthersAreNot) {
    kvtest::TempDir home;
    const std::string job = home.native("k.rpb");
    ASSERT_EQ(RunKvrtk(home, "new '" + job + "' --system UTM50N").status, 0);
    std::remove(job.c_str());
    kvtest::KvrtkResult again = RunKvrtk(home, "new '" + job + "' --system UTM51N");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(RunKvrtk(home, "info '" + job + "'").out.find("UTM zone 51N"), std::string::npos);

    ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' P1 1 2 3").status, 0);
    std::remove(job.c_str());
    kvtest::KvrtkResult refused = RunKvrtk(home, "new '" + job + "' --system UTM50N");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(Sql(home.native("k.db"), "select count(*) from Table_GpsPtArray_Point_Array"), "1\n");
    // No hidden file of the creation stays behind, and those of killed
    // creations go with the next one of the same name.
    EXPECT_EQ(kvtest::RunCommand("ls -A '" + home.path() + "' | grep -c '^\\.k' || true"), "0\n");
    const std::string killed = home.native(".m.db.Qw3Er5");
    kvtest::WriteFileBytes(killed, "half a database");
    ASSERT_EQ(RunKvrtk(home, "new '" + home.native("m.rpb") + "' --system UTM50N").status, 0);
    EXPECT_EQ(kvtest::ReadFileBytes(killed), "");
}

// Saves that were killed leave ".NAME.rpb.XXXXXX"; opening the job removes
// them at once, young or old, since no writer holds their lock (a save still
// at work does: see kvrtk_write_lock_test.cpp). Another job's stay.
TEST_F(JobFixture, OpeningRemovesStaleSaveFiles) {
    const std::string stale = home.native(".j.rpb.Ab12Cd"), fresh = home.native(".j.rpb.Zz99Yy"),
                      other = home.native(".x.rpb.Ab12Cd");
    for (const auto& f : {stale, fresh, other}) kvtest::WriteFileBytes(f, "half a save");
    kvtest::RunCommand("touch -d '-10 minutes' '" + stale + "' '" + other + "'");
    ASSERT_EQ(RunKvrtk(home, "info '" + job + "'").status, 0);
    struct stat st;
    EXPECT_NE(::stat(stale.c_str(), &st), 0);
    EXPECT_NE(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(::stat(other.c_str(), &st), 0);
}

// Before, each of these was taken silently: a Gauss system on meridian 0,
// points that vanished, "written by a newer program".
TEST_F(JobFixture, DamagedJobsAreNamed) {
    const struct {
        const char* what;
        const char* sql;
        const char* said;
    } cases[] = {
        {"no coordinate system", "delete from Table_Datum_New", "Table_Datum_New has no row"},
        {"negative base number", "update Table_GpsPtArray_Point_Array set Db_GpsPt_BaseNum = -5",
         "base number -5"},
        {"huge base number", "update Table_GpsPtArray_Point_Array set Db_GpsPt_BaseNum = 4294967297",
         "base number 4294967297"},
    };
    const std::string good = kvtest::ReadFileBytes(db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::WriteFileBytes(db, good);
        Sql(db, c.sql);
        for (const char* cmd : {"info", "list"}) {
            kvtest::KvrtkResult r = RunKvrtk(home, std::string(cmd) + " '" + job + "'");
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(LineCount(r.err), 1) << r.err;
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        }
    }
    kvtest::WriteFileBytes(db, good);
    std::string noise;
    for (int i = 0; i < 512; ++i) noise += static_cast<char>((i * 7919 + 13) & 0xFF);
    kvtest::WriteFileBytes(job, noise);
    kvtest::KvrtkResult r = RunKvrtk(home, "info '" + job + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("newer program"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not a job archive"), std::string::npos) << r.err;
}
