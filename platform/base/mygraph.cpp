// The map window base: off-screen picture, pan and zoom by touch, compass and markers.
#include "kvrtk/platform/base/mygraph.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <numbers>

namespace {

// Movement of up to 4 pixels on both axes still counts as a tap, because the test is <=; 5 pixels
// on either axis starts a drag.
constexpr int kDragThreshold = 4;  // pixels a finger may wander before a tap becomes a drag
constexpr double kPi = std::numbers::pi;

// The point at distance r from (x, y) in the direction a (clockwise from the top).
CPoint Polar(int x, int y, double r, double a) {
    // Screen y grows downward, so the cosine term is subtracted. For r = 10, a = 0 gives (x, y -
    // 10), straight up, and a = pi/2 gives (x + 10, y).
    return CPoint(x + static_cast<int>(std::lround(r * std::sin(a))), y - static_cast<int>(std::lround(r * std::cos(a))));
}

}  // namespace

CMyGraph::CMyGraph() { m_dcMem.CreateCompatibleDC(nullptr); }

CMyGraph::~CMyGraph() = default;

BOOL CMyGraph::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(nullptr, nullptr, style, rect, parent, id)) return FALSE;
    InvalidateCtrl(TRUE);
    return TRUE;
}

void CMyGraph::InvalidateCtrl(BOOL full) {
    CRect rc;
    GetClientRect(&rc);
    // The DC is deleted and recreated before the bitmap is deleted, which releases the old bitmap
    // from it. When CreateBitmap fails, for example for an empty client, no bitmap is selected and
    // Redraw still runs.
    m_dcMem.DeleteDC();
    m_dcMem.CreateCompatibleDC(nullptr);
    m_bmpMem.DeleteObject();
    if (m_bmpMem.CreateBitmap(rc.Width(), rc.Height())) m_dcMem.SelectObject(&m_bmpMem);
    Redraw(full);
    Invalidate();
}

void CMyGraph::Redraw(int full) {
    // Redraw can be reached before Create, when there is no window and no client size, so it does
    // nothing then.
    if (!GetSafeHwnd()) return;
    if (full) bGetAllRange();
    vClearMem();
    PasteBmp(nullptr);
}

BOOL CMyGraph::bGetAllRange() {
    // An empty range is left unchanged, so the view keeps its last extent.
    if (m_rectRange.bIsEmpty()) return FALSE;
    CRect rc;
    GetClientRect(&rc);
    return m_rectRange.ModiRect(rc);
}

void CMyGraph::vClearMem() {
    CRect rc;
    GetClientRect(&rc);
    m_dcMem.FillSolidRect(rc, RGB(255, 255, 255));
}

void CMyGraph::PasteBmp(CDC* dc) { vCopyPicture(m_dcMem, dc); }

void CMyGraph::OnPaint() {
    CPaintDC dc(this);
    PasteBmp(&dc);
}

void CMyGraph::OnSize(UINT /*type*/, int /*cx*/, int /*cy*/) {
    if (GetSafeHwnd()) InvalidateCtrl(FALSE);
}

void CMyGraph::vZoomIn() {
    if (m_rectRange.Zoom(2.0)) Redraw(FALSE);
}

void CMyGraph::vZoomOut() {
    if (m_rectRange.Zoom(0.5)) Redraw(FALSE);
}

int CMyGraph::nSetZoomMode(int mode) {
    int old = m_nZoomMode;
    // A mode outside zoomNone to zoomOut is ignored, but the current mode is still returned: with
    // zoomIn set, nSetZoomMode(5) returns 1 and keeps zoomIn.
    if (mode >= zoomNone && mode <= zoomOut) m_nZoomMode = mode;
    return old;
}

void CMyGraph::OnLButtonDown(UINT /*flags*/, CPoint pt) {
    m_bButtonDown = TRUE;
    m_bDragging = false;
    m_ptDown = pt;
    // The range at press time is the fixed base of every pan step. The capture keeps move and up
    // messages coming when the finger leaves the window.
    m_rangeAtDown = m_rectRange;
    SetCapture();
}

void CMyGraph::OnMouseMove(UINT /*flags*/, CPoint pt) {
    // In a zoom mode no drag starts, so the press always ends as a tap in OnLButtonUp.
    if (!m_bButtonDown || m_nZoomMode != zoomNone) return;
    if (!m_bDragging && std::abs(pt.x - m_ptDown.x) <= kDragThreshold && std::abs(pt.y - m_ptDown.y) <= kDragThreshold)
        return;
    m_bDragging = true;
    // The world point under the finger at the start stays under the finger.
    double x0, y0, x1, y1, cx, cy;
    // Each step starts again from the press-time range rather than the current one, so rounding
    // never accumulates. Shifting the centre by x0 - x1 moves the pressed world point under pt: x0
    // = 100, x1 = 95 and centre 120 give centre 125, putting 100 where 95 was.
    m_rangeAtDown.DPtoLP(m_ptDown, x0, y0);
    m_rangeAtDown.DPtoLP(pt, x1, y1);
    m_rangeAtDown.vGetCenter(cx, cy);
    m_rectRange = m_rangeAtDown;
    m_rectRange.SetCenter(cx + x0 - x1, cy + y0 - y1);
    Redraw(FALSE);
}

void CMyGraph::OnLButtonUp(UINT /*flags*/, CPoint pt) {
    if (!m_bButtonDown) return;
    m_bButtonDown = FALSE;
    if (GetCapture() == this) ReleaseCapture();
    // A finished drag never zooms. A tap zooms only in zoomIn or zoomOut, by 2 or 0.5, about the
    // tapped pixel.
    if (m_bDragging) {
        m_bDragging = false;
        return;
    }
    if (m_nZoomMode == zoomIn || m_nZoomMode == zoomOut) {
        if (m_rectRange.Zoom(m_nZoomMode == zoomIn ? 2.0 : 0.5, pt.x, pt.y)) Redraw(FALSE);
    }
}

void CMyGraph::DrawCompass(CDC* dc, int x, int y, int radius, double rotate, double up, double heading, double target) {
    if (!dc || radius <= 0) return;
    if (!std::isfinite(rotate)) rotate = 0.0;
    CPen rim(PS_SOLID, 1, RGB(0, 0, 0)), red(PS_SOLID, 2, RGB(255, 0, 0)), blue(PS_SOLID, 2, RGB(0, 0, 255));
    CBrush face(RGB(255, 255, 255)), redFill(RGB(255, 0, 0));
    CPen* oldPen = dc->SelectObject(&rim);
    CBrush* oldBrush = dc->SelectObject(&face);
    dc->Ellipse(x - radius, y - radius, x + radius + 1, y + radius + 1);
    // Ticks every 45 degrees, turned with grid north.
    const double north = -rotate;
    for (int k = 0; k < 8; ++k) {
        double a = north + k * kPi / 4.0;
        // Diagonal ticks (odd k) are 3 pixels long and the main ones 5.
        CPoint p0 = Polar(x, y, radius - (k % 2 ? 3 : 5), a), p1 = Polar(x, y, radius, a);
        dc->MoveTo(p0);
        dc->LineTo(p1);
    }
    // Letters N E S W around the rose, each turned with it.
    CFont font;
    const double deg = north * 180.0 / kPi;
    const wchar_t* letters[4] = {L"N", L"E", L"S", L"W"};
    int oldMode = dc->SetBkMode(TRANSPARENT);
    COLORREF oldColor = dc->SetTextColor(RGB(0, 0, 0));
    UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
    for (int k = 0; k < 4; ++k) {
        LOGFONT lf;
        lf.lfHeight = -std::max(8, radius / 2);
        lf.lfWeight = FW_BOLD;
        // deg + 90k is the letter's clockwise turn in degrees, while escapement counts tenths of a
        // degree counter-clockwise, hence the sign. With north up, E gets -900 and lies on its
        // side with its top towards east.
        lf.lfEscapement = -static_cast<LONG>(std::lround((deg + 90.0 * k) * 10.0));  // counter-clockwise tenths
        std::wcscpy(lf.lfFaceName, L"Tahoma");
        CFont f;
        f.CreateFontIndirect(&lf);
        CFont* oldFont = dc->SelectObject(&f);
        CSize ext = dc->GetTextExtent(CString(letters[k]));
        // Place the letter's centre inside the rim, turned about its own centre.
        double a = north + k * kPi / 2.0;
        double r = radius - 4 - ext.cy / 2.0;
        double cxl = x + r * std::sin(a), cyl = y - r * std::cos(a);
        double t = a;  // the letter's up direction
        // TextOut places the top-left corner, which turns with the escapement. So the offset from
        // the letter's centre to that corner is rotated by the same angle before being added to
        // the centre.
        double ox = -ext.cx / 2.0, oy = -ext.cy / 2.0;
        // The reference point is the text's top-left corner, rotated by t.
        double rx = cxl + ox * std::cos(t) - oy * std::sin(t);
        double ry = cyl + ox * std::sin(t) + oy * std::cos(t);
        dc->TextOut(static_cast<int>(std::lround(rx)), static_cast<int>(std::lround(ry)), CString(letters[k]));
        dc->SelectObject(oldFont);
    }
    dc->SetTextAlign(oldAlign);
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
    // North needle over the letters: a red triangle towards north.
    dc->SelectObject(&redFill);
    dc->SelectStockObject(NULL_PEN);
    // The needle reaches 0.45 of the radius towards north from a base 3 pixels either side of the
    // centre.
    POINT needle[3] = {Polar(x, y, radius * 0.45, north), Polar(x, y, 3, north + kPi / 2), Polar(x, y, 3, north - kPi / 2)};
    dc->Polygon(needle, 3);
    if (up >= 0.0 && std::isfinite(up)) {
        dc->SelectObject(&rim);
        CPoint p = Polar(x, y, radius + 3, up);
        dc->Rectangle(p.x - 1, p.y - 1, p.x + 2, p.y + 2);
    }
    if (heading >= 0.0 && std::isfinite(heading)) {
        dc->SelectObject(&blue);
        dc->MoveTo(x, y);
        dc->LineTo(Polar(x, y, radius - 2, heading));
    }
    if (target >= 0.0 && std::isfinite(target)) {
        // With heading pi/2 and target pi/2 the arrow points along pi, straight down; without a
        // valid heading, target is taken from the top.
        double a = (heading >= 0.0 && std::isfinite(heading)) ? heading + target : target;
        dc->SelectObject(&red);
        CPoint tip = Polar(x, y, radius - 2, a);
        dc->MoveTo(x, y);
        dc->LineTo(tip);
        dc->SelectObject(&redFill);
        dc->SelectStockObject(NULL_PEN);
        // The barbs lie 6 pixels back from the tip, 0.5 radian either side of the reverse
        // direction.
        POINT head[3] = {tip, Polar(tip.x, tip.y, 6, a + kPi - 0.5), Polar(tip.x, tip.y, 6, a + kPi + 0.5)};
        dc->Polygon(head, 3);
    }
    // The local pens and brushes are destroyed on return, so the caller's pen and brush are
    // selected back first.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CMyGraph::vDrawCurPoint(CDC* dc, CPoint pt, double direction) {
    if (!dc) return;
    CPen pen(PS_SOLID, 2, RGB(0, 0, 255));
    CBrush fill(RGB(0, 0, 255));
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush;
    if (direction < 0.0 || !std::isfinite(direction)) {
        oldBrush = static_cast<CBrush*>(dc->SelectStockObject(NULL_BRUSH));
        // Right and bottom bounds are exclusive, so -6 to +7 gives a 13-pixel circle centred on
        // pt.
        dc->Ellipse(pt.x - 6, pt.y - 6, pt.x + 7, pt.y + 7);
        dc->MoveTo(pt.x - 9, pt.y);
        dc->LineTo(pt.x + 10, pt.y);
        dc->MoveTo(pt.x, pt.y - 9);
        dc->LineTo(pt.x, pt.y + 10);
    } else {
        oldBrush = dc->SelectObject(&fill);
        dc->SelectStockObject(NULL_PEN);
        // A tip 10 pixels ahead, barbs 8 pixels out at 2.5 radians either side of the direction,
        // and the notch at pt itself make a dart.
        POINT arrow[4] = {Polar(pt.x, pt.y, 10, direction), Polar(pt.x, pt.y, 8, direction + 2.5), pt,
                          Polar(pt.x, pt.y, 8, direction - 2.5)};
        dc->Polygon(arrow, 4);
    }
    dc->SelectObject(oldPen);
    if (oldBrush) dc->SelectObject(oldBrush);
}

void CMyGraph::vDrawObjPoint(CDC* dc, CPoint pt) {
    if (!dc) return;
    CPen pole(PS_SOLID, 1, RGB(0, 0, 0)), ring(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush flag(RGB(255, 0, 0));
    CPen* oldPen = dc->SelectObject(&ring);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Ellipse(pt.x - 4, pt.y - 4, pt.x + 5, pt.y + 5);
    dc->SelectObject(&pole);
    dc->MoveTo(pt.x, pt.y);
    dc->LineTo(pt.x, pt.y - 16);
    dc->SelectObject(&flag);
    // The flag hangs from the top of the 16-pixel pole, reaching 10 pixels right and 8 down.
    POINT banner[3] = {{pt.x + 1, pt.y - 16}, {pt.x + 10, pt.y - 12}, {pt.x + 1, pt.y - 8}};
    dc->SelectStockObject(NULL_PEN);
    dc->Polygon(banner, 3);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}
