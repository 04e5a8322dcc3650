// Distance screen texts in the three languages, and the two small maps: the
// distance link and the continuous-point track.
#include <gtest/gtest.h>

#include "common/language_scope.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "geometry/line_fixtures.h"
#include "kvrtk/views/com_dist_graph.h"
#include "kvrtk/views/cont_pt_graph.h"

namespace {

using LangGuard = kvtest::LanguageScope;

TEST(ComDistGraph, ResultTextsByModeAndLanguage) {
    CLineArray north = linetest::TwoPoint(L"N", XYH(0, 0, 10), XYH(10, 0, 20));
    CLineArray dot = linetest::TwoPoint(L"D", XYH(1, 1, 0), XYH(1.003, 1.002, 0));
    struct Case {
        const char* name;
        int mode;
        std::vector<XYH> pts;
        CLineArray* line;
        int lang;
        const wchar_t* text;
    };
    const std::vector<Case> cases = {
        {"two points", 0, {XYH(0, 0, 1), XYH(3, 4, 9)}, nullptr, 1, L"Computed H. Dist:\r\n5.000\r\n"},
        {"two points, Simplified", 0, {XYH(0, 0, 1), XYH(3, 4, 9)}, nullptr, 0, L"计算的平距:\r\n5.000\r\n"},
        {"two points, Traditional", 0, {XYH(0, 0, 1), XYH(3, 4, 9)}, nullptr, 2, L"計算的平距:\r\n5.000\r\n"},
        {"one point only", 0, {XYH(0, 0, 1)}, nullptr, 1, L""},
        {"point to line", 1, {XYH(0, 5, 0)}, &north, 1, L"Computed H. Dist:\r\n5.000\r\n"},
        {"point to line, Simplified", 1, {XYH(0, 5, 0)}, &north, 3,
         L"计算的平距:\r\n5.000\r\n垂足坐标为:\r\nx:0.000\r\ny:0.000\r\nh:10.000\r\n"},
        {"beyond the end, Traditional", 1, {XYH(20, -2, 0)}, &north, 2,
         L"計算的平距:\r\n2.000\r\n垂足坐標爲:\r\nx:20.000\r\ny:0.000\r\nh:30.000\r\n"},
        {"line without direction", 1, {XYH(0, 5, 0)}, &dot, 1, L""},
        {"no line", 1, {XYH(0, 5, 0)}, nullptr, 1, L""},
        {"mode not set", -1, {XYH(0, 0, 0), XYH(1, 1, 1)}, nullptr, 1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LangGuard lang(c.lang);
        CComDistGraph g;
        g.m_nMode = c.mode;
        g.m_arrPts = c.pts;
        g.m_pLine = c.line;
        g.vComDist();
        EXPECT_EQ(g.strComDist(), CString(c.text));
    }
}

TEST(ComDistGraph, DrawsTheLinkOnlyWhenAsked) {
    CWnd owner;
    CComDistGraph g;
    g.m_nMode = 0;
    g.m_arrPts = {XYH(0, 0, 0), XYH(100, 0, 0)};  // a north-south link
    g.Create(&owner, CRect(0, 0, 200, 200));
    // A wider view than the fitted one, so that the marks lie inside.
    g.m_rectRange.vSetRange(-50, -100, 150, 100);
    g.m_rectRange.ModiRect(CRect(0, 0, 200, 200));
    g.Redraw(FALSE);
    const CPoint a = g.m_rectRange.LPtoDP(0, 0);
    EXPECT_EQ(g.m_dcMem.GetPixel(a.x + 3, a.y), 0xFFFFFFu);  // nothing while drawing is off
    g.m_nDraw = 1;
    g.Redraw(FALSE);
    EXPECT_EQ(g.m_dcMem.GetPixel(a.x - 3, a.y), 0xFF0000u);  // the circle's left edge
}

TEST(ContPtGraph, PointsOutsideTheRangeAreNotDrawn) {
    CWnd owner;
    CContPtGraph g;
    g.Create(&owner, CRect(0, 0, 200, 200));
    g.m_rectRange.vSetRange(0, 0, 100, 100);
    CRect rc(0, 0, 200, 200);
    g.m_rectRange.ModiRect(rc);
    g.vDrawPoint(XYH(500, 500, 0));
    EXPECT_EQ(g.m_nDrawCount, 0);
    g.vDrawPoint(XYH(20, 20, 0));
    g.vDrawPoint(XYH(60, 20, 0));
    EXPECT_EQ(g.m_nDrawCount, 2);
    EXPECT_DOUBLE_EQ(g.m_LastPt.x, 60);
    const CPoint a = g.m_rectRange.LPtoDP(20, 20), b = g.m_rectRange.LPtoDP(60, 20);
    EXPECT_EQ(g.m_dcMem.GetPixel(a.x, a.y), 0xFF0000u);
    EXPECT_EQ(g.m_dcMem.GetPixel(a.x, (a.y + b.y) / 2), 0xFF0000u);  // the line between them
    EXPECT_EQ(g.m_dcMem.GetPixel(a.x + 10, (a.y + b.y) / 2), 0xFFFFFFu);
}

}  // namespace
