// Continuous-point track on a small map.
#include "kvrtk/views/cont_pt_graph.h"

#include "kvrtk/job.h"
#include "kvrtk/support.h"

CContPtGraph::CContPtGraph() = default;
CContPtGraph::~CContPtGraph() = default;

void CContPtGraph::vDrawPoint(XYH p) {
    // A point outside the range is neither drawn nor remembered, so the next visible point links
    // back to the last point that was drawn.
    if (!GetSafeHwnd() || !m_rectRange.InRange(p.x, p.y)) return;
    CPen pen(PS_SOLID, 1, 0xFF0000);
    CBrush brush(0xFF0000);
    CPen* oldPen = m_dcMem.SelectObject(&pen);
    CBrush* oldBrush = m_dcMem.SelectObject(&brush);
    const CPoint c = m_rectRange.LPtoDP(p.x, p.y);
    // The first point after a reset has nothing to link to; each later point is joined to the
    // previous one by a line.
    if (m_nDrawCount > 0) {
        m_dcMem.MoveTo(m_rectRange.LPtoDP(m_LastPt.x, m_LastPt.y));
        m_dcMem.LineTo(c);
    }
    m_dcMem.Ellipse(c.x - 2, c.y - 2, c.x + 2, c.y + 2);
    m_dcMem.SelectObject(oldPen);
    m_dcMem.SelectObject(oldBrush);
    ++m_nDrawCount;
    m_LastPt = p;
    PasteBmp(nullptr);
}

BOOL CContPtGraph::bGetAllRange() {
    if (!m_pDoc) return FALSE;
    int first = 1;
    m_rectRange.vSetEmpty();
    m_pDoc->bGetContDrawRect(first, &m_rectRange);
    return CMyGraph::bGetAllRange();
}

void CContPtGraph::Redraw(int full) {
    if (!GetSafeHwnd()) return;
    if (full) bGetAllRange();
    CRect rc;
    GetClientRect(&rc);
    m_dcMem.FillSolidRect(rc, RGB(255, 255, 255));
    // The count from the job decides whether the next vDrawPoint links to m_LastPt. With no job
    // the count is zero, so the next point starts a fresh track.
    m_nDrawCount = m_pDoc ? m_pDoc->nDrawContPT(&m_dcMem, &m_rectRange, &rc, m_LastPt) : 0;
    vDrawScaleText(&m_dcMem, &m_rectRange, rc);
    DrawCompass(&m_dcMem, 22, 22, 20, 0.0, 0.0, -1.0, -1.0);
    PasteBmp(nullptr);
}
