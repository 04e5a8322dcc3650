// Reference-line stakeout window: the foot of the perpendicular on the line
// through two points (or its extension) with the line's height, 0.1 m steps,
// and coincident or missing points.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kvrtk/model.h"
#include "kvrtk/stakeout.h"

namespace {

constexpr double kPi = std::numbers::pi;

CPointArray GridPoint(const wchar_t* name, XYH xyh) {
    CPointArray p;
    p.m_strName = name;
    p.m_GPSPoint.XYHSet(xyh);
    return p;
}

struct RefGraph {
    CPointArray a = GridPoint(L"A", {0, 0, 10});
    CPointArray b = GridPoint(L"B", {100, 100, 30});
    CStakeLineOption option;
    CStakeRefLineGraph graph;
    RefGraph() {
        graph.Create(nullptr, CRect(0, 0, 320, 240));
        graph.m_pOption = &option;
        EXPECT_TRUE(graph.bSetRefPoints(&a, &b));
    }
};

TEST(StakeRefLineGraph, TargetIsTheFootOnTheLineOrItsExtension) {
    struct Case {
        XYH pos, foot;
    };
    // The line x = y rises 20 m over 100·√2 m of its length.
    const Case cases[] = {
        {{0, 10, 0}, {5, 5, 11}},
        {{60, 40, 99}, {50, 50, 20}},
        {{-10, -30, 0}, {-20, -20, 6}},     // before the first point
        {{150, 150, 0}, {150, 150, 40}},    // on the extension past the second
    };
    for (const Case& c : cases) {
        RefGraph t;
        ASSERT_TRUE(t.graph.bProcessGPSPT(c.pos));
        EXPECT_NEAR(t.graph.m_ObjPt.x, c.foot.x, 1e-9);
        EXPECT_NEAR(t.graph.m_ObjPt.y, c.foot.y, 1e-9);
        EXPECT_NEAR(t.graph.m_ObjPt.h, c.foot.h, 1e-9);
        EXPECT_NEAR(t.graph.m_dDis, std::hypot(c.foot.x - c.pos.x, c.foot.y - c.pos.y), 1e-9);
        EXPECT_NEAR(t.graph.m_dAzi, std::atan2(c.foot.y - c.pos.y, c.foot.x - c.pos.x), 1e-12);
    }
}

TEST(StakeRefLineGraph, StepsBelowATenthOfAMetreAreNoise) {
    RefGraph t;
    t.option.vSetDisRefTrace(TRUE);
    t.graph.bProcessGPSPT({0, 10, 0});
    t.graph.bProcessGPSPT({0.099, 10, 0});
    EXPECT_EQ(t.graph.m_Trace.GetSize(), 0);
    EXPECT_EQ(t.graph.m_dDirect, -1.0);
    t.graph.bProcessGPSPT({0.099, 10.2, 0});  // east; north-up by default
    EXPECT_EQ(t.graph.m_Trace.GetSize(), 1);
    EXPECT_NEAR(t.graph.m_dDirect, kPi / 2, 1e-12);

    t.option.vSetRefLineDIR(FALSE);  // relative to the line (π/4)
    t.graph.bProcessGPSPT({0.099, 10.4, 0});
    EXPECT_NEAR(t.graph.m_dDirect, kPi / 4, 1e-12);
}

TEST(StakeRefLineGraph, CoincidentOrMissingPoints) {
    CPointArray a = GridPoint(L"A", {5, 5, 0});
    CPointArray same = GridPoint(L"A2", {5.001, 5.002, 3});
    CStakeRefLineGraph graph;
    graph.Create(nullptr, CRect(0, 0, 320, 240));
    EXPECT_FALSE(graph.bSetRefPoints(&a, &same));
    EXPECT_FALSE(graph.bSetRefPoints(&a, nullptr));
    EXPECT_FALSE(graph.bProcessGPSPT({1, 1, 0}));
    graph.m_rectRange.vSetRange(1, 2, 3, 4);
    EXPECT_FALSE(graph.bGetAllRange());
    EXPECT_EQ(graph.m_rectRange.dGetMinX(), 1);
    EXPECT_EQ(graph.m_rectRange.dGetMaxY(), 4);
}

TEST(StakeRefLineGraph, FullExtentTakesBothPointsAndTheTrace) {
    RefGraph t;
    t.option.vSetDisRefTrace(TRUE);
    t.graph.bProcessGPSPT({0, 10, 0});
    t.graph.bProcessGPSPT({-40, 10, 0});
    ASSERT_TRUE(t.graph.bGetAllRange());
    EXPECT_TRUE(t.graph.m_rectRange.InRange(100, 100));
    EXPECT_TRUE(t.graph.m_rectRange.InRange(-40, 10));
}

}  // namespace
