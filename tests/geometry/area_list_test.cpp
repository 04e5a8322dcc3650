// The boundary's list: one row per element in boundary order, replacing what
// the list showed before.
#include <gtest/gtest.h>

#include "geometry/line_fixtures.h"
#include "kvrtk/geometry/area.h"

namespace {

struct Row {
    const wchar_t* name;
    int image;
    const wchar_t* code;
};

TEST(AreaElementList, OneRowPerElementWithNameImageAndCode) {
    CComAreaElement boundary;
    CGPSPoint pos;
    pos.XYHSet(XYH(1, 2, 3));
    // A staked point that also carries a stake error: the image is its type alone.
    CPointArray staked(pos, static_cast<BYTE>(BYTE{CPointArray::kAsStaked} | BYTE{CPointArray::kHasStakeError}), L"S1", L"FENCE");
    CPointArray control(pos, CPointArray::kControlKeyed, L"K7", L"");
    CLineArray edge = linetest::TwoPoint(L"EDGE", XYH(0, 0, 0), XYH(10, 0, 0));
    edge.m_strCode = L"KERB";
    boundary.vAddNewElement(staked);
    boundary.vAddNewElement(&edge);
    boundary.vAddNewElement(control);

    CWnd owner;
    CGridListCtrl list;
    list.Create(LVS_REPORT, CRect(0, 0, 200, 120), &owner, 1);
    list.InsertColumn(0, CString(L"Name"));
    list.InsertColumn(1, CString(L"Code"));
    for (int i = 0; i < 5; ++i) list.InsertItem(i, CString(L"OLD"), 3);  // an earlier boundary

    boundary.vUpdateListCtrl(list);
    const Row expected[] = {
        {L"S1", CPointArray::kAsStaked, L"FENCE"},
        {L"EDGE", CComAreaElement::kLineImage, L"KERB"},
        {L"K7", CPointArray::kControlKeyed, L""},
    };
    ASSERT_EQ(list.GetItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.GetItemText(i, 0), CString(expected[i].name));
        EXPECT_EQ(list.nGetItemImage(i), expected[i].image);
        EXPECT_EQ(list.GetItemText(i, 1), CString(expected[i].code));
    }

    // Removing an element and refilling shows the list that is left.
    boundary.bRemoveElement(0);
    boundary.vUpdateListCtrl(list);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"EDGE"));
    EXPECT_EQ(list.GetItemText(1, 0), CString(L"K7"));

    CComAreaElement().vUpdateListCtrl(list);
    EXPECT_EQ(list.GetItemCount(), 0);
}

}  // namespace
