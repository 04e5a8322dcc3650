// Road and quake-line window: standing still, the heading anchor, the close
// and far views, the beep at the tolerance, the target processors, and the
// option file beside the program.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "common/temp_dir.h"
#include "geometry/line_fixtures.h"
#include "kvrtk/stakeout.h"
#include "stakeout/stake_fixture.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Each test gets its own program folder, so option files never leak between tests.
class StakeGraphTest : public testing::Test {
protected:
    void SetUp() override { m_old = kvSetProgramFolder(CString::FromUtf8(m_dir.path())); }
    void TearDown() override { kvSetProgramFolder(m_old); }
    std::string OptionFile() const { return m_dir.native("StakeGraphOption.ini"); }

    kvtest::TempDir m_dir;
    CString m_old;
};

struct Window {
    CStakeGraph graph;
    Window() { graph.Create(nullptr, CRect(0, 0, 320, 240)); }
};

TEST_F(StakeGraphTest, StandingStillChangesNothing) {
    staketest::BeepCounter beeps;
    Window w;
    w.graph.m_ObjPt = XYH(10, 10, 0);
    ASSERT_TRUE(w.graph.bProcessGPSPT({10, 10.001, 0}));  // at the target: one beep
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_FALSE(w.graph.bProcessGPSPT({10.004, 10.001, 0}));
    EXPECT_FALSE(w.graph.bProcessGPSPT({10, 10.001 + 0.0049, 0}));
    EXPECT_FALSE(w.graph.bProcessGPSPT({std::nan(""), 0, 0}));
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(w.graph.m_LastPt.y, 10.001);
    EXPECT_TRUE(w.graph.bProcessGPSPT({10.005, 10.001, 0}));
    EXPECT_EQ(beeps.count(), 2);
}

TEST_F(StakeGraphTest, BeepsAtOrWithinTheTolerance) {
    staketest::BeepCounter beeps;
    Window w;
    w.graph.m_Option.m_dTolerance = 0.5;
    // Target at the origin; distances exactly representable.
    const std::pair<double, int> steps[] = {{2.0, 0}, {0.75, 0}, {0.5, 1}, {0.25, 2}, {0.5, 3}, {0.625, 3}};
    for (const auto& [d, total] : steps) {
        w.graph.bProcessGPSPT({0, d, 0});
        EXPECT_EQ(w.graph.m_dDis, d);
        EXPECT_EQ(beeps.count(), total) << d;
    }
}

TEST_F(StakeGraphTest, HeadingAfterHalfAMetreFromTheAnchor) {
    Window w;
    w.graph.m_ObjPt = XYH(100, 0, 0);
    w.graph.bProcessGPSPT({0, 0, 0});
    EXPECT_EQ(w.graph.m_dDirect, 0.0);  // the first fix only anchors
    w.graph.bProcessGPSPT({0, 0.3, 0});
    w.graph.bProcessGPSPT({0, 0.49, 0});
    EXPECT_EQ(w.graph.m_dDirect, 0.0);
    w.graph.bProcessGPSPT({0, 0.5, 0});
    EXPECT_NEAR(w.graph.m_dDirect, kPi / 2, 1e-12);
    ASSERT_NE(w.graph.m_Heading.pAnchor(), nullptr);
    EXPECT_EQ(w.graph.m_Heading.pAnchor()->y, 0.5);
    w.graph.bProcessGPSPT({-0.3, 0.5, 0});  // 0.3 m from the new anchor: no change
    EXPECT_NEAR(w.graph.m_dDirect, kPi / 2, 1e-12);
    w.graph.bProcessGPSPT({-0.6, 0.5, 0});
    EXPECT_NEAR(w.graph.m_dDirect, kPi, 1e-12);
    // Target north of a surveyor heading south: almost straight behind.
    EXPECT_NEAR(w.graph.dTargetBearing(), std::atan2(-0.5, 100.6) + kPi, 1e-12);
    EXPECT_NEAR(w.graph.dViewAngle(), kPi, 1e-12);
}

TEST_F(StakeGraphTest, CloseViewUpToThreeMetres) {
    Window w;
    const std::pair<double, BOOL> steps[] = {{5.0, FALSE}, {3.0, TRUE}, {3.01, FALSE}, {0.1, TRUE}, {3.5, FALSE}};
    for (const auto& [d, close] : steps) {
        w.graph.bProcessGPSPT({d, 0, 0});
        EXPECT_EQ(w.graph.bCloseView(), close) << d;
    }
}

TEST_F(StakeGraphTest, ViewCentreAndTurn) {
    Window w;
    w.graph.m_ObjPt = XYH(0, 0, 0);
    w.graph.bProcessGPSPT({-5, 0, 0});
    w.graph.bProcessGPSPT({-1, 0, 0});  // heading north, 1 m short of the target
    double cx = 0, cy = 0;
    w.graph.m_Range.vGetCenter(cx, cy);
    EXPECT_NEAR(cx, -1, 1e-9);  // centred on the position
    EXPECT_NEAR(w.graph.m_Range.dGetScale(), 0.04, 1e-12);
    // The target lies 1 m straight ahead: 25 pixels above the centre.
    const CPoint target = w.graph.m_Range.LPtoDP(0.0, 0.0);
    EXPECT_EQ(target.x, 160);
    EXPECT_EQ(target.y, 120 - 25);

    w.graph.m_Option.vSetDisMode(TRUE);  // aim at the target
    w.graph.bProcessGPSPT({-1, 0.3, 0});  // 0.3 m from the anchor: heading unchanged
    w.graph.m_Range.vGetCenter(cx, cy);
    EXPECT_NEAR(cx, 0, 1e-9);
    EXPECT_NEAR(cy, 0, 1e-9);
    CStakeHorPtParment road;  // a plain road point keeps the position in the centre
    w.graph.m_pRoadPt = &road;
    w.graph.bProcessGPSPT({-0.8, 0.3, 0});
    w.graph.m_Range.vGetCenter(cx, cy);
    EXPECT_NEAR(cx, -0.8, 1e-9);
    EXPECT_NEAR(cy, 0.3, 1e-9);

    // Walking east the picture turns: the target ahead is drawn above the position.
    Window e;
    e.graph.bProcessGPSPT({0, -20, 0});
    e.graph.bProcessGPSPT({0, -2, 0});  // heading east, target 2 m ahead
    const CPoint ahead = e.graph.m_Range.LPtoDP(0.0, 0.0);
    EXPECT_EQ(ahead.x, 160);
    EXPECT_EQ(ahead.y, 120 - 50);
}

TEST_F(StakeGraphTest, TargetProcessors) {
    CLineArray line = linetest::TwoPoint(L"L", {0, 0, 10}, {0, 100, 20}, 1000);
    CStakeLinePar par;
    par.m_uMode = 2;
    par.m_dValue1 = 1050, par.m_dValue2 = 2, par.m_dValue3 = 0;
    CQuakLine quake;
    quake.vSetLineType(CLineArray::kTwoPoint);
    quake.m_StartPt.m_GPSPoint.XYHSet(XYH(0, 0, 0));
    quake.pGetEndPt()->m_GPSPoint.XYHSet(XYH(100, 0, 0));  // runs north along y = 0
    CLineArray ref = linetest::TwoPoint(L"R", {0, 10, 0}, {100, 10, 0}, 500);  // north along y = 10

    Window w;
    w.graph.m_pLine = &line;
    w.graph.m_pLinePar = &par;
    w.graph.bProcessGPSPT({1, 46, 0});
    EXPECT_NEAR(w.graph.m_ObjPt.x, -2, 1e-9);
    EXPECT_NEAR(w.graph.m_ObjPt.y, 50, 1e-9);
    EXPECT_NEAR(w.graph.m_dDis, 5, 1e-9);

    w.graph.m_pQuakeLine = &quake;  // a later processor overwrites the target
    w.graph.bProcessGPSPT({30, 7, 0});
    EXPECT_NEAR(w.graph.m_ObjPt.x, 30, 1e-9);
    EXPECT_NEAR(w.graph.m_ObjPt.y, 0, 1e-9);

    w.graph.m_pRefLine = &ref;  // read-outs only
    w.graph.bProcessGPSPT({40, 7, 0});
    EXPECT_NEAR(w.graph.m_ObjPt.y, 0, 1e-9);
    ASSERT_TRUE(w.graph.m_pRefFoot);
    EXPECT_NEAR(*w.graph.m_pdRefStation, 540, 1e-9);
    EXPECT_NEAR(*w.graph.m_pdRefOffset, -3, 1e-9);  // west of a northward line: left
    EXPECT_NEAR(w.graph.m_pRefFoot->x, 40, 1e-9);
    EXPECT_NEAR(w.graph.m_pRefFoot->y, 10, 1e-9);
    EXPECT_NEAR(*w.graph.m_pdObjStation, 540, 1e-9);

    // A zero-length line leaves the target where it was.
    CLineArray zero = linetest::TwoPoint(L"Z", {7, 7, 0}, {7, 7, 0});
    w.graph.m_pQuakeLine = &zero;
    w.graph.m_pLine = nullptr;
    w.graph.bProcessGPSPT({41, 7, 0});
    EXPECT_NEAR(w.graph.m_ObjPt.x, 40, 1e-9);
}

TEST_F(StakeGraphTest, OptionFileIsReadBackByTheNextWindow) {
    {
        CStakeGraph first;
        EXPECT_EQ(first.m_Option.m_dTolerance, 0.02);
        first.m_Option.m_dTolerance = 0.05;
        first.m_Option.m_byA = 3;
        first.m_Option.vSetDisMode(TRUE);
        first.m_Option.m_byB = 200;
    }
    EXPECT_EQ(kvtest::ReadFileBytes(OptionFile()), "0.050\r\n3\r\n15\r\n200\r\n");
    // Replaced in one step: no temporary file stays beside it.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        EXPECT_EQ(entry.path().filename(), "StakeGraphOption.ini");
    {
        CStakeGraph second;
        EXPECT_DOUBLE_EQ(second.m_Option.m_dTolerance, 0.05);
        EXPECT_EQ(second.m_Option.m_byA, 3);
        EXPECT_TRUE(second.m_Option.bAimCenter());
        EXPECT_EQ(second.m_Option.m_byB, 200);
    }
    std::remove(OptionFile().c_str());
    CStakeGraphOption fresh;
    EXPECT_EQ(fresh.m_dTolerance, 0.02);
    EXPECT_EQ(fresh.m_byA, 0);
    EXPECT_EQ(fresh.m_byFlags, 7);
    EXPECT_EQ(fresh.m_byB, 1);
}

TEST_F(StakeGraphTest, AssignmentWritesTheCopiedValues) {
    CStakeGraphOption a, b;
    b.m_dTolerance = 0.125;
    b.m_byFlags = 0x0F;
    a = b;
    EXPECT_EQ(a.m_dTolerance, 0.125);
    EXPECT_EQ(a.m_byFlags, 0x0F);
    EXPECT_EQ(kvtest::ReadFileBytes(OptionFile()), "0.125\r\n0\r\n15\r\n1\r\n");
}

TEST_F(StakeGraphTest, DamagedOptionFilesKeepTheDefaults) {
    struct Case {
        const char* bytes;
        double tolerance;
        int a, flags, b;
    };
    const Case cases[] = {
        {"", 0.02, 0, 7, 1},
        {"abc\r\n1\r\n2\r\n3\r\n", 0.02, 0, 7, 1},
        {"0.1\r\n", 0.1, 0, 7, 1},                       // cut short
        {"0.1\r\n4\r\nx\r\n9\r\n", 0.1, 4, 7, 1},        // reading stops at the bad line
        {"nan\r\n1\r\n2\r\n3\r\n", 0.02, 1, 2, 3},       // no usable tolerance
        {"-5\r\n1\r\n2\r\n3\r\n", 0.02, 1, 2, 3},
        {"0.3\n257\n-1\n1000\n", 0.3, 1, 255, 232},      // cut to 8 bits
        {"\xEF\xBB\xBF" "0.25\r\n0\r\n8\r\n0\r\n", 0.25, 0, 8, 0},
    };
    for (const Case& c : cases) {
        kvtest::WriteFileBytes(OptionFile(), c.bytes);
        CStakeGraphOption option;
        SCOPED_TRACE(c.bytes);
        EXPECT_DOUBLE_EQ(option.m_dTolerance, c.tolerance);
        EXPECT_EQ(option.m_byA, c.a);
        EXPECT_EQ(option.m_byFlags, c.flags);
        EXPECT_EQ(option.m_byB, c.b);
    }
}

TEST_F(StakeGraphTest, AnUnwritableFolderIsSkippedSilently) {
    kvSetProgramFolder(CString::FromUtf8(m_dir.native("missing/folder")));
    {
        CStakeGraphOption option;
        EXPECT_FALSE(option.bSave());
    }
    kvSetProgramFolder(CString::FromUtf8(m_dir.path()));
}

}  // namespace
