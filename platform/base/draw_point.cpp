#include "kvrtk/platform/base/draw_point.h"

#include <utility>

IMPLEMENT_SERIAL(CDrawPoint, CDrawShape, 1)

CDrawPoint::CDrawPoint(const CString& name, const stDrawPt& pt, int symbol, COLORREF color)
    : m_strName(name), m_pt(pt), m_nSymbol(symbol) {
    m_color = color;
}

// Record version, colour, name, point, symbol.
void CDrawPoint::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_color << m_strName << m_pt << m_nSymbol;
        return;
    }
    // Read into a fresh record so that a failed read leaves this one as it was.
    CDrawPoint t;
    int version = 0;
    ar >> version >> t.m_color >> t.m_strName >> t.m_pt >> t.m_nSymbol;
    *this = std::move(t);
}
