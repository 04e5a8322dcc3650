// A power-line route of four turning piles and the features between them, as
// a route crew measures it: crossings of every voltage class, ditches and
// roads with and without widths, a house, a tomb, paired points, a
// straight-line pile, terrain points, notes and remarks, and one repeated
// name. Written as a route point file or stored in a job as "POWER" points.
#pragma once
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/route.h"

namespace routetest {

struct RoutePoint {
    double x, y, h;
    const char* name;
    const char* f4 = "";  // construction base
    const char* f5 = "";  // remark
    const char* f6 = "";  // note
};

// Piles J1 -> J2 due north (100 m), J2 -> J3 turned 53°07'48" right
// (60 m north, 80 m east), J3 -> J4 due north again (53°07'48" left).
inline const std::vector<RoutePoint>& Route() {
    static const std::vector<RoutePoint> route = {
        {1000, 2000, 50.0, "J1", "0.5", "起点", "耐张塔"},
        {1020, 2000.5, 49.0, "J01-001v3512"},
        {1030, 2003, 49.2, "J01-002v2005"},
        {1040, 2005.6215, 49.4, "J01-003g0"},
        {1045, 2000.2, 49.8, "J01-003g1"},
        {1050, 1990, 50.5, "J01-004"},
        {1060, 2000.3, 48.0, "J01-005l0"},
        {1058, 2000.2, 48.5, "J01-005l1"},
        {1062, 2000.4, 48.4, "J01-005l2"},
        {1070, 2000, 50.2, "J01-006p8"},
        {1080, 2010, 50.0, "J01-007f1"},
        {1080, 2020, 50.0, "J01-007f2"},
        {1090, 2020, 50.0, "J01-007f3"},
        {1090, 1995, 51.0, "J01-008m1"},
        {1095, 2001.5, 51.5, "J01-009t1"},
        {1096, 2002, 51.6, "J01-009t2"},
        {1100, 2000, 52.0, "J2", "", "直线塔", "跨河"},
        {1130, 2040, 51.0, "J02-z1", "", "加桩"},
        {1140, 2050, 50.8, "J02-010a1"},
        {1141, 2051, 50.9, "J02-010a2"},
        {1145, 2062, 50.6, "J02-011b1"},
        {1148, 2064, 50.1, "J02-012k5"},
        {1150, 2066.5, 50.0, "J02-013h3"},
        {1152, 2069.6, 49.9, "J02-014r2"},
        {1154, 2075, 49.8, "J02-015x1"},
        {1156, 2074.7, 49.7, "J02-016v9907"},
        {1050, 1990, 50.5, "j01-004"},  // repeated name (case ignored)
        {1160, 2080, 49.5, "J3", "1.2", "转角塔"},
        {1180, 2081, 49.0, "J03-017v1115"},
        {1200, 2070, 50.0, "J03-018g5"},
        {1210, 2079.5, 50.2, "J03-018g7"},
        {1230, 2095, 50.9, "J03-019"},
        {1240, 2080.3, 50.0, "J03-020f1"},
        {1245, 2080.0, 50.0, "J03-021p0"},
        {1243, 2080.1, 50.0, "J03-021p1"},
        {1247, 2079.9, 50.1, "J03-021p2"},
        {1260, 2080, 51.0, "J4", "", "终点"},
        {1280, 2085, 51.3, "J04-022"},
        {1290, 2079, 51.2, "J04-023p0"},
    };
    return route;
}

// The route as a route point file: "x,y,h,name,construction base,remark,note".
inline std::string RouteFileText() {
    std::string text;
    char buf[96];
    for (const RoutePoint& p : Route()) {
        std::snprintf(buf, sizeof buf, "%.4f,%.4f,%.3f,", p.x, p.y, p.h);
        text += buf;
        text += p.name;
        if (*p.f4 || *p.f5 || *p.f6) text += std::string(",") + p.f4 + "," + p.f5 + "," + p.f6;
        text += "\n";
    }
    return text;
}

inline CString WriteRouteFile(const kvtest::TempDir& dir, const std::string& text = RouteFileText(),
                              const char* name = "route.txt") {
    kvtest::WriteFileBytes(dir.native(name), text);
    return CString::FromUtf8(dir.native(name));
}

}  // namespace routetest
