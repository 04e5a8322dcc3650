// Drawing steps shared by the stakeout windows.
#include "stakeout/stake_drawing.h"

#include <cmath>

#include "kvrtk/geometry.h"
#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/support.h"

void vDrawStakeTrace(CDC* dc, const CRectRange& range, const XYH* trace, size_t count) {
    if (!dc->bIsReady()) return;  // no picture: spare the walk over the trace
    CPen pen(PS_SOLID, 1, kStakeBlue);
    CPen* old = dc->SelectObject(&pen);
    for (const auto& piece : TracePieces(trace, count, range)) {
        if (piece.size() >= 2) dc->Polyline(piece.data(), static_cast<int>(piece.size()));
    }
    dc->SelectObject(old);
}

void vDrawStakeDash(CDC* dc, const CRectRange& range, const XYH& from, const XYH& to, COLORREF colour) {
    if (!range.InRange(from.x, from.y) || !range.InRange(to.x, to.y)) return;
    CPen pen(PS_DASH, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(range.LPtoDP(from.x, from.y));
    dc->LineTo(range.LPtoDP(to.x, to.y));
    dc->SelectObject(old);
}

void vDrawCloseRange(CDC* dc, const RECT& client, double distance, double azimuth, double rotation, int armLow,
                     int armHigh) {
    const int w = client.right - client.left, h = client.bottom - client.top;
    const int cx = w / 2, cy = h / 2;
    const int radius = static_cast<int>(std::trunc(3.0 * dCloseRangeScale(client)));
    CPen pen(PS_SOLID, 1, kStakeBlack);
    CPen* old = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Ellipse(cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
    dc->MoveTo(0, cy);
    dc->LineTo(w, cy);
    dc->MoveTo(cx, 0);
    dc->LineTo(cx, h);
    const CPoint p = ptCloseRangeMark(client, distance, azimuth, rotation);
    CPen mark(PS_SOLID, 1, kStakeRed);
    dc->SelectObject(&mark);
    dc->MoveTo(p.x - armLow, p.y - armLow);
    dc->LineTo(p.x + armHigh, p.y + armHigh);
    dc->MoveTo(p.x - armLow, p.y + armLow);
    dc->LineTo(p.x + armHigh, p.y - armHigh);
    dc->SelectObject(oldBrush);
    dc->SelectObject(old);
}

bool bStakeLineMayShow(const CLineArray& line, const CRectRange& range, double marginPx) {
    XYH a, b;
    if (!line.bGetStartPt(a)) return false;
    if (!line.bGetEndPt(b)) b = a;
    double ax = 0, ay = 0, bx = 0, by = 0;
    range.vToView(a.x, a.y, ax, ay);
    range.vToView(b.x, b.y, bx, by);
    const double m = marginPx * range.dGetScale();
    return std::fmax(ax, bx) >= range.dGetMinX() - m && std::fmin(ax, bx) <= range.dGetMaxX() + m &&
           std::fmax(ay, by) >= range.dGetMinY() - m && std::fmin(ay, by) <= range.dGetMaxY() + m;
}

void vDrawStakeScale(CDC* dc, const CRectRange& range, const RECT& client) {
    const CString text = strScaleText(range.dGetMaxY() - range.dGetMinY(), client.right - client.left);
    if (text.IsEmpty()) return;
    CRect box = rcScaleTextBox(client);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetBkMode(oldMode);
}

void vDrawStakeText(CDC* dc, int x, int y, const CString& text, COLORREF colour) {
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(colour);
    const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_BOTTOM);
    dc->TextOut(x, y, text);
    dc->SetTextAlign(oldAlign);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}
