// Named-column lists: the fields as RFC 4180 quotes them, the columns in any
// order or from a header, and the file refused whole with its line and field.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "job/job_fixture.h"
#include "kvrtk/exchange/csv_columns.h"
#include "kvrtk/exchange/list_fields.h"

namespace {

using kvexchange::ColumnLayout;

ColumnLayout Layout(const std::string& text) {
    ColumnLayout layout;
    std::string reason;
    EXPECT_TRUE(kvexchange::bParseColumnLayout(text, layout, reason)) << text << ": " << reason;
    return layout;
}

bool Read(const kvtest::TempDir& dir, const std::string& bytes, const std::string& columns,
          std::vector<CPointArray>& points, std::string& error) {
    kvtest::WriteFileBytes(dir.native("list.csv"), bytes);
    return kvexchange::bReadColumnList(dir.file(L"list.csv"), Layout(columns), points, error);
}

struct Expect {
    const char* name;
    const char* code;
    double n, e, h;
};

struct GoodCase {
    const char* what;
    std::string bytes;
    const char* columns;
    std::vector<Expect> points;
};

}  // namespace

TEST(ColumnList, ReadsWhatOtherProgramsWrite) {
    const GoodCase cases[] = {
        {"given order with a header and a code", "Name,Code,N,E,H\nP1,KERB,100.5,200.25,3\nP2,,1,2,3\n",
         "name,code,n,e,h", {{"P1", "KERB", 100.5, 200.25, 3}, {"P2", "", 1, 2, 3}}},
        {"east before north, no header, a column passed over", "7;2;P1;1;x\n", "e,h,name,n,-", {{"P1", "", 1, 7, 2}}},
        {"quotes with separators, doubled quotes and a line end inside",
         "\"Gate, north\",\"5\"\" pipe\",1,2,3\n\"two\nlines\",c,4,5,6\n", "name,code,n,e,h",
         {{"Gate, north", "5\" pipe", 1, 2, 3}, {"two\nlines", "c", 4, 5, 6}}},
        {"byte-order mark, semicolons and blanks around fields",
         "\xEF\xBB\xBF" "name ; n ; e ; h\n  A ; 1 ; 2 ; 3 \n", "header", {{"A", "", 1, 2, 3}}},
        {"tabs, blank lines, Windows line ends", "\r\nP\t1\t2\t3\r\n\r\n  \r\nQ\t4\t5\t6\r\n", "name,n,e,h",
         {{"P", "", 1, 2, 3}, {"Q", "", 4, 5, 6}}},
        {"header in any order with unknown columns passed over",
         "id,comment,Easting,Northing,Elevation,Code\nS1,\"a, b\",10,20,30,TREE\n", "header",
         {{"S1", "TREE", 20, 10, 30}}},
        {"signs and exponents", "P,+1.5e2,-2.5,0\n", "name,n,e,h", {{"P", "", 150, -2.5, 0}}},
        {"old Macintosh line ends (CR only)", "P1,1,2,3\rP2,5,6,7\r", "name,n,e,h",
         {{"P1", "", 1, 2, 3}, {"P2", "", 5, 6, 7}}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        auto doc = jobtest::NewJob(dir.file(L"job.rpb"));
        std::vector<CPointArray> points;
        std::string error;
        ASSERT_TRUE(Read(dir, c.bytes, c.columns, points, error)) << error;
        ASSERT_EQ(points.size(), c.points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].m_strName.ToUtf8(), c.points[i].name);
            EXPECT_EQ(points[i].m_strCode.ToUtf8(), c.points[i].code);
            const XYH p = points[i].m_GPSPoint.XYHGet();
            EXPECT_DOUBLE_EQ(p.x, c.points[i].n);
            EXPECT_DOUBLE_EQ(p.y, c.points[i].e);
            EXPECT_DOUBLE_EQ(p.h, c.points[i].h);
        }
    }
}

TEST(ColumnList, RefusesTheFileWithItsLineAndField) {
    const std::string longName(kvexchange::nMaxNameBytes() + 1, 'N');
    const struct {
        std::string bytes;
        const char* columns;
        const char* reason;
    } cases[] = {
        {"P1,1,2,3\nP2,1,x2,3\n", "name,n,e,h", "list.csv: line 2: field 3 (e) is not a number: \"x2\""},
        {"P1,1,2,3\n\nP2,1,2\n", "name,n,e,h", "list.csv: line 3: 3 fields, the columns need 4"},
        {"P1,1,2,nan\n", "name,n,e,h", "line 1: field 4 (h) is not a number"},
        {"P1;1,5;2;3\n", "name,n,e,h", "line 1: field 2 (n) is not a number: \"1,5\""},
        {",1,2,3\n", "name,n,e,h", "line 1: the point has no name"},
        {longName + ",1,2,3\n", "name,n,e,h", "line 1: point \"NNNN"},
        {"P,1e30,2,3\n", "name,n,e,h", "lies off the globe"},
        {"\"P1\"x,1,2,3\n", "name,n,e,h", "line 1: text after the closing quote of field 1"},
        {"P1,1,2,3\n\"P2,1,2,3\n", "name,n,e,h", "line 2: a quoted field is not closed"},
        {"name,code,east\nP,1,2\n", "header", "line 1: the header line: no column gives the n"},
        {"", "header", "list.csv: no header line"},
        {"P1,1,2,3\nP2,1,2," + std::string(70000, '3') + "\n", "name,n,e,h",
         "list.csv: line 2: the line is longer than 65536 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        kvtest::TempDir dir;
        auto doc = jobtest::NewJob(dir.file(L"job.rpb"));
        std::vector<CPointArray> points;
        std::string error;
        EXPECT_FALSE(Read(dir, c.bytes, c.columns, points, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(points.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}

TEST(ColumnList, ColumnOptionIsChecked) {
    for (const char* bad : {"name,n,e", "name,n,e,h,n", "name,x,y,h", ""}) {
        ColumnLayout layout;
        std::string reason;
        EXPECT_FALSE(kvexchange::bParseColumnLayout(bad, layout, reason)) << bad;
        EXPECT_FALSE(reason.empty());
    }
}

// The points go in through the list path of the point library: all of them
// in one transaction, kept in the job database.
TEST(ColumnList, StoresThePointsInTheJob) {
    kvtest::TempDir dir;
    auto doc = jobtest::NewJob(dir.file(L"job.rpb"));
    std::vector<CPointArray> points;
    std::string error;
    ASSERT_TRUE(Read(dir, "name,n,e,h\nA,1,2,3\nB,4,5,6\n", "header", points, error)) << error;
    CGPSPoints& library = *doc->m_pGPSPoints;
    ASSERT_TRUE(library.bAddListPoints(points, TRUE));
    EXPECT_EQ(library.GetSize(FALSE), 2);
    XYH b;
    ASSERT_TRUE(library.bXYHGet(b, L"B", L""));
    EXPECT_DOUBLE_EQ(b.x, 4);
    EXPECT_EQ(CJobDatabase::DataBase_Base_Numbers().size(), 1u);
}
