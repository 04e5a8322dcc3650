// One writer at a time: the lock a program holds on a file it changes, what
// a second writer sees, and what a killed holder leaves.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "common/temp_dir.h"
#include "kvrtk/platform/mfc/mfc.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A child process that takes the lock of guarded, reports it on a pipe and
// keeps it until it is killed or holdMs have passed.
pid_t HoldInChild(const CString& guarded, int holdMs) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        CFileLock lock;
        const char got = lock.Lock(guarded, 0) ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &got, 1);
        ::usleep(static_cast<useconds_t>(holdMs) * 1000);
        lock.Unlock();
        ::_exit(0);
    }
    char got = 'n';
    [[maybe_unused]] const ssize_t n = ::read(ready[0], &got, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return got == 'y' ? pid : -1;
}

long long MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(FileLock, LockFileSitsBesideTheGuardedFile) {
    EXPECT_EQ(CFileLock::strLockPathOf(L"/jobs/road.db"), CString(L"/jobs/.road.db.lock"));
    EXPECT_EQ(CFileLock::strLockPathOf(L"jobs\\road.db"), CString(L"jobs/.road.db.lock"));
    EXPECT_EQ(CFileLock::strLockPathOf(L"road.db"), CString(L".road.db.lock"));
    EXPECT_EQ(CFileLock::strLockPathOf(L"/road.db"), CString(L"/.road.db.lock"));
}

// A second writer, in this process or another, waits its time and is told
// who holds the lock; once the holder lets go, the lock file is gone and the
// next writer takes the lock at once.
TEST(FileLock, SecondWriterWaitsThenHearsWhoHoldsIt) {
    kvtest::TempDir dir;
    const CString guarded = dir.file(L"job.db");
    const std::string lockFile = dir.native(".job.db.lock");
    CFileLock first;
    ASSERT_TRUE(first.Lock(guarded, 0));
    EXPECT_TRUE(Exists(lockFile));

    CFileLock second;  // another thread of a server: excluded all the same
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.Lock(guarded, 300));
    EXPECT_GE(MsSince(start), 300);
    EXPECT_EQ(second.nHolderPid(), static_cast<long>(::getpid()));
    EXPECT_EQ(second.nError(), 0);
    EXPECT_FALSE(second.IsLocked());

    first.Unlock();
    EXPECT_FALSE(Exists(lockFile));
    ASSERT_TRUE(second.Lock(guarded, 0));
    second.Unlock();

    // A holder in another program that lets go while the writer waits.
    const pid_t holder = HoldInChild(guarded, 300);
    ASSERT_GT(holder, 0);
    CFileLock waiting;
    EXPECT_TRUE(waiting.Lock(guarded, 5000));
    ::waitpid(holder, nullptr, 0);
}

// The kernel lets go of a killed holder's lock: the next writer takes it at
// once, whatever the lock file left behind says.
TEST(FileLock, KilledHolderLeavesNoLock) {
    kvtest::TempDir dir;
    const CString guarded = dir.file(L"job.db");
    const pid_t holder = HoldInChild(guarded, 60000);
    ASSERT_GT(holder, 0);
    CFileLock blocked;
    EXPECT_FALSE(blocked.Lock(guarded, 0));
    EXPECT_EQ(blocked.nHolderPid(), static_cast<long>(holder));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(Exists(dir.native(".job.db.lock")));  // left by the killed holder
    const auto start = std::chrono::steady_clock::now();
    CFileLock next;
    ASSERT_TRUE(next.Lock(guarded, 3000));
    EXPECT_LT(MsSince(start), 1000);
    next.Unlock();
    EXPECT_FALSE(Exists(dir.native(".job.db.lock")));
}

TEST(FileLock, UnusableLockFileIsAnErrorNotAWait) {
    kvtest::TempDir dir;
    CFileLock lock;
    EXPECT_FALSE(lock.Lock(dir.file(L"missing/job.db"), 5000));
    EXPECT_EQ(lock.nError(), ENOENT);
    ASSERT_EQ(::mkfifo(dir.native(".fifo.db.lock").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(lock.Lock(dir.file(L"fifo.db"), 5000));
    EXPECT_NE(lock.nError(), 0);
    EXPECT_LT(MsSince(start), 1000);
}
