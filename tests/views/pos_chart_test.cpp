// Position chart: scale labels, where fixes land against the circles, and a
// new centre wiping the dots.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kvrtk/views/pos_chart.h"

namespace {

constexpr COLORREF kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0x000000;

bool bAnyInk(const CDC& dc, int l, int t, int r, int b) {
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            if (dc.GetPixel(x, y) == kBlack) return true;
    return false;
}

TEST(PosChart, LabelsAndCirclesFollowTheHalfRange) {
    CWnd owner;
    CPosChart chart;
    chart.m_dHalfRange = 0.05;
    ASSERT_EQ(chart.Create(&owner, CRect(0, 0, 240, 240)), 1);
    EXPECT_EQ(chart.strLabel(0), CString(L"0.005m"));
    EXPECT_EQ(chart.strLabel(1), CString(L"0.025m"));
    EXPECT_EQ(chart.strLabel(2), CString(L"0.050m"));
    // The labels are written beside their circles.
    EXPECT_TRUE(bAnyInk(chart.m_dcMem, 110, 2, 170, 14));                           // top
    EXPECT_TRUE(bAnyInk(chart.m_dcMem, 110, 60 - 15, 170, 60 - 3));                 // middle circle
    EXPECT_TRUE(bAnyInk(chart.m_dcMem, 110, 120 - 12 - 15, 170, 120 - 12 - 3));     // small circle
    // Circle tops: the middle one at y = w/4, the small one at w/2 - w/20.
    EXPECT_EQ(chart.m_dcMem.GetPixel(60, 120), kBlack);  // middle circle, left (on the dashed line too)
    EXPECT_EQ(chart.m_dcMem.GetPixel(108, 100), kWhite);  // between the circles
}

TEST(PosChart, FixAQuarterOfTheRangeAwayLandsOnTheMiddleCircle) {
    CWnd owner;
    CPosChart chart;
    chart.m_dHalfRange = 0.05;
    chart.Create(&owner, CRect(0, 0, 240, 240));
    const XYH centre(2475123.456, 512345.678, 30.0);
    chart.vDrawPoint(centre, TRUE);
    struct Case {
        const char* name;
        double dx, dy;
        int px, py;  // the middle circle's pixel in that direction
    };
    for (const Case& c : std::vector<Case>{{"north", 0.025, 0, 120, 60},
                                           {"east", 0, 0.025, 180, 120},
                                           {"south", -0.025, 0, 120, 180},
                                           {"west", 0, -0.025, 60, 120}}) {
        SCOPED_TRACE(c.name);
        const XYH fix(centre.x + c.dx, centre.y + c.dy, centre.h);
        const CPoint p = chart.m_rectRange.LPtoDP(fix.x, fix.y);
        EXPECT_LE(std::abs(p.x - c.px), 1);
        EXPECT_LE(std::abs(p.y - c.py), 1);
        chart.vDrawPoint(fix, FALSE);
        EXPECT_EQ(chart.m_dcMem.GetPixel(p.x, p.y), kBlue);
        EXPECT_EQ(chart.GetPixel(p.x, p.y), kBlue);  // copied to the window
    }
    EXPECT_EQ(chart.m_dcMem.GetPixel(120, 120), kBlue);  // the centre's own dot
}

TEST(PosChart, NewCentreWipesTheDots) {
    CWnd owner;
    CPosChart chart;
    chart.m_dHalfRange = 1.0;
    chart.Create(&owner, CRect(0, 0, 240, 240));
    chart.vDrawPoint(XYH(100, 100, 0), FALSE);  // no centre yet: nothing to map it through
    chart.vDrawPoint(XYH(100, 100, 0), TRUE);
    chart.vDrawPoint(XYH(100.3, 100.3, 0), FALSE);
    const CPoint dot = chart.m_rectRange.LPtoDP(100.3, 100.3);
    ASSERT_EQ(chart.m_dcMem.GetPixel(dot.x, dot.y), kBlue);
    chart.vDrawPoint(XYH(200, 200, 0), TRUE);
    EXPECT_NE(chart.m_dcMem.GetPixel(dot.x, dot.y), kBlue);
    EXPECT_EQ(chart.m_dcMem.GetPixel(120, 120), kBlue);
}

}  // namespace
