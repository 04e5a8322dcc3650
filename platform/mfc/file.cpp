#include "kvrtk/platform/mfc/file.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int causeFromErrno(int e) {
    switch (e) {
        case ENOENT: return CFileException::fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG: return CFileException::badPath;
        case EMFILE:
        case ENFILE: return CFileException::tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return CFileException::accessDenied;
        case ENOSPC:
        case EDQUOT: return CFileException::diskFull;
        case EIO: return CFileException::hardIO;
        default: return CFileException::genericException;
    }
}

[[noreturn]] void throwErrno(const CString& name) {
    int e = errno;
    throw CFileException(causeFromErrno(e), e, name);
}

// What a file type is called in a refusal; empty for a regular file.
const char* notRegularReason(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

int notRegularErrno(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

}  // namespace

std::string kvNativePath(const CString& path) {
    std::string s = path.ToUtf8();
    for (auto& c : s) {
        if (c == '\\') c = '/';
    }
    return s;
}

static int lastSeparator(const CString& path) {
    int a = path.ReverseFind(L'\\');
    int b = path.ReverseFind(L'/');
    return a > b ? a : b;
}

CString kvFolderOf(const CString& path) {
    int i = lastSeparator(path);
    return i < 0 ? CString() : path.Left(i);
}

CString kvFileNameOf(const CString& path) { return path.Mid(lastSeparator(path) + 1); }

CString kvExtensionOf(const CString& path) {
    CString name = kvFileNameOf(path);
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? CString() : name.Mid(dot);
}

bool kvHasExtension(const CString& path, LPCTSTR ext) { return kvExtensionOf(path).CompareNoCase(ext) == 0; }

CString kvReplaceExtension(const CString& path, LPCTSTR ext) {
    CString e = kvExtensionOf(path);
    return path.Left(path.GetLength() - e.GetLength()) + ext;
}

bool kvFileExists(const CString& path) {
    struct stat st;
    return ::stat(kvNativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string kvNotRegularFileReason(const CString& path) {
    struct stat st;
    if (::stat(kvNativePath(path).c_str(), &st) != 0) return std::string();
    return notRegularReason(st.st_mode);
}

// ---------------------------------------------------------------- CFile

CFile::CFile(LPCTSTR fileName, UINT openFlags) {
    CFileException e;
    if (!Open(fileName, openFlags, &e)) throw e;
}

CFile::~CFile() {
    if (m_fd >= 0) ::close(m_fd);
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    if (m_fd >= 0) Close();
    m_strFileName = fileName ? fileName : L"";
    const std::string native = kvNativePath(m_strFileName);
    auto refuse = [&](int cause, int osError) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        if (error) *error = CFileException(cause, osError, m_strFileName);
        return FALSE;
    };
    // Something other than a regular file is refused before it is opened:
    // opening a FIFO waits for a writer, and a device may act on an open.
    struct stat st;
    if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return refuse(CFileException::accessDenied, notRegularErrno(st.st_mode));
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (openFlags & 3) {
        case modeWrite: flags |= O_WRONLY; break;
        case modeReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
    }
    m_fd = ::open(native.c_str(), flags, 0666);
    if (m_fd < 0) return refuse(causeFromErrno(errno), errno);
    // The same check on what was opened, in case the path changed meanwhile.
    if (::fstat(m_fd, &st) != 0) return refuse(causeFromErrno(errno), errno);
    if (!S_ISREG(st.st_mode)) return refuse(CFileException::accessDenied, notRegularErrno(st.st_mode));
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    return TRUE;
}

void CFile::Close() {
    if (m_fd >= 0) {
        int rc = ::close(m_fd);
        m_fd = -1;
        if (rc != 0) throwErrno(m_strFileName);
    }
}

void CFile::Abort() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

UINT CFile::Read(void* buffer, UINT count) {
    size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(m_strFileName);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

void CFile::Write(const void* buffer, UINT count) {
    size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(m_fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(m_strFileName);
        }
        done += static_cast<size_t>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    int whence = from == current ? SEEK_CUR : (from == end ? SEEK_END : SEEK_SET);
    off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (r < 0) throw CFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetLength() const {
    struct stat st;
    if (::fstat(m_fd, &st) != 0) throwErrno(m_strFileName);
    return static_cast<ULONGLONG>(st.st_size);
}

ULONGLONG CFile::GetPosition() const {
    off_t r = ::lseek(m_fd, 0, SEEK_CUR);
    if (r < 0) throw CFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(r);
}

void CFile::SetLength(ULONGLONG newLength) {
    if (::ftruncate(m_fd, static_cast<off_t>(newLength)) != 0) throwErrno(m_strFileName);
}

void CFile::Flush() {
    if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL) throwErrno(m_strFileName);
}

void CFile::Remove(LPCTSTR fileName) {
    if (::unlink(kvNativePath(fileName).c_str()) != 0) throwErrno(fileName);
}

void CFile::Rename(LPCTSTR oldName, LPCTSTR newName) {
    if (::rename(kvNativePath(oldName).c_str(), kvNativePath(newName).c_str()) != 0) throwErrno(oldName);
}

// ---------------------------------------------------------------- CMemFile

UINT CMemFile::Read(void* buffer, UINT count) {
    size_t n = m_pos >= m_data.size() ? 0 : std::min<size_t>(count, m_data.size() - m_pos);
    if (n) std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (m_pos + count > m_data.size()) m_data.resize(m_pos + count);
    if (count) std::memcpy(m_data.data() + m_pos, buffer, count);
    m_pos += count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base = from == current ? static_cast<LONGLONG>(m_pos)
                                    : (from == end ? static_cast<LONGLONG>(m_data.size()) : 0);
    LONGLONG target = base + offset;
    if (target < 0) throw CFileException(CFileException::badSeek);
    m_pos = static_cast<size_t>(target);
    return m_pos;
}

void CMemFile::SetLength(ULONGLONG newLength) {
    m_data.resize(static_cast<size_t>(newLength));
    if (m_pos > m_data.size()) m_pos = m_data.size();
}

// ---------------------------------------------------------------- temporary files

namespace {

constexpr size_t kTempSuffix = 6;        // letters or digits after ".TARGETNAME."
constexpr const char* kJournal = "-journal";  // SQLite's rollback journal beside a database

bool isSuffixChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The target name that a folder entry is a temporary file of (".NAME.XXXXXX"
// or its journal ".NAME.XXXXXX-journal"); empty when it is none.
std::string tempOwnerOf(std::string entry, bool& journal) {
    const size_t j = std::strlen(kJournal);
    journal = entry.size() > j && entry.compare(entry.size() - j, j, kJournal) == 0;
    if (journal) entry.resize(entry.size() - j);
    if (entry.size() < kTempSuffix + 3 || entry[0] != '.') return std::string();
    const size_t dot = entry.size() - kTempSuffix - 1;
    if (entry[dot] != '.') return std::string();
    for (size_t i = dot + 1; i < entry.size(); ++i)
        if (!isSuffixChar(entry[i])) return std::string();
    return entry.substr(1, dot - 1);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Removes a temporary file and its journal when its writer is gone: its lock
// is free; returns how many files went. The lock is taken before the file
// goes, and the path must still name the file that was locked, so a writer
// that has just created (and not yet locked) its file notices the removal and
// makes another (see createLockedTemp).
int removeIfWriterGone(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    int removed = 0;
    struct stat opened, named;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
        removed += ::unlink((path + kJournal).c_str()) == 0 ? 1 : 0;
        removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
    }
    ::close(fd);
    return removed;
}

// Removes, among the given entries of folder (temporary names of one
// target), the files of writers that are gone and journals without their file.
int removeStale(const std::string& folder, const std::vector<std::string>& entries) {
    int removed = 0;
    for (const std::string& entry : entries) {
        bool journal = false;
        tempOwnerOf(entry, journal);
        const std::string path = joinPath(folder, entry);
        if (!journal) {
            removed += removeIfWriterGone(path);
            continue;
        }
        const std::string file = path.substr(0, path.size() - std::strlen(kJournal));
        struct stat st;
        if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT && ::lstat(path.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
    }
    return removed;
}

// The temporary names in a folder, by the target they belong to.
std::map<std::string, std::vector<std::string>> tempNamesIn(const std::string& folder) {
    std::map<std::string, std::vector<std::string>> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    while (const dirent* e = ::readdir(dir)) {
        bool journal = false;
        std::string owner = tempOwnerOf(e->d_name, journal);
        if (!owner.empty()) found[owner].push_back(e->d_name);
    }
    ::closedir(dir);
    return found;
}

// The folders this process has looked through, with the temporary names it
// found there and has not yet dealt with: each folder is read once, so that
// writing many files into one folder costs time linear in their number.
struct TempNameCache {
    std::mutex mutex;
    std::set<std::string> seen;
    std::map<std::string, std::map<std::string, std::vector<std::string>>> pending;
};

TempNameCache& tempNameCache() {
    static TempNameCache cache;
    return cache;
}

void removeStaleTempsOnce(const std::string& target) {
    const std::string folder = folderOf(target);
    std::vector<std::string> entries;
    {
        TempNameCache& cache = tempNameCache();
        std::lock_guard<std::mutex> hold(cache.mutex);
        if (cache.seen.insert(folder).second) cache.pending[folder] = tempNamesIn(folder);
        auto& names = cache.pending[folder];
        auto it = names.find(nameOf(target));
        if (it == names.end()) return;
        entries = std::move(it->second);
        names.erase(it);
    }
    removeStale(folder, entries);
}

// Follows symbolic links from path to the path of the file they name (which
// need not exist yet); false for a loop or a link that cannot be read.
bool followLinks(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) return false;
        link.resize(static_cast<size_t>(n));
        path = (!link.empty() && link[0] == '/') ? link : joinPath(folderOf(path), link);
    }
    errno = ELOOP;
    return false;
}

// Creates the temporary file of target, open for writing and locked; -1
// with errno set when the folder cannot take it.
int createLockedTemp(const std::string& target, std::string& tempPath) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string tmpl = joinPath(folderOf(target), "." + nameOf(target) + "." + std::string(kTempSuffix, 'X'));
        const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        // A clean-up that found the file between its creation and this lock
        // has removed it: the name no longer leads to it, so make another.
        struct stat st;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            tempPath = tmpl;
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace

int kvRemoveStaleTempFiles(const CString& target) {
    std::string native = kvNativePath(target);
    if (native.empty() || !followLinks(native)) return 0;
    const std::string folder = folderOf(native);
    const auto names = tempNamesIn(folder);
    const auto it = names.find(nameOf(native));
    return it == names.end() ? 0 : removeStale(folder, it->second);
}

// ---------------------------------------------------------------- CAtomicFile

CAtomicFile::~CAtomicFile() { Abort(); }

BOOL CAtomicFile::Open(LPCTSTR targetName, UINT, CFileException* error) {
    Abort();
    m_strFileName = targetName ? targetName : L"";
    m_targetPath = kvNativePath(m_strFileName);
    auto fail = [&](int cause, int osError) {
        if (error) *error = CFileException(cause, osError, m_strFileName);
        return FALSE;
    };
    if (m_targetPath.empty()) return fail(CFileException::badPath, ENOENT);
    if (!followLinks(m_targetPath)) return fail(CFileException::badPath, errno);
    // Permissions (and owner) of the file being replaced; a new file gets
    // what the process's umask gives.
    mode_t mode = 0;
    bool replacing = false;
    struct stat st;
    if (::stat(m_targetPath.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return fail(CFileException::accessDenied, notRegularErrno(st.st_mode));
        mode = st.st_mode & 0777;
        replacing = true;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    removeStaleTempsOnce(m_targetPath);
    m_fd = createLockedTemp(m_targetPath, m_tempPath);
    if (m_fd < 0) return fail(causeFromErrno(errno), errno);
    ::fchmod(m_fd, mode);
    // A privileged process gives a replaced file back to its owner; for
    // others the call fails and the new file is theirs, as any file they write.
    if (replacing && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(m_fd, st.st_uid, st.st_gid) != 0)
        errno = 0;
    return TRUE;
}

CString CAtomicFile::GetTempPath() const { return CString::FromUtf8(m_tempPath); }

BOOL CAtomicFile::Commit() {
    if (m_fd < 0 || m_tempPath.empty()) return FALSE;
    bool ok = ::fsync(m_fd) == 0;
    // What is at the target now must still be a regular file or nothing.
    struct stat st;
    if (ok && ::lstat(m_targetPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        ok = false;
        errno = notRegularErrno(st.st_mode);
    }
    // Renamed while the temporary file is still locked, so that no clean-up
    // takes it for a leftover in between.
    if (ok) ok = ::rename(m_tempPath.c_str(), m_targetPath.c_str()) == 0;
    if (!ok) {
        Abort();
        return FALSE;
    }
    m_tempPath.clear();
    ::close(m_fd);  // the data is on the disk already
    m_fd = -1;
    // Make the rename itself durable.
    const std::string folder = folderOf(m_targetPath);
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return TRUE;
}

void CAtomicFile::Abort() {
    if (!m_tempPath.empty()) {
        // Removed while still locked, with the journal of a database built in it.
        ::unlink((m_tempPath + kJournal).c_str());
        ::unlink(m_tempPath.c_str());
    }
    m_tempPath.clear();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool kvWriteFileAtomically(const CString& path, const std::string& bytes) {
    CAtomicFile f;
    if (!f.Open(path)) return false;
    try {
        f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    } catch (const CFileException&) {
        return false;
    }
    return f.Commit() != FALSE;
}
