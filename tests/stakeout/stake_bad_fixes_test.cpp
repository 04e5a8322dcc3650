// Every guidance window fed the fixes a receiver gets wrong: NaN or infinite
// coordinates, jumps of 10,000 km and back, and the same fix 10,000 times.
// The guidance stays finite throughout, a bad fix changes nothing, and the
// first good fix after the trouble gets the guidance it would have had.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "geometry/line_fixtures.h"
#include "kvrtk/stakeout.h"
#include "stakeout/stake_fixture.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The good fix: 10 m from the design point (0, 0, 0), 6 m beside the
// north-south line x = 0 through it (the foot at (0, 8)).
const XYH kFix(6, 8, 1);

// One window with what the tests read from it.
struct Window {
    std::string name;
    std::function<BOOL(XYH)> process;
    std::function<double()> distance, azimuth, heading;
    double expected;  // distance from kFix
};

// The five windows on the same design, each with a picture or without.
class Windows {
public:
    explicit Windows(bool withPictures) {
        m_line = linetest::TwoPoint(L"NS", {0, 0, 0}, {0, 100, 0});
        m_lines.bAddOneLine(&m_line);
        m_a.m_GPSPoint.XYHSet(XYH(0, 0, 0));
        m_b.m_GPSPoint.XYHSet(XYH(0, 100, 0));
        const CRect client(0, 0, 320, 240);

        m_chart.m_pOption = &m_ptOption;
        m_chart.m_ObjPt = XYH(0, 0, 0);
        m_lineGraph.m_pLine = &m_line;
        m_lineGraph.m_pPar = &m_par;
        m_lineGraph.m_pOption = &m_lineOption;
        m_libGraph.m_pLines = &m_lines;
        m_libGraph.m_pOption = &m_lineOption;
        m_refGraph.m_pOption = &m_lineOption;
        m_refGraph.bSetRefPoints(&m_a, &m_b);
        m_graph.m_pQuakeLine = &m_line;
        if (withPictures) {
            m_chart.Create(nullptr, client);
            m_lineGraph.Create(nullptr, client);
            m_libGraph.Create(nullptr, client);
            m_refGraph.Create(nullptr, client);
            m_graph.Create(nullptr, client);
        }
    }

    std::vector<Window> All() {
        return {
            {"point", [this](XYH p) { return m_chart.bProcessGPSPT(p); }, [this] { return m_chart.m_dDis; },
             [this] { return m_chart.m_dAzi; }, [this] { return m_chart.m_dDirect; }, 10.0},
            {"line", [this](XYH p) { return m_lineGraph.bProcessGPSPT(p); }, [this] { return m_lineGraph.m_dDis; },
             [this] { return m_lineGraph.m_dAzi; }, [this] { return m_lineGraph.m_dDirect; }, 6.0},
            {"line library", [this](XYH p) { return m_libGraph.bProcessGPSPT(p); }, [this] { return m_libGraph.m_dDis; },
             [this] { return m_libGraph.m_dAzi; }, [this] { return m_libGraph.m_dDirect; }, 6.0},
            {"reference line", [this](XYH p) { return m_refGraph.bProcessGPSPT(p); },
             [this] { return m_refGraph.m_dDis; }, [this] { return m_refGraph.m_dAzi; },
             [this] { return m_refGraph.m_dDirect; }, 6.0},
            {"quake line", [this](XYH p) { return m_graph.bProcessGPSPT(p); }, [this] { return m_graph.m_dDis; },
             [this] { return m_graph.m_dAzi; }, [this] { return m_graph.m_dDirect; }, 6.0},
        };
    }

private:
    CLineArray m_line;
    CLines m_lines;
    CPointArray m_a, m_b;
    CStakePtOption m_ptOption;
    CStakeLineOption m_lineOption;
    CStakeLinePar m_par;  // mode 0: the nearest point of the line
    CStakePtChart m_chart;
    CStakeLineGraph m_lineGraph;
    CStakeLineLibGraph m_libGraph;
    CStakeRefLineGraph m_refGraph;
    CStakeGraph m_graph;
};

// The road and quake-line window keeps its option file in the program folder.
class StakeBadFixes : public testing::Test {
protected:
    void SetUp() override { m_old = kvSetProgramFolder(CString::FromUtf8(m_dir.path())); }
    void TearDown() override { kvSetProgramFolder(m_old); }
    kvtest::TempDir m_dir;
    CString m_old;
    staketest::BeepCounter m_beeps;
};

bool Finite(const Window& w) {
    return std::isfinite(w.distance()) && std::isfinite(w.azimuth()) && std::isfinite(w.heading());
}

TEST_F(StakeBadFixes, NanInfinityAndJumpsLeaveTheGuidanceFinite) {
    Windows windows(true);
    for (Window& w : windows.All()) {
        w.process(kFix);  // (the point window answers with its close-range flag)
        EXPECT_NEAR(w.distance(), w.expected, 1e-9) << w.name;
        const double distance = w.distance(), azimuth = w.azimuth(), heading = w.heading();
        // A fix that is not a position changes nothing.
        for (XYH bad : {XYH(kNan, 8, 1), XYH(6, kNan, 1), XYH(6, 8, kNan), XYH(kInf, 8, 1), XYH(6, -kInf, 1)}) {
            EXPECT_FALSE(w.process(bad)) << w.name;
            EXPECT_EQ(w.distance(), distance) << w.name;
            EXPECT_EQ(w.azimuth(), azimuth) << w.name;
            EXPECT_EQ(w.heading(), heading) << w.name;
        }
        // 10,000 km north, 10,000 km west, and back: finite all the way.
        for (XYH jump : {XYH(6 + 1e7, 8, 1), XYH(6, 8 - 1e7, 1), kFix}) {
            w.process(jump);
            EXPECT_TRUE(Finite(w)) << w.name << " at " << jump.x << ", " << jump.y;
        }
        EXPECT_NEAR(w.distance(), w.expected, 1e-6) << w.name;
    }
}

TEST_F(StakeBadFixes, TheSameFixTenThousandTimes) {
    Windows windows(false);  // no pictures: the guidance alone, 10,000 times over
    for (Window& w : windows.All()) {
        w.process(kFix);
        const double heading = w.heading();
        for (int i = 0; i < 10000; ++i) w.process(kFix);
        EXPECT_NEAR(w.distance(), w.expected, 1e-9) << w.name;
        EXPECT_EQ(w.heading(), heading) << w.name;  // standing still turns nothing
        EXPECT_TRUE(Finite(w)) << w.name;
    }
}

}  // namespace
