// The named-point file of the map window: a line is one record whatever its
// length, and a coordinate is a decimal number or the line is skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/views/map_graph.h"

namespace {

std::vector<XYHPT> ReadNamed(const std::string& bytes) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("named.txt"), bytes);
    std::vector<XYHPT> points;
    EXPECT_TRUE(CMapGraph::vReadXYHPTArray(dir.native("named.txt"), points));
    return points;
}

TEST(NamedPointsFile, ALongLineIsOneRecord) {
    // A name of 150 characters: the line is longer than any fixed buffer of
    // 100 bytes, and its tail ("...,1,2,3") must not become a second record.
    const std::string name(150, 'N');
    const std::vector<XYHPT> points = ReadNamed(name + ",1,2,3\n" + std::string(120, ' ') + "B,4,5,6\n");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].strName, CString::FromUtf8(name));
    EXPECT_DOUBLE_EQ(points[0].h, 3.0);
    EXPECT_EQ(points[1].strName, CString(L"B"));
    EXPECT_DOUBLE_EQ(points[1].x, 4.0);
}

TEST(NamedPointsFile, CoordinatesAreDecimalNumbersOrTheLineIsSkipped) {
    struct Case {
        const char* line;
        bool read;
        double x;
    };
    const Case cases[] = {
        {"P, 12.5 ,2,3", true, 12.5},  // blanks around a number
        {"P,-1.5e2,2,3", true, -150.0},
        {"P,+7,2,3", true, 7.0},
        {"P,12abc,2,3", false, 0},     // trailing text is not part of a number
        {"P,inf,2,3", false, 0},
        {"P,nan,2,3", false, 0},
        {"P,0x10,2,3", false, 0},
        {"P,,2,3", false, 0},
        {"P,1 2,2,3", false, 0},
        {"P,1e999,2,3", false, 0},     // beyond a double
    };
    for (const Case& c : cases) {
        const std::vector<XYHPT> points = ReadNamed(std::string(c.line) + "\n");
        ASSERT_EQ(points.size(), c.read ? 1u : 0u) << c.line;
        if (c.read) EXPECT_DOUBLE_EQ(points[0].x, c.x) << c.line;
    }
}

}  // namespace
