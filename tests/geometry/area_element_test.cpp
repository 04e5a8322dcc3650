// Area boundary: elements are owned copies in order, and the polygon takes a
// point's grid position and a line's start and end.
#include <gtest/gtest.h>

#include "geometry/line_fixtures.h"
#include "kvrtk/geometry/area.h"

namespace {

CPointArray GridPoint(const wchar_t* name, double x, double y) {
    CGPSPoint pos;
    pos.XYHSet(XYH(x, y, 1.0));
    return CPointArray(pos, CPointArray::kTopo, name, L"C");
}

TEST(AreaElement, PointsAndLinesGiveTheVerticesInOrder) {
    CComAreaElement boundary;
    CPointArray p = GridPoint(L"P", 5, 5);
    CLineArray ab = linetest::TwoPoint(L"AB", XYH(0, 0, 0), XYH(10, 0, 0));
    CLineArray cd = linetest::TwoPoint(L"CD", XYH(10, 10, 0), XYH(0, 10, 0));
    boundary.vAddNewElement(&ab);
    boundary.vAddNewElement(&cd);
    boundary.vAddNewElement(p);
    p.m_GPSPoint.XYHSet(XYH(99, 99, 0));  // the boundary keeps its own copy
    std::vector<XYH> v;
    boundary.vGetVertices(v);
    const std::vector<std::pair<double, double>> expected = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}};
    ASSERT_EQ(v.size(), expected.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_DOUBLE_EQ(v[i].x, expected[i].first);
        EXPECT_DOUBLE_EQ(v[i].y, expected[i].second);
    }
    EXPECT_EQ(boundary.nGetKind(0), CComAreaElement::kLine);
    EXPECT_EQ(boundary.nGetKind(2), CComAreaElement::kPoint);
    EXPECT_EQ(boundary.nGetKind(3), -1);
}

TEST(AreaElement, RemovingAlwaysAnswersFalse) {
    CComAreaElement boundary;
    for (const wchar_t* n : {L"A", L"B", L"C"}) {
        CPointArray p = GridPoint(n, 1, 2);
        boundary.vAddNewElement(p);
    }
    EXPECT_EQ(boundary.bRemoveElement(7), FALSE);
    EXPECT_EQ(boundary.bRemoveElement(-1), FALSE);
    EXPECT_EQ(boundary.GetSize(), 3);
    EXPECT_EQ(boundary.bRemoveElement(1), FALSE);
    ASSERT_EQ(boundary.GetSize(), 2);
    EXPECT_EQ(boundary.m_arrType.size(), 2u);
    EXPECT_EQ(static_cast<CPointArray*>(boundary.GetAt(1))->m_strName, CString(L"C"));
    boundary.vAddNewElement(static_cast<CLineArray*>(nullptr));
    EXPECT_EQ(boundary.GetSize(), 2);
}

}  // namespace
