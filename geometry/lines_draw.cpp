// CLines in the map windows: every line drawn, one in red when selected (the
// others' labels then only where they have room), and the line under a tap.
#include "kvrtk/geometry.h"
#include "kvrtk/platform/mfc/dc.h"
#include "geometry/label_space.h"
#include "geometry/line_array_draw.h"

void CLines::Draw(CDC* dc, CRectRange* range, RECT* rect, int flag) const {
    for (INT_PTR i = 0; i < GetSize(); ++i) GetAt(i)->Draw(dc, range, rect, flag);
}

void CLines::Draw(int selected, CDC* dc, CRectRange* range, RECT* rect, int flag) const {
    if (!dc || !range) return;
    // The selected line's labels are always written; the other lines' labels
    // only where they leave room for each other and for the selected ones.
    CLabelSpace labels(rect ? *rect : static_cast<RECT>(dc->GetClipBox()));
    if (selected >= 0 && selected < GetSize()) vReserveLineLabels(*GetAt(selected), dc, *range, labels);
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (i != selected) {
            vDrawLineAmong(*GetAt(i), dc, *range, labels);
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
