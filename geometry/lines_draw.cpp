// CLines in the map windows: every line drawn, one in red when selected, and
// the line under a tap.
#include "kvrtk/geometry.h"
#include "kvrtk/platform/mfc/dc.h"

void CLines::Draw(CDC* dc, CRectRange* range, RECT* rect, int flag) const {
    for (INT_PTR i = 0; i < GetSize(); ++i) GetAt(i)->Draw(dc, range, rect, flag);
}

void CLines::Draw(int selected, CDC* dc, CRectRange* range, RECT* rect, int flag) const {
    if (!dc) return;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (i != selected) {
            GetAt(i)->Draw(dc, range, rect, flag);
            continue;
        }
        CPen red(PS_SOLID, 1, RGB(255, 0, 0));
        CPen* oldPen = dc->SelectObject(&red);
        COLORREF oldText = dc->SetTextColor(RGB(255, 0, 0));
        GetAt(i)->Draw(dc, range, rect, flag);
        dc->SetTextColor(oldText);
        dc->SelectObject(oldPen);
    }
}

int CLines::nGetLine(CRectRange* range, RECT* /*rect*/, CPoint tap) const {
    if (!range) return -1;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CLineArray* line = GetAt(i);
        if (!line->bGetShowLine()) continue;
        XYH a, b;
        if (!line->bGetStartPt(a) || !line->bGetEndPt(b)) continue;
        POINT pts[2] = {range->LPtoDP(a.x, a.y), range->LPtoDP(b.x, b.y)};
        if (bPtNearPolyline(pts, 2, tap.x, tap.y)) return static_cast<int>(i);
    }
    return -1;
}
