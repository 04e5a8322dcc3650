#include "tools/kvrtk/field_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "exchange/fixed_text.h"

namespace kvtool {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool ParseNumber(std::string_view text, double& value) {
    std::size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && isDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && isDigit(text[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != n) return false;  // also stops at an embedded NUL byte
    // The text is a plain decimal now: from_chars reads it correctly rounded
    // (as strtod does) but takes no plus sign.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    double v = 0;
    const auto r = std::from_chars(first, text.data() + n, v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large is refused; too small reads as the nearest double (maybe 0), as strtod gives it.
        const std::string copy(text);
        errno = 0;
        v = std::strtod(copy.c_str(), nullptr);
        if (!std::isfinite(v)) return false;
    } else if (r.ec != std::errc() || r.ptr != text.data() + n || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

bool ParseCode(const std::string& text, long max, long& value) {
    if (text.empty() || text.size() > 18) return false;
    long v = 0;
    for (char c : text) {
        if (!isDigit(c)) return false;
        v = v * 10 + (c - '0');
        if (v > max) return false;
    }
    if (v <= 0) return false;
    value = v;
    return true;
}

std::string EscapeField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

std::string EchoOf(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return EscapeField(text);
    std::size_t cut = limit;
    // Step back over UTF-8 continuation bytes so no character is cut in half.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return EscapeField(text.substr(0, cut)) + "...";
}

void AppendFixed(std::string& out, double value, int decimals) {
    const std::size_t at = out.size();
    kvexchange::vAppendFixed(out, value, decimals);
    // A negative value that rounds to zero loses its sign.
    if (out.size() > at && out[at] == '-' && out.find_first_not_of("0.", at + 1) == std::string::npos) out.erase(at, 1);
}

std::string Fixed(double value, int decimals) {
    std::string s;
    AppendFixed(s, value, decimals);
    return s;
}

}  // namespace kvtool
