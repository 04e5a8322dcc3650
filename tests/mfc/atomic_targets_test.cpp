// What an atomically replaced file may replace, and how the temporary files
// of writers that are gone are told from those of writers still at work.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/temp_dir.h"
#include "kvrtk/platform/mfc/mfc.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

mode_t TypeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

mode_t PermissionsOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Names in the folder other than the given ones (hidden ones included).
std::string Others(const kvtest::TempDir& dir) {
    return kvtest::RunCommand("ls -A '" + dir.path() + "' | grep -v -e '^keep$' -e '^target' -e '^link' || true");
}

// A child process that holds the flock of path until it is killed, as a
// writer still at work holds its temporary file.
pid_t HoldLock(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        if (fd >= 0) ::flock(fd, LOCK_EX);
        [[maybe_unused]] const ssize_t n = ::write(ready[1], "x", 1);
        for (;;) ::pause();
    }
    char c;
    [[maybe_unused]] const ssize_t n = ::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return pid;
}

void Stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

// Before, whatever was at the target became a regular file: a FIFO, a folder
// or a device (an export to /dev/null as root replaced /dev/null).
TEST(AtomicTargets, OnlyRegularFilesAreReplaced) {
    kvtest::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.native("target.fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.native("target.dir").c_str(), 0700), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = dir.native("target.sock");
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    sockPath.copy(addr.sun_path, sockPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A device node of our own where the process may make one (root), so that
    // a fault never touches the system's devices.
    const bool device = ::mknod(dir.native("target.dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const struct {
        const char* name;
        mode_t type;
    } cases[] = {{"target.fifo", S_IFIFO}, {"target.dir", S_IFDIR}, {"target.sock", S_IFSOCK}, {"target.dev", S_IFCHR}};
    for (const auto& c : cases) {
        if (c.type == S_IFCHR && !device) continue;
        SCOPED_TRACE(c.name);
        const std::string path = dir.native(c.name);
        CAtomicFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite, &error));
        EXPECT_EQ(error.m_cause, CFileException::accessDenied);
        EXPECT_FALSE(kvWriteFileAtomically(CString::FromUtf8(path), "text"));
        EXPECT_EQ(TypeOf(path), c.type);
        EXPECT_FALSE(kvNotRegularFileReason(CString::FromUtf8(path)).empty());
        // Reading refuses it too, at once (a FIFO would wait for a writer).
        CFile reader;
        EXPECT_FALSE(reader.Open(CString::FromUtf8(path), CFile::modeRead));
    }
    ::close(sock);
    EXPECT_EQ(Others(dir), "");  // no temporary file stays behind
    EXPECT_EQ(kvNotRegularFileReason(dir.file(L"target.fifo")), "is a FIFO");
    EXPECT_EQ(kvNotRegularFileReason(dir.file(L"target.dir")), "is a folder");
    EXPECT_EQ(kvNotRegularFileReason(dir.file(L"missing")), "");
}

// Before, a symbolic link was replaced by a file, and a replaced file lost
// its permissions (0600 became 0644).
TEST(AtomicTargets, LinksAreFollowedAndPermissionsKept) {
    kvtest::TempDir dir;
    ASSERT_EQ(::mkdir(dir.native("keep").c_str(), 0700), 0);
    const std::string real = dir.native("keep/real.txt");
    kvtest::WriteFileBytes(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("keep/real.txt", dir.native("link.txt").c_str()), 0);  // relative
    ASSERT_EQ(::symlink(dir.native("link.txt").c_str(), dir.native("link2.txt").c_str()), 0);  // a chain
    ASSERT_TRUE(kvWriteFileAtomically(dir.file(L"link2.txt"), "new"));
    EXPECT_EQ(TypeOf(dir.native("link.txt")), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(TypeOf(dir.native("link2.txt")), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(kvtest::ReadFileBytes(real), "new");
    EXPECT_EQ(PermissionsOf(real), 0600u);

    // A link to a file not yet there makes that file.
    ASSERT_EQ(::symlink("keep/later.txt", dir.native("link3.txt").c_str()), 0);
    ASSERT_TRUE(kvWriteFileAtomically(dir.file(L"link3.txt"), "later"));
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("keep/later.txt")), "later");
    EXPECT_EQ(TypeOf(dir.native("link3.txt")), static_cast<mode_t>(S_IFLNK));

    // A loop of links is refused.
    ASSERT_EQ(::symlink("link5.txt", dir.native("link4.txt").c_str()), 0);
    ASSERT_EQ(::symlink("link4.txt", dir.native("link5.txt").c_str()), 0);
    EXPECT_FALSE(kvWriteFileAtomically(dir.file(L"link4.txt"), "x"));

    const mode_t modes[] = {0640, 0444, 0755};
    for (mode_t mode : modes) {
        const std::string path = dir.native("target.txt");
        kvtest::WriteFileBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(kvWriteFileAtomically(CString::FromUtf8(path), "new")) << std::oct << mode;
        EXPECT_EQ(PermissionsOf(path), mode);
        ::unlink(path.c_str());
    }
    // A new file: what the umask leaves of 0666.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(kvWriteFileAtomically(dir.file(L"target.new"), "x"));
    ::umask(mask);
    EXPECT_EQ(PermissionsOf(dir.native("target.new")), 0644u);
}

// Before, leftovers of killed writers stayed (a killed database creation's
// journal for ever) or went only a minute later, by their age. A writer at
// work holds the lock of its temporary file; whatever holds no lock is stale.
TEST(AtomicTargets, StaleTemporaryFilesGoAndLiveOnesStay) {
    kvtest::TempDir dir;
    const std::string stale = dir.native(".target.csv.Ab12Cd");
    const std::string staleJournal = stale + "-journal";
    const std::string live = dir.native(".target.csv.Zz99Yy");
    const std::string liveJournal = live + "-journal";
    const std::string orphanJournal = dir.native(".target.csv.Qq77Ww-journal");
    const std::string otherTarget = dir.native(".other.csv.Ab12Cd");
    const std::string notTemporary[] = {dir.native(".target.csv.Ab12C"), dir.native(".target.csv.Ab12Cd7"),
                                        dir.native(".target.csv.Ab-2Cd"), dir.native("target.csv.Ab12Cd")};
    for (const auto& f : {stale, staleJournal, live, liveJournal, orphanJournal, otherTarget})
        kvtest::WriteFileBytes(f, "half");
    for (const auto& f : notTemporary) kvtest::WriteFileBytes(f, "someone else's");
    ASSERT_EQ(::mkfifo(dir.native(".target.csv.Ff00Ff").c_str(), 0600), 0);
    const pid_t writer = HoldLock(live);
    ASSERT_GT(writer, 0);

    EXPECT_EQ(kvRemoveStaleTempFiles(dir.file(L"target.csv")), 3);
    Stop(writer);
    EXPECT_FALSE(Exists(stale));
    EXPECT_FALSE(Exists(staleJournal));
    EXPECT_FALSE(Exists(orphanJournal));
    EXPECT_TRUE(Exists(live));
    EXPECT_TRUE(Exists(liveJournal));
    EXPECT_TRUE(Exists(otherTarget));
    EXPECT_TRUE(Exists(dir.native(".target.csv.Ff00Ff")));
    for (const auto& f : notTemporary) EXPECT_TRUE(Exists(f)) << f;

    // Its writer gone, the next write of the target removes the file and its journal.
    ASSERT_TRUE(kvWriteFileAtomically(dir.file(L"target.csv"), "whole"));
    EXPECT_FALSE(Exists(live));
    EXPECT_FALSE(Exists(liveJournal));
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("target.csv")), "whole");
}

// The temporary file of a write in progress is locked: a clean-up meanwhile
// (another program's) leaves it, and the write completes.
TEST(AtomicTargets, WriteInProgressSurvivesAClean) {
    kvtest::TempDir dir;
    CAtomicFile file;
    ASSERT_TRUE(file.Open(dir.file(L"target.bin")));
    const std::string temp = kvNativePath(file.GetTempPath());
    EXPECT_EQ(temp.substr(0, dir.path().size() + 13), dir.native(".target.bin."));
    file.Write("abc", 3);
    const pid_t cleaner = ::fork();
    if (cleaner == 0) ::_exit(kvRemoveStaleTempFiles(dir.file(L"target.bin")));
    int status = 0;
    ::waitpid(cleaner, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Exists(temp));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("target.bin")), "abc");
    EXPECT_TRUE(file.GetTempPath().IsEmpty());

    // Abort takes the journal of a database built in the temporary file along.
    CAtomicFile aborted;
    ASSERT_TRUE(aborted.Open(dir.file(L"target.db")));
    const std::string journal = kvNativePath(aborted.GetTempPath()) + "-journal";
    kvtest::WriteFileBytes(journal, "journal");
    aborted.Abort();
    EXPECT_EQ(Others(dir), "");
}
