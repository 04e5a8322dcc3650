// Angles of route points against the pile line and turning angles of piles,
// as d.mmss numbers, against values worked out here with sines instead of
// the tangent form.
#include <gtest/gtest.h>

#include <cmath>

#include "kvrtk/route.h"

namespace {

// d.mmss with whole seconds cut, from decimal degrees.
double Sexagesimal(double degrees) {
    const double d = std::floor(degrees + 1e-12);
    const double m = std::floor((degrees - d) * 60 + 1e-10);
    const double s = std::floor(((degrees - d) * 60 - m) * 60 + 1e-7);
    return d + m / 100 + s / 10000;
}

// The route angle of a point seen from the previous pile: 180 on the line,
// less on the left of the pile direction, more on the right.
double Expected(double x1, double y1, double x2, double y2, double x, double y, double minOffset) {
    const double ux = x2 - x1, uy = y2 - y1, vx = x - x1, vy = y - y1;
    const double cross = ux * vy - uy * vx;
    const double offset = std::fabs(cross) / std::hypot(ux, uy);
    if (offset <= minOffset) return 180.0;
    const double a = std::asin(offset / std::hypot(vx, vy)) * 180 / 3.1415926;
    return Sexagesimal(cross > 0 ? 180 + a : 180 - a);
}

TEST(RouteAngles, PointAgainstThePileLine) {
    struct Case {
        const char* what;
        double x1, y1, x2, y2, x, y;
    };
    const Case cases[] = {
        {"north, left", 0, 0, 100, 0, 50, -10},
        {"north, right", 0, 0, 100, 0, 50, 10},
        {"north, within 1 m", 0, 0, 100, 0, 50, 0.8},
        {"east (equal x), left", 0, 0, 0, 100, 10, 50},
        {"south, left", 100, 0, 0, 0, 50, 10},
        {"south-west, right", 10, 10, -50, -70, -20, -50},
        {"behind the pile", 0, 0, 100, 0, -30, 4},
        {"square to the pile", 0, 0, 100, 0, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double d = -1;
        EXPECT_NEAR(CDaoHengGraph::sum1(c.x1, c.y1, c.x2, c.y2, c.x, c.y, d),
                    Expected(c.x1, c.y1, c.x2, c.y2, c.x, c.y, 1.0), 1e-9);
        EXPECT_DOUBLE_EQ(d, std::hypot(c.x - c.x1, c.y - c.y1));
        EXPECT_NEAR(CDaoHengGraph::sum(c.x1, c.y1, c.x2, c.y2, c.x, c.y, d),
                    Expected(c.x1, c.y1, c.x2, c.y2, c.x, c.y, 0.3), 1e-9);
    }
    double d = 0;
    EXPECT_DOUBLE_EQ(CDaoHengGraph::sum1(0, 0, 100, 0, 50, -10, d), 168.4124);  // 168°41'24"
    EXPECT_DOUBLE_EQ(CDaoHengGraph::sum1(0, 0, 100, 0, 0, 10, d), 270.0);
    EXPECT_DOUBLE_EQ(CDaoHengGraph::sum(0, 0, 100, 0, 50, 0.8, d), Sexagesimal(180 + std::asin(0.8 / std::hypot(50, 0.8)) * 180 / 3.1415926));
}

TEST(RouteAngles, DegeneratePileLinesGiveNumbers) {
    struct Case {
        double x1, y1, x2, y2, x, y;
    };
    const Case cases[] = {
        {5, 5, 5, 5, 8, 9},    // both piles at one place
        {5, 5, 50, 5, 5, 5},   // the point at the pile
        {5, 5, 5, 5, 5, 5},    // everything at one place
    };
    for (const Case& c : cases) {
        double d = -1;
        EXPECT_EQ(CDaoHengGraph::sum1(c.x1, c.y1, c.x2, c.y2, c.x, c.y, d), 180.0);
        EXPECT_DOUBLE_EQ(d, std::hypot(c.x - c.x1, c.y - c.y1));
        EXPECT_EQ(CDaoHengGraph::sum(c.x1, c.y1, c.x2, c.y2, c.x, c.y, d), 180.0);
    }
}

TEST(RouteAngles, TurningAngleAndSideOfThreePiles) {
    struct Case {
        double x1, y1, x2, y2, x3, y3;
        int side;
        double degrees;
    };
    const double k = std::atan2(80.0, 60.0) * 180 / M_PI;  // 53.13°
    const Case cases[] = {
        {1000, 2000, 1100, 2000, 1160, 2080, 2, k},   // north, then to the north-east: right
        {1100, 2000, 1160, 2080, 1260, 2080, 1, k},   // back to north: left
        {0, 0, 100, 0, 200, 0, 1, 0},                 // straight on
        {0, 0, 0, 100, 50, 100, 1, 90},               // east, then north: left
        {0, 0, 0, 100, -50, 100, 2, 90},              // east, then south: right
        {0, 0, 0, 0, 10, 10, 1, 0},                   // first two piles at one place
    };
    for (const Case& c : cases) {
        double angle = -1;
        EXPECT_EQ(CDaoHengGraph::nsum2(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, angle), c.side);
        EXPECT_NEAR(angle, Sexagesimal(c.degrees), 1e-9);
    }
}

}  // namespace
