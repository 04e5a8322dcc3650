// Text files are read from and written to regular files only: a FIFO kept a
// reader waiting for a writer, /dev/zero never ended, and a written device or
// FIFO was replaced by a regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/temp_dir.h"
#include "kvrtk/platform/base/kvbase.h"

TEST(StdioFileTargets, DevicesFifosAndFoldersAreRefusedAtOnce) {
    kvtest::TempDir dir;
    const std::string fifo = dir.native("points.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.native("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), dir.native("link").c_str()), 0);
    const std::string paths[] = {fifo, dir.native("folder"), dir.native("link"), "/dev/zero"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        CStdioFileCe reader;
        EXPECT_FALSE(reader.Open(CString::FromUtf8(path), "rt"));
    }
    // Written: refused when opened, and the FIFO stays a FIFO.
    for (const std::string& path : {fifo, dir.native("folder"), dir.native("link")}) {
        SCOPED_TRACE(path);
        CStdioFileCe writer;
        EXPECT_FALSE(writer.Open(CString::FromUtf8(path), "wt"));
    }
    struct stat st;
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A regular file behind a link reads and is written through the link.
    kvtest::WriteFileBytes(dir.native("real.txt"), "a\r\nb\n");
    ASSERT_EQ(::symlink("real.txt", dir.native("text.lnk").c_str()), 0);
    CStdioFileCe reader;
    ASSERT_TRUE(reader.Open(dir.file(L"text.lnk"), "rt"));
    CString line;
    ASSERT_TRUE(reader.ReadString(line));
    EXPECT_EQ(line, CString(L"a"));
    reader.Close();
    CStdioFileCe writer;
    ASSERT_TRUE(writer.Open(dir.file(L"text.lnk"), "wt"));
    writer.WriteString(L"c\r\n");
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("real.txt")), "c\r\n");
    ASSERT_EQ(::lstat(dir.native("text.lnk").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}
