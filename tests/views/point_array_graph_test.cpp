// Area view: area, perimeter and winding on the small cases that show the
// rules, then 1,000 random polygons against shapely; the blue fill of the
// picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "common/temp_dir.h"
#include "kvrtk/views/point_array_graph.h"

namespace {

using P = CPointArrayGraph::point;

CPointArray GridPoint(const wchar_t* name, double x, double y) {
    CGPSPoint pos;
    pos.XYHSet(XYH(x, y, 0.0));
    return CPointArray(pos, CPointArray::kTopo, name, L"");
}

TEST(PointArrayGraph, SquareAndBowTie) {
    struct Case {
        const char* name;
        std::vector<P> pts;
        double area;
        double perimeter;
        int winding;
        int crossing;
    };
    const std::vector<Case> cases = {
        {"square one way", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100, 40, TRUE, FALSE},
        {"square the other way", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 100, 40, TRUE, FALSE},
        {"bow tie 1, 3, 2, 4", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0, 20 + 2 * std::sqrt(200.0), FALSE, TRUE},
        {"vertex on the line through the first", {{0, 0}, {10, 0}, {20, 0}, {20, 10}}, 100, 30 + std::sqrt(500.0),
         TRUE, FALSE},
        {"simple but not star-shaped about the first vertex",
         {{0, 0}, {10, 0}, {10, 10}, {2, 10}, {2, 2}, {1, 2}, {1, 10}, {0, 10}}, 92, 56, FALSE, FALSE},
        {"two vertices", {{0, 0}, {3, 4}}, 0, 10, TRUE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.pts.size());
        EXPECT_NEAR(CPointArrayGraph::area(n, c.pts.data()), c.area, 1e-9);
        EXPECT_EQ(CPointArrayGraph::bGet_Arear_intersects(n, c.pts.data()), c.winding);
        EXPECT_EQ(CPointArrayGraph::bIsSelfCrossing(n, c.pts.data()), c.crossing);
        CPointArrayGraph view;
        for (const P& p : c.pts) view.m_arrAreaPt.push_back(XYH(p.x, p.y, 0));
        double a = -1, per = -1;
        ASSERT_TRUE(view.bCalArea(a, per));
        EXPECT_NEAR(a, c.area, 1e-9);
        EXPECT_NEAR(per, c.perimeter, 1e-9);
    }
    const P a{1, 2}, b{4, 6}, c{-3, 5};
    EXPECT_DOUBLE_EQ(CPointArrayGraph::bGet_Arear_det(a, b, c), -CPointArrayGraph::bGet_Arear_Direction(a, b, c));
}

TEST(PointArrayGraph, TooFewVerticesLeaveTheResultsAlone) {
    CPointArrayGraph view;
    double a = 7, p = 8;
    EXPECT_FALSE(view.bCalArea(a, p));
    view.m_arrAreaPt.push_back(XYH(1, 1, 0));
    EXPECT_FALSE(view.bCalArea(a, p));
    EXPECT_FALSE(view.bGet_Arear(a));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(p, 8);
}

// Random polygons around grid (3,400,000, 500,000): star-shaped ones about
// their centre (simple, any vertex first) and the same vertices in a random
// order (mostly crossing).
std::vector<std::vector<P>> RandomPolygons(int count, std::mt19937& rng) {
    std::uniform_int_distribution<int> nv(3, 50);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::vector<P>> out;
    for (int k = 0; k < count; ++k) {
        const int n = nv(rng);
        const double cx = 3400000.0 + 2000.0 * u(rng), cy = 500000.0 + 2000.0 * u(rng);
        std::vector<double> ang(static_cast<std::size_t>(n));
        for (double& a : ang) a = 2 * std::numbers::pi * u(rng);
        std::sort(ang.begin(), ang.end());
        std::vector<P> pts;
        for (double a : ang) {
            const double r = 5.0 + 495.0 * u(rng);
            pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        std::rotate(pts.begin(), pts.begin() + static_cast<long>(rng() % pts.size()), pts.end());
        if (k % 2 == 1) std::shuffle(pts.begin(), pts.end(), rng);
        out.push_back(pts);
    }
    return out;
}

TEST(PointArrayGraph, AgreesWithShapelyOnRandomPolygons) {
    std::mt19937 rng(20261212);
    const std::vector<std::vector<P>> polys = RandomPolygons(1000, rng);
    kvtest::TempDir dir;
    std::ostringstream text;
    text.precision(17);
    for (const auto& poly : polys) {
        for (std::size_t i = 0; i < poly.size(); ++i) text << (i ? " " : "") << poly[i].x << " " << poly[i].y;
        text << "\n";
    }
    kvtest::WriteFileBytes(dir.native("polygons.txt"), text.str());
    kvtest::WriteFileBytes(dir.native("oracle.py"),
                           "import sys\n"
                           "from shapely.geometry import Polygon, LinearRing\n"
                           "for line in open(sys.argv[1]):\n"
                           "    v = [float(t) for t in line.split()]\n"
                           "    pts = list(zip(v[0::2], v[1::2]))\n"
                           "    poly = Polygon(pts)\n"
                           "    print('%.17g %.17g %d' % (poly.area, poly.exterior.length, LinearRing(pts).is_simple))\n");
    int status = -1;
    const std::string out = kvtest::RunCommand(
        "/usr/bin/python3 " + dir.native("oracle.py") + " " + dir.native("polygons.txt") + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream lines(out);
    int simple = 0, crossing = 0;
    for (std::size_t k = 0; k < polys.size(); ++k) {
        double area = 0, length = 0;
        int isSimple = 0;
        ASSERT_TRUE(lines >> area >> length >> isSimple) << "polygon " << k;
        const auto& poly = polys[k];
        const int n = static_cast<int>(poly.size());
        SCOPED_TRACE("polygon " + std::to_string(k) + " of " + std::to_string(n) + " vertices");
        EXPECT_EQ(CPointArrayGraph::bIsSelfCrossing(n, poly.data()), isSimple ? FALSE : TRUE);
        (isSimple ? simple : crossing)++;
        if (!isSimple) continue;
        CPointArrayGraph view;
        for (const P& p : poly) view.m_arrAreaPt.push_back(XYH(p.x, p.y, 0));
        double a = 0, per = 0;
        ASSERT_TRUE(view.bCalArea(a, per));
        EXPECT_NEAR(a, area, 1e-6 * area);
        EXPECT_NEAR(per, length, 1e-6 * length);
    }
    EXPECT_GT(simple, 400);
    EXPECT_GT(crossing, 300);
}

TEST(PointArrayGraph, StarShapedBoundariesWindOneWayAboutTheirFirstVertex) {
    // A convex polygon is star-shaped about every vertex; the same vertices
    // with two neighbours swapped fold back.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < 200; ++k) {
        const int n = 4 + k % 30;
        std::vector<P> pts;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * (i + 0.8 * u(rng)) / n;
            pts.push_back({3400000.0 + 100 * std::cos(a), 500000.0 + 100 * std::sin(a)});
        }
        EXPECT_TRUE(CPointArrayGraph::bGet_Arear_intersects(n, pts.data())) << k;
        std::swap(pts[1], pts[2]);
        EXPECT_FALSE(CPointArrayGraph::bGet_Arear_intersects(n, pts.data())) << k;
    }
}

TEST(PointArrayGraph, AttachedBoundaryIsFilledBlue) {
    CWnd owner;
    CPointArrayGraph view;
    view.Create(&owner, CRect(0, 0, 300, 200));
    CComAreaElement boundary;
    for (auto [n, x, y] : std::vector<std::tuple<const wchar_t*, double, double>>{
             {L"A", 3400000, 500000}, {L"B", 3400100, 500000}, {L"C", 3400100, 500100}, {L"D", 3400000, 500100}}) {
        CPointArray p = GridPoint(n, x, y);
        boundary.vAddNewElement(p);
    }
    EXPECT_FALSE(view.bDrawAreaElement());
    view.m_pAreaElement = &boundary;
    view.Redraw(TRUE);
    ASSERT_EQ(view.m_arrAreaPt.size(), 4u);
    double a = 0, per = 0;
    ASSERT_TRUE(view.bCalArea(a, per));
    EXPECT_NEAR(a, 10000, 1e-6);
    // The square fills the middle of the wide client; its sides stay white.
    const CPoint c = view.m_rectRange.LPtoDP(3400050, 500050);
    EXPECT_EQ(view.m_dcMem.GetPixel(c.x, c.y), 0xFF0000u);
    EXPECT_EQ(view.m_dcMem.GetPixel(1, 1), 0xFFFFFFu);
    EXPECT_EQ(view.m_dcMem.GetPixel(298, 198), 0xFFFFFFu);
}

}  // namespace
