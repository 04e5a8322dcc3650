#include "tools/kvrtk/file_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/platform/mfc/file.h"

namespace kvtool {

bool CheckInputFile(const std::string& path, std::string& error) {
    const CString wide = CString::FromUtf8(path);
    if (const std::string reason = kvNotRegularFileReason(wide); !reason.empty()) {
        error = path + ": " + reason + ", not a regular file";
        return false;
    }
    return true;
}

bool CheckReadableFile(const std::string& path, std::string& error) {
    if (!CheckInputFile(path, error)) return false;
    const int fd = ::open(kvNativePath(CString::FromUtf8(path)).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    const int why = errno;
    error = path + (why == ENOENT ? std::string(": no such file")
                                  : std::string(": cannot be opened (") + std::strerror(why) + ")");
    return false;
}

bool CheckOutputFile(const std::string& path, std::string& error) {
    if (const std::string reason = kvNotRegularFileReason(CString::FromUtf8(path)); !reason.empty()) {
        error = path + ": " + reason + ", not a regular file; nothing is written there";
        return false;
    }
    return true;
}

std::string WriteFailureReason(const std::string& path, int savedErrno) {
    int why = savedErrno;
    if (why == 0) {
        // Try to make a file beside the target, as the writers do.
        const std::string native = kvNativePath(CString::FromUtf8(path));
        const size_t slash = native.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0                ? std::string("/")
                                                               : native.substr(0, slash);
        std::string probe = folder + "/.kvrtk-write-XXXXXX";
        const int fd = ::mkstemp(probe.data());
        if (fd < 0) {
            why = errno;
        } else {
            ::close(fd);
            ::unlink(probe.c_str());
        }
    }
    return why ? std::strerror(why) : std::string();
}

std::string WriteFailure(const std::string& path, int savedErrno) {
    const std::string why = WriteFailureReason(path, savedErrno);
    return path + ": cannot be written" + (why.empty() ? std::string() : " (" + why + ")");
}

bool ReadCappedLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    constexpr size_t kCap = static_cast<size_t>(CStdioFileCe::kMaxLineLength);
    std::streambuf* buffer = in.rdbuf();
    for (bool any = false;; any = true) {
        const int c = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any;
        }
        if (c == '\n') return true;
        if (line.size() < kCap)
            line.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
}

}  // namespace kvtool
