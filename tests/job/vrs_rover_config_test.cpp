// The network-RTK rover record: defaults, archive and text forms, and its side
// file "InnerNet.ini" in the program folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "kvrtk/platform/base/kvbase.h"
#include "common/temp_dir.h"
#include "kvrtk/options.h"
#include "kvrtk/platform/mfc/mfc.h"

namespace {

// Points the program folder to a fresh folder for one test.
class ProgramFolder {
public:
    ProgramFolder() : m_old(kvSetProgramFolder(CString::FromUtf8(m_dir.path()))) {}
    ~ProgramFolder() { kvSetProgramFolder(m_old); }
    std::string SideFile() const { return m_dir.native("InnerNet.ini"); }
    const kvtest::TempDir& dir() const { return m_dir; }

private:
    kvtest::TempDir m_dir;
    CString m_old;
};

TEST(VrsRoverConfig, DefaultsWithoutASideFile) {
    ProgramFolder folder;
    {
        CVRSRoverConfig vrs;
        EXPECT_EQ(vrs.m_strA, L"TJVRS-RTCM23");
        EXPECT_EQ(vrs.m_strB, L"");
        EXPECT_EQ(vrs.m_strC, L"");
        EXPECT_EQ(vrs.m_byP, 0);
        EXPECT_EQ(vrs.m_wQ, 5);
        EXPECT_EQ(vrs.m_wR, 500);
        EXPECT_EQ(vrs.m_byS, 0);
        EXPECT_EQ(vrs.m_nT, 0);
        EXPECT_EQ(vrs.m_nU, 0);
        EXPECT_EQ(vrs.m_strD, L"");
        EXPECT_EQ(vrs.m_strE, L"");
    }
    // Destroying it writes the three strings.
    EXPECT_EQ(kvtest::ReadFileBytes(folder.SideFile()), "TJVRS-RTCM23\r\n\r\n\r\n");
}

TEST(VrsRoverConfig, SideFileCarriesThreeStringsFromRunToRun) {
    ProgramFolder folder;
    kvtest::WriteFileBytes(folder.SideFile(), "MOUNT-1\r\nuser\r\n站点\r\n");
    {
        CVRSRoverConfig vrs;
        EXPECT_EQ(vrs.m_strA, L"MOUNT-1");
        EXPECT_EQ(vrs.m_strB, L"user");
        EXPECT_EQ(vrs.m_strC, L"站点");
        vrs.m_strA = L"MOUNT-2";
        vrs.m_strC = L"other";
        vrs.m_strD = L"not in the side file";
    }
    EXPECT_EQ(kvtest::ReadFileBytes(folder.SideFile()), "MOUNT-2\r\nuser\r\nother\r\n");
    CVRSRoverConfig next;
    EXPECT_EQ(next.m_strA, L"MOUNT-2");
    EXPECT_EQ(next.m_strC, L"other");
    EXPECT_EQ(next.m_strD, L"");
}

TEST(VrsRoverConfig, ShortSideFileKeepsTheRemainingDefaults) {
    ProgramFolder folder;
    kvtest::WriteFileBytes(folder.SideFile(), "ONLY-A\n");
    CVRSRoverConfig vrs;
    EXPECT_EQ(vrs.m_strA, L"ONLY-A");
    EXPECT_EQ(vrs.m_strB, L"");
    EXPECT_EQ(vrs.m_strC, L"");
}

TEST(VrsRoverConfig, SideFileThatCannotBeWrittenIsNotReportedAsWritten) {
    ProgramFolder folder;
    CVRSRoverConfig vrs;
    kvSetProgramFolder(CString::FromUtf8(folder.dir().native("missing/folder")));
    EXPECT_FALSE(vrs.bSaveSideFile());
    kvSetProgramFolder(CString::FromUtf8(folder.dir().path()));
}

TEST(VrsRoverConfig, ArchiveOrderAndTheUnstoredInteger) {
    ProgramFolder folder;
    CVRSRoverConfig vrs;
    vrs.m_byS = 9;
    vrs.m_strA = L"A";
    vrs.m_strB = L"BB";
    vrs.m_strC = L"CCC";
    vrs.m_byP = 2;
    vrs.m_wQ = 0x1234;
    vrs.m_wR = 0xFFFF;
    vrs.m_nT = -7;
    vrs.m_nU = 99;
    vrs.m_strD = L"d";
    vrs.m_strE = L"网络";
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        vrs.Serialize(ar);
        ar.Close();
    }
    const std::vector<BYTE>& b = mem.Data();
    // version, S, then A as a tagged wide string of one character
    const std::vector<BYTE> head = {1, 0, 0, 0, 9, 0xFF, 0xFE, 0xFF, 1, 'A', 0};
    ASSERT_GE(b.size(), head.size());
    EXPECT_EQ(std::vector<BYTE>(b.begin(), b.begin() + head.size()), head);

    CVRSRoverConfig back;
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    back.Serialize(ar);
    EXPECT_EQ(back.m_byS, 9);
    EXPECT_EQ(back.m_strA, L"A");
    EXPECT_EQ(back.m_strB, L"BB");
    EXPECT_EQ(back.m_strC, L"CCC");
    EXPECT_EQ(back.m_byP, 2);
    EXPECT_EQ(back.m_wQ, 0x1234);
    EXPECT_EQ(back.m_wR, 0xFFFF);
    EXPECT_EQ(back.m_nT, -7);
    EXPECT_EQ(back.m_nU, 0);  // kept in memory only
    EXPECT_EQ(back.m_strD, L"d");
    EXPECT_EQ(back.m_strE, L"网络");
}

TEST(VrsRoverConfig, TextFormWritesDEBCAndResetsTheNumbersOnReading) {
    ProgramFolder folder;
    kvtest::TempDir dir;
    CVRSRoverConfig vrs;
    vrs.m_strD = L"host";
    vrs.m_strE = L"2101";
    vrs.m_strB = L"user";
    vrs.m_strC = L"key";
    vrs.m_byP = 1;
    vrs.m_wQ = 7;
    vrs.m_wR = 900;
    {
        CStdioFileCe file;
        ASSERT_TRUE(file.Open(dir.file(L"vrs.txt"), "wt", 0));
        vrs.vWriteFile(file);
        file.Close();
    }
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("vrs.txt")), "host\r\n2101\r\nuser\r\nkey\r\n1\r\n7\r\n900\r\n");

    CVRSRoverConfig back;
    back.m_byP = 3;
    back.m_wQ = 8;
    back.m_wR = 1;
    CStdioFileCe file;
    ASSERT_TRUE(file.Open(dir.file(L"vrs.txt"), "rt", 0));
    EXPECT_EQ(back.bGetFromFile(file), 1);
    EXPECT_EQ(back.m_strD, L"host");
    EXPECT_EQ(back.m_strE, L"2101");
    EXPECT_EQ(back.m_strB, L"user");
    EXPECT_EQ(back.m_strC, L"key");
    EXPECT_EQ(back.m_byP, 0);
    EXPECT_EQ(back.m_wQ, 5);
    EXPECT_EQ(back.m_wR, 500);
    // A file that ends early still succeeds and changes only what it holds.
    kvtest::WriteFileBytes(dir.native("short.txt"), "only-d\n");
    CStdioFileCe shortFile;
    ASSERT_TRUE(shortFile.Open(dir.file(L"short.txt"), "rt", 0));
    EXPECT_EQ(back.bGetFromFile(shortFile), 1);
    EXPECT_EQ(back.m_strD, L"only-d");
    EXPECT_EQ(back.m_strE, L"2101");
}

// A process killed while it replaces the side file leaves either the old or
// the new three lines, never a truncated or mixed file.
TEST(VrsRoverConfig, KilledWriterNeverLeavesATruncatedSideFile) {
    ProgramFolder folder;
    // Long strings widen the window in which a plain rewrite would be caught half done.
    const std::string longA(200000, 'a');
    const std::string longB(200000, 'b');
    const std::string first = "FIRST\r\n" + longA + "\r\nx\r\n";
    const std::string second = "SECOND\r\n" + longB + "\r\ny\r\n";
    kvtest::WriteFileBytes(folder.SideFile(), first);
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    for (int round = 0; round < 20; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writes the two contents in turn until it is killed; tells the
            // parent once the first replacement is done, so that the kill
            // lands in the middle of the writing and not before it starts.
            close(ready[0]);
            CVRSRoverConfig one, two;
            one.m_strA = L"FIRST";
            one.m_strB = CString::FromUtf8(longA);
            one.m_strC = L"x";
            two.m_strA = L"SECOND";
            two.m_strB = CString::FromUtf8(longB);
            two.m_strC = L"y";
            for (unsigned i = 0;; ++i) {
                ((i % 2) ? one : two).bSaveSideFile();
                if (i == 0) {
                    const char go = 1;
                    if (write(ready[1], &go, 1) != 1) _exit(1);
                }
            }
        }
        close(ready[1]);
        char go = 0;
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(delayUs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        const std::string now = kvtest::ReadFileBytes(folder.SideFile());
        EXPECT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    }
}

}  // namespace
