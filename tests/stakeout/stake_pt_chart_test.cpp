// Point stakeout window: distance, azimuth and elevation to the design point,
// the close-range switch and its hysteresis, the direction of travel and the
// turning of the view, the full extent, and the texts of the window.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/support.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Chart {
    CStakePtChart chart;
    CStakePtOption option;
    explicit Chart(XYH target, bool withOption = true) {
        chart.Create(nullptr, CRect(0, 0, 320, 240));
        chart.m_ObjPt = target;
        if (withOption) chart.m_pOption = &option;
    }
};

TEST(StakePtChart, GuidanceToTheDesignPointInEveryQuarter) {
    struct Case {
        XYH pos;
        double distance, azimuth, elevation;
    };
    // Target (100, 200, 10); expected values from the coordinate differences
    // worked by hand (3-4-5 triangles, axes).
    const Case cases[] = {
        {{97, 196, 8}, 5.0, std::atan(4.0 / 3.0), std::atan(2.0 / 5.0)},           // target north-east, above
        {{103, 204, 12}, 5.0, std::atan(4.0 / 3.0) - kPi, -std::atan(2.0 / 5.0)},  // south-west, below
        {{110, 200, 10}, 10.0, kPi, 0.0},                                          // due south
        {{100, 207, 10}, 7.0, -kPi / 2, 0.0},                                      // due west
        {{100, 200, 4}, 0.0, 0.0, kPi / 2},                                        // straight below it
        {{100, 200, 10}, 0.0, 0.0, 0.0},                                           // on it: level, not NaN
    };
    for (const Case& c : cases) {
        Chart t({100, 200, 10});
        t.chart.bProcessGPSPT(c.pos);
        SCOPED_TRACE(testing::Message() << c.pos.x << "," << c.pos.y << "," << c.pos.h);
        EXPECT_NEAR(t.chart.m_dDis, c.distance, 1e-12);
        EXPECT_NEAR(t.chart.m_dAzi, c.azimuth, 1e-12);
        EXPECT_NEAR(t.chart.m_dElevAngle, c.elevation, 1e-12);
        EXPECT_EQ(t.chart.m_CurPt.x, c.pos.x);
    }
}

TEST(StakePtChart, CloseRangeViewSwitchesWithHysteresis) {
    // Walk in along the x axis and back out; the flag turns on only below
    // 2.0 m and off only beyond 3.0 m.
    const std::vector<std::pair<double, int>> steps = {
        {10.0, 0}, {2.0, 0}, {1.999, 1}, {0.0, 1}, {2.5, 1}, {3.0, 1}, {3.001, 0}, {2.5, 0}, {1.5, 1}};
    Chart t({0, 0, 0});
    for (const auto& [d, flag] : steps) {
        EXPECT_EQ(t.chart.bProcessGPSPT({-d, 0, 0}), flag) << "at " << d << " m";
        EXPECT_EQ(t.chart.m_byCloseRange, flag);
    }
}

TEST(StakePtChart, CloseRangeNeedsTheOptionAndAWindow) {
    Chart off({0, 0, 0});
    off.option.vSetDisCircle(FALSE);
    EXPECT_EQ(off.chart.bProcessGPSPT({0, 0, 0}), 0);

    Chart noOption({0, 0, 0}, false);  // without options the view is allowed
    EXPECT_EQ(noOption.chart.bProcessGPSPT({0.5, 0, 0}), 1);

    CStakePtChart unshown;  // no window yet: the guidance numbers, no view
    EXPECT_EQ(unshown.bProcessGPSPT({1, 0, 0}), 0);
    EXPECT_DOUBLE_EQ(unshown.m_dDis, 1.0);
}

TEST(StakePtChart, HeadingFromTheFixThreeBackAfterEnoughMovement) {
    Chart t({100, 100, 0});
    t.option.vSetNorthDir(FALSE);
    // Walking east in 0.1 m steps: four fixes give no heading; the fifth is
    // 0.3 m from the second (index count - 4) and gives east, π/2.
    for (int i = 0; i < 4; ++i) {
        t.chart.bProcessGPSPT({0, 0.1 * i, 0});
        EXPECT_EQ(t.chart.m_dDirect, 0.0) << i;
    }
    t.chart.bProcessGPSPT({0, 0.4 + 1e-9, 0});
    EXPECT_NEAR(t.chart.m_dDirect, kPi / 2, 1e-9);
    EXPECT_NEAR(t.chart.m_rectRange.dGetRotateAngle(), kPi / 2, 1e-9);  // the map turns with the heading
    EXPECT_NEAR(t.chart.dGetRotation(), kPi / 2, 1e-9);

    // Turning south-west: the new heading and the map turn by the difference.
    for (int i = 1; i <= 4; ++i) t.chart.bProcessGPSPT({-0.3 * i, 0.4 - 0.3 * i, 0});
    EXPECT_NEAR(t.chart.m_dDirect, 5 * kPi / 4, 1e-9);
    EXPECT_NEAR(dNormalAngle2Pi(t.chart.m_rectRange.dGetRotateAngle()), 5 * kPi / 4, 1e-9);
}

TEST(StakePtChart, CreepingKeepsTheHeading) {
    // 0.099 m steps: 0.297 m between the newest fix and the one three back.
    Chart t({100, 100, 0});
    t.option.vSetNorthDir(FALSE);
    for (int i = 0; i < 12; ++i) t.chart.bProcessGPSPT({0.099 * i, 0, 0});
    EXPECT_EQ(t.chart.m_dDirect, 0.0);
    EXPECT_EQ(t.chart.m_rectRange.dGetRotateAngle(), 0.0);
}

TEST(StakePtChart, NorthUpNeverTurnsTheMap) {
    Chart t({100, 100, 0});
    for (int i = 0; i < 10; ++i) t.chart.bProcessGPSPT({0, 1.0 * i, 0});
    EXPECT_NEAR(t.chart.m_dDirect, kPi / 2, 1e-12);
    EXPECT_EQ(t.chart.m_rectRange.dGetRotateAngle(), 0.0);
    EXPECT_EQ(t.chart.dGetRotation(), 0.0);
    // Target north of a surveyor walking east: 270° to the left of the heading.
    EXPECT_NEAR(t.chart.dTargetBearing(), dNormalAngle2Pi(std::atan2(100.0 - 9, 100.0) - kPi / 2), 1e-12);
}

TEST(StakePtChart, FullExtentHasATenthOfMarginAndIsSaved) {
    Chart t({0, 0, 0});
    t.chart.bProcessGPSPT({10, 20, 0});
    t.chart.bProcessGPSPT({5, -5, 0});
    ASSERT_TRUE(t.chart.bGetAllRange());
    // x from 0 to 10 (extent 10), y from -5 to 20 (extent 25).
    EXPECT_DOUBLE_EQ(t.chart.m_SaveRange.dGetMinX(), -1.0);
    EXPECT_DOUBLE_EQ(t.chart.m_SaveRange.dGetMaxX(), 11.0);
    EXPECT_DOUBLE_EQ(t.chart.m_SaveRange.dGetMinY(), -7.5);
    EXPECT_DOUBLE_EQ(t.chart.m_SaveRange.dGetMaxY(), 22.5);
    EXPECT_TRUE(t.chart.m_rectRange.InRange(10.9, 22.4));
}

TEST(StakePtChart, TargetIsKeptInViewWhenAsked) {
    Chart t({500, 500, 0});
    t.chart.m_rectRange.vSetRange(0, 0, 10, 10);
    t.chart.bProcessGPSPT({1, 1, 0});
    EXPECT_TRUE(t.chart.m_rectRange.InRange(500, 500));

    Chart off({500, 500, 0});
    off.option.vSetCenter(FALSE);
    off.chart.m_rectRange.vSetRange(0, 0, 10, 10);
    off.chart.bProcessGPSPT({1, 1, 0});
    EXPECT_FALSE(off.chart.m_rectRange.InRange(500, 500));
}

TEST(StakePtChart, ResetViewRestoresTheSavedRange) {
    Chart t({0, 0, 0});
    t.chart.bProcessGPSPT({40, 30, 0});
    t.chart.bGetAllRange();
    t.chart.m_rectRange.vSetRange(1000, 1000, 1001, 1001);
    t.chart.m_nResetView = 1;
    t.chart.Redraw(FALSE);
    EXPECT_EQ(t.chart.m_nResetView, 0);
    EXPECT_TRUE(t.chart.m_rectRange.InRange(40, 30));
    EXPECT_TRUE(t.chart.m_rectRange.InRange(0, 0));
}

TEST(StakePtChart, PositionsThatAreNotNumbersAreIgnored) {
    Chart t({0, 0, 0});
    t.chart.bProcessGPSPT({1, 1, 0});
    t.chart.bProcessGPSPT({std::nan(""), 1, 0});
    t.chart.bProcessGPSPT({1, INFINITY, 0});
    EXPECT_EQ(t.chart.m_Trace.GetSize(), 1);
    EXPECT_DOUBLE_EQ(t.chart.m_dDis, std::sqrt(2.0));
}

TEST(StakePtChart, TextLinesLowestFirst) {
    const int oldLang = nSetLang(1);
    Chart t({100, 100, 50});
    t.option.m_nDisplay[1] = 1;
    t.option.m_nDisplay[2] = 1;
    t.option.m_nDisplay[3] = 0;
    // Target 45° and 30° up: dx = dy = 1, dh = sqrt(2)·tan 30°.
    t.chart.bProcessGPSPT({99, 99, 50 - std::sqrt(2.0) * std::tan(kPi / 6)});
    const std::vector<CString> lines = t.chart.TextLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_STREQ(lines[0].GetString(), L"Azimuth:45°0' 0.0\"");
    EXPECT_STREQ(lines[1].GetString(), L"Elev.:30°0' 0.0\"");
    EXPECT_STREQ(lines[2].GetString(), L"H:49.184");
    EXPECT_STREQ(lines[3].GetString(), L"Y:99.000");
    EXPECT_STREQ(lines[4].GetString(), L"X:99.000");

    // Target south-west: the azimuth is written in [0, 360°).
    t.chart.bProcessGPSPT({101, 101, 50});
    EXPECT_STREQ(t.chart.TextLines()[0].GetString(), L"Azimuth:225°0' 0.0\"");

    nSetLang(0);
    EXPECT_STREQ(t.chart.TextLines()[0].GetString(), L"方位角:225°0' 0.0\"");
    EXPECT_STREQ(t.chart.TextLines()[1].GetString(), L"俯仰角:0°0' 0.0\"");
    nSetLang(oldLang);

    t.option.vSetDisAngle(FALSE);
    t.option.m_nDisplay[1] = 0;
    t.option.m_nDisplay[2] = 0;
    EXPECT_TRUE(t.chart.TextLines().empty());
    t.chart.m_pOption = nullptr;
    EXPECT_TRUE(t.chart.TextLines().empty());
}

TEST(StakePtChart, LocalTimeOfTheFix) {
    const float oldZone = vSetTimeZone(8.0f);
    CStakePtChart chart;
    // 183639.73 s into the week: Tuesday 03:00:39.73 GPS time, 18 leap
    // seconds ahead of 03:00:21.73 UTC, which is 11:00:21.73 at UTC+8.
    EXPECT_STREQ(chart.vDisLocalTime(2447, 183639.73).GetString(), L"11:00:21.73");
    // Past midnight into the next day.
    EXPECT_STREQ(chart.vDisLocalTime(2447, 16 * 3600 + 18 + 5.5).GetString(), L"00:00:5.50");
    vSetTimeZone(oldZone);
}

}  // namespace
