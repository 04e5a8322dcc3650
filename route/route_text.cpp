// Shared pieces of the route code (see route_text.h).
#include "route/route_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cwchar>

#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/platform/win/win.h"

namespace kvroute {

void vShowMessage(const CString& text) { MessageBox(nullptr, text, L"提示", MB_OK); }

std::wstring KeyOf(const CString& name) {
    CString up(name);
    up.MakeUpper();
    return up.str();
}

// The value is checked after every digit, so it never grows past 10 × 999999999 + 9 before
// saturating. Example: "12a" gives 12.
int nLeadingNumber(const CString& text, int start) {
    constexpr int kMax = 999999999;
    long long value = 0;
    for (int i = start; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9') break;
        value = value * 10 + (c - L'0');
        if (value > kMax) return kMax;
    }
    return static_cast<int>(value);
}

bool bParseDouble(const CString& field, double& value) {
    CString t(field);
    t.Trim();
    if (t.IsEmpty()) return false;
    wchar_t* end = nullptr;
    const double v = std::wcstod(t.GetString(), &end);
    // The call rejects no conversion, trailing text, infinity and NaN, and leaves value untouched
    // on failure.
    if (end == t.GetString() || *end != L'\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

CString strBaseName(const CString& path) {
    const int dot = path.ReverseFind(L'.');
    // A dot before the last separator belongs to a folder. Example: "C:\a.b\route" is returned
    // whole, while "route.txt" gives "route".
    const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
    if (dot < 0 || dot < slash) return path;
    return path.Left(dot);
}

bool bWriteWholeFile(const CString& path, const std::wstring& text) {
    CStdioFileCe file;
    // The || chain stops at the first failure, so Close is not called after a failed Open or
    // WriteString.
    if (!file.Open(path, "wt") || !file.WriteString(text.c_str()) || !file.Close()) {
        CString msg;
        msg.Format(L"文件%s无法写入,请核实...", path.GetString());
        vShowMessage(msg);
        return false;
    }
    return true;
}

void vAppendF(std::wstring& out, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    CString piece;
    // FormatV consumes the list, so va_end follows only after it.
    piece.FormatV(format, args);
    va_end(args);
    out += piece.str();
}

}  // namespace kvroute
