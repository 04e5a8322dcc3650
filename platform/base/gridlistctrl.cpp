// The grid list: the plain report with a line under every row.
#include "kvrtk/platform/base/gridlistctrl.h"

void CGridListCtrl::vDeleteAllColumns() {
    while (GetColumnCount() > 0) DeleteColumn(0);
}

void CGridListCtrl::OnPaint() {
    CListCtrl::OnPaint();
    CClientDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CPen grid(PS_SOLID, 1, RGB(192, 192, 192));
    CPen* old = dc.SelectObject(&grid);
    for (int y = RowHeight() - 1; y < rc.Height(); y += RowHeight()) {
        dc.MoveTo(0, y);
        dc.LineTo(rc.Width(), y);
    }
    dc.SelectObject(old);
}
