#include <gtest/gtest.h>

#include <cmath>

#include "point_lists_fixture.h"

using namespace exchtest;

namespace {

struct Named {
    CString name;
    double a, b, c;
};

// Every shown record of group 0 with its stored triple, in order.
std::vector<Named> Stored(const CGPSPoints& points) {
    std::vector<Named> out;
    const CGPSPointArray* g = points.GetGroup(0);
    for (INT_PTR i = 0; i < g->GetSize(); ++i) {
        Named n{g->GetAt(i)->m_strName, 0, 0, 0};
        g->GetAt(i)->m_GPSPoint.Get_X_Y_H(&n.a, &n.b, &n.c);
        out.push_back(n);
    }
    return out;
}

}  // namespace

using PointRoundTrip = JobTest;

// A grid list written in a layout that carries name, north, east and height
// reads back with the matching line format to the millimetre.
TEST_F(PointRoundTrip, GridLayoutsReadBackWithTheirFormat) {
    const Named points[] = {
        {L"P1", 3456789.1234, 512345.6789, 12.3456},
        {L"测点2", -1234.5, 0.0004, -0.0006},
        {L"Q-3", 0, 999999.9995, 8848.86},
    };
    const struct {
        int layout, format;
    } pairs[] = {{1, 1}, {5, 0}, {9, 2}, {2, 4}, {6, 3}, {10, 5}, {8, 6}, {14, 7}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.layout);
        m_points->vInit();
        for (const Named& p : points) Add(Grid(p.name, L"KZ", p.a, p.b, p.c));
        m_points->vExportLocalPTFile(m_dir.file(L"list.txt"), pair.layout);
        m_points->vInit();
        ASSERT_TRUE(m_points->bGetPtFromFile(m_dir.file(L"list.txt"), pair.format, FALSE));
        const std::vector<Named> back = Stored(*m_points);
        ASSERT_EQ(back.size(), std::size(points));
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].name, points[i].name);
            EXPECT_NEAR(back[i].a, points[i].a, 0.0005);
            EXPECT_NEAR(back[i].b, points[i].b, 0.0005);
            EXPECT_NEAR(back[i].c, points[i].c, 0.0005);
        }
    }
}

// The WGS-84 list reads back with the WGS-84 reader, southern and western
// positions included. The list holds seconds to 1e-5″, so a position comes
// back within half of that: 1.4e-9 degrees.
TEST_F(PointRoundTrip, Wgs84ListReadsBack) {
    const Named points[] = {
        {L"N", 31.508333333333, 121.123456789, 12.345},
        {L"S", -33.8567844, 151.2152967, 58.0},
        {L"W", 40.6892494, -74.0445004, -31.25},
        {L"SW", -0.0000001, -0.5, 0},
        {L"EDGE", 89.9999999, 179.9999999, 1},
    };
    for (const Named& p : points) Add(Wgs84(p.name, L"", p.a, p.b, p.c));
    m_points->vExport84PtFile(m_dir.file(L"wgs.txt"), FALSE);
    m_points->vInit();
    ASSERT_TRUE(m_points->bGet84PtFromFile(m_dir.file(L"wgs.txt"), 0));
    const std::vector<Named> back = Stored(*m_points);
    ASSERT_EQ(back.size(), std::size(points));
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(back[i].name.ToUtf8());
        EXPECT_EQ(back[i].name, points[i].name);
        EXPECT_NEAR(back[i].a / kDeg, points[i].a, 1.4e-9);
        EXPECT_NEAR(back[i].b / kDeg, points[i].b, 1.4e-9);
        EXPECT_NEAR(back[i].c, points[i].c, 0.0005);
    }
}
