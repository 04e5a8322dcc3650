// One writer of a job at a time, files that are not files, and what killed
// writers leave: the job's write lock seen from the command line, readers and
// exports that meet devices, FIFOs and links, and temporary files cleaned up
// as soon as their writers are gone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::RunKvrtk;

const std::string& kDemoLog = kvtest::kDemoStakeLog;

using kvtest::LineCount;

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Waits up to ten seconds for a file to appear.
bool WaitFor(const std::string& path) {
    kvtest::RunCommand("for i in $(seq 200); do [ -e '" + path + "' ] && break; sleep 0.05; done");
    return Exists(path);
}

// Another program holding a flock on path (as a writer of the job, or a
// writer at work on a temporary file) until it is killed; it writes its pid
// into the file when asked to, as the job's writers do into the lock file.
struct Holder {
    std::string pid;
    Holder(const kvtest::TempDir& home, const std::string& path, bool writePid) {
        const std::string ready = home.native("holder-ready");
        ::unlink(ready.c_str());
        pid = kvtest::RunCommand(
            "/usr/bin/python3 -c \"import fcntl,os,sys,time\n"
            "f=open(sys.argv[1],'a+'); fcntl.flock(f,fcntl.LOCK_EX)\n"
            "if sys.argv[3]=='1': f.seek(0); f.truncate(); f.write(str(os.getpid())+'\\n'); f.flush()\n"
            "open(sys.argv[2],'w').close(); time.sleep(60)\" '" +
            path + "' '" + ready + "' " + (writePid ? "1" : "0") + " >/dev/null 2>&1 & echo $!");
        if (!pid.empty() && pid.back() == '\n') pid.pop_back();
        WaitFor(ready);
    }
    ~Holder() { kvtest::RunCommand("kill -9 " + pid + " 2>/dev/null; wait " + pid + " 2>/dev/null"); }
};

struct KvrtkJobWriters : ::testing::Test {
    static void SetUpTestSuite() {
        s_home = new kvtest::TempDir;
        ASSERT_EQ(RunKvrtk(*s_home, "demo '" + s_home->native("demo") + "'").status, 0);
    }
    static void TearDownTestSuite() {
        delete s_home;
        s_home = nullptr;
    }
    void SetUp() override {
        for (const char* ext : {".rpb", ".db"})
            kvtest::WriteFileBytes(home.native(std::string("j") + ext),
                                   kvtest::ReadFileBytes(s_home->native(std::string("demo/kowloon") + ext)));
    }
    std::string Run(const std::string& args, int* status = nullptr) {
        return kvtest::RunCommand("cd '" + home.path() + "' && KVRTK_HOME='" + home.path() + "' timeout 30 '" KVRTK_BIN
                                  "' " + args + " 2>&1 </dev/null",
                                  status);
    }
    static kvtest::TempDir* s_home;
    kvtest::TempDir home;
    std::string job = home.native("j.rpb");
};

kvtest::TempDir* KvrtkJobWriters::s_home = nullptr;

}  // namespace

// Before, both creations said "created" (19 of 20 tries) and one system won silently.
TEST(KvrtkWriteLock, OfTwoCreationsOfOneJobOneSucceeds) {
    kvtest::TempDir home;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ::unlink(home.native("n.rpb").c_str());
        ::unlink(home.native("n.db").c_str());
        const std::string run = "KVRTK_HOME='" + home.path() + "' '" KVRTK_BIN "' new '" + home.native("n.rpb") + "' --system ";
        const std::string statuses = kvtest::RunCommand("(" + run + "UTM50N >/dev/null 2>&1; echo $? >'" + home.native("a") +
                                                        "') & (" + run + "UTM51N >/dev/null 2>&1; echo $? >'" +
                                                        home.native("b") + "') & wait; cat '" + home.native("a") + "' '" +
                                                        home.native("b") + "' | sort | tr -d '\\n'");
        EXPECT_EQ(statuses, "01");
        EXPECT_EQ(RunKvrtk(home, "info '" + home.native("n.rpb") + "'").status, 0);
    }
}

// A second writer waits a few seconds and then names the program that holds
// the job; the job is unchanged, and once that program is gone (killed) the
// next writer goes ahead at once.
TEST_F(KvrtkJobWriters, SecondWriterWaitsThenNamesTheHolder) {
    const std::string before = Run("list j.rpb");
    kvtest::WriteFileBytes(home.native("more.txt"), "Q1,3300000,500000,1\n");
    {
        Holder holder(home, home.native(".j.db.lock"), true);
        for (const std::string& args : {std::string("add-point j.rpb Q1 1 2 3"), std::string("import j.rpb more.txt --format 0"),
                                        std::string("add-point j.rpb Q2 1 2 3 --stake")}) {
            SCOPED_TRACE(args);
            int status = 0;
            const std::string said = Run(args, &status);
            EXPECT_EQ(status, 1);
            EXPECT_EQ(LineCount(said), 1) << said;
            EXPECT_NE(said.find("the job is open for writing by another program (pid " + holder.pid + ")"),
                      std::string::npos)
                << said;
        }
        EXPECT_EQ(Run("list j.rpb"), before);  // reading goes on meanwhile
    }
    int status = 0;
    Run("add-point j.rpb Q1 1 2 3", &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Exists(home.native(".j.db.lock")));
}

// Before, a stakeout that recorded a point wrote back the job it had read at
// its start: a project import that ran while the fixes came in was undone.
TEST_F(KvrtkJobWriters, RecordedPointKeepsWhatAnotherWriterStoredMeanwhile) {
    std::string project = kvtest::ReadFileBytes(s_home->native("demo/demo_project.rpt"));
    const std::string old = "Kowloon site survey (demo)";
    ASSERT_NE(project.find(old), std::string::npos);
    project.replace(project.find(old), old.size(), "Changed while staking");
    kvtest::WriteFileBytes(home.native("changed.rpt"), project);
    const std::string fifo = home.native("fixes");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The fixes come only once the import has run.
    kvtest::RunCommand("(cd '" + home.path() + "' && KVRTK_HOME='" + home.path() + "' '" KVRTK_BIN
                       "' stake j.rpb --point SP5 --nmea fixes --record SP5-R >stake.out 2>&1; echo $? >stake.status) "
                       ">/dev/null 2>&1 &");
    kvtest::RunCommand("(exec 3>'" + fifo + "'; touch '" + home.native("open") + "'; while [ ! -e '" +
                       home.native("go") + "' ]; do sleep 0.05; done; cat '" + kDemoLog + "' >&3) >/dev/null 2>&1 &");
    ASSERT_TRUE(WaitFor(home.native("open")));  // the stakeout has read the job and waits for fixes
    int status = 0;
    const std::string imported = Run("import j.rpb changed.rpt --project", &status);
    kvtest::WriteFileBytes(home.native("go"), "");
    ASSERT_EQ(status, 0) << imported;
    ASSERT_TRUE(WaitFor(home.native("stake.status")));
    kvtest::RunCommand("sleep 0.2");
    EXPECT_EQ(kvtest::ReadFileBytes(home.native("stake.status")), "0\n") << kvtest::ReadFileBytes(home.native("stake.out"));
    const std::string info = Run("info j.rpb");
    EXPECT_NE(info.find("description: Changed while staking"), std::string::npos) << info;
    EXPECT_NE(Run("list j.rpb").find("SP5-R\t"), std::string::npos);
}

// Before, each of these waited for ever (a FIFO) or ran at a full core (a
// device that never ends). Each is refused at once with one line.
TEST_F(KvrtkJobWriters, ReadersTakeRegularFilesOnly) {
    ASSERT_EQ(::mkfifo(home.native("f.rpb").c_str(), 0600), 0);
    kvtest::WriteFileBytes(home.native("f.db"), kvtest::ReadFileBytes(home.native("j.db")));
    ASSERT_EQ(::mkfifo(home.native("g.db").c_str(), 0600), 0);
    kvtest::WriteFileBytes(home.native("g.rpb"), kvtest::ReadFileBytes(home.native("j.rpb")));
    ASSERT_EQ(::mkfifo(home.native("list.fifo").c_str(), 0600), 0);
    const struct {
        const char* args;
        const char* said;
    } cases[] = {
        {"info f.rpb", "is a FIFO, not a job file"},
        {"add-point f.rpb P 1 2 3", "is a FIFO, not a job file"},
        {"list g.rpb", "is a FIFO, not a database"},
        {"draw j.rpb o.png --overlay /dev/zero", "/dev/zero: is a device, not a regular file"},
        {"route j.rpb --from /dev/zero", "/dev/zero: is a device, not a regular file"},
        {"track j.rpb --read /dev/zero", "/dev/zero: is a device, not a regular file"},
        {"track j.rpb --read .", ".: is a folder, not a regular file"},
        {"import j.rpb list.fifo --format 0", "list.fifo: is a FIFO, not a regular file"},
        {"import j.rpb /dev/zero --project", "/dev/zero: is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        int status = 0;
        const std::string said = Run(c.args, &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(LineCount(said), 1) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    EXPECT_FALSE(Exists(home.native("o.png")));
}

// Before, an export replaced whatever was at OUT: a device or FIFO became a
// regular file, a symbolic link was replaced instead of written through,
// and a 0600 file became 0644.
TEST_F(KvrtkJobWriters, ExportsWriteRegularFilesThroughLinksAndKeepTheirMode) {
    ASSERT_EQ(::mkfifo(home.native("out.csv").c_str(), 0600), 0);
    const bool device = ::mknod(home.native("dev.kml").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const std::string outputs[] = {"export j.rpb measured out.csv", "export j.rpb kml dev.kml", "draw j.rpb out.csv",
                                   "track j.rpb --nmea '" + kDemoLog + "' out.csv"};
    for (const std::string& args : outputs) {
        if (!device && args.find("kml") != std::string::npos) continue;
        SCOPED_TRACE(args);
        int status = 0;
        const std::string said = Run(args, &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(LineCount(said), 1) << said;
        EXPECT_NE(said.find("not a regular file; nothing is written there"), std::string::npos) << said;
    }
    struct stat st;
    ASSERT_EQ(::lstat(home.native("out.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (device) {
        ASSERT_EQ(::lstat(home.native("dev.kml").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }

    ASSERT_EQ(::mkdir(home.native("keep").c_str(), 0700), 0);
    kvtest::WriteFileBytes(home.native("keep/points.kml"), "old");
    ASSERT_EQ(::chmod(home.native("keep/points.kml").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("keep/points.kml", home.native("link.kml").c_str()), 0);
    int status = 0;
    Run("export j.rpb kml link.kml", &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(::lstat(home.native("link.kml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(home.native("keep/points.kml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(kvtest::ReadFileBytes(home.native("keep/points.kml")).find("<kml"), std::string::npos);
}

// Before, killed exports left ".OUT.XXXXXX" that nothing removed, and a
// killed save's ".JOB.rpb.XXXXXX" went only a minute later. Now the next
// command on that OUT or that job removes them at once, unless their writer
// is still at work (it holds their lock).
TEST_F(KvrtkJobWriters, NextCommandRemovesLeftoversOfWritersThatAreGone) {
    const std::string deadExport = home.native(".out.kml.Ab12Cd"), deadSave = home.native(".j.rpb.Ab12Cd"),
                      deadCreation = home.native(".j.db.Ab12Cd"), liveSave = home.native(".j.rpb.Zz99Yy");
    for (const auto& f : {deadExport, deadSave, deadCreation, deadCreation + "-journal", liveSave})
        kvtest::WriteFileBytes(f, "half");
    Holder writer(home, liveSave, false);
    int status = 0;
    Run("info j.rpb", &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Exists(deadSave));
    EXPECT_FALSE(Exists(deadCreation));
    EXPECT_FALSE(Exists(deadCreation + "-journal"));
    EXPECT_TRUE(Exists(liveSave));
    EXPECT_TRUE(Exists(deadExport));  // another file's: left to its next export
    Run("export j.rpb kml out.kml", &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Exists(deadExport));
}
