#include "kvrtk/platform/base/draw_shppoint.h"

#include <utility>

IMPLEMENT_SERIAL(CShpPoint, CDrawShape, 1)

CShpPoint::CShpPoint(COLORREF color, int width) : m_nWidth(width) { m_color = color; }

// Record version, colour, name, pen width, closed flag, vertices.
void CShpPoint::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_color << m_strName << m_nWidth << m_bClosed;
        vWriteDrawPts(ar, m_pts);
        return;
    }
    // Read into locals so that a failed read leaves this shape as it was.
    int version = 0, width = 0;
    BOOL closed = FALSE;
    COLORREF color = 0;
    CString name;
    std::vector<stDrawPt> pts;
    ar >> version >> color >> name >> width >> closed;
    vReadDrawPts(ar, pts);
    m_color = color;
    m_strName = std::move(name);
    m_nWidth = width;
    m_bClosed = closed;
    m_pts = std::move(pts);
}
