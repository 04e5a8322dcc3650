// Files and folders on the POSIX file system behind the framework's calls
// (GetFileAttributes, CreateDirectory) and the few path services that the
// kvrtk command and the libraries share: the program's own file, a fresh
// temporary folder, the resolved form of a path.
#include <dirent.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/win/win.h"

DWORD GetFileAttributesW(LPCWSTR path) {
    KvFileInfo info;
    return kvGetFileInfo(path, info) ? info.dwAttributes : INVALID_FILE_ATTRIBUTES;
}

BOOL CreateDirectoryW(LPCWSTR path, void* securityAttributes) {
    if (!path || !*path || securityAttributes) return FALSE;
    return ::mkdir(kvNativePath(path).c_str(), 0777) == 0 ? TRUE : FALSE;
}

CString kvCreateTempFolder(const CString& prefix) {
    // A prefix is a name, never a way into another folder.
    if (prefix.Find(L'/') >= 0 || prefix.Find(L'\\') >= 0) return CString();
    std::string pattern = "/tmp/" + kvNativePath(prefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) return CString();
    return CString::FromUtf8(pattern);
}

CString kvCanonicalPath(const CString& path) {
    if (path.IsEmpty()) return CString();
    std::error_code ec;
    // Made absolute first: a relative path whose first part does not exist
    // would otherwise come back relative.
    const std::filesystem::path absolute = std::filesystem::absolute(kvNativePath(path), ec);
    if (ec) return CString();
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
    if (ec) return CString();
    return CString::FromUtf8(resolved.string());
}

CString kvGetExecutablePath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return CString();
    return CString::FromUtf8(std::string(buf, static_cast<size_t>(n)));
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
    if (!existing || !*existing || !newName || !*newName) return FALSE;
    const std::string from = kvNativePath(existing);
    const std::string to = kvNativePath(newName);
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
        struct stat st;
        if (::lstat(to.c_str(), &st) == 0) return FALSE;
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? TRUE : FALSE;
}

CString kvCreateTempFile(const CString& pathPrefix) {
    if (pathPrefix.IsEmpty()) return CString();
    std::string pattern = kvNativePath(pathPrefix) + "XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return CString();
    ::close(fd);
    return CString::FromUtf8(pattern);
}

BOOL kvGetFileInfo(LPCWSTR path, KvFileInfo& info) {
    info = KvFileInfo();
    if (!path || !*path) return FALSE;
    const std::string native = kvNativePath(path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return FALSE;
    info.dwAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (::access(native.c_str(), W_OK) != 0) info.dwAttributes |= FILE_ATTRIBUTE_READONLY;
    info.bOrdinaryFile = S_ISREG(st.st_mode) ? TRUE : FALSE;
    info.uFileIndex = static_cast<unsigned long long>(st.st_ino);
    info.nLastWriteSeconds = static_cast<long long>(st.st_mtime);
    return TRUE;
}

std::vector<CString> kvListFolder(const CString& folder) {
    std::vector<CString> names;
    DIR* dir = ::opendir(folder.IsEmpty() ? "." : kvNativePath(folder).c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(CString::FromUtf8(name));
    }
    ::closedir(dir);
    return names;
}
