// Line element geometry: stations and offsets both ways, feet of
// perpendiculars, segment distances and the line's type records.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "geometry/line_fixtures.h"
#include "kvrtk/geometry.h"

namespace {

using linetest::AngleLength;
using linetest::TwoPoint;

constexpr double kPi = std::numbers::pi;

// The eastward line of the examples: (0, 0, 10) to (0, 100, 20), start station 1000.
CLineArray EastLine() { return TwoPoint(L"E", XYH(0, 0, 10), XYH(0, 100, 20), 1000); }

// Here x runs north and y runs east. The line from (0,0) to (0,100) points east, so offset 2 at
// station 1050 lands at x = −2. The height is interpolated: 10 + 50/100 × 10 = 15.
TEST(LineStationOffset, ForwardGivesThePointRightOfTheLine) {
    const CLineArray line = EastLine();
    double x = 0, y = 0, h = 0;
    ASSERT_TRUE(line.ZS(1050, 2, &x, &y, &h));
    // A positive offset to the right of an eastward line lies to the south.
    EXPECT_NEAR(x, -2, 1e-12);
    EXPECT_NEAR(y, 50, 1e-12);
    EXPECT_NEAR(h, 15, 1e-12);
    // The height difference is added to the design height only.
    ASSERT_TRUE(line.ZS(1050, 2, 1.5, &x, &y, &h));
    EXPECT_NEAR(h, 16.5, 1e-12);
    // Beyond the ends the line is extrapolated; null outputs are skipped.
    ASSERT_TRUE(line.ZS(900, 0, nullptr, &y, nullptr));
    EXPECT_NEAR(y, -100, 1e-12);
}

// FS returns TRUE only when the station lies on the line, ends included, and writes its outputs
// either way. An offset is positive to the right, so x = 3 (north of an eastward line) gives −3.
// dh is the design rise above the start height minus the point's h: at 1050, 15 − 10 − 0 = 5; at
// 999, 9.9 − 10 − 2 = −2.1; at 1100, 20 − 10 − 1 = 9.
TEST(LineStationOffset, InverseReportsWhetherTheStationIsOnTheLine) {
    const CLineArray line = EastLine();
    const struct {
        double x, y, h;
        double station, offset, dh;
        int onLine;
    } cases[] = {
        {-2, 50, 0, 1050, 2, 5, TRUE},
        {0, 150, 0, 1150, 0, 15, FALSE},  // beyond the end: outputs still written
        {3, -1, 2, 999, -3, -2.1, FALSE},  // before the start
        {0, 0, 0, 1000, 0, 0, TRUE},      // the ends belong to the line
        {0, 100, 1, 1100, 0, 9, TRUE},
    };
    for (const auto& c : cases) {
        double s = -1, o = -1, dh = -1;
        EXPECT_EQ(line.FS(c.x, c.y, c.h, &s, &o, &dh), c.onLine) << c.x << "," << c.y;
        EXPECT_NEAR(s, c.station, 1e-9);
        EXPECT_NEAR(o, c.offset, 1e-9);
        EXPECT_NEAR(dh, c.dh, 1e-9);
    }
}

// A default line has type 0 and no records. Every computation fails without touching its outputs,
// and the end station equals the start station.
TEST(LineStationOffset, LineWithoutGeometryFailsAndWritesNothing) {
    CLineArray line;
    line.m_StartPt.m_GPSPoint.XYHSet(XYH(1, 2, 3));
    double x = 7, s = 7;
    EXPECT_FALSE(line.ZS(0, 0, &x, nullptr, nullptr));
    EXPECT_FALSE(line.FS(0, 0, 0, &s, nullptr, nullptr));
    EXPECT_FALSE(line.ZSAngLen(0, 0, 1, &x, nullptr, nullptr));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(s, 7);
    XYH end(9, 9, 9);
    EXPECT_FALSE(line.bGetEndPt(end));
    EXPECT_EQ(end, XYH(9, 9, 9));
    EXPECT_FALSE(line.bGetDisAndAngle(&x, nullptr, nullptr));
    line.m_dStartStation = 12;
    EXPECT_EQ(line.dGetEndStation(), 12);
    // A type-1 line that lost its end record has no direction either.
    CLineArray noEnd;
    noEnd.vSetLineTypeVar(CLineArray::kTwoPoint);
    EXPECT_FALSE(noEnd.bGetDisAndAngle(nullptr, nullptr, nullptr));
}

// The fixed seed gives the same 10000 lines on every run. Even i builds angle-length lines with
// slopes within ±1.2 rad; odd i builds two-point lines.
TEST(LineStationOffset, RandomLinesRoundTripStationAndOffset) {
    std::mt19937_64 rng(5318008);
    std::uniform_real_distribution<double> coord(-1e5, 1e5);
    std::uniform_real_distribution<double> local(-1e3, 1e3);
    std::uniform_real_distribution<double> station(-1e4, 1e4);
    std::uniform_real_distribution<double> angle(-2 * kPi, 2 * kPi);
    std::uniform_real_distribution<double> slope(-1.2, 1.2);
    double worst = 0;
    for (int i = 0; i < 10000; ++i) {
        const XYH a(coord(rng), coord(rng), local(rng));
        const CLineArray line = (i % 2)
            ? TwoPoint(L"P", a, XYH(a.x + local(rng), a.y + local(rng), a.h + local(rng)), station(rng))
            : AngleLength(L"A", a, angle(rng), std::fabs(local(rng)), slope(rng), station(rng));
        const double s = station(rng), o = local(rng);
        double x, y, h, s2, o2, dh;
        ASSERT_TRUE(line.ZS(s, o, &x, &y, &h));
        // The result of FS is not checked: the random station often lies off the line, and FS
        // still writes the station and the offset.
        line.FS(x, y, h, &s2, &o2, &dh);
        worst = std::fmax(worst, std::fmax(std::fabs(s2 - s), std::fabs(o2 - o)));
        ASSERT_NEAR(s2, s, 1e-9) << i;
        ASSERT_NEAR(o2, o, 1e-9) << i;
    }
    // The worst deviation seen goes into the test report as a property.
    RecordProperty("worst_error_m", std::to_string(worst));
}

// InRange accepts stations from 1000 − 0.005 to 1100 + 0.005: 999.9951 and 1100.0049 are inside,
// 999.9949 and 1100.0051 are outside.
TEST(LineRange, StationRangeIsWidenedByFiveMillimetres) {
    const CLineArray line = EastLine();
    EXPECT_DOUBLE_EQ(line.dGetEndStation(), 1100);
    const struct {
        double station;
        int in;
    } cases[] = {{1050, TRUE}, {999.9951, TRUE}, {999.9949, FALSE}, {1100.0049, TRUE}, {1100.0051, FALSE},
                 {-1050, FALSE}};
    for (const auto& c : cases) EXPECT_EQ(line.InRange(c.station), c.in) << c.station;
}

// Azimuth 0 points along +x. Length 10 is the slope length: the horizontal part 10·cos 0.5236 ≈
// 8.660 takes x to 108.660, and the rise 10·sin 0.5236 ≈ 5 gives h 55. The elevation is returned
// as stored.
TEST(LineAngleLength, EndPointUsesTheHorizontalLength) {
    const CLineArray line = AngleLength(L"AL", XYH(100, 200, 50), 0, 10, 0.5236);
    double d = 0, a = 1, e = 0;
    ASSERT_TRUE(line.bGetDisAndAngle(&d, &a, &e));
    EXPECT_NEAR(d, 8.660, 5e-4);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(e, 0.5236);
    XYH end;
    ASSERT_TRUE(line.bGetEndPt(end));
    EXPECT_NEAR(end.x, 108.660, 5e-4);
    EXPECT_NEAR(end.y, 200, 1e-12);
    EXPECT_NEAR(end.h, 55.000, 5e-4);
    // A slope past the vertical still gives a positive horizontal length.
    const CLineArray steep = AngleLength(L"S", XYH(0, 0, 0), 0, 10, 2.0);
    ASSERT_TRUE(steep.bGetDisAndAngle(&d, nullptr, nullptr));
    EXPECT_NEAR(d, 10 * std::fabs(std::cos(2.0)), 1e-12);
}

// The west line's azimuth comes back as −π/2, not 3π/2.
TEST(LineAngleLength, TwoPointAzimuthIsNotReduced) {
    const CLineArray west = TwoPoint(L"W", XYH(0, 0, 0), XYH(0, -10, 0));
    double a = 0;
    ASSERT_TRUE(west.bGetDisAndAngle(nullptr, &a, nullptr));
    EXPECT_NEAR(a, -kPi / 2, 1e-15);
}

// ZSAngLen turns the given angle clockwise from the line direction at the station and goes the
// given length. At station 10, east turned by π/2 points south, which gives (−5, 10) at an
// unchanged height of 3.
TEST(LineAngleLength, PointFromStationAngleAndLength) {
    const CLineArray line = TwoPoint(L"E", XYH(0, 0, 3), XYH(0, 100, 3));
    double x = 0, y = 0, h = 0;
    // Turned a quarter clockwise from east: south.
    ASSERT_TRUE(line.ZSAngLen(10, kPi / 2, 5, &x, &y, &h));
    EXPECT_NEAR(x, -5, 1e-12);
    EXPECT_NEAR(y, 10, 1e-12);
    EXPECT_NEAR(h, 3, 1e-12);

    // A length within 0.005 of 9999.99 is a marker: the incoming x and y are projected onto the
    // ray instead, so (−3, 17) becomes (−3, 10). 9999.996 is 0.006 away and is used as a real
    // length.
    const struct {
        double length;
        double x, y;
    } cases[] = {
        {9999.99, -3, 10},     // project (−3, 17) on the ray south of station 10
        {9999.994, -3, 10},    // within 0.005 of the marker
        {9999.996, -9999.996, 10},  // 0.006 away: a literal length
        {9999.98, -9999.98, 10},
    };
    for (const auto& c : cases) {
        x = -3;
        y = 17;
        ASSERT_TRUE(line.ZSAngLen(10, kPi / 2, c.length, &x, &y, &h)) << c.length;
        EXPECT_NEAR(x, c.x, 1e-9) << c.length;
        EXPECT_NEAR(y, c.y, 1e-9) << c.length;
    }
    // Without all three outputs the projection has no point to project: length 0.
    x = -3;
    y = 17;
    ASSERT_TRUE(line.ZSAngLen(10, kPi / 2, 9999.99, &x, &y, nullptr));
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 10, 1e-12);
}

// bPt2Line(a, b, p, foot) drops the perpendicular from p onto the line through a and b.
TEST(LineFoot, FourPointForm) {
    XYH foot;
    // Coincident within 0.005: FALSE, foot = b.
    EXPECT_FALSE(CLineArray::bPt2Line(XYH(0, 0, 0), XYH(0.003, 0, 1), XYH(5, 5, 5), foot));
    EXPECT_EQ(foot, XYH(0.003, 0, 1));

    // When the line is within 0.005 of an axis, the foot takes p's coordinate along that axis and
    // b's across it, and the height is interpolated along it: 30/100 × 10 = 3. Otherwise the
    // height follows y. The last case shows the foot is not clamped to the segment.
    const struct {
        XYH a, b, p, foot;
    } cases[] = {
        // Nearly parallel to the x axis: foot (p.x, b.y), height along x.
        {XYH(0, 0, 0), XYH(100, 0.004, 10), XYH(30, 5, 0), XYH(30, 0.004, 3)},
        // Nearly parallel to the y axis: foot (b.x, p.y), height along y.
        {XYH(0, 0, 0), XYH(0.004, 100, 10), XYH(5, 30, 0), XYH(0.004, 30, 3)},
        // General: the projection, not clamped, height along y.
        {XYH(0, 0, 0), XYH(10, 10, 10), XYH(10, 0, 0), XYH(5, 5, 5)},
        {XYH(0, 0, 0), XYH(10, 10, 10), XYH(20, 20, 99), XYH(20, 20, 20)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(CLineArray::bPt2Line(c.a, c.b, c.p, foot));
        EXPECT_NEAR(foot.x, c.foot.x, 1e-12);
        EXPECT_NEAR(foot.y, c.foot.y, 1e-12);
        EXPECT_NEAR(foot.h, c.foot.h, 1e-12);
    }
}

// On an angle-length line the foot's height is its share of the horizontal length times the rise:
// 4 / (10·cos e) × 10·sin e. The east line gives 10 + 40/100 × 10 = 14. A type-0 or null line
// fails.
TEST(LineFoot, LineFormUsesTheStoredSlopeLength) {
    const CLineArray line = AngleLength(L"AL", XYH(0, 0, 0), 0, 10, 0.5236);
    XYH foot;
    ASSERT_TRUE(CLineArray::bPt2Line(XYH(4, 3, 0), &line, foot));
    EXPECT_NEAR(foot.x, 4, 1e-12);
    EXPECT_NEAR(foot.y, 0, 1e-12);
    EXPECT_NEAR(foot.h, 4 / (10 * std::cos(0.5236)) * 10 * std::sin(0.5236), 1e-12);
    const CLineArray east = EastLine();
    ASSERT_TRUE(CLineArray::bPt2Line(XYH(7, 40, 0), &east, foot));
    EXPECT_NEAR(foot.x, 0, 1e-12);
    EXPECT_NEAR(foot.y, 40, 1e-12);
    EXPECT_NEAR(foot.h, 14, 1e-12);
    CLineArray none;
    EXPECT_FALSE(CLineArray::bPt2Line(XYH(1, 1, 1), &none, foot));
    EXPECT_FALSE(CLineArray::bPt2Line(XYH(1, 1, 1), nullptr, foot));
}

// bPt2LineNO goes 30 along the line from the start point and 2 to its right, then adds the last
// argument to the interpolated height: 20 × 30/100 + 1 = 7.
TEST(LineFoot, DistanceAndOffsetFromTheStartPoint) {
    const CLineArray line = TwoPoint(L"E", XYH(0, 0, 0), XYH(0, 100, 20), 5000);
    XYH out;
    ASSERT_TRUE(CLineArray::bPt2LineNO(&line, out, 30, 2, 1));
    EXPECT_NEAR(out.x, -2, 1e-12);
    EXPECT_NEAR(out.y, 30, 1e-12);
    EXPECT_NEAR(out.h, 7, 1e-12);
    // A zero-length line has no direction: refused instead of dividing by zero.
    const CLineArray dot = TwoPoint(L"D", XYH(1, 1, 1), XYH(1, 1, 5));
    EXPECT_FALSE(CLineArray::bPt2LineNO(&dot, out, 1, 1, 0));
    CLineArray none;
    EXPECT_FALSE(CLineArray::bPt2LineNO(&none, out, 1, 1, 0));
}

// bPointInLine compares without tolerance, so a point 1e-7 off the segment is outside. The height
// is ignored, and both ends count as inside.
TEST(LineSegment, PointOnSegmentIsExact) {
    const CLineArray line = TwoPoint(L"D", XYH(0, 0, 0), XYH(10, 10, 0));
    const struct {
        XYH p;
        int on;
    } cases[] = {{XYH(5, 5, 0), TRUE},       {XYH(10, 10, 0), TRUE},     {XYH(0, 0, 9), TRUE},
                 {XYH(11, 11, 0), FALSE},    {XYH(5, 5.0000001, 0), FALSE}, {XYH(-1, -1, 0), FALSE}};
    for (const auto& c : cases) EXPECT_EQ(CLineArray::bPointInLine(c.p, &line), c.on) << c.p.x << "," << c.p.y;
    CLineArray none;
    EXPECT_FALSE(CLineArray::bPointInLine(XYH(0, 0, 0), &none));
}

// ptToSegment returns the distance to the nearest point of the segment but fills foot with the
// perpendicular foot on the whole line, with extrapolated height. At x = 120 the foot is (120, 0,
// 12), while the distance hypot(20, 5) is measured to the end (100, 0).
TEST(LineSegment, DistanceToSegment) {
    const CLineArray alongX = TwoPoint(L"X", XYH(0, 0, 0), XYH(100, 0, 10));
    const CLineArray alongY = TwoPoint(L"Y", XYH(0, 0, 0), XYH(0, 100, 10));
    const struct {
        const CLineArray* line;
        XYH p;
        double distance;
        XYH foot;
    } cases[] = {
        // Beyond the end of a segment parallel to the x axis: distance to that end,
        // foot still the perpendicular foot.
        {&alongX, XYH(120, 5, 0), std::hypot(20.0, 5.0), XYH(120, 0, 12)},
        {&alongX, XYH(-10, 5, 0), std::hypot(10.0, 5.0), XYH(-10, 0, -1)},
        {&alongX, XYH(50, -5, 0), 5, XYH(50, 0, 5)},
        {&alongY, XYH(3, 50, 0), 3, XYH(0, 50, 5)},
        {&alongY, XYH(3, 130, 0), std::hypot(3.0, 30.0), XYH(0, 130, 13)},
        // On the segment: 0 and the point itself.
        {&alongX, XYH(40, 0, 7), 0, XYH(40, 0, 7)},
    };
    for (const auto& c : cases) {
        XYH foot;
        EXPECT_NEAR(CLineArray::ptToSegment(c.p, c.line, foot), c.distance, 1e-12) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(foot.x, c.foot.x, 1e-12);
        EXPECT_NEAR(foot.y, c.foot.y, 1e-12);
        EXPECT_NEAR(foot.h, c.foot.h, 1e-12);
    }
}

TEST(LineSegment, DiagonalSegmentGivesThePerpendicularDistance) {
    // A slanted segment in survey-sized coordinates: the computed foot is on
    // the line only up to rounding, and still counts as inside the segment.
    const XYH a(3021456.318, 512034.771, 12.5), b(3021556.901, 512085.166, 18.25);
    const CLineArray line = TwoPoint(L"D", a, b);
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // Unit normal, a quarter turn from the direction. Its sign does not matter, since the distance
    // is compared with |o|.
    const double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
    std::mt19937 rng(7);
    // Points stay between 5% and 95% of the way along, so every foot falls inside the segment.
    std::uniform_real_distribution<double> along(0.05, 0.95), off(-20, 20);
    for (int i = 0; i < 200; ++i) {
        const double t = along(rng), o = off(rng);
        const XYH p(a.x + t * (b.x - a.x) + o * nx, a.y + t * (b.y - a.y) + o * ny, 0);
        XYH foot;
        ASSERT_NEAR(CLineArray::ptToSegment(p, &line, foot), std::fabs(o), 1e-6) << i;
        EXPECT_NEAR(foot.x, a.x + t * (b.x - a.x), 1e-6);
        EXPECT_NEAR(foot.h, a.h + t * (b.h - a.h), 1e-6);
    }
    // Beyond the end: the nearer end point.
    const XYH beyond(b.x + 5 * (b.x - a.x) / len, b.y + 5 * (b.y - a.y) / len, 0);
    XYH foot;
    EXPECT_NEAR(CLineArray::ptToSegment(beyond, &line, foot), 5, 1e-6);
}

// A zero-length segment gives the distance to its start point, and that point, with height 1, as
// the foot. A type-0 line with a start point falls back to the same point.
TEST(LineSegment, DegenerateSegmentsGiveFiniteDistances) {
    const CLineArray dot = TwoPoint(L"D", XYH(1, 1, 1), XYH(1, 1, 9));
    XYH foot;
    EXPECT_NEAR(CLineArray::ptToSegment(XYH(4, 5, 0), &dot, foot), 5, 1e-12);
    EXPECT_EQ(foot, XYH(1, 1, 1));
    CLineArray none;
    none.m_StartPt.m_GPSPoint.XYHSet(XYH(0, 0, 0));
    EXPECT_NEAR(CLineArray::ptToSegment(XYH(3, 4, 0), &none, foot), 5, 1e-12);
}

// bGetY(x, v) and bGetX(y, v) read the other coordinate off the line through both points,
// extrapolating beyond them. bGetY fails on a line whose x spread is below 0.005 (0.004 here), and
// bGetX fails when the y spread is (0.0049). Failures leave v unchanged.
TEST(LineAxes, PointsWithGivenXOrY) {
    const CLineArray line = TwoPoint(L"L", XYH(0, 0, 0), XYH(100, 50, 0));
    double v = 0;
    ASSERT_TRUE(line.bGetY(50, v));
    EXPECT_NEAR(v, 25, 1e-12);
    ASSERT_TRUE(line.bGetX(25, v));
    EXPECT_NEAR(v, 50, 1e-12);
    ASSERT_TRUE(line.bGetY(300, v));  // extrapolated
    EXPECT_NEAR(v, 150, 1e-12);
    const CLineArray steep = TwoPoint(L"S", XYH(0, 0, 0), XYH(0.004, 100, 0));
    v = -1;
    EXPECT_FALSE(steep.bGetY(1, v));
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(steep.bGetX(50, v));
    const CLineArray flat = TwoPoint(L"F", XYH(0, 0, 0), XYH(100, 0.0049, 0));
    EXPECT_FALSE(flat.bGetX(1, v));
    CLineArray none;
    EXPECT_FALSE(none.bGetY(1, v));
}

// The attribute byte keeps the type in bits 0–1 over the default 0xD0. vSetLineType creates or
// frees the end and angle-length records to match the type. 3 is not accepted and resets the line
// to type 0 with neither record. vSetLineTypeVar only sets the bits: 7 & 3 = 3.
TEST(LineRecords, TypeChangesOwnTheRightRecords) {
    CLineArray line = EastLine();
    EXPECT_EQ(line.m_uAttr, 0xD1);
    line.vSetLineType(3);
    EXPECT_EQ(line.uGetLineType(), 0);
    EXPECT_EQ(line.pGetEndPt(), nullptr);
    EXPECT_EQ(line.pGetAngLenPar(), nullptr);
    EXPECT_EQ(line.m_uAttr, 0xD0);
    line.vSetLineType(2);
    ASSERT_NE(line.pGetAngLenPar(), nullptr);
    EXPECT_EQ(line.pGetAngLenPar()->dLength, 0);
    line.vSetLineTypeVar(7);  // bits 0-1 only, records untouched
    EXPECT_EQ(line.uGetLineType(), 3);
    EXPECT_EQ(line.m_uAttr, 0xD3);
    EXPECT_NE(line.pGetAngLenPar(), nullptr);

    line.m_strName = L"N";
    line.m_dInterval = 20;
    line.m_StartPt.m_strName = L"S";
    // vEmpty resets the name, the attribute byte, the interval and the records to those of a
    // default line.
    line.vEmpty();
    EXPECT_EQ(line.m_strName, L"");
    EXPECT_EQ(line.m_uAttr, 0xD0);
    EXPECT_EQ(line.m_dInterval, 0);
    EXPECT_EQ(line.pGetAngLenPar(), nullptr);
    EXPECT_EQ(line.m_StartPt.m_strName, L"S");  // the start point stays
}

// The default 0xD0 shows the line, the line name and the pile symbol but not the pile name. Any
// nonzero argument sets a flag. Pile name is 0x20 and line is 0x80, so (0xD0 | 0x20) & ~0x80 =
// 0x70.
TEST(LineRecords, ShowFlagsAndDefaults) {
    CLineArray line;
    EXPECT_EQ(line.m_uAttr, 0xD0);
    EXPECT_EQ(line.bGetShowLine(), 1);
    EXPECT_EQ(line.bGetShowLineName(), 1);
    EXPECT_EQ(line.bGetShowPileSym(), 1);
    EXPECT_EQ(line.bGetShowPileName(), 0);
    line.vSetShowPileName(9);
    line.vSetShowLine(0);
    EXPECT_EQ(line.m_uAttr, 0x70);
    EXPECT_EQ(line.bGetShowPileName(), 1);
    EXPECT_EQ(line.bGetShowLine(), 0);
}

// Copy construction and assignment duplicate the end record, so changing the copy leaves the
// original as it was. Assigning a two-point line removes the target's angle-length record.
TEST(LineRecords, CopiesAreDeep) {
    const CLineArray original = EastLine();
    CLineArray copy(original);
    copy.pGetEndPt()->m_GPSPoint.XYHSet(XYH(1, 1, 1));
    XYH end;
    original.bGetEndPt(end);
    EXPECT_EQ(end, XYH(0, 100, 20));
    CLineArray assigned = AngleLength(L"A", XYH(0, 0, 0), 1, 2, 0);
    assigned = original;
    EXPECT_EQ(assigned.pGetAngLenPar(), nullptr);
    ASSERT_NE(assigned.pGetEndPt(), nullptr);
    EXPECT_NE(assigned.pGetEndPt(), original.pGetEndPt());
    const CLineArray& same = assigned;
    assigned = same;  // self-assignment keeps the line
    ASSERT_TRUE(assigned.bGetEndPt(end));
    EXPECT_EQ(end, XYH(0, 100, 20));
}

TEST(LineRecords, StartDistance) {
    const CLineArray line = TwoPoint(L"L", XYH(1, 2, 3), XYH(10, 2, 3));
    // d2StartDis is the horizontal distance from the start point: (1,2) to (4,6) is 5, and the
    // height 100 is ignored.
    EXPECT_NEAR(line.d2StartDis(XYH(4, 6, 100)), 5, 1e-12);
}

}  // namespace
