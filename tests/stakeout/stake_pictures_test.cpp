// Pictures of the guidance windows, checked at known pixels: the X mark of the
// close-range view, the dashed red line to the target, the trace broken where
// it leaves the view, the target's bearing on the compass, and the road
// window's arrow and position cross.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/line_fixtures.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/platform/mfc/dc.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

struct PtChart {
    CStakePtOption option;
    CStakePtChart chart;
    explicit PtChart(XYH target) {
        chart.m_pOption = &option;
        chart.m_ObjPt = target;
        chart.Create(nullptr, CRect(0, 0, 320, 240));
    }
    COLORREF At(int x, int y) const { return chart.m_bmpMem.GetPixel(x, y); }
};

TEST(StakePictures, CloseRangeViewMarksThePositionWithAnX) {
    PtChart t({100, 100, 0});
    ASSERT_TRUE(t.chart.bProcessGPSPT({99, 100, 0}));  // 1 m south: the target is north
    // 38.67 px per metre: the mark stands 38 px below the centre (160, 120).
    const int x = 160, y = 158;
    // Each arm runs from (x-4, y∓4) towards (x+5, y±5), the end pixel excluded.
    for (int d : {-4, -2, 0, 3, 4}) EXPECT_EQ(t.At(x + d, y + d), kRed) << d;  // the falling arm
    for (int d : {-4, -2, 2, 4}) EXPECT_EQ(t.At(x + d, y - d), kRed) << d;     // the rising arm
    EXPECT_EQ(t.At(x + 7, y + 7), kWhite);
    EXPECT_EQ(t.At(x - 7, y), kWhite);
    // Axes through the centre and the 3 m circle (radius trunc(3 · 38.67) = 116).
    EXPECT_EQ(t.At(5, 120), kBlack);
    EXPECT_EQ(t.At(160, 235), kBlack);
    EXPECT_EQ(t.At(160 + 116, 120), kBlack);
    EXPECT_EQ(t.At(160 + 110, 100), kWhite);
}

TEST(StakePictures, DashedRedLineToTheTargetInTheMapView) {
    PtChart t({150, 150, 0});
    t.chart.bProcessGPSPT({100, 100, 0});
    t.chart.Redraw(TRUE);  // full extent: target and position in view
    const CPoint a = t.chart.m_rectRange.LPtoDP(100.0, 100.0), b = t.chart.m_rectRange.LPtoDP(150.0, 150.0);
    int red = 0, gap = 0;
    // Along the middle of the line, away from the symbols at its ends.
    for (int i = 30; i <= 70; ++i) {
        const int x = a.x + (b.x - a.x) * i / 100, y = a.y + (b.y - a.y) * i / 100;
        const COLORREF c = t.At(x, y);
        red += c == kRed;
        gap += c == kWhite;
    }
    EXPECT_GT(red, 5);
    EXPECT_GT(gap, 5);  // dashed, not solid

    t.option.vSetDisLine(FALSE);
    t.chart.Redraw(FALSE);
    EXPECT_EQ(t.At((a.x + b.x) / 2, (a.y + b.y) / 2), kWhite);
}

TEST(StakePictures, TraceBreaksWhereItLeavesTheView) {
    PtChart t({50, 50, 0});
    for (const XYH& p : {XYH(10, 10, 0), XYH(10, 30, 0), XYH(5000, 5000, 0), XYH(30, 10, 0), XYH(30, 30, 0)})
        t.chart.bProcessGPSPT(p);
    t.chart.m_rectRange = CRectRange(0, 0, 100, 100);
    t.chart.Redraw(FALSE);
    const CRectRange& r = t.chart.m_rectRange;
    auto mid = [&](double x1, double y1, double x2, double y2) {
        const CPoint p = r.LPtoDP((x1 + x2) / 2, (y1 + y2) / 2);
        return t.At(p.x, p.y);
    };
    EXPECT_EQ(mid(10, 10, 10, 30), kBlue);   // a piece inside the view
    EXPECT_EQ(mid(30, 10, 30, 30), kBlue);   // the next piece
    EXPECT_EQ(mid(10, 30, 30, 10), kWhite);  // no line across the gap
}

TEST(StakePictures, CompassShowsTheTargetBearingFromTheHeading) {
    // Walking east with the target north: the target is 90° to the left.
    PtChart t({100, 40, 0});
    for (int i = 0; i < 6; ++i) t.chart.bProcessGPSPT({0, 40.0 + i, 0});
    ASSERT_NEAR(t.chart.dTargetBearing(), 3 * std::numbers::pi / 2, 0.06);
    EXPECT_EQ(t.At(22 - 12, 22), kRed);  // the arrow points left of the centre (22, 22)
    EXPECT_NE(t.At(22 + 12, 22), kRed);
}

TEST(StakePictures, LineWindowDrawsTheGuideLines) {
    CLineArray line = linetest::TwoPoint(L"L", {0, 0, 0}, {0, 100, 0});
    CStakeLinePar par;
    par.m_uMode = 1;
    par.m_dValue1 = 50;
    CStakeLineOption option;
    option.vSetLineDIR(TRUE);  // north up
    CStakeLineGraph g;
    g.m_pLine = &line;
    g.m_pPar = &par;
    g.m_pOption = &option;
    g.Create(nullptr, CRect(0, 0, 320, 240));
    g.bProcessGPSPT({-30, 50, 0});  // 30 m south of the design point (0, 50)
    const CPoint pos = g.m_rectRange.LPtoDP(-30.0, 50.0), design = g.m_rectRange.LPtoDP(0.0, 50.0);
    int red = 0;
    for (int y = std::min(pos.y, design.y) + 12; y < std::max(pos.y, design.y) - 12; ++y)
        red += g.m_bmpMem.GetPixel(pos.x, y) == kRed;
    EXPECT_GT(red, 3);
    // The magenta line towards the start point (0, 0).
    const CPoint start = g.m_rectRange.LPtoDP(0.0, 0.0);
    int magenta = 0;
    for (int i = 30; i <= 70; ++i)
        magenta += g.m_bmpMem.GetPixel(pos.x + (start.x - pos.x) * i / 100, pos.y + (start.y - pos.y) * i / 100) ==
                   RGB(255, 0, 255);
    EXPECT_GT(magenta, 3);
}

TEST(StakePictures, RoadWindowArrowAndCross) {
    CStakeGraph g;
    g.Create(nullptr, CRect(0, 0, 320, 240));
    g.m_ObjPt = XYH(0, 100, 0);
    g.bProcessGPSPT({-10, 0, 0});
    g.bProcessGPSPT({0, 0, 0});  // heading north; the target is east: 90° right
    ASSERT_FALSE(g.bCloseView());
    EXPECT_EQ(g.m_bmpMem.GetPixel(160 + 30, 120), kRed);
    EXPECT_NE(g.m_bmpMem.GetPixel(160 - 30, 120), kRed);

    g.m_ObjPt = XYH(1, 1, 0);
    g.bProcessGPSPT({0.5, 0, 0});
    ASSERT_TRUE(g.bCloseView());
    // The position cross of ±9 px at the window centre; the view is centred on it.
    EXPECT_EQ(g.m_bmpMem.GetPixel(160 - 9, 120), kBlack);
    EXPECT_EQ(g.m_bmpMem.GetPixel(160, 120 + 9), kBlack);
    // The target 0.5 m north and 1 m east: 25 px up and 12.5 px right, circled.
    const CPoint t = g.m_Range.LPtoDP(1.0, 1.0);
    EXPECT_EQ(t.x, 160 + 25);
    EXPECT_EQ(g.m_bmpMem.GetPixel(t.x + 9, t.y), kBlack);
    EXPECT_EQ(g.m_bmpMem.GetPixel(t.x + 5, t.y), kBlack);
    EXPECT_EQ(g.m_bmpMem.GetPixel(t.x + 7, t.y), kWhite);
}

}  // namespace
