// Coordinate geometry: axis rules of the azimuth, the fixed cases of each
// construction, and random cases substituted back into the defining
// equations at grid coordinates of realistic size.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "kvrtk/geometry/cogo.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRoundoff = 1e-9;
constexpr double kSubstitution = 1e-6;  // metres
constexpr int kRandomCases = 1000;

// A typical projected grid: northings of millions, eastings of 500 km.
constexpr double kNorth0 = 3'400'000.0;
constexpr double kEast0 = 500'000.0;

// Distance of p from the line through q with the given azimuth.
double dLineResidual(const XYH& p, const XYH& q, double azimuth)
{
    return std::fabs((p.x - q.x) * std::sin(azimuth) - (p.y - q.y) * std::cos(azimuth));
}

double dCircleResidual(const XYH& p, const XYH& centre, double radius)
{
    return std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius);
}

void ExpectXY(const XYH& p, double x, double y, double tol = kRoundoff)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

class RandomGrid {
public:
    XYH Point(double spread = 1000.0)
    {
        std::uniform_real_distribution<double> d(-spread, spread);
        return XYH(kNorth0 + d(m_gen), kEast0 + d(m_gen), d(m_gen) / 10.0);
    }
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_gen); }
    // An azimuth whose slope stays moderate (away from east and west), where
    // the slope form keeps its precision.
    double SlopeAzimuth()
    {
        for (;;) {
            const double a = Uniform(0.0, 2.0 * kPi);
            if (std::fabs(std::cos(a)) > 0.05)
                return a;
        }
    }

private:
    std::mt19937_64 m_gen{20261212};
};

// Smallest angle between two undirected lines.
double dLineAngle(double a1, double a2)
{
    double d = std::fmod(std::fabs(a1 - a2), kPi);
    return std::min(d, kPi - d);
}

// ---------------------------------------------------------------- azimuth

TEST(Azimuth, AxisRulesAndQuadrants)
{
    struct Case {
        double dx, dy, expected;
    };
    const Case cases[] = {
        {0.004, 10.0, kPi / 2},          // on the east axis within 5 mm
        {0.004, -10.0, 3 * kPi / 2},     // on the west axis
        {0.004, 0.004, 0.0},             // coincident points
        {-0.005, 0.005, 0.0},            // the tolerance itself still counts as zero
        {0.0, 0.006, kPi / 2},
        {0.0, -0.006, 3 * kPi / 2},
        {10.0, -0.001, std::atan(-0.0001)},  // small negative angle is kept
        {10.0, -0.005, std::atan(-0.0005)},  // boundary: still unreduced
        {10.0, -0.006, std::atan(-0.0006) + 2 * kPi},
        {-10.0, 0.0, kPi},
        {-10.0, -0.001, kPi + std::atan(0.0001)},
        {10.0, 10.0, kPi / 4},
        {-10.0, 10.0, 3 * kPi / 4},
        {-10.0, -10.0, 5 * kPi / 4},
        {10.0, -10.0, 7 * kPi / 4},
        {0.006, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx=" << c.dx << " dy=" << c.dy);
        EXPECT_NEAR(dGetAzimuth(c.dx, c.dy), c.expected, 1e-15);
    }
    // The axis answers are exact, not merely close.
    EXPECT_EQ(dGetAzimuth(0.004, 10.0), kPi / 2);
    EXPECT_EQ(dGetAzimuth(0.004, -10.0), 3 * kPi / 2);
    EXPECT_EQ(dGetAzimuth(0.004, 0.004), 0.0);
}

// ---------------------------------------------------------------- polar and backsight

TEST(ComputePt, PolarAndBacksight)
{
    XYH out;
    EXPECT_TRUE(CComputePt::bComputePt(XYH(0, 0, 5), kPi / 2, 10.0, 1.0, &out));
    ExpectXY(out, 0.0, 10.0);
    EXPECT_DOUBLE_EQ(out.h, 6.0);

    // Backsight due north, turned 90 degrees clockwise: the point lies east.
    EXPECT_TRUE(CComputePt::bComputePt(XYH(100, 200, 10), XYH(150, 200, 0), kPi / 2, 20.0, -2.0, &out));
    ExpectXY(out, 100.0, 220.0);
    EXPECT_DOUBLE_EQ(out.h, 8.0);

    // Backsight within 5 mm of the station: its azimuth is 0, so the turned
    // angle acts as the azimuth.
    EXPECT_TRUE(CComputePt::bComputePt(XYH(1, 1, 0), XYH(1.004, 0.997, 0), kPi, 3.0, 0.0, &out));
    ExpectXY(out, -2.0, 1.0);

    // Backsight due west turned by 5 pi / 2: the unreduced sum 4 pi points north.
    EXPECT_TRUE(CComputePt::bComputePt(XYH(0, 0, 0), XYH(0, -5, 0), 5 * kPi / 2, 1.0, 0.0, &out));
    ExpectXY(out, 1.0, 0.0);

    // A null output is allowed and changes nothing about the result.
    EXPECT_TRUE(CComputePt::bComputePt(XYH(0, 0, 0), 1.0, 1.0, 0.0, nullptr));
    EXPECT_TRUE(CComputePt::bComputePt(XYH(0, 0, 0), XYH(1, 0, 0), 1.0, 1.0, 0.0, nullptr));
}

// ---------------------------------------------------------------- line and circle

TEST(ComputeDirDis, FixedCases)
{
    const XYH sentinel(-1, -1, -1);
    XYH o1 = sentinel, o2 = sentinel;
    // Northward line 7 m east of the centre misses a circle of radius 5.
    EXPECT_FALSE(CComputePt::bComputeDirDis(XYH(0, 7, 0), XYH(0, 0, 0), 0.0, 5.0, &o1, &o2));
    EXPECT_EQ(o1, sentinel);
    EXPECT_EQ(o2, sentinel);

    // Line through the centre along azimuth 0: the two points at +-r along
    // the line, the nearer to the line point first. Heights are the line point's.
    EXPECT_TRUE(CComputePt::bComputeDirDis(XYH(-20, 3, 4), XYH(0, 3, 99), 0.0, 5.0, &o1, &o2));
    ExpectXY(o1, -5.0, 3.0);
    ExpectXY(o2, 5.0, 3.0);
    EXPECT_EQ(o1.h, 4.0);
    EXPECT_EQ(o2.h, 4.0);

    // The opposite azimuth is the same line: same order by nearness.
    EXPECT_TRUE(CComputePt::bComputeDirDis(XYH(-20, 3, 4), XYH(0, 3, 0), kPi, 5.0, &o1, &o2));
    ExpectXY(o1, -5.0, 3.0);
    ExpectXY(o2, 5.0, 3.0);

    // Line point on the far side: the order follows.
    EXPECT_TRUE(CComputePt::bComputeDirDis(XYH(20, 3, 0), XYH(0, 3, 0), 0.0, 5.0, &o1, &o2));
    ExpectXY(o1, 5.0, 3.0);
    ExpectXY(o2, -5.0, 3.0);

    // Line point at the centre: a tie, the smaller x first.
    EXPECT_TRUE(CComputePt::bComputeDirDis(XYH(0, 0, 0), XYH(0, 0, 0), kPi / 4, 2.0, &o1, &o2));
    ExpectXY(o1, -std::sqrt(2.0), -std::sqrt(2.0));
    ExpectXY(o2, std::sqrt(2.0), std::sqrt(2.0));

    // Tangent line (discriminant exactly 0): the touching point twice.
    EXPECT_TRUE(CComputePt::bComputeDirDis(XYH(-10, 2, 0), XYH(0, 0, 0), 0.0, 2.0, &o1, &o2));
    ExpectXY(o1, 0.0, 2.0);
    ExpectXY(o2, 0.0, 2.0);

    // Null outputs: the answer is still given.
    EXPECT_TRUE(CComputePt::bComputeDirDis(XYH(0, 0, 0), XYH(0, 0, 0), 0.3, 1.0, nullptr, nullptr));
}

TEST(ComputeDirDis, RandomCasesSatisfyLineAndCircle)
{
    RandomGrid g;
    int hits = 0, misses = 0;
    while (hits < kRandomCases) {
        const XYH p = g.Point();
        const XYH c = g.Point();
        const double az = g.SlopeAzimuth();
        const double dist = dLineResidual(c, p, az);
        // Radii both below and above the centre's distance from the line.
        const double r = dist * g.Uniform(0.5, 3.0) + 0.01;
        XYH o1, o2;
        const BOOL ok = CComputePt::bComputeDirDis(p, c, az, r, &o1, &o2);
        if (r < dist * (1 - 1e-9)) {
            EXPECT_FALSE(ok) << "line " << dist << " from centre, radius " << r;
            ++misses;
            continue;
        }
        if (r < dist * (1 + 1e-9))
            continue;  // grazing: either answer is fair
        ASSERT_TRUE(ok);
        ++hits;
        for (const XYH& o : {o1, o2}) {
            EXPECT_LT(dLineResidual(o, p, az), kSubstitution);
            EXPECT_LT(dCircleResidual(o, c, r), kSubstitution);
            EXPECT_EQ(o.h, p.h);
        }
        EXPECT_LE(std::hypot(o1.x - p.x, o1.y - p.y), std::hypot(o2.x - p.x, o2.y - p.y) + 1e-9);
    }
    EXPECT_GT(misses, 0);
}

// ---------------------------------------------------------------- line and line

TEST(ComputeDirDir, FixedCases)
{
    const XYH sentinel(-1, -1, -1);
    XYH out = sentinel;
    // Same slope: a line and its reverse never meet.
    EXPECT_FALSE(CComputePt::bComputeDirDir(XYH(0, 0, 0), XYH(5, 5, 0), 0.1, 0.1 + kPi, &out));
    EXPECT_EQ(out, sentinel);
    // Slopes 0.004 apart count as parallel even though the lines cross.
    const double a1 = std::atan(1.0), a2 = std::atan(1.004);
    EXPECT_FALSE(CComputePt::bComputeDirDir(XYH(0, 0, 0), XYH(0, 10, 0), a1, a2, &out));
    EXPECT_EQ(out, sentinel);

    // North-east line from the origin and north-west line from (0, 10).
    EXPECT_TRUE(CComputePt::bComputeDirDir(XYH(0, 0, 7), XYH(0, 10, 8), kPi / 4, 7 * kPi / 4, &out));
    ExpectXY(out, 5.0, 5.0);
    EXPECT_EQ(out.h, 7.0);
    EXPECT_TRUE(CComputePt::bComputeDirDir(XYH(0, 0, 0), XYH(0, 10, 0), kPi / 4, 7 * kPi / 4, nullptr));
}

TEST(ComputeDirDir, RandomCasesSatisfyBothLines)
{
    RandomGrid g;
    int done = 0;
    while (done < kRandomCases) {
        const XYH p1 = g.Point(), p2 = g.Point();
        const double a1 = g.SlopeAzimuth(), a2 = g.SlopeAzimuth();
        if (dLineAngle(a1, a2) < 0.1)
            continue;  // nearly parallel lines meet far away
        XYH out;
        ASSERT_TRUE(CComputePt::bComputeDirDir(p1, p2, a1, a2, &out));
        EXPECT_LT(dLineResidual(out, p1, a1), kSubstitution);
        EXPECT_LT(dLineResidual(out, p2, a2), kSubstitution);
        EXPECT_EQ(out.h, p1.h);
        ++done;
    }
}

// ---------------------------------------------------------------- circle and circle

TEST(ComputeDisDis, FixedCases)
{
    struct Case {
        XYH c1, c2;
        double r1, r2;
        unsigned char n;
        double x1, y1, x2, y2;
    };
    const double s = std::sqrt(64.0 - 25.0);
    const Case cases[] = {
        // Outer touch within 5 mm: the point divides the centre line r1 : (r1 + r2).
        {XYH(0, 0, 0), XYH(10, 0, 0), 6, 4.002, 1, 60.0 / 10.002, 0, 0, 0},
        {XYH(0, 0, 0), XYH(10, 0, 0), 3, 4, 0, 0, 0, 0, 0},       // apart
        {XYH(0, 0, 0), XYH(10, 0, 0), 6, 3.998, 0, 0, 0, 0, 0},   // apart by 2 mm: apart wins
        {XYH(0, 0, 0), XYH(0, 10, 0), 8, 8, 2, s, 5, -s, 5},      // the northern point first
        {XYH(0, 10, 0), XYH(0, 0, 0), 8, 8, 2, -s, 5, s, 5},      // reversed: left of westward is south
        {XYH(0, 0, 0), XYH(4, 0, 0), 10, 6, 1, 10, 0, 0, 0},      // inner touch beyond centre 2
        {XYH(0, 0, 0), XYH(4, 0, 0), 6, 10, 1, -6, 0, 0, 0},      // inner touch behind centre 1
        {XYH(0, 0, 0), XYH(1, 0, 0), 10, 5, 0, 0, 0, 0, 0},       // nested
        {XYH(5, 5, 0), XYH(5, 5, 0), 3, 3, 0, 0, 0, 0, 0},        // concentric, same radius
        {XYH(5, 5, 0), XYH(5, 5, 0), 3, 3.004, 0, 0, 0, 0, 0},    // concentric, inner-touch tolerance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "c1=(" << c.c1.x << "," << c.c1.y << ") c2=(" << c.c2.x
                                        << "," << c.c2.y << ") r=" << c.r1 << "," << c.r2);
        const XYH sentinel(-99, -99, -99);
        XYH o1 = sentinel, o2 = sentinel;
        ASSERT_EQ(CComputePt::uComputeDisDis(c.c1, c.c2, c.r1, c.r2, &o1, &o2), c.n);
        if (c.n == 0) {
            EXPECT_EQ(o1, sentinel);
            EXPECT_EQ(o2, sentinel);
        }
        if (c.n >= 1) {
            ExpectXY(o1, c.x1, c.y1);
            EXPECT_FALSE(std::isnan(o1.x) || std::isnan(o1.y));
        }
        if (c.n == 1) {
            EXPECT_EQ(o2, sentinel);
        }
        if (c.n == 2) {
            ExpectXY(o2, c.x2, c.y2);
        }
    }
    // Heights: the mean of the centres'.
    XYH o1, o2;
    ASSERT_EQ(CComputePt::uComputeDisDis(XYH(0, 0, 10), XYH(0, 10, 20), 8, 8, &o1, &o2), 2);
    EXPECT_EQ(o1.h, 15.0);
    EXPECT_EQ(o2.h, 15.0);
    EXPECT_EQ(CComputePt::uComputeDisDis(XYH(0, 0, 10), XYH(0, 10, 20), 8, 8, nullptr, nullptr), 2);
}

TEST(ComputeDisDis, RandomCirclesThroughKnownPoints)
{
    RandomGrid g;
    int done = 0;
    while (done < kRandomCases) {
        const XYH known = g.Point(), c1 = g.Point(), c2 = g.Point();
        const double r1 = std::hypot(known.x - c1.x, known.y - c1.y);
        const double r2 = std::hypot(known.x - c2.x, known.y - c2.y);
        const double d = std::hypot(c2.x - c1.x, c2.y - c1.y);
        // Configurations within the touch tolerance give one point by design.
        if (std::fabs(r1 + r2 - d) < 0.01 || std::fabs(std::fabs(r1 - r2) - d) < 0.01)
            continue;
        XYH o1, o2;
        ASSERT_EQ(CComputePt::uComputeDisDis(c1, c2, r1, r2, &o1, &o2), 2);
        for (const XYH& o : {o1, o2}) {
            EXPECT_LT(dCircleResidual(o, c1, r1), kSubstitution);
            EXPECT_LT(dCircleResidual(o, c2, r2), kSubstitution);
            EXPECT_DOUBLE_EQ(o.h, (c1.h + c2.h) / 2);
        }
        const double e1 = std::hypot(o1.x - known.x, o1.y - known.y);
        const double e2 = std::hypot(o2.x - known.x, o2.y - known.y);
        EXPECT_LT(std::min(e1, e2), kSubstitution);
        // Away from the atan2 seam out1 lies to the left of centre 1 -> centre 2,
        // i.e. at the smaller azimuth.
        const double a12 = std::atan2(c2.y - c1.y, c2.x - c1.x);
        const double half = std::acos(std::clamp((r1 * r1 + d * d - r2 * r2) / (2 * r1 * d), -1.0, 1.0));
        if (a12 - half > -kPi + 1e-6 && a12 + half < kPi - 1e-6) {
            const double cross = (c2.x - c1.x) * (o1.y - c1.y) - (c2.y - c1.y) * (o1.x - c1.x);
            EXPECT_LT(cross, 0.0) << "out1 not on the left";
        }
        ++done;
    }
}

// ---------------------------------------------------------------- four points

TEST(Compute4Pt, HeightAndParallelLines)
{
    XYH out;
    EXPECT_TRUE(CComputePt::bCompute4Pt(XYH(0, 0, 100), XYH(10, 10, 200), XYH(0, 10, 300),
                                        XYH(10, 0, 4), 1.5, &out));
    ExpectXY(out, 5.0, 5.0);
    EXPECT_EQ(out.h, 5.5);

    const XYH sentinel(-1, -1, -1);
    out = sentinel;
    EXPECT_FALSE(CComputePt::bCompute4Pt(XYH(0, 0, 0), XYH(10, 10, 0), XYH(0, 5, 0), XYH(-10, -5, 0),
                                         0.0, &out));
    EXPECT_EQ(out, sentinel);
}

TEST(Compute4Pt, RandomLinesThroughKnownPoint)
{
    RandomGrid g;
    int done = 0;
    while (done < kRandomCases) {
        const XYH known = g.Point(), a = g.Point(), c = g.Point();
        const double s1 = g.Uniform(0.2, 3.0), s2 = g.Uniform(-3.0, -0.2);
        const XYH bb(a.x + (known.x - a.x) * s1, a.y + (known.y - a.y) * s1, g.Uniform(-50, 50));
        const XYH dd(c.x + (known.x - c.x) * s2, c.y + (known.y - c.y) * s2, g.Uniform(-50, 50));
        const double az1 = std::atan2(bb.y - a.y, bb.x - a.x);
        const double az2 = std::atan2(dd.y - c.y, dd.x - c.x);
        if (std::fabs(std::cos(az1)) < 0.05 || std::fabs(std::cos(az2)) < 0.05 ||
            dLineAngle(az1, az2) < 0.1)
            continue;
        XYH out;
        ASSERT_TRUE(CComputePt::bCompute4Pt(a, bb, c, dd, 0.25, &out));
        EXPECT_LT(std::hypot(out.x - known.x, out.y - known.y), kSubstitution);
        EXPECT_EQ(out.h, dd.h + 0.25);
        ++done;
    }
}

// ---------------------------------------------------------------- station and offset

TEST(ComputeFromLine, StartModesAndSides)
{
    struct Case {
        unsigned char mode;
        int side;
        double offset;
        double x, y, h;
    };
    // P1 (0, 0, 10), P2 (3, 4, 20), distance 5, height difference 1.
    const Case cases[] = {
        {0, 0, 5, -1, 7, 11},   // at P2, right of P1->P2
        {0, 1, 5, 7, 1, 11},    // left
        {0, 7, 5, 7, 1, 11},    // any non-zero side is left
        {0, 0, -5, 7, 1, 11},   // a negative offset goes to the other side
        {1, 0, 5, -7, -1, 11},  // behind the start; side still relative to P1->P2
        {2, 0, 5, 2, 11, 21},   // beyond the end
        {3, 0, 5, -4, 3, 21},   // from the end back to the start
        {3, 1, 0, 0, 0, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " side " << c.side << " offset " << c.offset);
        XYH out;
        EXPECT_TRUE(CComputePt::bComputeFromLine(XYH(0, 0, 10), XYH(3, 4, 20), 5.0, 1.0, c.offset, c.mode,
                                                 c.side, &out));
        ExpectXY(out, c.x, c.y);
        EXPECT_DOUBLE_EQ(out.h, c.h);
    }
    // Lines along the axes.
    XYH out;
    EXPECT_TRUE(CComputePt::bComputeFromLine(XYH(0, 0, 0), XYH(0, 10, 0), 2, 0, 1, 0, 0, &out));
    ExpectXY(out, -1.0, 2.0);  // right of eastward is south
    EXPECT_TRUE(CComputePt::bComputeFromLine(XYH(0, 0, 0), XYH(-10, 0, 0), 2, 0, 1, 0, 0, &out));
    ExpectXY(out, -2.0, -1.0);  // right of southward is west

    // Two coincident points: taken as a northward line, never NaN.
    EXPECT_TRUE(CComputePt::bComputeFromLine(XYH(1, 1, 0), XYH(1, 1, 0), 2, 0, 3, 0, 0, &out));
    ExpectXY(out, 3.0, 4.0);
    EXPECT_TRUE(CComputePt::bComputeFromLine(XYH(1, 1, 0), XYH(1, 1, 0), 2, 0, 3, 0, 0, nullptr));
}

}  // namespace
