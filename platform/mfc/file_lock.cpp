#include "kvrtk/platform/mfc/file_lock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "kvrtk/platform/mfc/file.h"

namespace {

// How often a waiting Lock looks again.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// The process id written in a lock file; 0 when it holds none.
long pidIn(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && pid > 0 ? pid : 0;
}

}  // namespace

CFileLock::~CFileLock() { Unlock(); }

CString CFileLock::strLockPathOf(const CString& guarded) {
    const CString folder = kvFolderOf(guarded);
    const CString name = L"." + kvFileNameOf(guarded) + L".lock";
    const bool rooted = !guarded.IsEmpty() && (guarded[0] == L'/' || guarded[0] == L'\\');
    if (folder.IsEmpty()) return rooted ? L"/" + name : name;
    return folder + L"/" + name;
}

BOOL CFileLock::Lock(const CString& guarded, DWORD waitMs) {
    Unlock();
    m_nHolderPid = 0;
    m_nError = 0;
    m_strLockPath = strLockPathOf(guarded);
    const std::string path = kvNativePath(m_strLockPath);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            m_nError = errno;
            return FALSE;
        }
        struct stat opened;
        const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
        if (!regular) {
            m_nError = EINVAL;  // something else has taken the lock file's name
            ::close(fd);
            return FALSE;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before may have let go and removed this file after
            // it was opened here: then the lock is on a file nobody else can
            // find, and the path must be opened again.
            struct stat named;
            if (::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
                const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
                // Who holds it is only information for those who wait: a lock
                // file that cannot take it still locks.
                if (::ftruncate(fd, 0) == 0) {
                    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
                }
                m_fd = fd;
                return TRUE;
            }
            ::close(fd);
            continue;
        }
        const int why = errno;
        if (why != EWOULDBLOCK && why != EINTR) {
            m_nError = why;
            ::close(fd);
            return FALSE;
        }
        m_nHolderPid = pidIn(fd);
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline) return FALSE;
        std::this_thread::sleep_for(kPollInterval);
    }
}

void CFileLock::Unlock() {
    if (m_fd < 0) return;
    // Removed while still held: whoever opens the path afterwards makes a new
    // lock file, and whoever opened the old one sees that it is gone.
    ::unlink(kvNativePath(m_strLockPath).c_str());
    ::close(m_fd);
    m_fd = -1;
}
