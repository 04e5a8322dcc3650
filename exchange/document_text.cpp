// Shared rules of the whole-job documents: final file names, markup
// escaping, and the frame and grid unit they name.
#include "kvrtk/exchange_documents.h"

#include <cmath>
#include <cstdio>
#include <cwctype>
#include <sstream>
#include <string>
#include <string_view>

#include "kvrtk/platform/datum/kvdatum.h"

namespace kvrtk {

// Appends ext unless the path already ends with it, ignoring case. "plan.DXF" with ".dxf" is kept
// as it is, "plan" becomes "plan.dxf", and "plan.dxf.bak" becomes "plan.dxf.bak.dxf".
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

// Escapes the five markup characters. Other characters outside the range XML 1.0 allows become
// U+FFFD; surrogates are replaced one unit at a time, so where wchar_t is 16 bits a character
// beyond the BMP becomes two U+FFFD.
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

// Returns empty text when no new datum is in use. The frame counts as WGS84 when its identifier
// matches a default CFrameShift and its epoch is 0. The full text gives the display name with the
// identifier in parentheses, plus the epoch when it is non-zero.
FixFrameText FixFrameOfInstalledSystem() {
    FixFrameText text;
    const CDatumNew* system = bGetUseNewDatum() ? pGetNewDatum() : nullptr;
    if (!system) return text;
    const CFrameShift& frame = system->Frame;
    const CFrameShift plain;
    text.bWgs84 = frame.strFrame == plain.strFrame && frame.dEpoch == 0;
    text.strName = CString::FromUtf8(frame.strFrameName.empty() ? frame.strFrame : frame.strFrameName);
    std::ostringstream full;
    full << (frame.strFrameName.empty() ? frame.strFrame : frame.strFrameName + " (" + frame.strFrame + ")");
    if (frame.dEpoch != 0) full << " at epoch " << frame.dEpoch;
    text.strFull = CString::FromUtf8(full.str());
    return text;
}

}  // namespace kvrtk
