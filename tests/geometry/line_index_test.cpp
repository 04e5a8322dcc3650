// The nearest-line search through the line library's grid index gives the
// line, distance and foot of the plain scan over every line, whatever the
// library looks like and however it was edited since the last search.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "kvrtk/platform/datum/datumstate.h"
#include "line_fixtures.h"

using linetest::AngleLength;
using linetest::TwoPoint;

namespace {

struct Answer {
    int index = -1;
    double distance = -7;
    XYH foot{-7, -7, -7};
};

Answer Indexed(const CLines& lines, XYH p) {
    Answer a;
    a.index = lines.nDistance(p, a.distance, a.foot);
    return a;
}

Answer Scanned(const CLines& lines, XYH p) {
    Answer a;
    a.index = lines.nDistanceScan(p, a.distance, a.foot);
    return a;
}

// Same line, and bit for bit the same distance and foot.
void ExpectSame(const CLines& lines, XYH p, const std::string& where) {
    const Answer i = Indexed(lines, p), s = Scanned(lines, p);
    SCOPED_TRACE(where + " at " + std::to_string(p.x) + ", " + std::to_string(p.y));
    ASSERT_EQ(i.index, s.index);
    if (s.index < 0) return;
    EXPECT_EQ(i.distance, s.distance);
    EXPECT_EQ(i.foot, s.foot);
}

std::wstring Name(int i) { return L"L" + std::to_wstring(i); }

// A random library: two-point and angle-length lines of all lengths, some
// hidden, some of zero length, some repeated exactly (ties), in a square of
// the given size.
void Fill(CLines& lines, std::mt19937& rng, int n, double size) {
    std::uniform_real_distribution<double> at(0, size), unit(0, 1);
    for (int i = 0; i < n; ++i) {
        const double x = at(rng), y = at(rng), len = size * std::pow(unit(rng), 3), dir = 6.283185307 * unit(rng);
        CLineArray line;
        const double kind = unit(rng);
        if (kind < 0.1 && i > 0) {
            line = *lines.GetAt(static_cast<INT_PTR>(unit(rng) * (i - 1)));  // an exact twin: a tie
        } else if (kind < 0.2) {
            line = TwoPoint(L"", XYH(x, y, 0), XYH(x, y, 0));  // zero length
        } else if (kind < 0.4) {
            line = AngleLength(L"", XYH(x, y, 5), dir, len, 0.01);
        } else {
            line = TwoPoint(L"", XYH(x, y, 1), XYH(x + len * std::cos(dir), y + len * std::sin(dir), 2));
        }
        line.m_strName = Name(i).c_str();
        if (unit(rng) < 0.1) line.vSetShowLine(0);
        lines.bAddOneLine(&line);
    }
}

TEST(LineIndex, AgreesWithTheScanOnRandomLibraries) {
    std::mt19937 rng(7);
    // Library sizes and extents from a handful of lines to a crowded site.
    const struct {
        int lines;
        double size;
    } cases[] = {{1, 10}, {3, 0.001}, {10, 100}, {100, 2000}, {400, 50}, {1000, 5000}};
    for (const auto& c : cases) {
        CLines lines;
        Fill(lines, rng, c.lines, c.size);
        std::uniform_real_distribution<double> near(-0.2 * c.size, 1.2 * c.size);
        for (int q = 0; q < 300; ++q)
            ExpectSame(lines, XYH(near(rng), near(rng), 0), std::to_string(c.lines) + " lines");
        // On a line's start and end, where the exact-zero rule decides, and far away.
        for (INT_PTR i = 0; i < lines.GetSize(); i += 7) {
            XYH a, b;
            lines.GetAt(i)->bGetStartPt(a);
            ExpectSame(lines, a, "on a start point");
            if (lines.GetAt(i)->bGetEndPt(b)) ExpectSame(lines, b, "on an end point");
        }
        ExpectSame(lines, XYH(1e7, -3e6, 0), "far off");
    }
}

TEST(LineIndex, AgreesOnAxisParallelLinesAndTies) {
    // Lines along the axes, stacked on one another and crossing: the order of
    // the library decides among equal distances.
    CLines lines;
    int n = 0;
    for (int k = 0; k < 20; ++k) {
        CLineArray a = TwoPoint(Name(n++).c_str(), XYH(k, 0, 0), XYH(k, 30, 0));
        CLineArray b = TwoPoint(Name(n++).c_str(), XYH(0, k, 0), XYH(30, k, 0));
        CLineArray twin = TwoPoint(Name(n++).c_str(), XYH(k, 0, 0), XYH(k, 30, 0));
        for (CLineArray* l : {&a, &b, &twin}) lines.bAddOneLine(l);
    }
    for (double x = -2; x <= 32; x += 0.5)
        for (double y = -2; y <= 32; y += 0.5) ExpectSame(lines, XYH(x, y, 0), "grid");
}

TEST(LineIndex, OddFixesAndLinesGiveTheScansAnswer) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    CLines lines;
    CLineArray a = TwoPoint(L"a", XYH(0, 0, 0), XYH(10, 0, 0));
    CLineArray broken = TwoPoint(L"nan", XYH(nan, 5, 0), XYH(10, 5, 0));
    CLineArray endless = TwoPoint(L"inf", XYH(0, 8, 0), XYH(inf, 8, 0));
    CLineArray none;  // no geometry: only its start point
    none.m_strName = L"none";
    none.m_StartPt.m_GPSPoint.XYHSet(XYH(3, 3, 0));
    for (CLineArray* l : {&a, &broken, &endless, &none}) lines.bAddOneLine(l);
    for (XYH p : {XYH(5, 1, 0), XYH(3, 3.1, 0), XYH(5, 7, 0), XYH(nan, 0, 0), XYH(inf, 0, 0), XYH(0, -inf, 0),
                  XYH(1e300, 1e300, 0)})
        ExpectSame(lines, p, "odd");
    CLines empty;
    EXPECT_EQ(Indexed(empty, XYH(0, 0, 0)).index, -1);
}

TEST(LineIndex, FollowsEditsOfTheLibraryAndOfTheShift) {
    CLines lines;
    CLineArray a = TwoPoint(L"a", XYH(0, 0, 0), XYH(100, 0, 0));
    CLineArray b = TwoPoint(L"b", XYH(0, 50, 0), XYH(100, 50, 0));
    lines.bAddOneLine(&a);
    lines.bAddOneLine(&b);
    const XYH p(40, 45, 0);
    EXPECT_EQ(Indexed(lines, p).index, 1);

    CLineArray c = TwoPoint(L"c", XYH(0, 44, 0), XYH(100, 44, 0));
    lines.bAddOneLine(&c);
    EXPECT_EQ(Indexed(lines, p).index, 2) << "an added line";
    ASSERT_TRUE(lines.bRemoveAt(2));
    EXPECT_EQ(Indexed(lines, p).index, 1) << "a removed line";
    ASSERT_TRUE(lines.bRemoveAt(0));
    CLineArray d = TwoPoint(L"d", XYH(0, 46, 0), XYH(100, 46, 0));
    lines.bAddOneLine(&d);  // the same count as before the removal
    EXPECT_EQ(Indexed(lines, p).index, 1) << "removed and added";

    // A line moved in place, announced to the library.
    lines.GetAt(1)->m_StartPt.m_GPSPoint.XYHSet(XYH(0, 0, 0));
    lines.GetAt(1)->pGetEndPt()->m_GPSPoint.XYHSet(XYH(100, 0, 0));
    lines.vInvalidateIndex();
    EXPECT_EQ(Indexed(lines, p).index, 0) << "moved in place";

    lines.Empty();
    EXPECT_EQ(Indexed(lines, p).index, -1);
}

TEST(LineIndex, FollowsTheBaseShift) {
    // Lines kept as local geodetic positions move on the grid with the base
    // shift; the first search after a new shift must see them where they are.
    auto geodetic = [](const wchar_t* name, double b) {
        CLineArray line = TwoPoint(name, XYH(), XYH());
        line.m_StartPt.m_GPSPoint.BLHSet(BLH(b, 1.99, 0));
        line.pGetEndPt()->m_GPSPoint.BLHSet(BLH(b, 1.99002, 0));
        return line;
    };
    CLines lines;
    for (CLineArray l : {geodetic(L"a", 0.39), geodetic(L"b", 0.390008), geodetic(L"c", 0.390016)})
        lines.bAddOneLine(&l);
    XYH mid;
    lines.GetAt(1)->bGetStartPt(mid);
    mid.y += 20;
    const Answer before = Indexed(lines, XYH(mid.x + 3, mid.y, 0));
    ASSERT_EQ(before.index, 1);
    const XYH old = SetShiftPar(45, 45, 0);
    for (double dx : {-60.0, -30.0, 3.0, 30.0, 60.0}) ExpectSame(lines, XYH(mid.x + dx, mid.y, 0), "shifted");
    EXPECT_NE(Indexed(lines, XYH(mid.x + 3, mid.y, 0)).distance, before.distance) << "the shift had no effect";
    SetShiftPar(old);
    EXPECT_EQ(Indexed(lines, XYH(mid.x + 3, mid.y, 0)).distance, before.distance);
}

}  // namespace
