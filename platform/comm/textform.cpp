#include "kvrtk/platform/comm/textform.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace kvcomm {

namespace {

const wchar_t kLineEnd[] = L"\r\n";

// The number's characters with surrounding blanks removed; empty when the
// text holds anything but ASCII.
std::string AsciiTrimmed(const CString& text) {
    const std::wstring& s = text.str();
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == L' ' || s[b] == L'\t')) ++b;
    while (e > b && (s[e - 1] == L' ' || s[e - 1] == L'\t' || s[e - 1] == L'\r')) --e;
    std::string out;
    for (size_t i = b; i < e; ++i) {
        if (s[i] <= 0 || s[i] >= 0x80) return std::string();
        out.push_back(static_cast<char>(s[i]));
    }
    if (!out.empty() && out[0] == '+') {
        // The plus sign is dropped for the parsers below, which take none;
        // a second sign or a blank after it would then slip through as a
        // number ("+-5" read as -5), so such text is refused.
        out.erase(0, 1);
        if (!out.empty() && (out[0] == '+' || out[0] == '-' || out[0] == ' ' || out[0] == '\t')) return std::string();
    }
    return out;
}

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

template <class T>
void WriteShortest(const KvLineWriter& out, T value) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof(buf), value);
    std::wstring w(buf, ec == std::errc() ? ptr : buf);
    w += kLineEnd;
    out(w.c_str());
}

}  // namespace

void WriteLabel(const KvLineWriter& out, const wchar_t* label) {
    std::wstring w(label ? label : L"");
    w += kLineEnd;
    out(w.c_str());
}

void WriteValue(const KvLineWriter& out, const CString& value) {
    // A line end inside a value would split it into two lines on reading.
    std::wstring w = value.str();
    for (wchar_t& c : w) {
        if (c == L'\r' || c == L'\n') c = L' ';
    }
    w += kLineEnd;
    out(w.c_str());
}

void WriteInt(const KvLineWriter& out, long long value) {
    std::wstring w = std::to_wstring(value);
    w += kLineEnd;
    out(w.c_str());
}

void WriteFloat(const KvLineWriter& out, float value) { WriteShortest(out, value); }
void WriteDouble(const KvLineWriter& out, double value) { WriteShortest(out, value); }

bool ParseInt(const CString& text, int& value) {
    std::string t = AsciiTrimmed(text);
    if (t.empty()) return false;
    int v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size()) return false;
    value = v;
    return true;
}

bool ParseDouble(const CString& text, double& value) {
    std::string t = AsciiTrimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    double v = strtod_l(t.c_str(), &end, CLocale());
    if (end != t.c_str() + t.size()) return false;
    value = v;
    return true;
}

bool ParseFloat(const CString& text, float& value) {
    std::string t = AsciiTrimmed(text);
    if (t.empty()) return false;
    // Parsed straight to float: going through double could round twice.
    char* end = nullptr;
    float v = strtof_l(t.c_str(), &end, CLocale());
    if (end != t.c_str() + t.size()) return false;
    value = v;
    return true;
}

// When the digits as an integer stay within 2^53 and there are at most 22
// decimals (all that receivers send), the integer and the power of ten are
// both exact in a double, so their quotient is the correctly rounded value;
// this path carries the NMEA reader. Anything longer, and any number with an
// exponent, goes through from_chars, which rounds correctly too and ignores
// the locale.
bool ParseDecimal(std::string_view s, double& value, bool allowExponent) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = s.data();
    const char* const end = p + s.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const first = p;
    std::uint64_t mantissa = 0;
    for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    std::size_t digits = static_cast<std::size_t>(p - first);
    std::size_t decimals = 0;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        decimals = static_cast<std::size_t>(p - fraction);
        digits += decimals;
    }
    if (digits == 0) return false;
    bool exponent = false;
    if (allowExponent && p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        const char* const power = p;
        while (p != end && static_cast<unsigned char>(*p - '0') < 10) ++p;
        if (p == power) return false;
        exponent = true;
    }
    if (p != end) return false;
    // Up to 19 digits the integer cannot have wrapped.
    if (!exponent && digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && decimals <= 22) {
        const double v = static_cast<double>(mantissa) / kPow10[decimals];
        value = negative ? -v : v;
        return true;
    }
    const char* from = s.data();
    if (*from == '+') ++from;  // from_chars takes no plus sign
    double v = 0;
    const auto r = std::from_chars(from, end, v, exponent ? std::chars_format::general : std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
    value = v;
    return true;
}

BOOL ReadLabelled(const KvLineReader& in, CString& value) {
    CString label;
    if (!in(label)) return FALSE;
    return in(value) ? TRUE : FALSE;
}

BOOL ReadLabelledInt(const KvLineReader& in, int& value) {
    CString text;
    return ReadLabelled(in, text) && ParseInt(text, value) ? TRUE : FALSE;
}

BOOL ReadLabelledFloat(const KvLineReader& in, float& value) {
    CString text;
    return ReadLabelled(in, text) && ParseFloat(text, value) ? TRUE : FALSE;
}

BOOL ReadLabelledDouble(const KvLineReader& in, double& value) {
    CString text;
    return ReadLabelled(in, text) && ParseDouble(text, value) ? TRUE : FALSE;
}

}  // namespace kvcomm
