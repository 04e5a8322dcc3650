// Shared guidance pieces: the design point of a line by mode, the position
// mark of the close-range view, and the trace broken where it leaves the view.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kvrtk/platform/base/rectrange.h"
#include "geometry/line_fixtures.h"
#include "kvrtk/stakeout.h"

namespace {

constexpr double kPi = std::numbers::pi;

TEST(StakeLineDesignPoint, EveryModeOnAnEastwardLine) {
    // From (0, 0, 10) to (0, 100, 20), start station 1000: the line runs
    // east, rising 0.1 m per metre; a positive offset lies to the south.
    const CLineArray line = linetest::TwoPoint(L"L", {0, 0, 10}, {0, 100, 20}, 1000);
    struct Case {
        BYTE mode;
        double v1, v2, v3;
        XYH pos, expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {-3, 40, 0}, {0, 40, 14}},           // nearest point
        {0, 0, 0, 0, {5, 130, 0}, {0, 130, 23}},          // nearest point beyond the end
        {1, 1050, 0, 0, {-3, 40, 0}, {0, 50, 15}},        // station
        {2, 1050, 2, 1.5, {-3, 40, 0}, {-2, 50, 16.5}},   // station, offset, height difference
        {2, 1020, -4, 0, {-3, 40, 0}, {4, 20, 12}},       // left of the line is north
        {3, 1050, kPi / 2, 5, {-3, 40, 0}, {-5, 50, 15}}, // 90° right of east: south
    };
    for (const Case& c : cases) {
        CStakeLinePar par;
        par.m_uMode = c.mode;
        par.m_dValue1 = c.v1, par.m_dValue2 = c.v2, par.m_dValue3 = c.v3;
        XYH out(-1, -1, -1);
        ASSERT_TRUE(bStakeLineDesignPoint(line, par, c.pos, out)) << int(c.mode);
        EXPECT_NEAR(out.x, c.expected.x, 1e-9) << int(c.mode) << " " << c.v1;
        EXPECT_NEAR(out.y, c.expected.y, 1e-9) << int(c.mode) << " " << c.v1;
        if (c.mode != 3) EXPECT_NEAR(out.h, c.expected.h, 1e-9) << int(c.mode) << " " << c.v1;
    }
}

TEST(StakeLineDesignPoint, NoDesignPointWithoutADirectionOrAMode) {
    CStakeLinePar par;
    XYH out(7, 8, 9);
    const CLineArray zero = linetest::TwoPoint(L"Z", {5, 5, 0}, {5, 5, 0});
    EXPECT_FALSE(bStakeLineDesignPoint(zero, par, {0, 0, 0}, out));
    CLineArray none;  // no end point at all
    EXPECT_FALSE(bStakeLineDesignPoint(none, par, {0, 0, 0}, out));
    par.m_uMode = 4;
    EXPECT_FALSE(bStakeLineDesignPoint(linetest::TwoPoint(L"L", {0, 0, 0}, {0, 10, 0}), par, {0, 0, 0}, out));
    EXPECT_EQ(out.x, 7);
}

TEST(CloseRangeMark, StandsOnTheFarSideOfTheCentre) {
    // 320 x 240: (240 - 8) / 6 pixels per metre; the centre (160, 120) is the target.
    const CRect client(0, 0, 320, 240);
    const double scale = 232.0 / 6.0;
    EXPECT_DOUBLE_EQ(dCloseRangeScale(client), scale);
    struct Case {
        double distance, azimuth, rotation;
        CPoint expected;
    };
    const Case cases[] = {
        {1.0, 0.0, 0.0, {160, 120 + 38}},              // target north: mark below the centre
        {1.0, kPi / 2, 0.0, {160 - 38, 120}},          // target east: mark to the left
        {2.0, kPi, 0.0, {160, 120 - 77}},              // target south: mark above
        {1.0, kPi / 2, kPi / 2, {160, 120 + 38}},      // heading east turns east up
        {0.0, 1.0, 0.0, {160, 120}},                   // on the target: the centre
    };
    for (const Case& c : cases) {
        const CPoint p = ptCloseRangeMark(client, c.distance, c.azimuth, c.rotation);
        EXPECT_EQ(p.x, c.expected.x) << c.distance << " " << c.azimuth;
        EXPECT_EQ(p.y, c.expected.y) << c.distance << " " << c.azimuth;
    }
    // A position kilometres away still gives a pixel (far outside the window).
    const CPoint far = ptCloseRangeMark(client, 1e9, 0.3, 0);
    EXPECT_GT(far.y, 240);
}

TEST(TracePieces, BreakWhereTheTraceLeavesTheView) {
    CRectRange range(0, 0, 10, 10);
    range.ModiRect(CRect(0, 0, 100, 100));
    const XYH trace[] = {{1, 1, 0}, {50, 50, 0}, {2, 2, 0}, {3, 3, 0}, {-4, 5, 0}, {-5, 5, 0}, {4, 4, 0}};
    const auto pieces = TracePieces(trace, std::size(trace), range);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 1u);
    EXPECT_EQ(pieces[1].size(), 2u);
    EXPECT_EQ(pieces[2].size(), 1u);
    EXPECT_EQ(pieces[1][0], range.LPtoDP(2, 2));
    EXPECT_TRUE(TracePieces(trace, 0, range).empty());
}

}  // namespace
