// Every change of a job is all or nothing: a command that fails, or that is
// refused by a damaged archive, read-only files, an archive that cannot be
// replaced or another program's lock, leaves the job's database and archive
// exactly as they were; a change killed half way is rolled back by the next
// command that reads the job.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::KvrtkResult;
using kvtest::RunKvrtk;

const std::string& kDemoLog = kvtest::kDemoStakeLog;

using kvtest::LineCount;

// chattr +i keeps even root from writing a file or a folder's entries.
bool Immutable(const std::string& path, bool on) {
    int status = 0;
    kvtest::RunCommand(std::string("chattr ") + (on ? "+i" : "-i") + " '" + path + "' 2>/dev/null", &status);
    return status == 0;
}

// Makes paths immutable for its lifetime (and gives them back however the test ends).
class ImmutableScope {
public:
    explicit ImmutableScope(std::vector<std::string> paths) : m_paths(std::move(paths)) {
        for (const auto& p : m_paths) m_ok = Immutable(p, true) && m_ok;
    }
    ~ImmutableScope() {
        for (auto it = m_paths.rbegin(); it != m_paths.rend(); ++it) Immutable(*it, false);
    }
    ImmutableScope(const ImmutableScope&) = delete;
    ImmutableScope& operator=(const ImmutableScope&) = delete;
    bool ok() const { return m_ok; }

private:
    std::vector<std::string> m_paths;
    bool m_ok = true;
};

// Holds the job database's write lock (BEGIN IMMEDIATE) from another
// program for `seconds`; returns once the lock is held.
class LockHolder {
public:
    LockHolder(const kvtest::TempDir& dir, const std::string& db, int seconds) {
        const std::string ready = dir.native(".locked");
        std::remove(ready.c_str());
        m_pid = kvtest::RunCommand(
            "/usr/bin/python3 -c \"import sqlite3,time,sys; c=sqlite3.connect(sys.argv[1], isolation_level=None); "
            "c.execute('begin immediate'); open(sys.argv[2],'w').close(); time.sleep(float(sys.argv[3]))\" '" +
            db + "' '" + ready + "' " + std::to_string(seconds) + " >/dev/null 2>&1 & echo $!");
        kvtest::RunCommand("for i in $(seq 100); do [ -e '" + ready + "' ] && break; sleep 0.1; done");
    }
    ~LockHolder() { kvtest::RunCommand("kill " + m_pid + " 2>/dev/null; wait 2>/dev/null"); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    std::string m_pid;
};

// One demo job (52 points, Hong Kong 1980 grid) and a project file of
// another job (UTM zone 50 north, two points) shared by the tests; each test
// changes a copy.
class JobChangeSafety : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_home = new kvtest::TempDir;
        KvrtkResult r = RunKvrtk(*s_home, "demo '" + s_home->native("demo") + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string other = s_home->native("other.rpb");
        ASSERT_EQ(RunKvrtk(*s_home, "new '" + other + "' --system UTM50N").status, 0);
        ASSERT_EQ(RunKvrtk(*s_home, "add-point '" + other + "' Q1 2500000 500000 10").status, 0);
        ASSERT_EQ(RunKvrtk(*s_home, "add-point '" + other + "' Q2 2500010 500010 11").status, 0);
        r = RunKvrtk(*s_home, "export '" + other + "' project '" + s_home->native("other.rpt") + "'");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite() {
        delete s_home;
        s_home = nullptr;
    }
    void SetUp() override {
        for (const char* ext : {".rpb", ".db"})
            kvtest::WriteFileBytes(m_dir.native(std::string("job") + ext),
                                   kvtest::ReadFileBytes(s_home->native(std::string("demo/kowloon") + ext)));
        kvtest::WriteFileBytes(m_dir.native("two.txt"), "N1,2534000,834000,5\nN2,2534010,834010,6\n");
    }
    static std::string ProjectFile() { return kvtest::ReadFileBytes(s_home->native("other.rpt")); }
    // The database's rows as the sqlite3 shell dumps them, and the archive's
    // bytes: equal values mean an unchanged job.
    std::string Dump(const std::string& db) const {
        return kvtest::RunCommand("sqlite3 -readonly '" + db + "' .dump 2>&1");
    }
    std::string Job() const { return Dump(m_db) + kvtest::ReadFileBytes(m_job); }
    KvrtkResult Kv(const std::string& args) const { return RunKvrtk(m_dir, args); }

    static kvtest::TempDir* s_home;
    kvtest::TempDir m_dir;
    std::string m_job = m_dir.native("job.rpb");
    std::string m_db = m_dir.native("job.db");
};

kvtest::TempDir* JobChangeSafety::s_home = nullptr;

// The writing commands, each with what it adds to the job.
std::vector<std::pair<std::string, std::string>> Writers(const std::string& job, const std::string& dir) {
    return {
        {"add-point", "add-point '" + job + "' N9 2534000 834000 5"},
        {"import", "import '" + job + "' '" + dir + "/two.txt' --format 0"},
        {"import --project", "import '" + job + "' '" + dir + "/p.rpt' --project"},
        {"stake --record", "stake '" + job + "' --point SP5 --nmea '" + kDemoLog + "' --record SP5-R"},
    };
}

// The "points: N" line of kvrtk info; -1 when there is none.
long PointCount(const std::string& info) {
    const size_t at = info.find("\npoints: ");
    return at == std::string::npos ? -1 : std::strtol(info.c_str() + at + 9, nullptr, 10);
}

}  // namespace

// Before, a reading command on a current job whose version byte read as
// 3011 or 3010 emptied the database (52 points, then 0) and then failed.
TEST_F(JobChangeSafety, ADamagedVersionChangesNothing) {
    const std::string before = Dump(m_db);
    const std::string summary = Kv("info '" + m_job + "'").out;
    ASSERT_GT(PointCount(summary), 0) << summary;
    const std::string archive = kvtest::ReadFileBytes(m_job);
    ASSERT_EQ(archive.substr(0, 2), "\xC4\x0B");
    for (char low : {'\xC3', '\xC2'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(low)));
        kvtest::WriteFileBytes(m_job, std::string(1, low) + archive.substr(1));
        for (const char* command : {"info", "list"}) {
            KvrtkResult r = Kv(std::string(command) + " '" + m_job + "'");
            EXPECT_EQ(r.status, 1) << command;
            EXPECT_EQ(LineCount(r.err), 1) << r.err;
            EXPECT_NE(r.err.find("not a job archive, or a damaged one"), std::string::npos) << r.err;
        }
        EXPECT_EQ(Dump(m_db), before);
    }
    kvtest::WriteFileBytes(m_job, archive);
    KvrtkResult info = Kv("info '" + m_job + "'");
    EXPECT_EQ(info.out, summary);
}

// Before, a project file that failed in its point section (or later) had
// already given the job its coordinate system: every grid coordinate moved.
TEST_F(JobChangeSafety, AProjectFileThatFailsChangesNothing) {
    const std::string good = ProjectFile();
    auto edited = [&](const std::string& label, const std::string& value) {
        const size_t at = good.find(label + "\n");
        EXPECT_NE(at, std::string::npos) << label;
        const size_t from = at + label.size() + 1, to = good.find('\n', from);
        return good.substr(0, from) + value + good.substr(to);
    };
    const struct {
        const char* what;
        std::string file;
        const char* said;
    } cases[] = {
        {"points version 77", edited("Points version:", "77"), "Import points failure"},
        {"a billion lines", edited("Line number:", "1000000000"), "Import lines failure"},
        {"cut before the road section", good.substr(0, good.rfind("128\n")), "project file"},
    };
    const std::string before = Job();
    const std::string system = Kv("info '" + m_job + "'").out;
    ASSERT_NE(system.find("coordinate system:"), std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::WriteFileBytes(m_dir.native("p.rpt"), c.file);
        KvrtkResult r = Kv("import '" + m_job + "' '" + m_dir.native("p.rpt") + "' --project");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(Job(), before);
    }
    EXPECT_EQ(Kv("info '" + m_job + "'").out, system);
    // The file as written is taken whole.
    kvtest::WriteFileBytes(m_dir.native("p.rpt"), good);
    KvrtkResult r = Kv("import '" + m_job + "' '" + m_dir.native("p.rpt") + "' --project");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string after = Kv("info '" + m_job + "'").out;
    EXPECT_EQ(PointCount(after), PointCount(system) + 2) << after;
    EXPECT_NE(after, system);
}

// Before, import --project into a job on read-only files aborted with an
// uncaught database exception (exit 134); every writer now says why in one
// line and exits 1.
TEST_F(JobChangeSafety, ReadOnlyDatabaseRefusesEveryWriter) {
    kvtest::WriteFileBytes(m_dir.native("p.rpt"), ProjectFile());
    const std::string before = Job();
    ImmutableScope readOnly({m_db});
    if (!readOnly.ok()) GTEST_SKIP() << "cannot make a file immutable here";
    for (const auto& [name, args] : Writers(m_job, m_dir.path())) {
        SCOPED_TRACE(name);
        KvrtkResult r = Kv(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
        EXPECT_EQ(Job(), before);
    }
}

// Before, grid import and stake --record kept their points in the database
// when the archive could not be replaced (immutable, or a job path without
// ".rpb", which the save takes for a folder).
TEST_F(JobChangeSafety, AnArchiveThatCannotBeReplacedKeepsNothing) {
    kvtest::WriteFileBytes(m_dir.native("p.rpt"), ProjectFile());
    {
        const std::string before = Job();
        ImmutableScope fixed({m_job});
        if (!fixed.ok()) GTEST_SKIP() << "cannot make a file immutable here";
        for (const auto& [name, args] : Writers(m_job, m_dir.path())) {
            SCOPED_TRACE(name);
            KvrtkResult r = Kv(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(LineCount(r.err), 1) << r.err;
            EXPECT_NE(r.err.find("cannot write the job file"), std::string::npos) << r.err;
            EXPECT_EQ(Job(), before);
        }
    }
    const std::string bare = m_dir.native("bare");
    kvtest::WriteFileBytes(bare, kvtest::ReadFileBytes(m_job));
    kvtest::WriteFileBytes(bare + ".db", kvtest::ReadFileBytes(m_db));
    const std::string before = Dump(bare + ".db");
    for (const auto& [name, args] : Writers(bare, m_dir.path())) {
        SCOPED_TRACE(name);
        KvrtkResult r = Kv(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_EQ(Dump(bare + ".db"), before);
    }
}

// Before, info, list and convert failed with "SQLITE_READONLY[8]" after a
// write had been killed, until some writing command ran. The journal of the
// killed change is played back when the folder can be written; on read-only
// media the command says what to do.
TEST_F(JobChangeSafety, AKilledChangeIsRolledBackByTheNextReader) {
    const std::string before = Dump(m_db);
    const std::string journal = m_db + "-journal";
    auto killMidChange = [&] {
        // Deletes every point and grows the table until SQLite has to write
        // changed pages into the database file, then dies without a commit.
        kvtest::RunCommand(
            "/usr/bin/python3 -c \"import sqlite3,os,sys; c=sqlite3.connect(sys.argv[1], isolation_level=None); "
            "c.execute('pragma cache_size=10'); c.execute('begin'); "
            "c.execute('delete from Table_GpsPtArray_Point_Array'); "
            "[c.execute('insert into Table_StakePoints (Db_Stk_strName) values (?)', ('x'*500,)) for i in range(3000)]; "
            "os.kill(os.getpid(), 9)\" '" + m_db + "' 2>/dev/null");
        struct stat st;
        return ::stat(journal.c_str(), &st) == 0 && st.st_size > 0;
    };
    ASSERT_TRUE(killMidChange());
    {
        // The command's own files go elsewhere: the job's folder is the medium.
        kvtest::TempDir home;
        ImmutableScope media({m_db, journal, m_job, m_dir.path()});
        if (!media.ok()) GTEST_SKIP() << "cannot make files immutable here";
        for (const char* command : {"info", "list", "convert"}) {
            KvrtkResult r = RunKvrtk(home, std::string(command) + " '" + m_job + "'");
            EXPECT_EQ(r.status, 1) << command;
            EXPECT_EQ(LineCount(r.err), 1) << r.err;
            EXPECT_NE(r.err.find("the job was left in the middle of a change; open it once where it can be written"),
                      std::string::npos)
                << r.err;
        }
    }
    for (const char* command : {"info", "list", "convert"}) {
        SCOPED_TRACE(command);
        if (command != std::string("info")) ASSERT_TRUE(killMidChange());
        KvrtkResult r = RunKvrtk(m_dir, std::string(command) + " '" + m_job + "'", "22.3 114.17 10\n");
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat st;
        EXPECT_FALSE(::stat(journal.c_str(), &st) == 0 && st.st_size > 0);
        EXPECT_EQ(Dump(m_db), before);
    }
}

// Before, add-point failed at once under another program's lock while the
// imports waited. Every writer waits a few seconds, then names the lock; a
// lock released meanwhile lets it through.
TEST_F(JobChangeSafety, EveryWriterWaitsForALockThenNamesIt) {
    kvtest::WriteFileBytes(m_dir.native("p.rpt"), ProjectFile());
    const std::string before = Job();
    {
        LockHolder lock(m_dir, m_db, 60);
        for (const auto& [name, args] : Writers(m_job, m_dir.path())) {
            SCOPED_TRACE(name);
            KvrtkResult r = Kv(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(LineCount(r.err), 1) << r.err;
            EXPECT_NE(r.err.find("locked by another program"), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(Job(), before);
    for (const auto& [name, args] : Writers(m_job, m_dir.path())) {
        SCOPED_TRACE(name);
        LockHolder brief(m_dir, m_db, 1);
        KvrtkResult r = Kv(args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}
