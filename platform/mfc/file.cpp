#include "kvrtk/platform/mfc/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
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
    int flags = O_CLOEXEC;
    switch (openFlags & 3) {
        case modeWrite: flags |= O_WRONLY; break;
        case modeReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
    }
    m_fd = ::open(kvNativePath(m_strFileName).c_str(), flags, 0666);
    if (m_fd < 0) {
        if (error) *error = CFileException(causeFromErrno(errno), errno, m_strFileName);
        return FALSE;
    }
    struct stat st;
    if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        if (error) *error = CFileException(CFileException::accessDenied, EISDIR, m_strFileName);
        return FALSE;
    }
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

// ---------------------------------------------------------------- CAtomicFile

CAtomicFile::~CAtomicFile() { Abort(); }

BOOL CAtomicFile::Open(LPCTSTR targetName, UINT, CFileException* error) {
    Abort();
    m_strFileName = targetName ? targetName : L"";
    m_targetPath = kvNativePath(m_strFileName);
    std::filesystem::path target(m_targetPath);
    std::string folder = target.parent_path().string();
    if (folder.empty()) folder = ".";
    std::string tmpl = folder;
    tmpl.append("/.").append(target.filename().string()).append(".XXXXXX");
    m_fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (m_fd < 0) {
        if (error) *error = CFileException(causeFromErrno(errno), errno, m_strFileName);
        return FALSE;
    }
    // Keep the permissions a newly created file would get.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
    m_tempPath = tmpl;
    return TRUE;
}

BOOL CAtomicFile::Commit() {
    if (m_fd < 0 || m_tempPath.empty()) return FALSE;
    bool ok = ::fsync(m_fd) == 0;
    ok = (::close(m_fd) == 0) && ok;
    m_fd = -1;
    if (ok) ok = ::rename(m_tempPath.c_str(), m_targetPath.c_str()) == 0;
    if (!ok) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return FALSE;
    }
    m_tempPath.clear();
    // Make the rename itself durable.
    std::string folder = std::filesystem::path(m_targetPath).parent_path().string();
    int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return TRUE;
}

void CAtomicFile::Abort() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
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
