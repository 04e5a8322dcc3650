// Shared pieces of the point-list readers: reasons, number fields, the checks
// of a point before it is stored, and delimited records.
#include "kvrtk/exchange/list_fields.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "db/db_text.h"
#include "kvrtk/platform/mfc/file.h"

namespace kvexchange {

std::string strInputError(const std::string& file, long long line, const std::string& reason) {
    if (line <= 0) return file + ": " + reason;
    return file + ": line " + std::to_string(line) + ": " + reason;
}

// Quotes at most 40 bytes of a field for a message, with control bytes and DEL shown as '?'; a
// longer field ends in "..." after the last whole character.
std::string strEchoField(std::string_view text) {
    constexpr size_t kMost = 40;
    std::string out = "\"";
    size_t i = 0;
    for (; i < text.size() && i < kMost; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    // i is the first byte not copied. If byte 40 is the third byte of a character that starts at
    // byte 38, the loop pops bytes 39 and 38, so the output keeps bytes 0 to 37.
    if (i < text.size()) {
        // Back to the start of the character that was cut.
        while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            --i;
            out.pop_back();
        }
        out += "...";
    }
    return out + "\"";
}

// value changes only on success. For example, " +1.5e3 " gives 1500; "+-1", "1 2" and "-inf" are
// refused; "1e400" fails because from_chars reports it out of range.
bool bReadNumber(std::string_view text, double& value) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
    }
    if (text.empty()) return false;
    // from_chars also reads "inf" and "nan"; a number field starts with a
    // digit, a point or a minus sign followed by one of them.
    const size_t first = text.front() == '-' ? 1 : 0;
    if (first >= text.size() || !((text[first] >= '0' && text[first] <= '9') || text[first] == '.')) return false;
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // The whole trimmed text must be used, so trailing characters such as "1.5m" make the field
    // fail.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

size_t nMaxNameBytes() { return kvdb::kMaxTextBytes; }

bool bNameFits(const CString& name) { return name.ToUtf8().size() <= nMaxNameBytes(); }

// The conversion failure counter is read before and after BLH84Get, so a conversion that failed
// during this call rejects the position even if it returned numbers. Latitude must lie within ±π/2
// and longitude within ±2π radians.
bool bOnGlobe(const CGPSPoint& position) {
    const unsigned long failures = nGetConvertFailures();
    const BLH blh = position.BLH84Get();
    constexpr double kHalfPi = 1.57079632679489661923;
    return nGetConvertFailures() == failures && std::isfinite(blh.B) && std::isfinite(blh.L) &&
           std::isfinite(blh.H) && std::fabs(blh.B) <= kHalfPi + 1e-12 && std::fabs(blh.L) <= 4 * kHalfPi;
}

// Checks the name, then the code, then the position; the first failure sets reason and returns
// false, and reason is left as it was on success.
bool bCheckListPoint(const CPointArray& point, std::string& reason) {
    if (!bNameFits(point.m_strName)) {
        reason = "the name is longer than the " + std::to_string(nMaxNameBytes()) + " bytes a point name can hold";
        return false;
    }
    if (!bNameFits(point.m_strCode)) {
        reason = "the code is longer than the " + std::to_string(nMaxNameBytes()) + " bytes a point code can hold";
        return false;
    }
    if (!bOnGlobe(point.m_GPSPoint)) {
        reason = "the position lies off the globe in the job's coordinate system";
        return false;
    }
    return true;
}

// All reading state is reset before any check, so a reader whose Open failed returns no lines from
// an earlier file.
bool CListLines::Open(const CString& path, std::string& error) {
    m_name = path.ToUtf8();
    m_text.clear();
    m_pos = 0;
    m_have = m_cut = false;
    m_line = 0;
    if (const std::string reason = kvNotRegularFileReason(path); !reason.empty()) {
        error = strInputError(m_name, 0, reason + ", not a regular file");
        return false;
    }
    // errno is cleared so that only an error from this open attempt is reported, and the message
    // leaves out the cause when none was set.
    errno = 0;
    if (m_file.Open(path, L"rt")) return true;
    const int why = errno;
    error = strInputError(m_name, 0, why ? std::string("cannot be opened (") + std::strerror(why) + ")"
                                         : std::string("cannot be opened"));
    return false;
}

// m_text buffers the read text, m_pos marks the start of the next line, m_have says unread text
// remains, and m_cut says the last piece filled CStdioFileCe::kMaxLineLength. A false result means
// either the end of input, with error untouched, or an overlong line, which sets error and drops
// the buffer.
bool CListLines::Next(CString& line, std::string& error) {
    auto tooLong = [&]() {
        error = strInputError(m_name, m_line + 1,
                              "the line is longer than " + std::to_string(kMaxListLineChars) + " characters");
        m_have = false;
        return false;
    };
    for (;;) {
        if (m_have) {
            const size_t cr = m_text.find(L'\r', m_pos);
            // The file cuts a very long line into pieces: the last line of a
            // piece may go on in the next one.
            if (cr != std::wstring::npos || !m_cut) {
                const size_t end = cr == std::wstring::npos ? m_text.size() : cr;
                if (end - m_pos > kMaxListLineChars) return tooLong();
                line = CString(std::wstring_view(m_text).substr(m_pos, end - m_pos));
                ++m_line;
                // A CR at the very end ends the last line; no empty one follows.
                if (cr == std::wstring::npos || (cr + 1 == m_text.size() && !m_cut))
                    m_have = false;
                else
                    m_pos = cr + 1;
                return true;
            }
            // A cut piece with no CR keeps its unfinished tail and appends the next piece to it. A
            // tail already over the limit fails at once rather than growing.
            if (m_text.size() - m_pos > kMaxListLineChars) return tooLong();
            m_text.erase(0, m_pos);
        } else {
            m_text.clear();
        }
        m_pos = 0;
        CString piece;
        if (!m_file.ReadString(piece)) {
            // At end of file a pending tail becomes the last line: clearing m_cut lets the next
            // pass return it.
            if (!m_have) return false;
            m_cut = false;
            continue;
        }
        m_cut = piece.GetLength() >= CStdioFileCe::kMaxLineLength;
        m_text += piece.str();
        m_have = true;
    }
}

// A line that ends inside quotes sets m_open and returns false with m_error empty; the next Feed
// continues that field after a '\n'. With ',' as separator, a, "b""c" , gives the fields a, b"c
// and an empty field.
bool CDelimitedSplitter::Feed(std::string_view line) {
    enum State { Start, Plain, Quoted, AfterQuote };
    State state = Start;
    m_error.clear();
    if (m_open) {
        m_field += '\n';  // the line end inside the quoted field
        state = Quoted;
    } else {
        m_fields.clear();
        m_field.clear();
    }
    // A blank that is also the separator is not skipped, so tab-separated empty fields survive.
    auto blank = [this](char c) { return (c == ' ' || c == '\t') && c != m_sep; };
    auto endField = [&]() {
        if (state == Plain)
            while (!m_field.empty() && blank(m_field.back())) m_field.pop_back();
        m_fields.push_back(std::move(m_field));
        m_field.clear();
        state = Start;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        switch (state) {
        case Start:
            if (c == m_sep) {
                endField();
            } else if (c == '"') {
                state = Quoted;
            } else if (!blank(c)) {
                m_field += c;
                state = Plain;
            }
            break;
        case Plain:
            if (c == m_sep)
                endField();
            else
                m_field += c;
            break;
        case Quoted:
            if (c != '"') {
                m_field += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                m_field += '"';
                ++i;
            } else {
                state = AfterQuote;
            }
            break;
        case AfterQuote:
            if (c == m_sep) {
                endField();
            } else if (!blank(c)) {
                // Fields are numbered from 1, counting those already finished.
                m_error = "text after the closing quote of field " + std::to_string(m_fields.size() + 1);
                m_open = false;
                return false;
            }
            break;
        }
    }
    if (state == Quoted) {
        m_open = true;
        return false;
    }
    m_open = false;
    endField();
    return true;
}

// Counts separators outside quotes. A semicolon wins ties with tab but not with comma, and tab
// must beat both, so a line with none of them, or equal counts of all three, gives ','.
char chGuessSeparator(std::string_view line) {
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        comma += c == ',';
        semicolon += c == ';';
        tab += c == '\t';
    }
    if (semicolon > comma && semicolon >= tab) return ';';
    if (tab > comma && tab > semicolon) return '\t';
    return ',';
}

}  // namespace kvexchange
