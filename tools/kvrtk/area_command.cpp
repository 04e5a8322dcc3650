// kvrtk area: area, perimeter and direction of the polygon through named points.
#include <cstdio>
#include <string>
#include <vector>

#include "kvrtk/job.h"
#include "kvrtk/model/points.h"
#include "kvrtk/views/point_array_graph.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/job_access.h"

namespace kvtool {

namespace {

int RunArea(const Args& args);

const Command kArea{"area", "kvrtk area JOB.rpb NAME NAME...",
                    "Prints the plane area (square metres), the perimeter and the direction of travel of the\n"
                    "polygon through the named points of the job, in order, closed back to the first, and\n"
                    "says when the boundary crosses itself.",
                    RunArea, 330};

int RunArea(const Args& args) {
    if (args.size() < 3) return Usage(kArea);
    for (const auto& a : args)
        if (a.empty() || a[0] == '-') return Usage(kArea);
    std::string error;
    std::unique_ptr<CRTKDoc> doc = OpenJob(args[0], error);
    if (!doc) return Fail(error);
    if (!doc->m_pGPSPoints) return Fail("the job has no points");

    CComAreaElement boundary;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const CString name = CString::FromUtf8(args[i]);
        CPointArray* point = doc->m_pGPSPoints->pGetPoint(name, CString());
        XYH grid;
        if (!point || !doc->m_pGPSPoints->bXYHGet(grid, name, CString())) return Fail("no point named " + args[i]);
        // The element holds the point's grid position, its base's shift applied.
        CPointArray copy(*point);
        copy.m_GPSPoint.XYHSet(grid);
        boundary.vAddNewElement(copy);
    }
    CPointArrayGraph view;
    view.m_pAreaElement = &boundary;
    boundary.vGetVertices(view.m_arrAreaPt);
    double area = 0.0, perimeter = 0.0;
    if (!view.bCalArea(area, perimeter)) return Fail("an area needs at least two points");
    const int n = static_cast<int>(view.m_arrAreaPt.size());
    std::vector<CPointArrayGraph::point> pts;
    for (const XYH& p : view.m_arrAreaPt) pts.push_back({p.x, p.y});
    double signedSum = 0.0;
    for (int i = 1; i + 1 < n; ++i) signedSum += CPointArrayGraph::bGet_Arear_det(pts[0], pts[i], pts[i + 1]);
    // From north towards east is clockwise on the map.
    const char* direction = signedSum > 0 ? "clockwise" : signedSum < 0 ? "counterclockwise" : "none";
    std::printf("area: %.3f m2\nperimeter: %.3f m\ndirection: %s\n", area, perimeter, direction);
    if (CPointArrayGraph::bIsSelfCrossing(n, pts.data()))
        std::printf("the boundary crosses itself: the area is not that of a simple polygon\n");
    return 0;
}

const CommandRegistration reg(kArea);

}  // namespace

}  // namespace kvtool
