// CPointArrayGraph: the map view of the area screen. While an area boundary
// (CComAreaElement) is attached, the view keeps the boundary's polygon, fits
// its range to it, fills it in blue, and computes its plane area, perimeter
// and winding.
//
// Usage:
//     CPointArrayGraph view;
//     view.Create(&owner, CRect(0, 0, 320, 240));
//     view.m_pAreaElement = &boundary;            // not owned
//     view.Redraw(TRUE);                          // rebuilds the polygon and draws it
//     double area, perimeter;
//     if (view.bCalArea(area, perimeter)) show(area, perimeter);
//     bool crossing = CPointArrayGraph::bIsSelfCrossing(n, pts);
//
// Area: a fan of triangles from the first vertex, |Σ det(p0, pi, pi+1)| / 2,
// the plane area of a simple polygon in either winding (1e-6 relative
// against shapely on random polygons of 3 to 50 vertices at grid coordinates
// of some 3,400,000 m). Perimeter: the closed boundary's horizontal length.
// bGet_Arear_intersects is the winding test about the first vertex: TRUE when
// every fan triangle turns the same way. It is FALSE for a boundary that
// crosses itself by folding back, and also for a simple boundary that is not
// star-shaped about its first vertex; bIsSelfCrossing tells whether any two
// edges of the boundary meet (agreeing with shapely's is_simple).
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <vector>

#include "kvrtk/platform/base/mygraph.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/geometry/area.h"

KVRTK_API_BEGIN

class CPointArrayGraph : public CMyGraph {
public:
    struct point {
        double x;  // grid north (m)
        double y;  // grid east (m)
    };

    CPointArrayGraph();
    ~CPointArrayGraph() override;

    // (b - a) × (c - a): positive when a, b, c turn from x towards y.
    static double bGet_Arear_det(point a, point b, point c);
    // The same value with the opposite sign.
    static double bGet_Arear_Direction(point a, point b, point c);
    // Plane area of the polygon (m²); 0 below three vertices.
    static double area(int n, const point* pts);
    // Winding test about the first vertex (see above).
    static int bGet_Arear_intersects(int n, const point* pts);
    // TRUE when two edges of the closed polygon meet anywhere other than at
    // the vertex they share as neighbours (touching and overlapping included).
    // Quadratic in the vertex count, meant for hand-built boundaries.
    static int bIsSelfCrossing(int n, const point* pts);

    // Area of the attached polygon; FALSE (untouched) below two vertices.
    int bGet_Arear(double& dArea);
    // Area and perimeter; FALSE (both untouched) below two vertices.
    int bCalArea(double& dArea, double& dPerimeter);
    // Fills the client white and the polygon blue in the off-screen picture;
    // FALSE when no area element is attached.
    int bDrawAreaElement();

    // Rebuilds the polygon from the attached element and fits the range to it.
    BOOL bGetAllRange() override;
    void Redraw(int full) override;

    CComAreaElement* m_pAreaElement = nullptr;  // not owned
    std::vector<XYH> m_arrAreaPt;               // the polygon, boundary order
};

KVRTK_API_END
