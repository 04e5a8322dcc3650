// Distance between two points or from a point to a line, and its small map.
#include "kvrtk/views/com_dist_graph.h"

#include <cmath>

#include "kvrtk/support.h"
#include "support/language_label.h"

CComDistGraph::CComDistGraph() = default;
CComDistGraph::~CComDistGraph() = default;

// Only mode 1 stores a result: the foot of the perpendicular from the first point to m_pLine, kept
// only when bPt2Line succeeds. In mode 0 the result list stays empty, and the distance is worked
// out from the two points when the text is asked for.
void CComDistGraph::vComDist() {
    m_arrResult.clear();
    if (m_nMode == 1 && m_pLine && !m_arrPts.empty()) {
        XYH foot;
        if (CLineArray::bPt2Line(m_arrPts[0], m_pLine, foot)) m_arrResult.push_back(foot);
    }
}

// Gives an empty string unless the stored state fits the mode: exactly two points in mode 0, or
// one point and one foot in mode 1. The foot comes from vComDist, so in mode 1 that call must come
// first.
CString CComDistGraph::strComDist() const {
    CString text;
    if (m_nMode == 0 && m_arrPts.size() == 2) {
        // Plane distance only, with h ignored. For example, from (0,0) to (3,4) the text reads
        // 5.000.
        const double d = std::hypot(m_arrPts[1].x - m_arrPts[0].x, m_arrPts[1].y - m_arrPts[0].y);
        text.Format(kvsupport::pszLabel(L"Computed H. Dist:\r\n%.3f\r\n", L"计算的平距:\r\n%.3f\r\n",
                                        L"計算的平距:\r\n%.3f\r\n"),
                    d);
    } else if (m_nMode == 1 && m_arrPts.size() == 1 && m_arrResult.size() == 1) {
        const XYH& p = m_arrPts[0];
        const XYH& f = m_arrResult[0];
        const double d = std::hypot(f.x - p.x, f.y - p.y);
        // The English text names the distance only; the foot point's
        // coordinates follow in the Chinese texts.
        text.Format(kvsupport::pszLabel(L"Computed H. Dist:\r\n%.3f\r\n",
                                        L"计算的平距:\r\n%.3f\r\n垂足坐标为:\r\nx:%.3f\r\ny:%.3f\r\nh:%.3f\r\n",
                                        L"計算的平距:\r\n%.3f\r\n垂足坐標爲:\r\nx:%.3f\r\ny:%.3f\r\nh:%.3f\r\n"),
                    d, f.x, f.y, f.h);
    }
    return text;
}

// The range takes in the points, the foot and, in mode 1, both end points of the line, so the
// whole line stays in view and not only the perpendicular.
BOOL CComDistGraph::bGetAllRange() {
    int first = 1;
    m_rectRange.vSetEmpty();
    for (const XYH& p : m_arrPts) m_rectRange.vModiTheRange(first, p.x, p.y);
    for (const XYH& p : m_arrResult) m_rectRange.vModiTheRange(first, p.x, p.y);
    if (m_nMode == 1 && m_pLine) {
        XYH a, b;
        if (m_pLine->bGetStartPt(a)) m_rectRange.vModiTheRange(first, a.x, a.y);
        if (m_pLine->bGetEndPt(b)) m_rectRange.vModiTheRange(first, b.x, b.y);
    }
    return CMyGraph::bGetAllRange();
}

namespace {

// A dashed blue line between two world points, each marked with a circle of
// three pixels.
void vDrawLink(CDC& dc, const CRectRange& range, const XYH& a, const XYH& b) {
    // COLORREF keeps blue in its high byte, so 0xFF0000 gives the blue pen.
    CPen dash(PS_DASH, 1, 0xFF0000);
    CPen* oldPen = dc.SelectObject(&dash);
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    const CPoint pa = range.LPtoDP(a.x, a.y), pb = range.LPtoDP(b.x, b.y);
    dc.MoveTo(pa);
    dc.LineTo(pb);
    // Each box runs 3 pixels either side of the end point, which gives the circle; the null brush
    // leaves it hollow.
    for (const CPoint& p : {pa, pb}) dc.Ellipse(p.x - 3, p.y - 3, p.x + 3, p.y + 3);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

}  // namespace

void CComDistGraph::Redraw(int full) {
    if (!GetSafeHwnd()) return;
    if (full) bGetAllRange();
    CRect rc;
    GetClientRect(&rc);
    m_dcMem.FillSolidRect(rc, RGB(255, 255, 255));
    // m_nDraw only gates the link and the line; the white background, the scale text and the
    // compass are drawn either way.
    if (m_nDraw) {
        if (m_nMode == 0 && m_arrPts.size() >= 2) {
            vDrawLink(m_dcMem, m_rectRange, m_arrPts[0], m_arrPts[1]);
        } else if (m_nMode == 1 && m_pLine && !m_arrPts.empty() && !m_arrResult.empty()) {
            vDrawLink(m_dcMem, m_rectRange, m_arrPts[0], m_arrResult[0]);
            // The line is drawn after the link, so it lies over the dashed segment where they
            // meet.
            m_pLine->Draw(&m_rectRange, &m_dcMem, &rc, 0, 20);
        }
    }
    vDrawScaleText(&m_dcMem, &m_rectRange, rc);
    DrawCompass(&m_dcMem, 22, 22, 20, 0.0, 0.0, -1.0, -1.0);
    PasteBmp(nullptr);
}
