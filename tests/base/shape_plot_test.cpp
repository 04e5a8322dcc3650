// Background drawing: each shape's pixels at known places and the tap test
// that the map's delete tool relies on.
#include <gtest/gtest.h>

#include <limits>

#include "kvrtk/platform/base/kvbase.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 200 x 100 pixels over north 0..100, east 0..200: world (x, y) is pixel (y, 100 - x).
struct Map {
    CBitmap bmp;
    CDC dc;
    // North 0..100 and east 0..200 fit the 200 by 100 bitmap at one unit per pixel.
    CRectRange range{0.0, 0.0, 100.0, 200.0};
    Map() {
        bmp.CreateBitmap(200, 100);
        dc.SelectObject(&bmp);
        range.ModiRect(CRect(0, 0, 200, 100));
    }
    COLORREF at(int x, int y) const { return bmp.GetPixel(x, y); }
    int ink() const {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) n += at(x, y) != kWhite;
        return n;
    }
};

// The caller owns the returned shape.
CShpPoint* Polyline(std::initializer_list<stDrawPt> pts, COLORREF c = kBlue) {
    auto* s = new CShpPoint(c);
    for (const stDrawPt& p : pts) s->vAddPt(p);
    return s;
}

TEST(ShapePlot, PointMarksAndNames) {
    Map m;
    // World (50, 100) is pixel (100, 50).
    CDrawPoint circle(CString(L"P1"), {50.0, 100.0, 0.0}, CDrawPoint::symCircle, kRed);
    circle.Draw(&m.dc, m.range);
    // A hollow circle of radius 3 is inked at x 97 and 103 but not at its centre.
    EXPECT_EQ(m.at(103, 50), kRed);  // the circle of radius 3
    EXPECT_EQ(m.at(97, 50), kRed);
    EXPECT_EQ(m.at(100, 50), kWhite);  // hollow
    int nameInk = 0;
    for (int y = 58; y < 75; ++y)
        for (int x = 94; x < 120; ++x) nameInk += m.at(x, y) != kWhite;
    EXPECT_GT(nameInk, 5);  // the name below and left of the point
    // Outside the range: nothing.
    Map far;
    CDrawPoint outside(CString(L"far"), {500.0, 100.0, 0.0});
    outside.Draw(&far.dc, far.range);
    // A NaN vertex draws nothing and is never hit.
    CDrawPoint broken(CString(L"nan"), {kNaN, 100.0, 0.0});
    broken.Draw(&far.dc, far.range);
    EXPECT_EQ(far.ink(), 0);
    EXPECT_FALSE(broken.bHitTest(nullptr, CPoint(0, 0), far.range));
    // A tap about 3 pixels from the point hits; one 10 pixels away misses.
    EXPECT_TRUE(circle.bHitTest(nullptr, CPoint(102, 52), m.range));
    EXPECT_FALSE(circle.bHitTest(nullptr, CPoint(110, 50), m.range));
}

TEST(ShapePlot, PolylinesAreCutAndSkipBadVertices) {
    Map m;
    // The first vertex is pixel (10, 50) and the second lies far east, so the line runs to x =
    // 199: 190 pixels. The NaN and infinite vertices add no ink.
    std::unique_ptr<CShpPoint> line(Polyline({{50.0, 10.0, 0.0}, {50.0, 1e12, 0.0}, {kNaN, 0.0, 0.0}, {kInf, 5.0, 0.0}}));
    line->Draw(&m.dc, m.range);
    EXPECT_EQ(m.at(10, 50), kBlue);
    EXPECT_EQ(m.at(199, 50), kBlue);  // runs to the edge of the window
    EXPECT_EQ(m.at(9, 50), kWhite);
    EXPECT_EQ(m.ink(), 190);
    // A tap 3 pixels off the line hits; one 10 pixels off misses.
    EXPECT_TRUE(line->bHitTest(nullptr, CPoint(150, 53), m.range));
    EXPECT_FALSE(line->bHitTest(nullptr, CPoint(150, 60), m.range));
    // Closed: the last vertex joins the first.
    Map c;
    // The vertices are pixels (10, 90), (30, 90) and (30, 70). The closing segment from (30, 70)
    // to (10, 90) passes its midpoint (20, 80).
    std::unique_ptr<CShpPoint> box(Polyline({{10.0, 10.0, 0.0}, {10.0, 30.0, 0.0}, {30.0, 30.0, 0.0}}));
    box->m_bClosed = TRUE;
    box->Draw(&c.dc, c.range);
    EXPECT_EQ(c.at(20, 80), kBlue);   // middle of the closing diagonal
    EXPECT_EQ(c.at(30, 80), kBlue);   // the east side
}

TEST(ShapePlot, TextSitsBelowRightOfItsCorner) {
    Map m;
    // The corner (80, 20) is pixel (20, 20). The 16-pixel text must stay right of x 20 and within
    // rows 20 to 41.
    CDrawText text(CString(L"界桩-7 电杆"), {80.0, 20.0, 0.0}, kBlue, 16);
    text.Draw(&m.dc, m.range);
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            bool ink = m.at(x, y) != kWhite;
            if (x >= 20 && y >= 20 && y < 42) inside += ink;
            else outside += ink;
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
    // With a DC the hit box comes from measured text; without one the same tap still hits. A tap
    // left of the corner misses.
    EXPECT_TRUE(text.bHitTest(&m.dc, CPoint(25, 28), m.range));
    EXPECT_FALSE(text.bHitTest(&m.dc, CPoint(15, 28), m.range));
    EXPECT_TRUE(text.bHitTest(nullptr, CPoint(25, 28), m.range));
}

TEST(ShapePlot, DxfEntitiesInTheirColours) {
    Map m;
    CDxfDrawing dxf;
    // This line is pixels (10, 90) to (60, 90) and the polyline (100, 30) to (150, 30). The point
    // is (180, 60) and the text anchor is (120, 80), with its ink looked for just above. The NaN
    // text and NaN line must not stop the rest being drawn.
    dxf.m_lines.push_back({CString(L"0"), kRed, {10.0, 10.0, 0.0}, {10.0, 60.0, 0.0}});
    dxf.m_polylines.push_back({CString(L"0"), kBlue, FALSE, {{70.0, 100.0, 0.0}, {70.0, 150.0, 0.0}}});
    dxf.m_points.push_back({CString(L"0"), kRed, {40.0, 180.0, 0.0}});
    dxf.m_texts.push_back({CString(L"0"), kBlue, {20.0, 120.0, 0.0}, 10.0, 0.0, CString(L"TXT")});
    dxf.m_texts.push_back({CString(L"0"), kBlue, {20.0, 120.0, 0.0}, kNaN, 0.0, CString(L"NAN")});
    dxf.m_lines.push_back({CString(L"0"), kRed, {kNaN, 0.0, 0.0}, {1.0, 1.0, 0.0}});
    dxf.drwPlot(&m.dc, &m.range);
    EXPECT_EQ(m.at(30, 90), kRed);
    EXPECT_EQ(m.at(120, 30), kBlue);
    EXPECT_EQ(m.at(180, 60), kRed);  // the point's cross
    EXPECT_EQ(m.at(182, 60), kRed);
    int textInk = 0;
    for (int y = 68; y < 81; ++y)
        for (int x = 120; x < 150; ++x) textInk += m.at(x, y) != kWhite;
    EXPECT_GT(textInk, 10);
    // A tap 1 pixel below the red line hits; one 10 pixels away misses.
    EXPECT_TRUE(dxf.bHitTest(nullptr, CPoint(40, 91), m.range));
    EXPECT_FALSE(dxf.bHitTest(nullptr, CPoint(40, 80), m.range));
}

TEST(ShapePlot, DrawingDrawsInOrderAndFindsTheFirstHit) {
    Map m;
    CDraws draws;
    draws.bAddOneDraw(new CDrawPoint(CString(L"A"), {50.0, 100.0, 0.0}, CDrawPoint::symDot, kRed));
    draws.bAddOneDraw(Polyline({{50.0, 90.0, 0.0}, {50.0, 110.0, 0.0}}));
    draws.Draw(&m.dc, &m.range);
    // Shapes paint in the order they were added, so the blue line covers the red dot at (100, 50)
    // while the dot still shows at (100, 49).
    EXPECT_EQ(m.at(100, 50), kBlue);  // the polyline came last
    EXPECT_EQ(m.at(100, 49), kRed);
    // The first shape in add order that hits wins, so the dot is found at its own pixel. Pixel
    // (92, 50) is only on the line, which spans pixels 90 to 110; -1 means no hit.
    EXPECT_EQ(draws.nHitShape(&m.dc, CPoint(100, 50), m.range), 0);
    EXPECT_EQ(draws.nHitShape(&m.dc, CPoint(92, 50), m.range), 1);
    EXPECT_EQ(draws.nHitShape(&m.dc, CPoint(10, 10), m.range), -1);
    // Rotation: the picture turns with the view.
    Map r;
    // With east turned up, the line from (50, 100) to (50, 120) rises from pixel (100, 50) instead
    // of running right.
    r.range.vRotate(std::numbers::pi / 2);  // east up
    CDraws one;
    one.bAddOneDraw(Polyline({{50.0, 100.0, 0.0}, {50.0, 120.0, 0.0}}));
    one.Draw(&r.dc, &r.range);
    EXPECT_EQ(r.at(100, 45), kBlue);
    EXPECT_EQ(r.at(110, 50), kWhite);
}

}  // namespace
