#include "kvrtk/platform/comm/textform.h"

#include <charconv>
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
    if (!out.empty() && out[0] == '+') out.erase(0, 1);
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
