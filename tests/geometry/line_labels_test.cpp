// Labels and station marks of lines on a crowded map: a label that would
// overlap one already written is left out (the selected line's labels never
// are), stations closer than a mark's size are thinned, and a picture whose
// labels and marks have room is drawn exactly as before.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/label_space.h"
#include "geometry/line_fixtures.h"
#include "kvrtk/geometry.h"
#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/mfc/dc.h"

namespace {

TEST(LabelSpace, BoxesThatOverlapAreRefused) {
    struct Case {
        const char* what;
        RECT box;
        bool placed;
    };
    CLabelSpace space(CRect(0, 0, 320, 240));
    ASSERT_TRUE(space.bPlace(CRect(100, 100, 150, 115)));
    const Case cases[] = {
        {"the same box", {100, 100, 150, 115}, false},
        {"one pixel of overlap", {149, 114, 200, 130}, false},
        {"inside it", {110, 104, 120, 110}, false},
        {"touching its right edge", {150, 100, 190, 115}, true},
        {"touching its bottom edge", {100, 115, 150, 130}, true},
        {"overlapping a box placed by this table", {180, 105, 185, 108}, false},
        {"wholly off the picture", {-60, 10, -10, 25}, false},
        {"empty", {10, 10, 10, 25}, false},
        {"reaching past the edge", {300, 230, 400, 260}, true},
        {"a long box over many cells", {0, 200, 320, 215}, true},
        {"a small box under the long one, far from where it starts", {290, 205, 295, 210}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(space.bPlace(c.box), c.placed) << c.what;
    // A reserved box is taken whatever it overlaps, and keeps others out.
    space.vReserve(CRect(100, 100, 150, 115));
    space.vReserve(CRect(10, 10, 60, 25));
    EXPECT_FALSE(space.bPlace(CRect(50, 20, 70, 30)));
    EXPECT_TRUE(space.bOverlaps(CRect(12, 12, 13, 13)));
    EXPECT_FALSE(space.bOverlaps(CRect(70, 20, 80, 30)));
}

// 200 x 100 pixels over north 1000..1100, east 5000..5200: world (x, y) is
// pixel (y - 5000, 1100 - x).
struct Picture {
    CBitmap bmp;
    CDC dc;
    CRectRange range{1000.0, 5000.0, 1100.0, 5200.0};
    Picture() {
        bmp.CreateBitmap(200, 100);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, 200, 100, RGB(255, 255, 255));
        range.ModiRect(CRect(0, 0, 200, 100));
    }
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> px;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) px.push_back(bmp.GetPixel(x, y));
        return px;
    }
};

// A short northward line whose name is written below its start.
CLineArray Named(const wchar_t* name, double x, double y) {
    return linetest::TwoPoint(name, {x, y, 0}, {x + 30, y, 0});
}

std::vector<COLORREF> DrawnPlain(const CLines& lines) {
    Picture p;
    lines.Draw(&p.dc, &p.range, nullptr, 0);
    return p.Pixels();
}

std::vector<COLORREF> DrawnSelected(const CLines& lines, int selected) {
    Picture p;
    lines.Draw(selected, &p.dc, &p.range, nullptr, 0);
    return p.Pixels();
}

TEST(LineLabels, RoomyLabelsAreDrawnAsBefore) {
    CLines lines;
    for (CLineArray line : {Named(L"NORTH1", 1040, 5020), Named(L"NORTH2", 1040, 5100), Named(L"NORTH3", 1060, 5060)})
        ASSERT_TRUE(lines.bAddOneLine(&line));
    CLineArray stations = linetest::TwoPoint(L"ST", {1090, 5010, 0}, {1090, 5190, 0}, 0, 85);
    stations.vSetShowPileName(TRUE);
    stations.vSetShowLineName(FALSE);
    ASSERT_TRUE(lines.bAddOneLine(&stations));
    const std::vector<COLORREF> plain = DrawnPlain(lines);
    EXPECT_EQ(DrawnSelected(lines, -1), plain);
}

TEST(LineLabels, ACrowdedLabelIsLeftOutButTheSelectedLinesIsKept) {
    // B starts 3 pixels right of A: their names would overlap.
    CLineArray a = Named(L"AAAA", 1040, 5050), b = Named(L"BBBB", 1040, 5053), far = Named(L"FAR", 1040, 5150);
    CLines crowded;
    for (CLineArray* line : {&a, &b, &far}) ASSERT_TRUE(crowded.bAddOneLine(line));
    CLineArray bUnnamed = b, aUnnamed = a;
    bUnnamed.vSetShowLineName(FALSE);
    aUnnamed.vSetShowLineName(FALSE);

    // FAR selected: A came first and keeps its name; B's is left out.
    CLines withoutB;
    for (CLineArray* line : {&a, &bUnnamed, &far}) ASSERT_TRUE(withoutB.bAddOneLine(line));
    EXPECT_EQ(DrawnSelected(crowded, 2), DrawnSelected(withoutB, 2));
    EXPECT_NE(DrawnSelected(crowded, 2), DrawnPlain(crowded));  // the plain library writes both

    // B selected: its name is written in red, and A's gives way to it.
    CLines withoutA;
    for (CLineArray* line : {&aUnnamed, &b, &far}) ASSERT_TRUE(withoutA.bAddOneLine(line));
    EXPECT_EQ(DrawnSelected(crowded, 1), DrawnSelected(withoutA, 1));
}

TEST(LineLabels, CrowdedStationsAreThinnedToEveryKth) {
    // 160 pixels of line; stations 3 pixels apart are drawn every second one,
    // as stations 6 pixels apart would be; 4 pixels apart, every one.
    auto picture = [](double interval, bool names) {
        CLineArray line = linetest::TwoPoint(L"ST", {1050, 5020, 0}, {1050, 5180, 0}, 0, interval);
        line.vSetShowPileName(names ? TRUE : FALSE);
        CLines lines;
        lines.bAddOneLine(&line);
        Picture p;
        lines.Draw(-1, &p.dc, &p.range, nullptr, 0);
        return p.Pixels();
    };
    constexpr COLORREF kWhite = RGB(255, 255, 255);
    auto at = [](const std::vector<COLORREF>& px, int x, int y) { return px[static_cast<size_t>(y * 200 + x)]; };
    EXPECT_EQ(picture(3, false), picture(6, false));
    EXPECT_EQ(picture(3, true), picture(6, true));
    // Marks 4 pixels apart are all drawn: the left edge of each one shows
    // on the row above the line.
    const std::vector<COLORREF> four = picture(4, false);
    for (int x = 18; x < 180; x += 4) EXPECT_NE(at(four, x, 49), kWhite) << x;
    const std::vector<COLORREF> three = picture(3, false);
    EXPECT_EQ(at(three, 22, 49), kWhite);  // gap between the marks at 20 and 26
    EXPECT_NE(at(three, 24, 49), kWhite);
}

}  // namespace
