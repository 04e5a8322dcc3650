// Line-library stakeout window: the nearest line on the first fix, the foot of
// the perpendicular as the target, a tapped choice, and an empty library.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/line_fixtures.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/platform/mfc/wnd.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct LibGraph {
    CLines lines;
    CStakeLineOption option;
    CStakeLineLibGraph graph;
    LibGraph() {
        // East-west line at x = 0, north-south line at y = 50, a diagonal far away.
        CLineArray a = linetest::TwoPoint(L"EW", {0, 0, 0}, {0, 100, 10});
        CLineArray b = linetest::TwoPoint(L"NS", {-50, 50, 0}, {50, 50, 0});
        CLineArray c = linetest::TwoPoint(L"FAR", {500, 500, 0}, {600, 600, 0});
        lines.bAddOneLine(&a);
        lines.bAddOneLine(&b);
        lines.bAddOneLine(&c);
        graph.Create(nullptr, CRect(0, 0, 320, 240));
        graph.m_pLines = &lines;
        graph.m_pOption = &option;
    }
};

TEST(StakeLineLibGraph, FirstFixChoosesTheNearestLine) {
    LibGraph t;
    ASSERT_TRUE(t.graph.bProcessGPSPT({30, 45, 0}));  // 30 m from EW, 5 m from NS
    EXPECT_EQ(t.graph.m_nLine, 1);
    EXPECT_NEAR(t.graph.m_ObjPt.x, 30, 1e-9);
    EXPECT_NEAR(t.graph.m_ObjPt.y, 50, 1e-9);
    EXPECT_NEAR(t.graph.m_dDis, 5, 1e-9);
    EXPECT_NEAR(t.graph.m_dAzi, kPi / 2, 1e-12);
    EXPECT_NEAR(t.graph.m_dLineAngle, 0, 1e-12);
    EXPECT_EQ(t.graph.m_StartPt.x, -50);
    EXPECT_EQ(t.graph.m_EndPt.x, 50);
}

TEST(StakeLineLibGraph, TheChosenLineStaysWhenAnotherIsNearer) {
    LibGraph t;
    t.graph.bProcessGPSPT({30, 45, 0});
    t.graph.bProcessGPSPT({2, 10, 0});  // now 2 m from EW, 40 m from NS
    EXPECT_EQ(t.graph.m_nLine, 1);
    EXPECT_NEAR(t.graph.m_ObjPt.x, 2, 1e-9);
    EXPECT_NEAR(t.graph.m_ObjPt.y, 50, 1e-9);
    EXPECT_NEAR(t.graph.m_dDis, 40, 1e-9);
    // Beyond the end of the chosen line the target lies on its extension.
    t.graph.bProcessGPSPT({80, 47, 0});
    EXPECT_NEAR(t.graph.m_ObjPt.x, 80, 1e-9);
    EXPECT_NEAR(t.graph.m_ObjPt.y, 50, 1e-9);
}

TEST(StakeLineLibGraph, APickedLineTurnsTheHeadingEvenStandingStill) {
    LibGraph t;
    t.graph.bProcessGPSPT({1, 20, 0});
    t.graph.bProcessGPSPT({1, 20, 0});
    EXPECT_EQ(t.graph.m_dDirect, -1.0);  // no movement, no heading
    EXPECT_EQ(t.graph.dTargetBearing(), -1.0);
    t.graph.vChooseLine(1);
    t.graph.bProcessGPSPT({1, 20, 0});
    EXPECT_EQ(t.graph.m_nLine, 1);
    // A standing step has atan2(0, 0) = 0; minus the north-running line's 0.
    EXPECT_EQ(t.graph.m_dDirect, 0.0);
    EXPECT_EQ(t.graph.m_nNewChoice, 0);  // consumed by the redraw
    // Picking nothing keeps the choice.
    t.graph.vChooseLine(-1);
    t.graph.vChooseLine(17);
    EXPECT_EQ(t.graph.m_nLine, 1);
}

TEST(StakeLineLibGraph, EmptyOrMissingLibrary) {
    CLines empty;
    CStakeLineLibGraph graph;
    graph.Create(nullptr, CRect(0, 0, 320, 240));
    EXPECT_FALSE(graph.bProcessGPSPT({0, 0, 0}));
    EXPECT_FALSE(graph.bGetAllRange());
    graph.m_pLines = &empty;
    EXPECT_FALSE(graph.bProcessGPSPT({0, 0, 0}));
    EXPECT_EQ(graph.m_nLine, -1);
}

TEST(StakeLineLibGraph, ALineRemovedAfterTheChoiceIsChosenAgain) {
    LibGraph t;
    t.graph.bProcessGPSPT({450, 520, 0});
    EXPECT_EQ(t.graph.m_nLine, 2);  // FAR is nearest
    t.lines.bRemoveAt(2);
    ASSERT_TRUE(t.graph.bProcessGPSPT({30, 45, 0}));
    EXPECT_EQ(t.graph.m_nLine, 1);
}

TEST(StakeLineLibGraph, FullExtentCoversTheLibraryAndTheTrace) {
    LibGraph t;
    t.option.vSetDisTrace(TRUE);
    t.graph.bProcessGPSPT({30, 45, 0});
    t.graph.bProcessGPSPT({-90, 45, 0});
    ASSERT_TRUE(t.graph.bGetAllRange());
    EXPECT_TRUE(t.graph.m_SaveRange.InRange(600, 600));
    EXPECT_TRUE(t.graph.m_SaveRange.InRange(-90, 45));
    EXPECT_EQ(t.graph.m_nNewChoice, 1);
}

}  // namespace

namespace {

TEST(StakeLineLibGraph, ATapOnALineChoosesIt) {
    LibGraph t;
    t.graph.bGetAllRange();
    t.graph.bProcessGPSPT({30, 45, 0});
    ASSERT_EQ(t.graph.m_nLine, 1);
    // A tap on the middle of EW (x = 0, y = 50..100 is clear of NS) picks it.
    const CPoint onEw = t.graph.m_rectRange.LPtoDP(0.0, 75.0);
    t.graph.SendMouse(WM_LBUTTONDOWN, onEw.x, onEw.y);
    t.graph.SendMouse(WM_LBUTTONUP, onEw.x, onEw.y);
    EXPECT_EQ(t.graph.m_nLine, 0);
    // A tap on empty map keeps the choice.
    const CPoint empty = t.graph.m_rectRange.LPtoDP(-30.0, 20.0);
    t.graph.SendMouse(WM_LBUTTONDOWN, empty.x, empty.y);
    t.graph.SendMouse(WM_LBUTTONUP, empty.x, empty.y);
    EXPECT_EQ(t.graph.m_nLine, 0);
    // The next fix guides to EW.
    t.graph.bProcessGPSPT({30, 45, 0});
    EXPECT_NEAR(t.graph.m_ObjPt.x, 0, 1e-9);
    EXPECT_NEAR(t.graph.m_dDis, 30, 1e-9);
}

TEST(StakeLineLibGraph, EmptyLibraryDrawsOnlyTheBackground) {
    CLines empty;
    CStakeLineLibGraph graph;
    graph.m_pLines = &empty;
    graph.Create(nullptr, CRect(0, 0, 64, 48));
    EXPECT_FALSE(graph.bProcessGPSPT({0, 0, 0}));
    for (int y = 0; y < 48; y += 3)
        for (int x = 0; x < 64; x += 3) ASSERT_EQ(graph.m_bmpMem.GetPixel(x, y), RGB(255, 255, 255)) << x << "," << y;
}

}  // namespace

namespace {

// Two lines whose names would be written over each other, and a far third
// one that sets the extent; the surveyor stands by the second.
std::vector<COLORREF> CrowdedPicture(bool firstNamed, bool chosenNamed) {
    CLineArray a = linetest::TwoPoint(L"AAAA", {0, 0, 0}, {0, 100, 0});
    CLineArray b = linetest::TwoPoint(L"BBBB", {0.5, 0.5, 0}, {-100, 0.5, 0});
    CLineArray far = linetest::TwoPoint(L"FAR", {400, 400, 0}, {400, 500, 0});
    a.vSetShowLineName(firstNamed ? TRUE : FALSE);
    b.vSetShowLineName(chosenNamed ? TRUE : FALSE);
    CLines lines;
    for (CLineArray* line : {&a, &b, &far}) lines.bAddOneLine(line);
    CStakeLineOption option;
    CStakeLineLibGraph graph;
    graph.Create(nullptr, CRect(0, 0, 320, 240));
    graph.m_pLines = &lines;
    graph.m_pOption = &option;
    graph.bGetAllRange();
    EXPECT_TRUE(graph.bProcessGPSPT({-50, 10, 0}));
    EXPECT_EQ(graph.m_nLine, 1);
    std::vector<COLORREF> px;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) px.push_back(graph.m_bmpMem.GetPixel(x, y));
    return px;
}

TEST(StakeLineLibGraph, TheChosenLinesNameIsWrittenWhereAnotherWouldCrowdIt) {
    // Alone, the first line's name shows.
    EXPECT_NE(CrowdedPicture(true, false), CrowdedPicture(false, false));
    // Beside the chosen line's name it gives way, though it comes first in
    // the library: the picture is the one without it.
    EXPECT_EQ(CrowdedPicture(true, true), CrowdedPicture(false, true));
    EXPECT_NE(CrowdedPicture(false, true), CrowdedPicture(false, false));
}

}  // namespace
