#include "kvrtk/platform/base/stdiofilece.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <locale.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kvrtk/platform/base/textcodec.h"
#include "kvrtk/platform/mfc/file.h"

namespace {

constexpr size_t kBlockSize = 64 * 1024;

// Reads up to n bytes, retrying after interruptions; 0 at the end or on an error.
size_t ReadBlock(int fd, unsigned char* buf, size_t n) {
    for (;;) {
        ssize_t r = ::read(fd, buf, n);
        if (r >= 0) return static_cast<size_t>(r);
        if (errno != EINTR) return 0;
    }
}

// The leading part of a line that a number parser may look at: ASCII only,
// leading blanks skipped, a leading '+' dropped (the standard parsers refuse it).
std::string NumberText(const CString& line) {
    const std::wstring& s = line.str();
    size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
    std::string out;
    if (i < s.size() && s[i] == L'+') {
        ++i;
        if (i < s.size() && s[i] == L'-') return out;  // "+-" is not a number
    }
    for (; i < s.size() && s[i] > 0 && s[i] < 0x80 && out.size() < 512; ++i) out.push_back(static_cast<char>(s[i]));
    return out;
}

bool ParseInteger(const CString& line, long long lo, long long hi, long long& value) {
    std::string t = NumberText(line);
    long long v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ptr == t.data()) return false;
    if (ec == std::errc::result_out_of_range) v = (!t.empty() && t[0] == '-') ? lo : hi;
    value = v < lo ? lo : v > hi ? hi : v;
    return true;
}

}  // namespace

struct CStdioFileCe::Impl {
    // Reading
    int fd = -1;
    std::vector<unsigned char> raw;   // bytes read but not yet decoded
    std::wstring text;                // decoded characters
    size_t pos = 0;                   // first unread character of text
    size_t scan = 0;                  // where the search for the next line end resumes
    bool rawEnd = false;              // the file has no more bytes
    Encoding encoding = encNone;
    std::unique_ptr<kvbase::Gb18030Decoder> gb;

    // Writing
    std::unique_ptr<CAtomicFile> out;
    std::string wbuf;
    bool writeFailed = false;

    ~Impl() {
        if (fd >= 0) ::close(fd);
    }

    // Reads the next block and decodes what it can; false when nothing more comes.
    bool Fill() {
        if (rawEnd) return false;
        size_t keep = raw.size();
        raw.resize(keep + kBlockSize);
        size_t got = ReadBlock(fd, raw.data() + keep, kBlockSize);
        raw.resize(keep + got);
        if (got == 0) rawEnd = true;
        size_t used = 0;
        switch (encoding) {
            case encUtf16Le: used = kvbase::DecodeUtf16Le(raw.data(), raw.size(), rawEnd, text); break;
            case encGb18030: used = gb->Decode(raw.data(), raw.size(), rawEnd, text); break;
            default: used = kvbase::DecodeUtf8(raw.data(), raw.size(), rawEnd, text); break;
        }
        raw.erase(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(used));
        return got > 0 || used > 0;
    }

    // Drops the characters already handed out once they are the larger part,
    // so that the buffer stays small and each character is moved O(1) times.
    void Compact() {
        if (pos > kBlockSize && pos * 2 > text.size()) {
            text.erase(0, pos);
            scan -= pos;
            pos = 0;
        }
    }

    void FlushBuffer() {
        if (!out || wbuf.empty() || writeFailed) { wbuf.clear(); return; }
        try {
            out->Write(wbuf.data(), static_cast<UINT>(wbuf.size()));
        } catch (...) {
            writeFailed = true;
        }
        wbuf.clear();
    }
};

CStdioFileCe::CStdioFileCe() = default;

CStdioFileCe::~CStdioFileCe() { Close(); }

BOOL CStdioFileCe::Open(LPCTSTR path, const char* mode, UINT flags) {
    CString wideMode;
    for (const char* p = mode ? mode : ""; *p; ++p) wideMode += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return Open(path, wideMode.GetString(), flags);
}

BOOL CStdioFileCe::Open(LPCTSTR path, LPCTSTR mode, UINT /*flags*/) {
    Close();
    if (!path || !*path || !mode) return FALSE;
    bool read = mode[0] == L'r';
    bool write = mode[0] == L'w';
    if (!read && !write) return FALSE;
    for (const wchar_t* p = mode + 1; *p; ++p) {
        if (*p != L't' && *p != L'b') return FALSE;  // update and append modes are not offered
    }
    auto impl = std::make_unique<Impl>();
    if (write) {
        // The target is checked now, not at Close: a folder, device or FIFO
        // there is refused (see CAtomicFile).
        impl->out = std::make_unique<CAtomicFile>();
        try {
            if (!impl->out->Open(path)) return FALSE;
        } catch (...) {
            return FALSE;
        }
        m_impl = std::move(impl);
        m_path = path;
        m_encoding = encUtf8;
        return TRUE;
    }

    std::string native = kvNativePath(CString(path));
    // Regular files only: a FIFO would keep the open waiting for a writer and
    // a device such as /dev/zero would never end; neither is opened for reading.
    if (!kvNotRegularFileReason(CString(path)).empty()) return FALSE;
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return FALSE;
    impl->fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return FALSE;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    // The encoding: a byte-order mark decides; otherwise the whole file is
    // checked, and text that is not valid UTF-8 is taken as GB18030.
    unsigned char head[3] = {0, 0, 0};
    size_t headLen = 0;
    while (headLen < 3) {
        size_t got = ReadBlock(fd, head + headLen, 3 - headLen);
        if (got == 0) break;
        headLen += got;
    }
    off_t skip = 0;
    if (headLen >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        impl->encoding = encUtf8Bom;
        skip = 3;
    } else if (headLen >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        impl->encoding = encUtf16Le;
        skip = 2;
    } else {
        kvbase::Utf8Validator validator;
        validator.Feed(head, headLen);
        std::vector<unsigned char> block(kBlockSize);
        while (validator.valid) {
            size_t got = ReadBlock(fd, block.data(), block.size());
            if (got == 0) break;
            validator.Feed(block.data(), got);
        }
        if (validator.Finish()) {
            impl->encoding = encUtf8;
        } else {
            impl->encoding = encGb18030;
            impl->gb = std::make_unique<kvbase::Gb18030Decoder>();
        }
    }
    if (::lseek(fd, skip, SEEK_SET) != skip) return FALSE;
    m_encoding = impl->encoding;
    m_impl = std::move(impl);
    m_path = path;
    return TRUE;
}

BOOL CStdioFileCe::Close() {
    if (!m_impl) return TRUE;
    BOOL ok = TRUE;
    if (m_impl->out) {
        m_impl->FlushBuffer();
        try {
            if (m_impl->writeFailed) {
                m_impl->out->Abort();
                ok = FALSE;
            } else {
                ok = m_impl->out->Commit() ? TRUE : FALSE;
            }
        } catch (...) {
            ok = FALSE;
        }
    }
    m_impl.reset();
    m_path.Empty();
    m_encoding = encNone;
    return ok;
}

void CStdioFileCe::Abandon() {
    if (m_impl && m_impl->out) m_impl->writeFailed = true;
}

BOOL CStdioFileCe::IsOpen() const { return m_impl ? TRUE : FALSE; }
BOOL CStdioFileCe::IsReading() const { return m_impl && m_impl->fd >= 0 ? TRUE : FALSE; }
BOOL CStdioFileCe::IsWriting() const { return m_impl && m_impl->out ? TRUE : FALSE; }

BOOL CStdioFileCe::ReadString(CString& line) {
    line.Empty();
    if (!m_impl || m_impl->fd < 0) return FALSE;
    Impl& f = *m_impl;
    for (;;) {
        size_t nl = f.text.find(L'\n', f.scan);
        if (nl != std::wstring::npos) {
            size_t end = nl;
            if (end > f.pos && f.text[end - 1] == L'\r') --end;
            line = CString(std::wstring_view(f.text).substr(f.pos, end - f.pos));
            f.pos = f.scan = nl + 1;
            f.Compact();
            return TRUE;
        }
        f.scan = f.text.size();
        if (f.text.size() - f.pos >= static_cast<size_t>(kMaxLineLength)) {
            line = CString(std::wstring_view(f.text).substr(f.pos, kMaxLineLength));
            f.pos = f.scan = f.pos + kMaxLineLength;
            f.Compact();
            return TRUE;
        }
        if (!f.Fill()) {
            if (f.pos >= f.text.size()) return FALSE;
            // The last line has no line end.
            line = CString(std::wstring_view(f.text).substr(f.pos));
            f.pos = f.scan = f.text.size();
            return TRUE;
        }
    }
}

int CStdioFileCe::ReadInt(int* ok) {
    CString line;
    long long v = 0;
    bool good = ReadString(line) && ParseInteger(line, INT_MIN, INT_MAX, v);
    if (ok) *ok = good ? 1 : 0;
    return good ? static_cast<int>(v) : 0;
}

LONG CStdioFileCe::ReadLong(int* ok) {
    CString line;
    long long v = 0;
    bool good = ReadString(line) && ParseInteger(line, INT32_MIN, INT32_MAX, v);
    if (ok) *ok = good ? 1 : 0;
    return good ? static_cast<LONG>(v) : 0;
}

double CStdioFileCe::ReadDouble(int* ok) {
    CString line;
    double v = 0.0;
    bool good = false;
    if (ReadString(line)) {
        // strtod with the "C" locale: the decimal point is always '.', whatever
        // locale the host process has chosen.
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        std::string t = NumberText(line);
        char* end = nullptr;
        v = strtod_l(t.c_str(), &end, cLocale);
        good = end != t.c_str();
        if (!good) v = 0.0;
    }
    if (ok) *ok = good ? 1 : 0;
    return v;
}

BOOL CStdioFileCe::WriteString(const wchar_t* text) {
    if (!m_impl || !m_impl->out || m_impl->writeFailed) return FALSE;
    if (!text) return TRUE;
    kvbase::AppendUtf8(std::wstring_view(text), m_impl->wbuf);
    if (m_impl->wbuf.size() >= kBlockSize) m_impl->FlushBuffer();
    return m_impl->writeFailed ? FALSE : TRUE;
}

BOOL CStdioFileCe::WriteDouble(double value) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof(buf) - 3, value);
    if (ec != std::errc()) return FALSE;
    *ptr++ = '\r';
    *ptr++ = '\n';
    *ptr = '\0';
    std::wstring w(buf, ptr);
    return WriteString(w.c_str());
}

BOOL CStdioFileCe::Flush() {
    if (!m_impl || !m_impl->out) return FALSE;
    m_impl->FlushBuffer();
    return m_impl->writeFailed ? FALSE : TRUE;
}
