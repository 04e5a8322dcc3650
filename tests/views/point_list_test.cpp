// The point list: the four forms and both column orders in three languages,
// heading rows, typed-name search with wrap-around, removal of rows, hidden
// points, and the grid list filled the same way.
#include <gtest/gtest.h>

#include "kvrtk/platform/base/gridlistctrl.h"
#include "job/job_fixture.h"
#include "kvrtk/views/point_list_ctrl.h"

namespace {

// Restores the language when a test ends.
struct Language {
    int old;
    explicit Language(int lang) : old(nSetLang(lang)) {}
    ~Language() { nSetLang(old); }
};

class PointList : public ::testing::Test {
protected:
    void SetUp() override {
        doc = jobtest::NewJob(dir.file(L"list.rpb"));
        ASSERT_TRUE(doc);
        list.Create(LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 300, 200), nullptr, 1);
    }
    void AddGrid(const wchar_t* name, double x, double y, CRefPt* station = nullptr, const wchar_t* code = L"C") {
        ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(jobtest::GridPoint(name, x, y, 5.25, code), station, TRUE));
    }
    std::vector<CString> Headings() {
        std::vector<CString> h;
        for (int c = 0; c < list.GetColumnCount(); ++c) h.push_back(list.strGetColumnHeading(c));
        return h;
    }
    kvtest::TempDir dir;
    std::unique_ptr<CRTKDoc> doc;
    CPointListCtrl list;
};

TEST_F(PointList, HeadingsOfEveryFormInThreeLanguages) {
    struct Case {
        int lang, form;
        BOOL swap;
        std::vector<const wchar_t*> headings;
    };
    const std::vector<Case> cases = {
        {1, 0, FALSE, {L"Name", L"Code", L"Latitude", L"Longitude", L"Height(WGS84)"}},
        {1, 1, FALSE, {L"Name", L"Code", L"Latitude", L"Longitude", L"Height(Locoal)"}},
        {1, 2, FALSE, {L"Name", L"Code", L"North", L"East", L"Height(Locoal)"}},
        {1, 2, TRUE, {L"Name", L"Code", L"East", L"North", L"Height(Locoal)"}},
        {1, 3, FALSE, {L"Name", L"Code", L"X", L"Y", L"Z(WGS84)"}},
        {2, 0, FALSE, {L"點 名", L"代 碼", L"緯 度", L"經 度", L"高程(WGS84)"}},
        {2, 2, TRUE, {L"點 名", L"代 碼", L"東", L"北", L"高程(當地)"}},
        {2, 3, FALSE, {L"點 名", L"代 碼", L"X", L"Y", L"Z(WGS84)"}},
        {0, 1, FALSE, {L"点 名", L"代 码", L"纬 度", L"经 度", L"高程(当地)"}},
        {0, 2, FALSE, {L"点 名", L"代 码", L"北", L"东", L"高程(当地)"}},
        {0, 2, TRUE, {L"点 名", L"代 码", L"东", L"北", L"高程(当地)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lang " << c.lang << " form " << c.form << " swap " << c.swap);
        Language lang(c.lang);
        doc->m_pGPSPoints->vUpdatePointListCtrl(&list, c.form, c.swap, FALSE);
        ASSERT_EQ(list.GetColumnCount(), 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(list.strGetColumnHeading(i), CString(c.headings[i])) << i;
        EXPECT_EQ(list.GetColumnWidth(0), 45);
        EXPECT_EQ(list.GetColumnWidth(4), 60);
    }
}

TEST_F(PointList, RowsInEachFormAndTheSwappedOrder) {
    Language lang(1);
    AddGrid(L"P1", 3000000.125, 500000.5);
    doc->m_pGPSPoints->vUpdatePointListCtrl(&list, 2, FALSE, FALSE);
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"P1"));
    EXPECT_EQ(list.GetItemText(0, 1), CString(L"C"));
    EXPECT_EQ(list.GetItemText(0, 2), CString(L"3000000.125"));
    EXPECT_EQ(list.GetItemText(0, 3), CString(L"500000.500"));
    EXPECT_EQ(list.GetItemText(0, 4), CString(L"5.250"));
    EXPECT_EQ(list.nGetItemImage(0), CPointArray::kNormalKeyed);
    doc->m_pGPSPoints->vUpdatePointListCtrl(&list, 2, TRUE, FALSE);
    EXPECT_EQ(list.GetItemText(0, 2), CString(L"500000.500"));
    EXPECT_EQ(list.GetItemText(0, 3), CString(L"3000000.125"));
    // Geodetic forms: latitude and longitude texts with five decimals of seconds.
    for (int form : {0, 1}) {
        doc->m_pGPSPoints->vUpdatePointListCtrl(&list, form, FALSE, FALSE);
        ASSERT_EQ(list.GetItemCount(), 1);
        std::wstring lat = list.GetItemText(0, 2).GetString(), lon = list.GetItemText(0, 3).GetString();
        EXPECT_EQ(lat.back(), L'N') << form;
        EXPECT_EQ(lon.back(), L'E') << form;
        EXPECT_EQ(lat.substr(lat.find(L'\'') + 1).find(L'.'), 2u) << lat.c_str();
        EXPECT_EQ(lat.size() - lat.find(L'.') - 1, 7u);  // five decimals, the seconds sign and N
    }
    doc->m_pGPSPoints->vUpdatePointListCtrl(&list, 3, FALSE, FALSE);
    EXPECT_NE(list.GetItemText(0, 2).Find(L'.'), -1);
}

TEST_F(PointList, HeadingRowsPerGroupAndHiddenPoints) {
    Language lang(1);
    AddGrid(L"A1", 100.0, 200.0);
    AddGrid(L"A2", 101.0, 200.0);
    AddGrid(L"A3", 102.0, 200.0);
    CRefPt station = jobtest::Station(L"BASE1", 31.0, 117.0, 50.0);
    AddGrid(L"B1", 103.0, 200.0, &station);
    AddGrid(L"B2", 104.0, 200.0, &station);
    AddGrid(L"HID", 105.0, 200.0);
    doc->m_pGPSPoints->GetGroup(0)->pGetPoint(CString(L"HID"))->vSetShowPoint(FALSE);
    doc->m_pGPSPoints->vUpdatePointListCtrl(&list, 2, FALSE, TRUE);
    std::vector<std::wstring> names;
    for (int r = 0; r < list.GetItemCount(); ++r) names.push_back(list.GetItemText(r, 0).GetString());
    const std::vector<std::wstring> want = {L"Known point0", L"A1", L"A2", L"A3", L"Base1", L"B1", L"B2"};
    // A group may start with its station's own row; every point of ours is there in order.
    std::vector<std::wstring> ours;
    for (const std::wstring& n : names)
        if (std::find(want.begin(), want.end(), n) != want.end()) ours.push_back(n);
    EXPECT_EQ(ours, want);
    EXPECT_EQ(std::count(names.begin(), names.end(), L"HID"), 0);
    EXPECT_EQ(list.nGetItemImage(0), CPointListCtrl::kHeadingImage);
    EXPECT_EQ(list.GetItemText(0, 1), CString(L"\u2014"));
    EXPECT_EQ(list.GetItemText(0, 4), CString(L"\u2014"));
    EXPECT_EQ(list.GetItemCount(), list.GetRowCount());
    for (int form = 0; form < 4; ++form) {
        doc->m_pGPSPoints->vUpdatePointListCtrl(&list, form, FALSE, FALSE);
        for (int r = 0; r < list.GetItemCount(); ++r) EXPECT_NE(list.GetItemText(r, 0), CString(L"HID")) << form;
    }
    // Chinese heading names.
    Language tw(2);
    doc->m_pGPSPoints->vUpdatePointListCtrl(&list, 2, FALSE, TRUE);
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"已知點0"));
    Language cn(0);
    doc->m_pGPSPoints->vUpdatePointListCtrl(&list, 2, FALSE, TRUE);
    bool base = false;
    for (int r = 0; r < list.GetItemCount(); ++r) base |= list.GetItemText(r, 0) == CString(L"基准站1");
    EXPECT_TRUE(base);
}

TEST_F(PointList, TypedNameSearchWrapsAround) {
    const wchar_t* names[10] = {L"A", L"B", L"P12", L"C", L"D", L"E", L"F", L"G", L"H", L"p"};
    list.vSetSize(10);
    for (int i = 0; i < 10; ++i) list.vSetRow(i, 0, CString(names[i]), CString(), CString(), CString(), CString());
    LVFINDINFO find;
    find.flags = LVFI_STRING;
    find.psz = L"p1";
    EXPECT_EQ(list.FindItem(&find, 4), 2);   // starts at row 5, wraps to row 2
    find.psz = L"P";
    EXPECT_EQ(list.FindItem(&find, 4), 9);   // "p" itself, before the wrap
    find.psz = L"zz";
    EXPECT_EQ(list.FindItem(&find, 4), -1);
    find.psz = L"a";
    EXPECT_EQ(list.FindItem(&find, 20), 0);  // a start past the end begins at row 0
    find.flags = LVFI_PARTIAL;               // only searches by string are answered
    EXPECT_EQ(list.FindItem(&find, -1), -1);
}

TEST_F(PointList, RemovingRowsByIndexAndByNameAndCode) {
    struct Row {
        const wchar_t* name;
        const wchar_t* code;
    };
    const Row rows[] = {{L"X", L"1"}, {L"X", L"2"}, {L"Y", L"1"}, {L"X", L"1"}, {L"Z", L""}};
    auto fill = [&] {
        list.vSetSize(5);
        for (int i = 0; i < 5; ++i) list.vSetRow(i, i, CString(rows[i].name), CString(rows[i].code), CString(L"a"), CString(L"b"), CString(L"c"));
    };
    auto names = [&] {
        std::wstring s;
        for (int r = 0; r < list.GetItemCount(); ++r) s += std::wstring(list.GetItemText(r, 0).GetString()) + list.GetItemText(r, 1).GetString() + L" ";
        return s;
    };
    fill();
    list.vRemoveOneItem(CString(L"X"), CString());  // adjacent rows of the name go too
    EXPECT_EQ(names(), L"Y1 Z ");
    EXPECT_EQ(list.nGetItemImage(0), 2);
    fill();
    list.vRemoveOneItem(CString(L"X"), CString(L"1"));
    EXPECT_EQ(names(), L"X2 Y1 Z ");
    fill();
    list.vRemoveOneItem(CString(L"x"), CString());  // exact comparison
    EXPECT_EQ(list.GetItemCount(), 5);
    list.vRemoveOneItem(1);
    EXPECT_EQ(names(), L"X1 Y1 X1 Z ");
    list.vRemoveOneItem(4);   // past the end: nothing
    list.vRemoveOneItem(-1);
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetRowCount(), 4);
    list.vClearList();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetItemText(0, 0), CString());
}

TEST_F(PointList, GridListGetsTheSameRowsAndPaints) {
    Language lang(1);
    AddGrid(L"界桩-7", 100.0, 200.0, nullptr, L"电杆");
    CGridListCtrl grid;
    grid.Create(LVS_REPORT, CRect(0, 0, 280, 80), nullptr, 2);
    doc->m_pGPSPoints->vUpdateListCtrl(&grid, 2, FALSE, TRUE);
    doc->m_pGPSPoints->vUpdatePointListCtrl(&list, 2, FALSE, TRUE);
    ASSERT_EQ(grid.GetItemCount(), list.GetItemCount());
    for (int r = 0; r < grid.GetItemCount(); ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(grid.GetItemText(r, c), list.GetItemText(r, c)) << r << "," << c;
    EXPECT_EQ(grid.nGetItemImage(0), CPointListCtrl::kHeadingImage);
    // Painted: heading row and cell texts leave ink.
    grid.UpdateWindow();
    int ink = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 280; ++x) ink += grid.GetPixel(x, y) != RGB(255, 255, 255);
    EXPECT_GT(ink, 200);
    list.UpdateWindow();
}

}  // namespace
