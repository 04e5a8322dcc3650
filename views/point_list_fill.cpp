// Filling the point lists from the point library: one row per shown point in
// the chosen coordinate form, with optional group heading rows.
#include <functional>

#include "kvrtk/platform/base/gridlistctrl.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/model.h"
#include "kvrtk/support.h"
#include "kvrtk/views/point_list_ctrl.h"
#include "support/language_label.h"

namespace {

const wchar_t* const kDash = L"\u2014";

CString Fixed3(double v) {
    CString s;
    s.Format(L"%.03f", v);
    return s;
}

// The texts of one point in the form; FALSE when its group cannot give it.
BOOL RowTexts(CGPSPointArray* group, int index, int form, BOOL swap, CString& c1, CString& c2, CString& c3) {
    switch (form) {
        case 0:
        case 1: {
            BLH blh;
            if (!(form == 0 ? group->bBLH84Get(blh, index) : group->bBLHGet(blh, index))) return FALSE;
            c1 = strAngleText(blh.B, 5, kAngleTextLatitude);
            c2 = strAngleText(blh.L, 5, kAngleTextLongitude);
            c3 = Fixed3(blh.H);
            return TRUE;
        }
        case 2: {
            XYH xyh;
            if (!group->bXYHGet(xyh, index)) return FALSE;
            c1 = Fixed3(swap ? xyh.y : xyh.x);
            c2 = Fixed3(swap ? xyh.x : xyh.y);
            c3 = Fixed3(xyh.h);
            return TRUE;
        }
        default: {
            XYZ xyz;
            if (!group->bXYZ84Get(xyz, index)) return FALSE;
            c1 = Fixed3(xyz.X);
            c2 = Fixed3(xyz.Y);
            c3 = Fixed3(xyz.Z);
            return TRUE;
        }
    }
}

CString HeadingName(INT_PTR g) {
    CString s;
    if (g == 0) s.Format(kvsupport::pszLabel(L"Known point%d", L"已知点%d", L"已知點%d"), static_cast<int>(g));
    else s.Format(kvsupport::pszLabel(L"Base%d", L"基准站%d", L"基準站%d"), static_cast<int>(g));
    return s;
}

// Walks the library and hands every row to emit(image, name, code, c1, c2, c3).
void ForEachRow(CGPSPoints& points, int form, BOOL swap, BOOL headings,
                const std::function<void(int, const CString&, const CString&, const CString&, const CString&,
                                         const CString&)>& emit) {
    for (INT_PTR g = 0; g < points.GetGroupCount(); ++g) {
        CGPSPointArray* group = points.GetGroup(g);
        if (headings) emit(CPointListCtrl::kHeadingImage, HeadingName(g), CString(kDash), CString(kDash), CString(kDash), CString(kDash));
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            CString c1, c2, c3;
            if (!RowTexts(group, static_cast<int>(i), form, swap, c1, c2, c3)) continue;
            const CPointArray* point = group->GetAt(i);
            emit(point->uGetPointype(), point->m_strName, point->m_strCode, c1, c2, c3);
        }
    }
}

const int kWidths[5] = {45, 45, 60, 60, 60};

}  // namespace

void CGPSPoints::vUpdatePointListCtrl(CPointListCtrl* list, int form, BOOL swap, BOOL headings) {
    if (!list) return;
    while (list->GetColumnCount() > 0) list->DeleteColumn(0);
    std::vector<CString> titles = kvPointListHeadings(form, swap);
    for (int c = 0; c < 5; ++c) list->InsertColumn(c, titles[c], LVCFMT_LEFT, kWidths[c]);
    list->vSetSize(GetSize(headings));
    int row = 0;
    ForEachRow(*this, form, swap, headings,
               [&](int image, const CString& name, const CString& code, const CString& c1, const CString& c2,
                   const CString& c3) {
                   if (row >= list->GetRowCount()) list->vSetSize(row + 1);
                   list->vSetRow(row++, image, name, code, c1, c2, c3);
               });
    list->vSetSize(row);
}

void CGPSPoints::vUpdateListCtrl(CGridListCtrl* list, int form, BOOL swap, BOOL headings) {
    if (!list) return;
    list->vDeleteAllColumns();
    list->DeleteAllItems();
    std::vector<CString> titles = kvPointListHeadings(form, swap);
    for (int c = 0; c < 5; ++c) list->InsertColumn(c, titles[c], LVCFMT_LEFT, kWidths[c]);
    int row = 0;
    ForEachRow(*this, form, swap, headings,
               [&](int image, const CString& name, const CString& code, const CString& c1, const CString& c2,
                   const CString& c3) {
                   int r = list->InsertItem(row++, name, image);
                   list->SetItemText(r, 1, code);
                   list->SetItemText(r, 2, c1);
                   list->SetItemText(r, 3, c2);
                   list->SetItemText(r, 4, c3);
               });
}
