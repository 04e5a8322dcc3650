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
    // The labels stand beside their circles on a white ground: above the
    // small and the middle circle's tops right of the vertical centre line,
    // and inside the outer circle by its right side above the horizontal
    // centre line. Nothing is written across a circle or the centre lines.
    EXPECT_TRUE(bAnyInk(chart.m_dcMem, 123, 108 - 16, 175, 108 - 2));  // small circle, top at y = 108
    EXPECT_TRUE(bAnyInk(chart.m_dcMem, 123, 60 - 16, 175, 60 - 2));    // middle circle, top at y = 60
    EXPECT_TRUE(bAnyInk(chart.m_dcMem, 185, 120 - 16, 237, 120 - 2));  // outer circle, right side
    EXPECT_FALSE(bAnyInk(chart.m_dcMem, 100, 108 - 16, 120, 108 - 1)) << "left of the vertical centre line";
    EXPECT_FALSE(bAnyInk(chart.m_dcMem, 100, 60 - 16, 120, 60 - 1));
    EXPECT_FALSE(bAnyInk(chart.m_dcMem, 130, 108 - 1, 175, 108)) << "the row above the small circle's top";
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
