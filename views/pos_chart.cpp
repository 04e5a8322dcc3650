// Position chart: background layers and fix dots.
#include "kvrtk/views/pos_chart.h"

CPosChart::CPosChart() { m_dcMem.CreateCompatibleDC(nullptr); }

CPosChart::~CPosChart() = default;

BOOL CPosChart::Create(CWnd* parent, const RECT& rect, UINT id) {
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id)) return FALSE;
    InvalidateCtrl();
    return 1;
}

void CPosChart::InvalidateCtrl() {
    CRect rc;
    GetClientRect(&rc);
    m_dcMem.DeleteDC();
    m_dcMem.CreateCompatibleDC(nullptr);
    m_bmpMem.DeleteObject();
    if (m_bmpMem.CreateBitmap(rc.Width(), rc.Height())) m_dcMem.SelectObject(&m_bmpMem);
    Redraw(TRUE);
}

void CPosChart::Redraw(int /*full*/) {
    if (!GetSafeHwnd()) return;
    vDrawBack();
    PasteBmp(nullptr);
}

CString CPosChart::strLabel(int circle) const {
    const double r = circle == 0 ? m_dHalfRange / 10.0 : circle == 1 ? m_dHalfRange / 2.0 : m_dHalfRange;
    CString text;
    text.Format(L"%.3fm", r);
    return text;
}

void CPosChart::vDrawBack() {
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    m_dcMem.FillSolidRect(rc, RGB(255, 255, 255));
    CGdiObject* oldBrush = m_dcMem.SelectStockObject(NULL_BRUSH);
    {
        CPen solid(PS_SOLID, 1, RGB(0, 0, 0));
        CPen* oldPen = m_dcMem.SelectObject(&solid);
        m_dcMem.Ellipse(0, 0, w, h);
        m_dcMem.Ellipse(w / 4, w / 4, w - w / 4, w - w / 4);
        m_dcMem.Ellipse(w / 2 - w / 20, w / 2 - w / 20, w / 2 + w / 20, w / 2 + w / 20);
        m_dcMem.SelectObject(oldPen);
    }
    {
        CPen dash(PS_DASH, 1, RGB(0, 0, 0));
        CPen* oldPen = m_dcMem.SelectObject(&dash);
        m_dcMem.Rectangle(0, 0, w, h);
        for (int y : {h / 4, h / 2, 3 * h / 4}) {
            m_dcMem.MoveTo(0, y);
            m_dcMem.LineTo(w, y);
        }
        for (int x : {w / 4, w / 2, 3 * w / 4}) {
            m_dcMem.MoveTo(x, 0);
            m_dcMem.LineTo(x, h);
        }
        m_dcMem.SelectObject(oldPen);
    }
    m_dcMem.SelectObject(oldBrush);
    // Each circle's label stands beside it on a white ground, so that neither
    // a circle nor a grid line runs through its text: the small and the middle
    // circle's just above their tops, right of the vertical centre line; the
    // outer circle's inside it against its right side, just above the
    // horizontal centre line (above its top there is no room).
    const int oldMode = m_dcMem.SetBkMode(OPAQUE);
    const COLORREF oldBack = m_dcMem.SetBkColor(RGB(255, 255, 255));
    const COLORREF oldColor = m_dcMem.SetTextColor(RGB(0, 0, 0));
    const UINT oldAlign = m_dcMem.SetTextAlign(TA_LEFT | TA_TOP);
    const auto size = [&](int circle) { return m_dcMem.GetTextExtent(strLabel(circle)); };
    const CSize small = size(0), middle = size(1), outer = size(2);
    m_dcMem.TextOut(w / 2 + 3, w / 2 - w / 20 - 2 - static_cast<int>(small.cy), strLabel(0));
    m_dcMem.TextOut(w / 2 + 3, w / 4 - 2 - static_cast<int>(middle.cy), strLabel(1));
    m_dcMem.TextOut(w - 3 - static_cast<int>(outer.cx), h / 2 - 2 - static_cast<int>(outer.cy), strLabel(2));
    m_dcMem.SetTextAlign(oldAlign);
    m_dcMem.SetTextColor(oldColor);
    m_dcMem.SetBkColor(oldBack);
    m_dcMem.SetBkMode(oldMode);
}

void CPosChart::vDrawPoint(const XYH& pos, BOOL bNewCenter) {
    if (!GetSafeHwnd()) return;
    if (bNewCenter) {
        CRect rc;
        GetClientRect(&rc);
        m_rectRange.vSetRange(pos.x - m_dHalfRange, pos.y - m_dHalfRange, pos.x + m_dHalfRange, pos.y + m_dHalfRange);
        m_rectRange.ModiRect(rc);
        vDrawBack();
    }
    if (m_rectRange.bIsEmpty()) return;  // no centre yet
    const CPoint c = m_rectRange.LPtoDP(pos.x, pos.y);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CBrush brush(RGB(0, 0, 255));
    CPen* oldPen = m_dcMem.SelectObject(&pen);
    CBrush* oldBrush = m_dcMem.SelectObject(&brush);
    m_dcMem.Ellipse(c.x - 2, c.y - 2, c.x + 2, c.y + 2);
    m_dcMem.SelectObject(oldPen);
    m_dcMem.SelectObject(oldBrush);
    PasteBmp(nullptr);
}

void CPosChart::PasteBmp(CDC* dc) { vCopyPicture(m_dcMem, dc); }

void CPosChart::OnPaint() {
    CPaintDC dc(this);
    PasteBmp(&dc);
}
