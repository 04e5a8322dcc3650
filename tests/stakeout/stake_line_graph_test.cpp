// Line stakeout window: design point and guidance per mode, the direction of
// travel relative to the line, the trace, the close-range view that the
// default options keep off, and the station read-out.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/line_fixtures.h"
#include "kvrtk/stakeout.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Graph {
    // An eastward line from (0, 0, 10) to (0, 100, 20), stations 1000 to 1100.
    CLineArray line = linetest::TwoPoint(L"L", {0, 0, 10}, {0, 100, 20}, 1000);
    CStakeLinePar par;
    CStakeLineOption option;
    CStakeLineGraph graph;
    Graph() {
        graph.m_pLine = &line;
        graph.m_pPar = &par;
        graph.m_pOption = &option;
        graph.Create(nullptr, CRect(0, 0, 320, 240));
    }
};

TEST(StakeLineGraph, GuidanceToTheDesignPoint) {
    Graph g;
    g.par.m_uMode = 2;
    g.par.m_dValue1 = 1050, g.par.m_dValue2 = 2, g.par.m_dValue3 = 0;
    g.graph.bProcessGPSPT({1, 46, 0});  // design point (-2, 50, 15): 3 south, 4 east
    EXPECT_NEAR(g.graph.m_DesignPt.x, -2, 1e-9);
    EXPECT_NEAR(g.graph.m_DesignPt.y, 50, 1e-9);
    EXPECT_NEAR(g.graph.m_DesignPt.h, 15, 1e-9);
    EXPECT_NEAR(g.graph.m_dDis, 5, 1e-9);
    EXPECT_NEAR(g.graph.m_dAzi, std::atan2(4.0, -3.0), 1e-12);
    EXPECT_NEAR(g.graph.m_dLineAngle, kPi / 2, 1e-12);
}

TEST(StakeLineGraph, NearestPointModeStaysOnTheLine) {
    Graph g;
    for (const XYH& pos : {XYH(-7, 10, 3), XYH(4, 99, 0), XYH(2, -20, 0), XYH(0, 55, 0)}) {
        g.graph.bProcessGPSPT(pos);
        double station = 0, offset = 0, dh = 0;
        g.line.FS(g.graph.m_DesignPt.x, g.graph.m_DesignPt.y, g.graph.m_DesignPt.h, &station, &offset, &dh);
        EXPECT_NEAR(offset, 0, 1e-9);
        EXPECT_NEAR(g.graph.m_DesignPt.h, 10 + 0.1 * pos.y, 1e-9);  // the line's own height
        EXPECT_NEAR(station, 1000 + pos.y, 1e-9);
        EXPECT_NEAR(g.graph.m_dDis, std::fabs(pos.x), 1e-9);
    }
}

TEST(StakeLineGraph, NoDesignPointNoGuidance) {
    Graph g;
    g.graph.bProcessGPSPT({-1, 10, 0});
    const double before = g.graph.m_dDis;
    g.line = linetest::TwoPoint(L"Z", {3, 3, 0}, {3, 3, 0});  // zero length
    EXPECT_FALSE(g.graph.bProcessGPSPT({-3, 10, 0}));
    EXPECT_EQ(g.graph.m_dDis, before);
    EXPECT_EQ(g.graph.m_pCurPt->x, -3);  // the position is still taken

    CStakeLineGraph bare;
    bare.Create(nullptr, CRect(0, 0, 100, 100));
    EXPECT_FALSE(bare.bProcessGPSPT({0, 0, 0}));
    EXPECT_FALSE(bare.bGetAllRange());
}

TEST(StakeLineGraph, HeadingIsTakenRelativeToTheLineUnlessNorthUp) {
    struct Case {
        bool north;
        XYH step;
        double heading;
    };
    // The line runs east (π/2). Stepping north: relative heading -π/2 → 3π/2.
    const Case cases[] = {
        {false, {1, 0, 0}, 3 * kPi / 2},
        {false, {0, 1, 0}, 0.0},
        {true, {1, 0, 0}, 0.0},
        {true, {-1, -1, 0}, 5 * kPi / 4},
    };
    for (const Case& c : cases) {
        Graph g;
        g.option.vSetLineDIR(c.north ? TRUE : FALSE);
        g.option.vSetDisTrace(TRUE);
        g.graph.bProcessGPSPT({5, 5, 0});
        EXPECT_TRUE(g.graph.m_Trace.GetSize() == 0);  // the first fix has no step
        g.graph.bProcessGPSPT({5 + c.step.x, 5 + c.step.y, 0});
        EXPECT_NEAR(g.graph.m_dDirect, c.heading, 1e-12);
        EXPECT_EQ(g.graph.m_Trace.GetSize(), 1);
        EXPECT_NEAR(g.graph.dGetRotation(), c.north ? 0.0 : kPi / 2, 1e-12);
    }
}

TEST(StakeLineGraph, ShortStepsNeitherTraceNorTurn) {
    Graph g;
    g.option.vSetDisTrace(TRUE);
    g.graph.bProcessGPSPT({5, 5, 0});
    g.graph.bProcessGPSPT({5, 6, 0});
    const double heading = g.graph.m_dDirect;
    g.graph.bProcessGPSPT({5.0099, 6, 0});
    EXPECT_EQ(g.graph.m_Trace.GetSize(), 1);
    EXPECT_EQ(g.graph.m_dDirect, heading);

    g.option.vSetDisTrace(FALSE);  // moving, but no trace wanted
    g.graph.bProcessGPSPT({8, 6, 0});
    EXPECT_EQ(g.graph.m_Trace.GetSize(), 1);
}

TEST(StakeLineGraph, CloseRangeOnlyWhenTheOptionAllowsIt) {
    Graph g;
    g.par.m_uMode = 1;
    g.par.m_dValue1 = 1050;  // (0, 50)
    EXPECT_EQ(g.graph.bProcessGPSPT({0.5, 50, 0}), 0);  // default: never
    g.option.vSetDisCircle(FALSE);
    const std::pair<double, int> steps[] = {{0.5, 1}, {2.9, 1}, {3.0, 1}, {3.2, 0}, {2.1, 0}, {1.9, 1}};
    for (const auto& [d, flag] : steps) EXPECT_EQ(g.graph.bProcessGPSPT({d, 50, 0}), flag) << d;
}

TEST(StakeLineGraph, StationReadout) {
    struct Case {
        double station;
        bool after;
        const wchar_t* text;
    };
    const Case cases[] = {
        {1000.0, true, L"里程:0+1000.000"}, {1000.001, true, L"里程:1+0.001"}, {2345.678, true, L"里程:2+345.678"},
        {250.5, false, L"里程:0-250.500"},  {1250.5, false, L"里程:1-250.500"}, {0.0, true, L"里程:0+0.000"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CStakeLineGraph::strStationReadout(c.station, c.after).GetString(), c.text) << c.station;

    Graph g;
    EXPECT_TRUE(g.graph.strDisStation(true).IsEmpty());  // no position yet
    g.graph.bProcessGPSPT({-3, 40, 0});
    EXPECT_STREQ(g.graph.strDisStation(true).GetString(), L"里程:1+40.000");
}

TEST(StakeLineGraph, DesignPointBeforeTheStart) {
    Graph g;
    g.par.m_uMode = 1;
    const std::pair<double, bool> cases[] = {{900, false}, {999.99, false}, {999.996, true}, {1000, true}, {1050, true}, {1300, true}};
    for (const auto& [station, after] : cases) {
        g.par.m_dValue1 = station;
        g.graph.bProcessGPSPT({1, 1, 0});
        EXPECT_EQ(g.graph.bDesignAfterStart(), after) << station;
    }
}

TEST(StakeLineGraph, FullExtentOfLineDesignPointAndTrace) {
    Graph g;
    g.par.m_uMode = 2;
    g.par.m_dValue1 = 1150, g.par.m_dValue2 = -30;  // beyond the end, north of the line
    ASSERT_TRUE(g.graph.bGetAllRange());
    EXPECT_TRUE(g.graph.m_rectRange.InRange(30, 150));
    EXPECT_TRUE(g.graph.m_rectRange.InRange(0, 0));
    // A range that cannot be computed leaves the view alone.
    const double minX = g.graph.m_rectRange.dGetMinX();
    g.line = linetest::TwoPoint(L"Z", {3, 3, 0}, {3, 3, 0});
    EXPECT_FALSE(g.graph.bGetAllRange());
    EXPECT_EQ(g.graph.m_rectRange.dGetMinX(), minX);
}

TEST(StakeLineGraph, TheViewTurnsSoTheLineRunsUp) {
    Graph g;  // default options: not north-up; the window was made after the line was set
    g.graph.bProcessGPSPT({0, 50, 0});
    EXPECT_NEAR(g.graph.m_rectRange.dGetRotateAngle(), kPi / 2, 1e-12);
    EXPECT_EQ(g.graph.m_byRestore, 0);
    EXPECT_EQ(g.graph.m_byFirstDraw, 0);
}

}  // namespace
