#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/temp_dir.h"
#include "kvrtk/platform/mfc/mfc.h"

TEST(Paths, BothSeparatorsAndCaseKept) {
    CString p(L"C:\\Jobs/Site A\\Job1.RPB");
    EXPECT_EQ(kvFolderOf(p), CString(L"C:\\Jobs/Site A"));
    EXPECT_EQ(kvFileNameOf(p), CString(L"Job1.RPB"));
    EXPECT_EQ(kvExtensionOf(p), CString(L".RPB"));
    EXPECT_TRUE(kvHasExtension(p, L".rpb"));
    EXPECT_FALSE(kvHasExtension(p, L".db"));
    EXPECT_EQ(kvReplaceExtension(p, L".db"), CString(L"C:\\Jobs/Site A\\Job1.db"));
    EXPECT_EQ(kvNativePath(L"a\\b/c"), "a/b/c");
    EXPECT_EQ(kvExtensionOf(L"dir.d/noext"), CString());
}

TEST(Files, DeleteAndAtomicReplace) {
    kvtest::TempDir dir;
    CString target = dir.file(L"side.ini");
    EXPECT_FALSE(DeleteFileW(target));
    ASSERT_TRUE(kvWriteFileAtomically(target, "old\n"));
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("side.ini")), "old\n");
    {
        CAtomicFile f;
        ASSERT_TRUE(f.Open(target));
        f.Write("new", 3);
        // no Commit: the target keeps its content and no temporary file stays
    }
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("side.ini")), "old\n");
    ASSERT_TRUE(kvWriteFileAtomically(target, "new\n"));
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("side.ini")), "new\n");
    EXPECT_EQ(kvtest::RunCommand("ls -A " + dir.path() + " | wc -l"), "1\n");
    EXPECT_TRUE(DeleteFileW(target));
    EXPECT_FALSE(kvFileExists(target));
    // A folder that does not exist: failure, nothing thrown.
    EXPECT_FALSE(kvWriteFileAtomically(dir.file(L"missing/x.ini"), "x"));
}

TEST(Files, KilledWriterLeavesOldOrNewContent) {
    kvtest::TempDir dir;
    CString target = dir.file(L"big.bin");
    std::string oldContent(1 << 20, 'o'), newContent(1 << 20, 'n');
    ASSERT_TRUE(kvWriteFileAtomically(target, oldContent));
    for (int round = 0; round < 10; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (;;) kvWriteFileAtomically(target, (round & 1) ? newContent : oldContent);
        }
        usleep(static_cast<useconds_t>(1000 + round * 1700));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string got = kvtest::ReadFileBytes(dir.native("big.bin"));
        ASSERT_TRUE(got == oldContent || got == newContent) << "round " << round << " size " << got.size();
    }
}

TEST(Clock, InstalledClockAndRestore) {
    auto old = kvSetClock([] {
        SYSTEMTIME st{};
        st.wYear = 2026;
        st.wMonth = 12;
        st.wDay = 31;
        st.wHour = 23;
        st.wMinute = 59;
        st.wSecond = 58;
        return st;
    });
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, 2026);
    EXPECT_EQ(st.wSecond, 58);
    kvSetClock(old);
    GetSystemTime(&st);
    EXPECT_GE(st.wYear, 2024);
}

TEST(Messages, SinkReceivesCaptionAndText) {
    kvtest::ClearMessages();
    EXPECT_EQ(MessageBox(nullptr, L"Point exists", L"Prompt", MB_OK), IDOK);
    ASSERT_EQ(kvtest::Messages().size(), 1u);
    EXPECT_EQ(kvtest::Messages()[0].caption, CString(L"Prompt"));
    EXPECT_EQ(kvtest::Messages()[0].text, CString(L"Point exists"));
}

TEST(ProgramFolder, OverrideAndEnvironment) {
    CString saved = kvSetProgramFolder(L"/opt/kv\\data");
    EXPECT_EQ(kvGetProgramFolder(), CString(L"/opt/kv/data/"));
    kvSetProgramFolder(L"");
    setenv("KVRTK_HOME", "/srv/kv", 1);
    EXPECT_EQ(kvGetProgramFolder(), CString(L"/srv/kv/"));
    unsetenv("KVRTK_HOME");
    EXPECT_FALSE(kvGetProgramFolder().IsEmpty());
    kvSetProgramFolder(saved);
}

class CDocTest : public CDocument {
public:
    std::vector<int> values;
    int deletes = 0;
    void DeleteContents() override {
        values.clear();
        ++deletes;
    }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << static_cast<int>(values.size());
            for (int v : values) ar << v;
        } else {
            int n;
            ar >> n;
            for (int i = 0; i < n; ++i) {
                int v;
                ar >> v;
                values.push_back(v);
            }
        }
    }
};

TEST(Document, SaveOpenAndRefuseTruncated) {
    kvtest::TempDir dir;
    CDocTest doc;
    doc.values = {1, 2, 3};
    CString path = dir.file(L"job.rpb");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    CDocTest back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_EQ(back.values, doc.values);
    std::string bytes = kvtest::ReadFileBytes(dir.native("job.rpb"));
    kvtest::WriteFileBytes(dir.native("cut.rpb"), bytes.substr(0, bytes.size() - 2));
    CDocTest cut;
    EXPECT_FALSE(cut.OnOpenDocument(dir.file(L"cut.rpb")));
    EXPECT_TRUE(cut.values.empty());
    EXPECT_FALSE(cut.GetLastError().IsEmpty());
    EXPECT_FALSE(back.OnOpenDocument(dir.file(L"missing.rpb")));
    // Saving into a folder that does not exist fails and creates nothing.
    EXPECT_FALSE(doc.OnSaveDocument(dir.file(L"nowhere/job.rpb")));
}
