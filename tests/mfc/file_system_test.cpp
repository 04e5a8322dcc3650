// Files and folders through the framework's calls: what a path names, making
// folders, a fresh temporary folder, the resolved form of a path and the
// program's own file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/temp_dir.h"
#include "kvrtk/platform/mfc/mfc.h"
#include "kvrtk/platform/win/win.h"

TEST(FileSystem, AttributesTellFoldersFilesAndNothing) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("a.txt"), "x");
    EXPECT_EQ(GetFileAttributesW(dir.file(L"a.txt")), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(dir.file(L"")) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(dir.file(L"missing.txt")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(dir.file(L"a.txt/below")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(L""), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(nullptr), INVALID_FILE_ATTRIBUTES);
    // Both separators name the same file.
    CString backslashed = dir.file(L"a.txt");
    backslashed.Replace(L'/', L'\\');
    EXPECT_EQ(GetFileAttributesW(backslashed), FILE_ATTRIBUTE_NORMAL);
    if (::geteuid() != 0) {  // root may write anything
        ::chmod(dir.native("a.txt").c_str(), 0444);
        EXPECT_EQ(GetFileAttributesW(dir.file(L"a.txt")), FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_READONLY);
    }
}

TEST(FileSystem, CreateDirectoryMakesOneFolderAndRefusesWhatIsThere) {
    kvtest::TempDir dir;
    EXPECT_TRUE(CreateDirectoryW(dir.file(L"new")));
    EXPECT_EQ(GetFileAttributesW(dir.file(L"new")), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(CreateDirectoryW(dir.file(L"new")));             // exists already
    EXPECT_FALSE(CreateDirectoryW(dir.file(L"missing/child")));   // parent missing
    kvtest::WriteFileBytes(dir.native("file"), "keep");
    EXPECT_FALSE(CreateDirectoryW(dir.file(L"file")));            // a file of that name
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("file")), "keep");
    EXPECT_FALSE(CreateDirectoryW(L""));
}

TEST(FileSystem, TempFoldersAreFreshAndStayInTheTemporaryFolder) {
    const CString a = kvCreateTempFolder(L"kvrtk-test-");
    const CString b = kvCreateTempFolder(L"kvrtk-test-");
    ASSERT_FALSE(a.IsEmpty());
    ASSERT_FALSE(b.IsEmpty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.Left(16), CString(L"/tmp/kvrtk-test-"));
    EXPECT_EQ(GetFileAttributesW(a), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(kvtest::RunCommand("ls -A '" + kvNativePath(a) + "' | wc -l"), "0\n");
    ::rmdir(kvNativePath(a).c_str());
    ::rmdir(kvNativePath(b).c_str());
    // A prefix that would lead into another folder is refused.
    EXPECT_TRUE(kvCreateTempFolder(L"../escape-").IsEmpty());
    EXPECT_TRUE(kvCreateTempFolder(L"sub\\escape-").IsEmpty());
}

TEST(FileSystem, CanonicalPathsAgreeForTheSameFileOnly) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("job.rpb"), "x");
    ASSERT_EQ(::mkdir(dir.native("sub").c_str(), 0777), 0);
    ASSERT_EQ(::symlink(dir.native("job.rpb").c_str(), dir.native("link.rpb").c_str()), 0);
    const CString job = kvCanonicalPath(dir.file(L"job.rpb"));
    ASSERT_FALSE(job.IsEmpty());
    EXPECT_EQ(kvCanonicalPath(dir.file(L"sub/../job.rpb")), job);
    EXPECT_EQ(kvCanonicalPath(dir.file(L"./link.rpb")), job);
    EXPECT_EQ(kvCanonicalPath(dir.file(L"sub/../not-yet.png")), kvCanonicalPath(dir.file(L"not-yet.png")));
    EXPECT_NE(kvCanonicalPath(dir.file(L"sub/job.rpb")), job);
    EXPECT_TRUE(kvCanonicalPath(L"").IsEmpty());
}

TEST(FileSystem, ExecutablePathIsTheRunningProgramWhateverTheHomeFolder) {
    const CString exe = kvGetExecutablePath();
    ASSERT_FALSE(exe.IsEmpty());
    EXPECT_EQ(GetFileAttributesW(exe) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(kvFileNameOf(exe), CString(L"test_mfc"));
    const CString old = kvSetProgramFolder(L"/somewhere/else");
    EXPECT_EQ(kvGetExecutablePath(), exe);
    kvSetProgramFolder(old);
}
