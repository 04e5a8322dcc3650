// Shared rules of the whole-job documents: final file names and markup
// escaping.
#include "kvrtk/exchange_documents.h"

#include <cwctype>
#include <string>
#include <string_view>

namespace kvrtk {

CString strDocumentPath(const CString& path, LPCTSTR ext) {
    const std::wstring_view name(path.GetString(), path.GetLength());
    const std::wstring_view e(ext);
    if (name.size() >= e.size()) {
        bool same = true;
        for (size_t i = 0; i < e.size() && same; ++i)
            same = towupper(name[name.size() - e.size() + i]) == towupper(e[i]);
        if (same) return path;
    }
    CString out = path;
    out += ext;
    return out;
}

CString strMarkupEscape(const CString& text) {
    std::wstring out;
    out.reserve(text.GetLength());
    for (wchar_t c : std::wstring_view(text.GetString(), text.GetLength())) {
        const auto u = static_cast<unsigned long>(c);
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            case L'"': out += L"&quot;"; break;
            case L'\'': out += L"&#39;"; break;
            default:
                if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || (u >= 0xD800 && u <= 0xDFFF) ||
                    u == 0xFFFE || u == 0xFFFF || u > 0x10FFFF)
                    out += L'\xFFFD';
                else
                    out += c;
        }
    }
    return CString(std::move(out));
}

}  // namespace kvrtk
