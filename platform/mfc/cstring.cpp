#include "kvrtk/platform/mfc/cstring.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <stdexcept>
#include <vector>

#include "kvrtk/platform/mfc/utf.h"

CString::CString(const char* utf8) : m_str(kvUtf8ToWide(utf8 ? std::string_view(utf8) : std::string_view())) {}

wchar_t CString::GetAt(int i) const {
    if (i < 0 || i >= GetLength()) throw std::out_of_range("CString::GetAt");
    return m_str[static_cast<size_t>(i)];
}

void CString::SetAt(int i, wchar_t ch) {
    if (i < 0 || i >= GetLength()) throw std::out_of_range("CString::SetAt");
    m_str[static_cast<size_t>(i)] = ch;
}

wchar_t* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) m_str.resize(static_cast<size_t>(minLength));
    return m_str.data();
}

wchar_t* CString::GetBufferSetLength(int length) {
    m_str.resize(static_cast<size_t>(length < 0 ? 0 : length));
    return m_str.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        m_str.resize(std::wcslen(m_str.c_str()));
    } else if (static_cast<size_t>(newLength) <= m_str.size()) {
        m_str.resize(static_cast<size_t>(newLength));
    }
}

int CString::Compare(const wchar_t* s) const {
    int c = m_str.compare(s ? s : L"");
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CString::CompareNoCase(const wchar_t* s) const {
    CString a(*this), b(s);
    a.MakeUpper();
    b.MakeUpper();
    return a.Compare(b);
}

CString CString::Left(int n) const {
    n = std::clamp(n, 0, GetLength());
    return CString(m_str.substr(0, static_cast<size_t>(n)));
}

CString CString::Right(int n) const {
    n = std::clamp(n, 0, GetLength());
    return CString(m_str.substr(m_str.size() - static_cast<size_t>(n)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::SpanIncluding(const wchar_t* set) const {
    size_t n = m_str.find_first_not_of(set ? set : L"");
    return CString(m_str.substr(0, n));
}

CString CString::SpanExcluding(const wchar_t* set) const {
    size_t n = m_str.find_first_of(set ? set : L"");
    return CString(m_str.substr(0, n));
}

CString CString::Tokenize(const wchar_t* delims, int& start) const {
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    std::wstring_view d(delims ? delims : L"");
    size_t b = m_str.find_first_not_of(d, static_cast<size_t>(start));
    if (b == std::wstring::npos) {
        start = -1;
        return CString();
    }
    size_t e = m_str.find_first_of(d, b);
    if (e == std::wstring::npos) e = m_str.size();
    start = static_cast<int>(e + 1);
    return CString(m_str.substr(b, e - b));
}

static int toIndex(size_t pos) { return pos == std::wstring::npos ? -1 : static_cast<int>(pos); }

int CString::Find(wchar_t ch, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    return toIndex(m_str.find(ch, static_cast<size_t>(start)));
}

int CString::Find(const wchar_t* sub, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    return toIndex(m_str.find(sub ? sub : L"", static_cast<size_t>(start)));
}

int CString::ReverseFind(wchar_t ch) const { return toIndex(m_str.rfind(ch)); }

int CString::FindOneOf(const wchar_t* set) const { return toIndex(m_str.find_first_of(set ? set : L"")); }

CString& CString::MakeUpper() {
    for (auto& c : m_str) c = kvToUpper(c);
    return *this;
}

CString& CString::MakeLower() {
    for (auto& c : m_str) c = kvToLower(c);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

static const wchar_t kSpaces[] = L" \t\r\n\v\f";

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(wchar_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const wchar_t* set) { return TrimRight(set).TrimLeft(set); }
CString& CString::TrimLeft() { return TrimLeft(kSpaces); }
CString& CString::TrimRight() { return TrimRight(kSpaces); }

CString& CString::TrimLeft(wchar_t ch) {
    wchar_t set[2] = {ch, 0};
    return TrimLeft(set);
}

CString& CString::TrimRight(wchar_t ch) {
    wchar_t set[2] = {ch, 0};
    return TrimRight(set);
}

CString& CString::TrimLeft(const wchar_t* set) {
    size_t b = m_str.find_first_not_of(set ? set : L"");
    m_str.erase(0, b == std::wstring::npos ? m_str.size() : b);
    return *this;
}

CString& CString::TrimRight(const wchar_t* set) {
    size_t e = m_str.find_last_not_of(set ? set : L"");
    m_str.erase(e == std::wstring::npos ? 0 : e + 1);
    return *this;
}

int CString::Replace(wchar_t oldCh, wchar_t newCh) {
    int n = 0;
    for (auto& c : m_str) {
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    }
    return n;
}

int CString::Replace(const wchar_t* oldStr, const wchar_t* newStr) {
    std::wstring_view from(oldStr ? oldStr : L"");
    std::wstring_view to(newStr ? newStr : L"");
    if (from.empty()) return 0;
    std::wstring out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_str.find(from, pos);
        if (hit == std::wstring::npos) break;
        out.append(m_str, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
        ++n;
    }
    if (n) {
        out.append(m_str, pos, std::wstring::npos);
        m_str.swap(out);
    }
    return n;
}

int CString::Remove(wchar_t ch) {
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, wchar_t ch) {
    index = std::clamp(index, 0, GetLength());
    m_str.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const wchar_t* s) {
    index = std::clamp(index, 0, GetLength());
    m_str.insert(static_cast<size_t>(index), s ? s : L"");
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index >= 0 && index < GetLength() && count > 0) {
        m_str.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    }
    return GetLength();
}

void CString::Truncate(int newLength) {
    if (newLength >= 0 && newLength < GetLength()) m_str.resize(static_cast<size_t>(newLength));
}

// The framework's wide printf takes %s and %c as wide arguments and %hs / %hc as
// narrow ones; the C library's wide printf takes them the other way round. The
// format is rewritten conversion by conversion before it reaches vswprintf.
static std::wstring translateFormat(const wchar_t* fmt) {
    std::wstring out;
    const wchar_t* p = fmt;
    while (*p) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        out += *p++;
        if (*p == L'%') {
            out += *p++;
            continue;
        }
        // flags, width, precision
        while (*p && std::wcschr(L"-+ #0", *p)) out += *p++;
        while (*p && (std::iswdigit(static_cast<wint_t>(*p)) || *p == L'*')) out += *p++;
        if (*p == L'.') {
            out += *p++;
            while (*p && (std::iswdigit(static_cast<wint_t>(*p)) || *p == L'*')) out += *p++;
        }
        // length modifiers
        std::wstring len;
        if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            len = L"ll";
            p += 3;
        } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
            p += 3;
        } else {
            while (*p && std::wcschr(L"hlLqjzt", *p)) len += *p++;
        }
        wchar_t conv = *p ? *p++ : 0;
        if (conv == L's' || conv == L'c') {
            if (len == L"h") {
                out += conv;  // narrow argument
            } else {
                out += L'l';
                out += conv;
            }
        } else if (conv == L'S' || conv == L'C') {
            out += static_cast<wchar_t>(conv == L'S' ? L's' : L'c');  // narrow argument
        } else if (conv) {
            out += len;
            out += conv;
        }
    }
    return out;
}

std::wstring kvFormatV(const wchar_t* fmt, va_list args) {
    if (!fmt) return std::wstring();
    std::wstring f = translateFormat(fmt);
    std::vector<wchar_t> buf(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        int n = std::vswprintf(buf.data(), buf.size(), f.c_str(), copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buf.size()) return std::wstring(buf.data(), static_cast<size_t>(n));
        if (buf.size() >= (size_t{1} << 26)) return std::wstring();  // malformed conversion: nothing sensible to print
        buf.resize(buf.size() * 4);
    }
}

void CString::FormatV(const wchar_t* fmt, va_list args) { m_str = kvFormatV(fmt, args); }

void CString::Format(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    m_str = kvFormatV(fmt, args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    m_str += kvFormatV(fmt, args);
    va_end(args);
}

std::string CString::ToUtf8() const { return kvWideToUtf8(m_str); }
CString CString::FromUtf8(std::string_view utf8) { return CString(kvUtf8ToWide(utf8)); }

std::u16string CString::ToUtf16() const {
    std::u16string out;
    out.reserve(m_str.size());
    for (wchar_t wc : m_str) {
        auto c = static_cast<char32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

CString CString::FromUtf16(std::u16string_view s) {
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out += static_cast<wchar_t>(c);
    }
    return CString(std::move(out));
}

// Simple one-to-one case pairs of the alphabets that survey names use.
wchar_t kvToUpper(wchar_t ch) {
    auto c = static_cast<char32_t>(ch);
    if (c >= U'a' && c <= U'z') return static_cast<wchar_t>(c - 32);
    if (c < 0x80) return ch;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<wchar_t>(c - 32);
    if (c == 0xFF) return static_cast<wchar_t>(0x178);
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return static_cast<wchar_t>(c & 1 ? c - 1 : c);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return static_cast<wchar_t>(c & 1 ? c : c - 1);
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<wchar_t>(c - 32);
    if (c >= 0x430 && c <= 0x44F) return static_cast<wchar_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F) return static_cast<wchar_t>(c - 80);
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<wchar_t>(c - 32);
    return ch;
}

wchar_t kvToLower(wchar_t ch) {
    auto c = static_cast<char32_t>(ch);
    if (c >= U'A' && c <= U'Z') return static_cast<wchar_t>(c + 32);
    if (c < 0x80) return ch;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<wchar_t>(c + 32);
    if (c == 0x178) return static_cast<wchar_t>(0xFF);
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return static_cast<wchar_t>(c & 1 ? c : c + 1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return static_cast<wchar_t>(c & 1 ? c + 1 : c);
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<wchar_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<wchar_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<wchar_t>(c + 80);
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<wchar_t>(c + 32);
    return ch;
}
