// CString: the framework's wide text string, kept in a std::wstring.
// Format follows the framework's wide rules: %s and %c take wide arguments
// (%hs / %hc take narrow ones). Conversions to and from UTF-8 and UTF-16 are
// lossless for every valid Unicode scalar value.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <compare>
#include <cstdarg>
#include <string>
#include <string_view>

#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CString {
public:
    CString() = default;
    CString(const wchar_t* s) : m_str(s ? s : L"") {}
    CString(const wchar_t* s, int n) : m_str(s ? std::wstring(s, static_cast<size_t>(n < 0 ? 0 : n)) : std::wstring()) {}
    explicit CString(wchar_t ch, int repeat = 1) : m_str(static_cast<size_t>(repeat < 0 ? 0 : repeat), ch) {}
    CString(std::wstring s) : m_str(std::move(s)) {}
    CString(std::wstring_view s) : m_str(s) {}
    // Narrow text is taken as UTF-8 (the system code page of this platform).
    explicit CString(const char* utf8);

    // Size and access
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    wchar_t GetAt(int i) const;
    void SetAt(int i, wchar_t ch);
    wchar_t operator[](int i) const { return GetAt(i); }
    const wchar_t* GetString() const { return m_str.c_str(); }
    operator const wchar_t*() const { return m_str.c_str(); }
    const std::wstring& str() const { return m_str; }
    std::wstring& str() { return m_str; }

    // Raw buffer access: GetBuffer(n) gives room for n characters plus a
    // terminator; ReleaseBuffer(-1) takes the length up to the first NUL.
    wchar_t* GetBuffer(int minLength = 0);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    // Assignment and concatenation
    CString& operator=(const wchar_t* s) { m_str = s ? s : L""; return *this; }
    CString& operator=(wchar_t ch) { m_str.assign(1, ch); return *this; }
    CString& operator+=(const CString& s) { m_str += s.m_str; return *this; }
    CString& operator+=(const wchar_t* s) { if (s) m_str += s; return *this; }
    CString& operator+=(wchar_t ch) { m_str += ch; return *this; }
    void Append(const wchar_t* s) { if (s) m_str += s; }
    void AppendChar(wchar_t ch) { m_str += ch; }

    // Comparison: Compare is ordinal; CompareNoCase folds case first.
    int Compare(const wchar_t* s) const;
    int CompareNoCase(const wchar_t* s) const;
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.m_str == (b ? b : L""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_str <=> b.m_str; }

    // Pieces
    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const wchar_t* set) const;
    CString SpanExcluding(const wchar_t* set) const;
    CString Tokenize(const wchar_t* delims, int& start) const;

    // Search: -1 when not found
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* set) const;

    // Editing
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(wchar_t ch);
    CString& Trim(const wchar_t* set);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(const wchar_t* set);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(const wchar_t* set);
    int Replace(wchar_t oldCh, wchar_t newCh);
    int Replace(const wchar_t* oldStr, const wchar_t* newStr);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* s);
    int Delete(int index, int count = 1);
    void Truncate(int newLength);

    // printf-style formatting with the framework's wide conventions.
    void Format(const wchar_t* fmt, ...);
    void AppendFormat(const wchar_t* fmt, ...);
    void FormatV(const wchar_t* fmt, va_list args);

    // Encodings
    std::string ToUtf8() const;
    static CString FromUtf8(std::string_view utf8);
    std::u16string ToUtf16() const;
    static CString FromUtf16(std::u16string_view utf16);

private:
    std::wstring m_str;
};

inline CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
inline CString operator+(const CString& a, const wchar_t* b) { CString r(a); r += b; return r; }
inline CString operator+(const wchar_t* a, const CString& b) { CString r(a); r += b; return r; }
inline CString operator+(const CString& a, wchar_t b) { CString r(a); r += b; return r; }
inline CString operator+(wchar_t a, const CString& b) { CString r(a); r += b; return r; }

// Upper- and lower-casing of one character: ASCII, Latin-1, Greek, Cyrillic and
// the full-width Latin letters; CJK ideographs have no case and stay as they are.
wchar_t kvToUpper(wchar_t ch);
wchar_t kvToLower(wchar_t ch);

// Formats like CString::Format into a std::wstring.
std::wstring kvFormatV(const wchar_t* fmt, va_list args);

KVRTK_API_END
