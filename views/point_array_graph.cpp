// The area view: polygon of the attached boundary, its range and its picture.
#include "kvrtk/views/point_array_graph.h"

CPointArrayGraph::CPointArrayGraph() = default;
CPointArrayGraph::~CPointArrayGraph() = default;

BOOL CPointArrayGraph::bGetAllRange() {
    // The vertices are read again from the element on each refit. Without an element, the earlier
    // range and vertices are kept.
    if (m_pAreaElement) {
        m_pAreaElement->vGetVertices(m_arrAreaPt);
        int first = 1;
        m_rectRange.vSetEmpty();
        for (const XYH& p : m_arrAreaPt) m_rectRange.vModiTheRange(first, p.x, p.y);
    }
    return CMyGraph::bGetAllRange();
}

int CPointArrayGraph::bDrawAreaElement() {
    // Without an element this returns FALSE, so Redraw clears the picture instead.
    if (!m_pAreaElement) return FALSE;
    CRect rc;
    GetClientRect(&rc);
    m_dcMem.FillSolidRect(rc, RGB(255, 255, 255));
    // A copy of the range is fitted to the client; m_rectRange keeps the extent.
    CRectRange range = m_rectRange;
    range.ModiRect(rc);
    std::vector<POINT> px;
    px.reserve(m_arrAreaPt.size());
    for (const XYH& p : m_arrAreaPt) {
        const CPoint c = range.LPtoDP(p.x, p.y);
        px.push_back({c.x, c.y});
    }
    CPen pen(PS_SOLID, 1, 0xFF0000);
    CBrush brush(0xFF0000);
    CPen* oldPen = m_dcMem.SelectObject(&pen);
    CBrush* oldBrush = m_dcMem.SelectObject(&brush);
    // Polygon closes the shape from the last vertex to the first and fills it with the same blue.
    if (!px.empty()) m_dcMem.Polygon(px.data(), static_cast<int>(px.size()));
    m_dcMem.SelectObject(oldPen);
    m_dcMem.SelectObject(oldBrush);
    return TRUE;
}

void CPointArrayGraph::Redraw(int full) {
    if (!GetSafeHwnd()) return;
    if (full) bGetAllRange();
    // The picture is left empty when there is no element.
    if (!bDrawAreaElement()) vClearMem();
    PasteBmp(nullptr);
}
