// The scale label of the map-like windows, drawn in its box near the
// bottom-right corner.
#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/support.h"
#include "kvrtk/platform/mfc/dc.h"

void vDrawScaleText(CDC* dc, const CRectRange* range, const RECT& client) {
    if (!dc || !range) return;
    const CRect clientRect(client);
    const CString text = strScaleText(range->dGetMaxY() - range->dGetMinY(), clientRect.Width());
    CRect box = rcScaleTextBox(client);
    CPen frame(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush ground(RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&frame);
    CBrush* oldBrush = dc->SelectObject(&ground);
    dc->Rectangle(box);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    if (text.IsEmpty()) return;
    CFont font;
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    CFont* oldFont = dc->SelectObject(&font);
    int mode = dc->SetBkMode(TRANSPARENT);
    COLORREF color = dc->SetTextColor(RGB(0, 0, 0));
    dc->DrawText(text, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(color);
    dc->SetBkMode(mode);
    if (oldFont) dc->SelectObject(oldFont);
}
