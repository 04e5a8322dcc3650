// World-to-pixel mapping with rotation, extents and segment clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kvrtk/platform/base/kvbase.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Pt {
    double x, y;
};

TEST(RectRange, NorthIsUpAndEastIsRight) {
    // The constructor takes min north, min east, max north, max east. A 100 by 200 extent in a 200
    // by 100 window gives one world unit per pixel.
    CRectRange r(0.0, 0.0, 100.0, 200.0);  // x north 0..100, y east 0..200
    ASSERT_TRUE(r.ModiRect(CRect(0, 0, 200, 100)));
    // Scale is world units per pixel: 200 east over 200 pixels is 1.
    EXPECT_DOUBLE_EQ(r.dGetScale(), 1.0);
    EXPECT_EQ(r.LPtoDP(100.0, 200.0), CPoint(200, 0));  // north-east corner: top right
    EXPECT_EQ(r.LPtoDP(0.0, 0.0), CPoint(0, 100));      // south-west corner: bottom left
    EXPECT_EQ(r.LPtoDP(50.0, 100.0), CPoint(100, 50));
    // Pixel y grows downward, so the larger north 60 maps to 100 - 60 = 40.
    EXPECT_EQ(r.LPtoDP(60.0, 100.0), CPoint(100, 40));  // further north: higher up
    double x, y;
    // Inverse mapping: pixel (150, 25) gives east 150 and north 100 - 25 = 75.
    r.DPtoLP(CPoint(150, 25), x, y);
    EXPECT_DOUBLE_EQ(x, 75.0);
    EXPECT_DOUBLE_EQ(y, 150.0);
}

TEST(RectRange, RoundTripsUnderRotation) {
    // Survey-sized coordinates far outside the range check precision, not just small values.
    const std::vector<Pt> points = {{0, 0}, {3512345.678, 512345.432}, {-12.5, 7.25}, {1e-3, -1e-3}};
    const double angles[] = {0.0, 0.3, kPi / 2, kPi, -2.1, 5.9};
    for (double a : angles) {
        SCOPED_TRACE(a);
        CRectRange r(3512000.0, 512000.0, 3513000.0, 513000.0);
        r.ModiRect(CRect(10, 20, 330, 260));
        r.vRotateAngle(a, 0);
        // Rotations are stacked here, and the checks below only need the mapping to stay exactly
        // invertible.
        r.vRotateAngle(a / 3, 3512100.0, 512900.0);
        for (const Pt& p : points) {
            double px, py, x, y;
            r.LPtoDP(p.x, p.y, px, py);
            r.DPtoLP(px, py, x, y);
            // The tolerance grows with the value: about 3.5 units for the 3512345.678 northing and
            // 1e-6 near the origin.
            EXPECT_NEAR(x, p.x, 1e-6 * (1.0 + std::abs(p.x)));
            EXPECT_NEAR(y, p.y, 1e-6 * (1.0 + std::abs(p.y)));
            double vx, vy, wx, wy;
            // The view-frame pair applies the rotation without pixel rounding and must also
            // round-trip.
            r.vToView(p.x, p.y, vx, vy);
            r.vFromView(vx, vy, wx, wy);
            EXPECT_NEAR(wx, p.x, 1e-6 * (1.0 + std::abs(p.x)));
            EXPECT_NEAR(wy, p.y, 1e-6 * (1.0 + std::abs(p.y)));
        }
    }
}

TEST(RectRange, RotatingByAHeadingPutsItUp) {
    // Each heading (clockwise from north) ends up pointing to the top of the window.
    for (double heading : {0.0, 0.5, kPi / 2, 2.5, kPi, 4.0, 6.0}) {
        SCOPED_TRACE(heading);
        CRectRange r(-50.0, -50.0, 50.0, 50.0);
        r.ModiRect(CRect(0, 0, 100, 100));
        // vRotate(h) puts the world direction (cos h north, sin h east) straight up; for h = pi/2
        // that is due east.
        r.vRotate(heading);
        EXPECT_DOUBLE_EQ(r.dGetRotateAngle(), heading);
        double cx, cy, ax, ay;
        r.LPtoDP(0.0, 0.0, cx, cy);
        r.LPtoDP(10.0 * std::cos(heading), 10.0 * std::sin(heading), ax, ay);
        EXPECT_NEAR(ax, cx, 1e-9);
        // The 100-unit extent over 100 pixels gives scale 1, so 10 world units move 10 pixels up.
        EXPECT_NEAR(ay, cy - 10.0, 1e-9);
        // A quarter turn further clockwise in the world is to the right on the screen.
        r.LPtoDP(10.0 * std::cos(heading + kPi / 2), 10.0 * std::sin(heading + kPi / 2), ax, ay);
        EXPECT_NEAR(ax, cx + 10.0, 1e-9);
        EXPECT_NEAR(ay, cy, 1e-9);
    }
}

TEST(RectRange, PivotStaysOnScreenAndAbsoluteRotationDoesNotPileUp) {
    CRectRange r(0.0, 0.0, 40.0, 40.0);
    r.ModiRect(CRect(0, 0, 400, 400));
    double bx, by, ax, ay;
    r.LPtoDP(5.0, 30.0, bx, by);
    // Turning about a pivot keeps that world point on the same pixel.
    r.vRotateAngle(1.1, 5.0, 30.0);
    r.LPtoDP(5.0, 30.0, ax, ay);
    EXPECT_NEAR(ax, bx, 1e-9);
    EXPECT_NEAR(ay, by, 1e-9);
    // The centre of the range stays put when turning about it.
    double cx, cy, c2x, c2y;
    r.vGetCenter(cx, cy);
    r.vRotate(0.7);
    r.vRotate(0.7);
    // vRotate sets an absolute angle, so two calls of 0.7 give 0.7, not 1.4.
    EXPECT_DOUBLE_EQ(r.dGetRotateAngle(), 0.7);
    r.vGetCenter(c2x, c2y);
    EXPECT_NEAR(c2x, cx, 1e-9);
    EXPECT_NEAR(c2y, cy, 1e-9);
    // Turning back to 0 makes north point up again.
    r.vRotate(0.0);
    double px, py, nx, ny;
    r.LPtoDP(5.0, 30.0, px, py);
    r.LPtoDP(9.0, 30.0, nx, ny);
    EXPECT_NEAR(nx, px, 1e-9);
    // With the angle back at 0, moving 4 units north moves 4 / scale pixels up and none sideways.
    EXPECT_NEAR(py - ny, 4.0 / r.dGetScale(), 1e-9);
}

TEST(RectRange, ExtentWithTheFirstPointFlag) {
    CRectRange r(100.0, 100.0, 200.0, 200.0);
    int first = 1;
    // A set flag throws away the old 100..200 extent, starts a new one at this point and clears
    // the flag.
    r.vModiTheRange(first, 5.0, -3.0);  // the flag starts a fresh extent
    EXPECT_EQ(first, 0);
    EXPECT_EQ(r.dGetMinX(), 5.0);
    // After a single point, min and max are that point, so max east is -3.
    EXPECT_EQ(r.dGetMaxY(), -3.0);
    r.vModiTheRange(first, 1.0, 4.0);
    struct P {
        double x, y;
    } p{7.0, 0.0};
    // The template overload accepts any type with x and y members.
    r.vModiTheRange(first, p);  // anything with x and y
    EXPECT_EQ(first, 0);
    EXPECT_EQ(r.dGetMinX(), 1.0);
    EXPECT_EQ(r.dGetMaxX(), 7.0);
    EXPECT_EQ(r.dGetMinY(), -3.0);
    EXPECT_EQ(r.dGetMaxY(), 4.0);
    // An empty range takes the first point whatever the flag says.
    r.vSetEmpty();
    EXPECT_TRUE(r.bIsEmpty());
    // An empty range contains nothing, not even the origin.
    EXPECT_FALSE(r.InRange(0.0, 0.0));
    // Even with the flag cleared, an empty range takes this point as its whole extent.
    r.vModiTheRange(first, 2.0, 2.0);
    EXPECT_FALSE(r.bIsEmpty());
    EXPECT_EQ(r.dGetMinX(), 2.0);
    EXPECT_EQ(r.dGetMaxX(), 2.0);
}

TEST(RectRange, FittingToTheClientRectangle) {
    CRectRange r(0.0, 0.0, 10.0, 10.0);
    // A client rectangle of zero width is refused, and so is a null one.
    EXPECT_FALSE(r.ModiRect(CRect(0, 0, 0, 100)));
    EXPECT_FALSE(r.ModiRect(nullptr));
    // The larger ratio sets the scale: max(10/200, 10/100) = 0.1. The east span widens to 200 *
    // 0.1 = 20 about its centre 5, giving -5..15, while north keeps 0..10.
    ASSERT_TRUE(r.ModiRect(CRect(0, 0, 200, 100)));  // wide window: east-west widens
    EXPECT_DOUBLE_EQ(r.dGetScale(), 0.1);
    EXPECT_DOUBLE_EQ(r.dGetMinX(), 0.0);
    EXPECT_DOUBLE_EQ(r.dGetMaxX(), 10.0);
    EXPECT_DOUBLE_EQ(r.dGetMinY(), -5.0);
    EXPECT_DOUBLE_EQ(r.dGetMaxY(), 15.0);
    // Both edges count as inside.
    EXPECT_TRUE(r.InRange(10.0, 15.0));  // edges included
    EXPECT_TRUE(r.InRange(0.0, -5.0));
    EXPECT_FALSE(r.InRange(10.001, 5.0));
    EXPECT_FALSE(r.InRange(5.0, 15.001));
    // A point-sized extent keeps the scale it had.
    r.vSetRange(3.0, 4.0, 3.0, 4.0);
    ASSERT_TRUE(r.ModiRect(CRect(0, 0, 50, 50)));
    EXPECT_DOUBLE_EQ(r.dGetScale(), 0.1);
    EXPECT_EQ(r.LPtoDP(3.0, 4.0), CPoint(25, 25));
    CRectRange fresh;
    ASSERT_TRUE(fresh.ModiRect(CRect(0, 0, 50, 50)));
    // A default-constructed range still ends up with a positive scale.
    EXPECT_GT(fresh.dGetScale(), 0.0);
}

TEST(RectRange, FixedScaleAroundACentre) {
    CRectRange r(0.0, 0.0, 1.0, 1.0);
    // A rotation is set first to show that the fixed-scale fit resets it to 0.
    r.vRotate(1.0);
    const CRect client(0, 0, 240, 160);
    // A zero scale is refused, and so is an empty client rectangle.
    EXPECT_FALSE(r.vModiTheRange(10.0, 20.0, client, 0.0));
    EXPECT_FALSE(r.vModiTheRange(10.0, 20.0, CRect(0, 0, 0, 0), 0.04));
    // At 0.04 per pixel about (10, 20), the centre goes to pixel (120, 80) and 0.4 east is 0.4 /
    // 0.04 = 10 pixels right. The spans become 240 * 0.04 east and 160 * 0.04 north.
    ASSERT_TRUE(r.vModiTheRange(10.0, 20.0, client, 0.04));
    EXPECT_EQ(r.dGetRotateAngle(), 0.0);
    EXPECT_EQ(r.LPtoDP(10.0, 20.0), CPoint(120, 80));
    EXPECT_EQ(r.LPtoDP(10.0, 20.4), CPoint(130, 80));  // 0.4 m east: 10 pixels right
    EXPECT_EQ(r.LPtoDP(10.4, 20.0), CPoint(120, 70));
    EXPECT_NEAR(r.dGetMaxY() - r.dGetMinY(), 240 * 0.04, 1e-12);
    EXPECT_NEAR(r.dGetMaxX() - r.dGetMinX(), 160 * 0.04, 1e-12);
}

TEST(RectRange, CentreAndZoom) {
    CRectRange r(0.0, 0.0, 100.0, 100.0);
    r.ModiRect(CRect(0, 0, 100, 100));
    // SetCenter only moves the view: the scale and the 100-unit spans stay.
    r.SetCenter(500.0, -500.0);
    EXPECT_EQ(r.LPtoDP(500.0, -500.0), CPoint(50, 50));
    EXPECT_DOUBLE_EQ(r.dGetMaxX() - r.dGetMinX(), 100.0);
    // A factor above 1 zooms in: spans halve and scale goes from 1 to 0.5 about the centre.
    ASSERT_TRUE(r.Zoom(2.0));
    EXPECT_DOUBLE_EQ(r.dGetMaxX() - r.dGetMinX(), 50.0);
    EXPECT_DOUBLE_EQ(r.dGetScale(), 0.5);
    EXPECT_EQ(r.LPtoDP(500.0, -500.0), CPoint(50, 50));
    // Zooming about a pixel keeps the world point under it.
    double x0, y0, x1, y1;
    r.DPtoLP(10.0, 80.0, x0, y0);
    // Zooming about a pixel keeps the world point under it; 0.25 zooms out fourfold.
    ASSERT_TRUE(r.Zoom(0.25, 10.0, 80.0));
    r.DPtoLP(10.0, 80.0, x1, y1);
    EXPECT_NEAR(x1, x0, 1e-9);
    EXPECT_NEAR(y1, y0, 1e-9);
    // Zero, negative, NaN and infinite factors are all refused.
    EXPECT_FALSE(r.Zoom(0.0));
    EXPECT_FALSE(r.Zoom(-1.0));
    EXPECT_FALSE(r.Zoom(NAN));
    EXPECT_FALSE(r.Zoom(INFINITY));
}

TEST(RectRange, FarPointsDoNotOverflowPixels) {
    CRectRange r(0.0, 0.0, 1.0, 1.0);
    r.ModiRect(CRect(0, 0, 100, 100));
    // Points far off the map are held so both pixel coordinates stay within 1e9 in magnitude.
    CPoint far = r.LPtoDP(1e300, -1e300);
    EXPECT_LE(std::abs(static_cast<long long>(far.x)), 1000000000LL);
    EXPECT_LE(std::abs(static_cast<long long>(far.y)), 1000000000LL);
    // A NaN coordinate only has to map without failing; the pixel is not checked.
    CPoint nan = r.LPtoDP(NAN, 0.0);
    (void)nan;
}

TEST(ClipLine, SegmentsAgainstAnUnrotatedRange) {
    CRectRange r(0.0, 0.0, 10.0, 10.0);
    r.ModiRect(CRect(0, 0, 100, 100));
    struct Case {
        const char* name;
        Pt a, b;
        bool visible;
        Pt ca, cb;  // expected visible part
        bool startCut, endCut;
    };
    // Points are (north, east). The cut flags tell whether the start or the end was moved onto an
    // edge. "Touching a corner" counts as visible but shrinks to the single point (10, 10).
    const std::vector<Case> cases = {
        {"inside", {1, 1}, {9, 8}, true, {1, 1}, {9, 8}, false, false},
        {"outside beside", {-5, -5}, {-1, 20}, false, {}, {}, false, false},
        {"outside past a corner", {-1, 9}, {1, 12}, false, {}, {}, false, false},
        {"leaves through the north edge", {5, 5}, {15, 5}, true, {5, 5}, {10, 5}, false, true},
        {"enters from the west edge", {5, -10}, {5, 5}, true, {5, 0}, {5, 5}, true, false},
        {"crosses both edges", {-10, 5}, {20, 5}, true, {0, 5}, {10, 5}, true, true},
        {"diagonal through corners", {-1, -1}, {11, 11}, true, {0, 0}, {10, 10}, true, true},
        {"along an edge", {10, -5}, {10, 15}, true, {10, 0}, {10, 10}, true, true},
        {"touching a corner", {12, 8}, {8, 12}, true, {10, 10}, {10, 10}, true, true},
        {"a point inside", {3, 3}, {3, 3}, true, {3, 3}, {3, 3}, false, false},
        {"a point outside", {13, 3}, {13, 3}, false, {}, {}, false, false},
        {"not a number", {NAN, 3}, {4, 3}, false, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CClipLine l(c.a.x, c.a.y, c.b.x, c.b.y);
        // ClipLine returns whether any part is visible, and then holds the clipped world ends and
        // their pixels.
        ASSERT_EQ(l.ClipLine(r) != FALSE, c.visible);
        if (!c.visible) continue;
        EXPECT_NEAR(l.m_x1, c.ca.x, 1e-12);
        EXPECT_NEAR(l.m_y1, c.ca.y, 1e-12);
        EXPECT_NEAR(l.m_x2, c.cb.x, 1e-12);
        EXPECT_NEAR(l.m_y2, c.cb.y, 1e-12);
        EXPECT_EQ(l.m_bStartCut != FALSE, c.startCut);
        EXPECT_EQ(l.m_bEndCut != FALSE, c.endCut);
        // The stored pixels must equal LPtoDP of the clipped ends.
        EXPECT_EQ(l.m_pt1, r.LPtoDP(c.ca.x, c.ca.y));
        EXPECT_EQ(l.m_pt2, r.LPtoDP(c.cb.x, c.cb.y));
    }
    CClipLine none(1, 1, 2, 2);
    // An empty range shows no segment at all.
    EXPECT_FALSE(none.ClipLine(CRectRange()));  // an empty range shows nothing
}

TEST(ClipLine, RotatedRangeClipsInTheViewFrame) {
    // A square window turned by 45 degrees: its corners point north, east, south, west.
    CRectRange r(-10.0, -10.0, 10.0, 10.0);
    // A 20-unit square in 200 pixels gives scale 0.1; after the 45-degree turn the window corners
    // lie on the north and east axes.
    r.ModiRect(CRect(0, 0, 200, 200));
    r.vRotate(kPi / 4);
    // Half the side times sqrt(2) is about 14.14.
    const double h = 10.0 * std::sqrt(2.0);  // centre to corner
    // North-south through the centre: clipped at the north and south corners.
    CClipLine l(-100.0, 0.0, 100.0, 0.0);
    ASSERT_TRUE(l.ClipLine(r));
    EXPECT_NEAR(l.m_x1, -h, 1e-9);
    EXPECT_NEAR(l.m_x2, h, 1e-9);
    EXPECT_NEAR(l.m_y1, 0.0, 1e-9);
    // A segment inside the unrotated square but outside the turned one.
    CClipLine corner(9.0, 9.0, 9.5, 9.5);
    // Point (9, 9) is about 12.7 from the centre along a diagonal, which now points at an edge
    // midpoint only 10 away, so it is outside.
    EXPECT_FALSE(corner.ClipLine(r));
    EXPECT_FALSE(r.InRange(9.0, 9.0));
    EXPECT_TRUE(r.InRange(h - 0.01, 0.0));
    // The clipped ends lie on the window's edges in pixels.
    CClipLine diag(-30.0, 5.0, 30.0, -2.0);
    ASSERT_TRUE(diag.ClipLine(r));
    for (const CPoint& p : {diag.m_pt1, diag.m_pt2}) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 200);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 200);
        // Both ends started outside and were cut, so each must land on a border row or column.
        EXPECT_TRUE(p.x == 0 || p.x == 200 || p.y == 0 || p.y == 200);
    }
}

}  // namespace
