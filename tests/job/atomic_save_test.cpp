/*
 * Checks that killing a save part way through never leaves a torn archive. A large job is saved
 * once, then a forked child saves the same job in a loop and is killed after a random delay, and
 * the archive bytes must still equal that first save. Afterwards the job database must pass
 * SQLite's integrity check, and the archive must reopen with every point and line and no database
 * error.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "job_fixture.h"

using namespace jobtest;

// A save killed at any moment leaves the previous archive or the new one,
// never a torn file, and the job database stays sound.
TEST(AtomicSave, KilledSavesLeaveAnArchiveThatOpens) {
    kvtest::TempDir dir;
    CString path = dir.file(L"big.rpb");
    std::string saved;
    {
        auto doc = NewJob(path);
        ASSERT_TRUE(doc);
        // 100000 points and 200 lines make each save long enough that a kill after 0.2 to 20 ms
        // can land in the middle of a write.
        ASSERT_TRUE(AddPointsInBulk(*doc, 100000));
        for (int i = 0; i < 200; ++i) {
            CLineArray line;
            line.m_strName.Format(L"LINE%d", i);
            line.m_StartPt = GridPoint(L"S", 3000000.0 + i, 500000.0, 10.0);
            line.vSetLineType(CLineArray::kTwoPoint);
            *line.pGetEndPt() = GridPoint(L"E", 3000100.0 + i, 500050.0, 11.0);
            ASSERT_TRUE(doc->m_pLines->bAddOneLine(&line));
        }
        ASSERT_TRUE(doc->vSaveDocument());
        saved = kvtest::ReadFileBytes(dir.native("big.rpb"));
        ASSERT_FALSE(saved.empty());

        // A fixed seed gives the same kill delays on every run, so a failing round can be
        // repeated.
        std::mt19937 rng(20261212);
        for (int round = 0; round < 20; ++round) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // The child works on its own copy of the document after fork and saves until it is
                // killed, so it never returns into the test body.
                for (;;) doc->vSaveDocument();
            }
            usleep(std::uniform_int_distribution<useconds_t>(200, 20000)(rng));
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            // Every save writes the same job, so any byte that differs from the first save means a
            // partial or torn file.
            ASSERT_EQ(kvtest::ReadFileBytes(dir.native("big.rpb")), saved) << "round " << round;
        }
    }
    // The database is closed and the global system cleared before the external sqlite3 check and
    // the reopen, as the fixture's TearDown does elsewhere.
    CJobDatabase::DataBase_Close();
    pSetNewDatum(nullptr);
    EXPECT_EQ(kvtest::RunCommand("sqlite3 '" + dir.native("big.db") + "' 'PRAGMA integrity_check'"), "ok\n");
    CRTKDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_EQ(reopened.m_nDbError, 0);
    EXPECT_EQ(reopened.m_pGPSPoints->GetSize(FALSE), 100000);
    EXPECT_EQ(reopened.m_pLines->GetSize(), 200);
    CJobDatabase::DataBase_Close();
    pSetNewDatum(nullptr);
}
