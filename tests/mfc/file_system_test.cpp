// Files and folders through the framework's calls: what a path names, making
// folders, a fresh temporary folder, the resolved form of a path and the
// program's own file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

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

// Before, a relative path whose first part did not exist yet came back
// relative, so it disagreed with the same path once the file was there.
TEST(FileSystem, CanonicalPathOfARelativeNameIsAbsoluteBeforeAndAfterItExists) {
    kvtest::TempDir dir;
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const CString before = kvCanonicalPath(L".later.lock");
    kvtest::WriteFileBytes(".later.lock", "x");
    const CString after = kvCanonicalPath(L".later.lock");
    ASSERT_EQ(::chdir(here), 0);
    EXPECT_EQ(before, after);
    EXPECT_EQ(before.Left(1), CString(L"/"));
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

TEST(FileSystem, MoveReplacesOnlyWhenAskedAndKeepsTheFileOtherwise) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("a"), "new");
    kvtest::WriteFileBytes(dir.native("b"), "old");
    EXPECT_FALSE(MoveFileExW(dir.file(L"a"), dir.file(L"b"), 0));
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("b")), "old");
    EXPECT_TRUE(MoveFileExW(dir.file(L"a"), dir.file(L"b"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("b")), "new");
    EXPECT_EQ(GetFileAttributesW(dir.file(L"a")), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(MoveFileExW(dir.file(L"b"), dir.file(L"c"), 0));
    EXPECT_FALSE(MoveFileExW(dir.file(L"missing"), dir.file(L"d"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExW(L"", dir.file(L"d"), 0));
}

TEST(FileSystem, TempFilesAreNewEmptyAndUnique) {
    kvtest::TempDir dir;
    const CString first = kvCreateTempFile(dir.file(L".job.db.new-"));
    const CString second = kvCreateTempFile(dir.file(L".job.db.new-"));
    ASSERT_FALSE(first.IsEmpty());
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.GetLength(), dir.file(L".job.db.new-").GetLength() + 6);
    EXPECT_EQ(kvtest::ReadFileBytes(first.ToUtf8()), "");
    EXPECT_TRUE(kvCreateTempFile(dir.file(L"missing/x")).IsEmpty());
    EXPECT_TRUE(kvCreateTempFile(CString()).IsEmpty());
}

TEST(FileSystem, FileInfoTellsOrdinaryFilesTheirIdentityAndAge) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("a"), "1");
    KvFileInfo a;
    ASSERT_TRUE(kvGetFileInfo(dir.file(L"a"), a));
    EXPECT_TRUE(a.bOrdinaryFile);
    EXPECT_EQ(a.dwAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NEAR(static_cast<double>(a.nLastWriteSeconds), static_cast<double>(std::time(nullptr)), 120.0);
    KvFileInfo again;
    ASSERT_TRUE(kvGetFileInfo(dir.file(L"a"), again));
    EXPECT_EQ(again.uFileIndex, a.uFileIndex);
    // A file put in its place by a rename is another file.
    kvtest::WriteFileBytes(dir.native("b"), "2");
    ASSERT_TRUE(MoveFileExW(dir.file(L"b"), dir.file(L"a"), MOVEFILE_REPLACE_EXISTING));
    KvFileInfo replaced;
    ASSERT_TRUE(kvGetFileInfo(dir.file(L"a"), replaced));
    EXPECT_NE(replaced.uFileIndex, a.uFileIndex);
    KvFileInfo folder;
    ASSERT_TRUE(kvGetFileInfo(dir.file(L""), folder));
    EXPECT_FALSE(folder.bOrdinaryFile);
    EXPECT_EQ(folder.dwAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    KvFileInfo none;
    EXPECT_FALSE(kvGetFileInfo(dir.file(L"missing"), none));
    EXPECT_EQ(none.dwAttributes, INVALID_FILE_ATTRIBUTES);
}

TEST(FileSystem, ListFolderGivesEveryNameButTheDots) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("a.txt"), "");
    kvtest::WriteFileBytes(dir.native(".hidden"), "");
    ASSERT_TRUE(CreateDirectoryW(dir.file(L"sub")));
    std::vector<CString> names = kvListFolder(dir.file(L""));
    std::vector<std::string> sorted;
    for (const CString& n : names) sorted.push_back(n.ToUtf8());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{".hidden", "a.txt", "sub"}));
    EXPECT_TRUE(kvListFolder(dir.file(L"missing")).empty());
}
