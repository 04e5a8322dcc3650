// CMyChar and CMyTChar: narrow (UTF-8, the system code page here) and wide
// copies of a text for the calls that need the other width.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <string>

#include "kvrtk/platform/mfc/cstring.h"

KVRTK_API_BEGIN

// A narrow copy of wide text.
class CMyChar {
public:
    CMyChar() = default;
    explicit CMyChar(const wchar_t* text) : m_text(CString(text).ToUtf8()) {}
    explicit CMyChar(const CString& text) : m_text(text.ToUtf8()) {}
    operator const char*() const { return m_text.c_str(); }
    const char* GetString() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }  // bytes
    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};

// A wide copy of narrow (UTF-8) text.
class CMyTChar {
public:
    CMyTChar() = default;
    explicit CMyTChar(const char* text) : m_text(CString::FromUtf8(text ? text : "")) {}
    explicit CMyTChar(const std::string& text) : m_text(CString::FromUtf8(text)) {}
    operator const wchar_t*() const { return m_text.GetString(); }
    operator const CString&() const { return m_text; }
    const wchar_t* GetString() const { return m_text.GetString(); }
    int GetLength() const { return m_text.GetLength(); }

private:
    CString m_text;
};

KVRTK_API_END
