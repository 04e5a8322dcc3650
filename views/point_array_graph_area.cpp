// Plane area, winding and self-crossing of a polygon given by its vertices.
#include <algorithm>
#include <cmath>

#include "kvrtk/views/point_array_graph.h"

double CPointArrayGraph::bGet_Arear_det(point a, point b, point c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double CPointArrayGraph::bGet_Arear_Direction(point a, point b, point c) {
    return (c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x);
}

double CPointArrayGraph::area(int n, const point* pts) {
    // Fan from the first vertex: the differences stay small even at grid
    // coordinates of millions of metres.
    double s = 0.0;
    for (int i = 1; i + 1 < n; ++i) s += bGet_Arear_det(pts[0], pts[i], pts[i + 1]);
    return std::fabs(s) / 2.0;
}

int CPointArrayGraph::bGet_Arear_intersects(int n, const point* pts) {
    for (int i = 1; i + 2 < n; ++i) {
        const double d1 = bGet_Arear_Direction(pts[0], pts[i], pts[i + 1]);
        const double d2 = bGet_Arear_Direction(pts[0], pts[i + 1], pts[i + 2]);
        if (d1 * d2 < 0) return FALSE;
    }
    return TRUE;
}

namespace {

using Pt = CPointArrayGraph::point;

// Orientation of c against the line a→b: -1, 0 or 1. Computed relative to a.
int nSide(Pt a, Pt b, Pt c) {
    const double d = CPointArrayGraph::bGet_Arear_det(a, b, c);
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

bool bWithin(Pt a, Pt b, Pt c) {  // c on the segment a-b, given collinear
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

bool bSegmentsMeet(Pt a, Pt b, Pt c, Pt d) {
    const int s1 = nSide(a, b, c), s2 = nSide(a, b, d), s3 = nSide(c, d, a), s4 = nSide(c, d, b);
    if (s1 * s2 < 0 && s3 * s4 < 0) return true;
    return (s1 == 0 && bWithin(a, b, c)) || (s2 == 0 && bWithin(a, b, d)) || (s3 == 0 && bWithin(c, d, a)) ||
           (s4 == 0 && bWithin(c, d, b));
}

}  // namespace

int CPointArrayGraph::bIsSelfCrossing(int n, const point* pts) {
    if (n < 3) return FALSE;
    for (int i = 0; i < n; ++i) {
        const point a = pts[i], b = pts[(i + 1) % n];
        if (a.x == b.x && a.y == b.y) return TRUE;  // a repeated vertex: an edge of no length
        for (int j = i + 1; j < n; ++j) {
            const point c = pts[j], d = pts[(j + 1) % n];
            const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
            if (neighbours) {
                // Neighbours share one vertex; they cross only by folding back
                // over each other (collinear and overlapping).
                const point shared = j == i + 1 ? b : a;
                const point p = j == i + 1 ? a : b;
                const point q = j == i + 1 ? d : c;
                if (nSide(p, shared, q) == 0 && (q.x - shared.x) * (p.x - shared.x) + (q.y - shared.y) * (p.y - shared.y) > 0)
                    return TRUE;
                continue;
            }
            if (bSegmentsMeet(a, b, c, d)) return TRUE;
        }
    }
    return FALSE;
}

int CPointArrayGraph::bGet_Arear(double& dArea) {
    const int n = static_cast<int>(m_arrAreaPt.size());
    if (n < 2) return FALSE;
    std::vector<point> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) pts[static_cast<std::size_t>(i)] = {m_arrAreaPt[static_cast<std::size_t>(i)].x, m_arrAreaPt[static_cast<std::size_t>(i)].y};
    dArea = area(n, pts.data());
    return TRUE;
}

int CPointArrayGraph::bCalArea(double& dArea, double& dPerimeter) {
    const std::size_t n = m_arrAreaPt.size();
    if (n < 2) return FALSE;
    dArea = 0.0;
    bGet_Arear(dArea);
    double perimeter = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const XYH& a = m_arrAreaPt[i];
        const XYH& b = m_arrAreaPt[(i + 1) % n];
        perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    dPerimeter = perimeter;
    return TRUE;
}
