#include "tools/kvrtk/block_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "kvrtk/platform/base/stdiofilece.h"

namespace kvtool {

namespace {
constexpr std::size_t kBlock = 1 << 18;
constexpr std::size_t kCap = static_cast<std::size_t>(CStdioFileCe::kMaxLineLength);
}  // namespace

BlockLines::BlockLines(int fd, std::function<void()> beforeRead) : m_fd(fd), m_beforeRead(std::move(beforeRead)) {}

bool BlockLines::Fill() {
    if (m_end) return false;
    // What was handed out is dropped before the buffer grows.
    if (m_begin > 0) {
        m_buffer.erase(0, m_begin);
        m_begin = 0;
    }
    if (m_beforeRead) m_beforeRead();
    const std::size_t had = m_buffer.size();
    m_buffer.resize(had + kBlock);
    ssize_t n = 0;
    do {
        n = ::read(m_fd, m_buffer.data() + had, kBlock);
    } while (n < 0 && errno == EINTR);
    m_buffer.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n <= 0) m_end = true;
    return n > 0;
}

bool BlockLines::Next(std::string_view& line, bool& tooLong) {
    tooLong = false;
    std::size_t searched = 0;  // bytes of the line already looked at for its end
    for (;;) {
        const char* begin = m_buffer.data() + m_begin;
        const std::size_t have = m_buffer.size() - m_begin;
        if (const void* eol = std::memchr(begin + searched, '\n', have - searched)) {
            std::size_t length = static_cast<std::size_t>(static_cast<const char*>(eol) - begin);
            m_begin += length + 1;
            if (tooLong || length > kCap) {
                tooLong = true;
                length = std::min(length, kCap);
            }
            line = std::string_view(begin, length);
            return true;
        }
        // No line end yet. Past the cap only the first kCap bytes are kept:
        // the rest of the line is dropped as it comes in.
        if (have > kCap) {
            tooLong = true;
            m_buffer.resize(m_begin + kCap);
        }
        searched = m_buffer.size() - m_begin;
        if (!Fill()) {  // the end: what is left is the last line
            if (m_buffer.size() == m_begin) return false;
            line = std::string_view(m_buffer.data() + m_begin, m_buffer.size() - m_begin);
            m_begin = m_buffer.size();
            return true;
        }
    }
}

}  // namespace kvtool
