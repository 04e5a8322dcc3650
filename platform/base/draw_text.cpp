#include "kvrtk/platform/base/draw_text.h"

#include <utility>

IMPLEMENT_SERIAL(CDrawText, CDrawShape, 1)

CDrawText::CDrawText(const CString& text, const stDrawPt& pt, COLORREF color, int fontHeight)
    : m_strText(text), m_pt(pt), m_nFontHeight(fontHeight) {
    m_color = color;
}

// Record version, colour, text, point, font height.
void CDrawText::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_color << m_strText << m_pt << m_nFontHeight;
        return;
    }
    // Read into a fresh record so that a failed read leaves this one as it was.
    CDrawText t;
    int version = 0;
    ar >> version >> t.m_color >> t.m_strText >> t.m_pt >> t.m_nFontHeight;
    *this = std::move(t);
}
