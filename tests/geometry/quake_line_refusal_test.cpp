// A quake-line file refused for its first line leaves the quake line it was
// read into as it was: name, kind, start, end and listed points.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "geometry/line_fixtures.h"
#include "kvrtk/geometry.h"

namespace {

TEST(QuakeLineRefusal, ABadFirstLineChangesNothing) {
    kvtest::TempDir dir;
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"two-point line, end x not a number", "@NEW,1,1,2,3,x,5,6\r\n@P,1,1,1\r\n"},
        {"two-point line, end h infinite", "@NEW,1,1,2,3,4,5,inf\r\n"},
        {"angle-length line, length not a number", "@NEW,2,1,2,3,45.0000,ten,0\r\n"},
        {"start y not a number", "@NEW,1,1,y,3,4,5,6\r\n"},
        {"angle-length line given to a two-point line, start not finite", "@NEW,2,1e999,2,3,45,10,0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, so the import reads only that case's text.
        kvtest::WriteFileBytes(dir.native("q.txt"), c.text);
        CQuakLine quake;
        // Assigning through the CLineArray base sets the name, kind, start and end to known values
        // that a refused import must not touch.
        static_cast<CLineArray&>(quake) = linetest::TwoPoint(L"OLD", XYH(10, 20, 30), XYH(40, 50, 60));
        // One listed point that must be the only entry afterwards.
        quake.m_PtArray.Add(XYHPT(CString(L"KEEP"), 1, 2, 3));
        // Each text is refused on its first @NEW line, either for a field that is not a number or
        // for a value that is not finite (inf, 1e999).
        EXPECT_FALSE(quake.bImport(dir.file(L"q.txt")));
        EXPECT_EQ(quake.m_strName, CString(L"OLD"));
        EXPECT_EQ(quake.uGetLineType(), CLineArray::kTwoPoint);
        XYH start, end;
        quake.bGetStartPt(start);
        ASSERT_TRUE(quake.bGetEndPt(end));
        EXPECT_EQ(start, XYH(10, 20, 30));
        EXPECT_EQ(end, XYH(40, 50, 60));
        // The first case also carries a @P line, so a size of 1 shows the refusal added no points
        // either.
        ASSERT_EQ(quake.m_PtArray.GetSize(), 1);
        EXPECT_EQ(quake.m_PtArray[0].strName, CString(L"KEEP"));
    }
}

}  // namespace
