// A scripted stakeout: fixes with millimetre noise from 30 m away to the design
// point (and back out) drive every window. The close-range view switches on
// below 2.0 m and off beyond 3.0 m, the road window beeps exactly at the fixes
// within the tolerance, and station and offset on a line agree with the
// line's own station computation along the whole walk.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/line_fixtures.h"
#include "kvrtk/stakeout.h"
#include "stakeout/stake_fixture.h"

namespace {

const XYH kDesign(820000.0, 835724.0, 51.0);
const XYH kStart(kDesign.x - 24.0, kDesign.y - 18.0, 49.0);  // 30 m south-west

std::vector<XYH> WalkInAndOut() {
    std::vector<XYH> fixes = staketest::Walk(kStart, kDesign, 0.25, 0.003);
    // Linger on the mark, then walk off to the east.
    const std::vector<XYH> stay = staketest::Walk(kDesign, kDesign, 1, 0.003, 11);
    fixes.insert(fixes.end(), stay.begin(), stay.end());
    const std::vector<XYH> out = staketest::Walk(kDesign, XYH(kDesign.x, kDesign.y + 6, 51), 0.25, 0.003, 13);
    fixes.insert(fixes.end(), out.begin(), out.end());
    return fixes;
}

TEST(StakeWalk, PointChartSwitchesTheCloseViewOnAndOff) {
    CStakePtOption option;
    CStakePtChart chart;
    chart.Create(nullptr, CRect(0, 0, 320, 240));
    chart.m_pOption = &option;
    chart.m_ObjPt = kDesign;
    bool wasOn = false, cameNear = false;
    for (const XYH& fix : WalkInAndOut()) {
        const double d = std::hypot(kDesign.x - fix.x, kDesign.y - fix.y);
        const BOOL on = chart.bProcessGPSPT(fix);
        EXPECT_NEAR(chart.m_dDis, d, 1e-9);
        if (d < 2.0) EXPECT_TRUE(on) << d;
        if (d > 3.0) EXPECT_FALSE(on) << d;
        if (d >= 2.0 && d <= 3.0) EXPECT_EQ(on != 0, wasOn) << d;  // between the thresholds nothing changes
        wasOn = on != 0;
        cameNear = cameNear || d < 0.01;
    }
    EXPECT_TRUE(cameNear);
    EXPECT_FALSE(wasOn);  // ends 6 m away
}

TEST(StakeWalk, RoadWindowBeepsWithinTheTolerance) {
    staketest::BeepCounter beeps;
    CStakeGraph graph;
    graph.Create(nullptr, CRect(0, 0, 320, 240));
    graph.m_ObjPt = kDesign;
    int expected = 0;
    bool has = false;
    XYH last;
    for (const XYH& fix : WalkInAndOut()) {
        const bool accepted = !has || std::hypot(fix.x - last.x, fix.y - last.y) >= 0.005;
        EXPECT_EQ(graph.bProcessGPSPT(fix) != 0, accepted);
        if (!accepted) continue;
        has = true;
        last = fix;
        const double d = std::hypot(kDesign.x - fix.x, kDesign.y - fix.y);
        if (d <= graph.m_Option.m_dTolerance) ++expected;
        EXPECT_EQ(graph.bCloseView() != 0, d <= 3.0);
    }
    EXPECT_GT(expected, 0);
    EXPECT_EQ(beeps.count(), expected);
}

TEST(StakeWalk, StationAndOffsetAgreeWithTheLine) {
    // ROAD-A of the demo site: the design point lies near it.
    CLineArray line = linetest::TwoPoint(L"ROAD-A", {819900, 835600, 50}, {820100, 835780, 51.2}, 0, 20);
    CLines lines;
    lines.bAddOneLine(&line);
    CStakeLinePar nearest;
    CStakeLineGraph lineGraph;
    lineGraph.Create(nullptr, CRect(0, 0, 320, 240));
    lineGraph.m_pLine = &line;
    lineGraph.m_pPar = &nearest;
    CStakeLineLibGraph libGraph;
    libGraph.Create(nullptr, CRect(0, 0, 320, 240));
    libGraph.m_pLines = &lines;
    CPointArray a, b;
    a.m_GPSPoint.XYHSet(XYH(819900, 835600, 50));
    b.m_GPSPoint.XYHSet(XYH(820100, 835780, 51.2));
    CStakeRefLineGraph refGraph;
    refGraph.Create(nullptr, CRect(0, 0, 320, 240));
    ASSERT_TRUE(refGraph.bSetRefPoints(&a, &b));
    CStakeGraph road;
    road.Create(nullptr, CRect(0, 0, 320, 240));
    road.m_pRefLine = &line;
    road.m_ObjPt = kDesign;

    for (const XYH& fix : WalkInAndOut()) {
        double station = 0, offset = 0, dh = 0;
        line.FS(fix.x, fix.y, fix.h, &station, &offset, &dh);
        SCOPED_TRACE(testing::Message() << "station " << station << " offset " << offset);

        lineGraph.bProcessGPSPT(fix);
        EXPECT_NEAR(lineGraph.m_dDis, std::fabs(offset), 1e-6);
        double s = 0, o = 0;
        line.FS(lineGraph.m_DesignPt.x, lineGraph.m_DesignPt.y, 0, &s, &o, &dh);
        EXPECT_NEAR(s, station, 1e-6);
        EXPECT_NEAR(o, 0, 1e-6);

        ASSERT_TRUE(libGraph.bProcessGPSPT(fix));
        EXPECT_NEAR(libGraph.m_dDis, std::fabs(offset), 1e-6);

        ASSERT_TRUE(refGraph.bProcessGPSPT(fix));
        EXPECT_NEAR(refGraph.m_dDis, std::fabs(offset), 1e-6);
        line.FS(refGraph.m_ObjPt.x, refGraph.m_ObjPt.y, 0, &s, &o, &dh);
        EXPECT_NEAR(s, station, 1e-6);

        if (road.bProcessGPSPT(fix)) {
            EXPECT_NEAR(*road.m_pdRefStation, station, 1e-9);
            EXPECT_NEAR(*road.m_pdRefOffset, offset, 1e-9);
        }
    }
}

}  // namespace
