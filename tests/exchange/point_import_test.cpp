/*
 * Tests the reading side of the point lists in two layers. The line parsers in kvexchange are
 * called directly, with no job, and checked field by field. The CGPSPoints file readers run inside
 * the JobTest fixture instead: Input writes the given bytes to a file in the test folder, Content
 * shows the in-memory records, and PointRows counts the rows of the job database. The file tests
 * cover encodings and line ends, appending versus replacement, rollback when the database refuses
 * a row, refusal of garbage, and the progress hook. Several of them also check g_JobDb's
 * autocommit state and CJobDatabase::m_bTransaction, so no transaction is left open.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>

#include "point_lists_fixture.h"

using namespace exchtest;

namespace {

// One row of the line table: `format` is the layout index passed to PointFromGridLine, and name,
// code, x, y, h are what the parsed point must hold.
struct LineCase {
    const char* what;
    const wchar_t* line;
    int format;
    const wchar_t* name;
    const wchar_t* code;
    double x, y, h;
};

}  // namespace

// Field extraction and number reading of every line format.
TEST(PointLine, FieldsOfEveryFormat) {
    // Formats without a code field give the code "?", while an empty code field in a format that
    // has one gives "". Formats 6 and 7 read east before north, so "P2 200 100 5" stores x 100, y
    // 200. Formats 8 and -1 are out of range and give an empty name, code "?" and zeros.
    const LineCase cases[] = {
        {"blank format with mixed blanks and tabs", L"  P1\t100.5   200.25 10 ", 3, L"P1", L"?", 100.5, 200.25, 10},
        {"east before north", L"P2 200 100 5", 6, L"P2", L"?", 100, 200, 5},
        {"empty code field", L"P3,,1,2,3", 1, L"P3", L"", 1, 2, 3},
        {"name and north east height", L"A,1,2,3", 0, L"A", L"?", 1, 2, 3},
        {"numbers with a leading blank", L"A, 1.25, -2,\t3", 0, L"A", L"?", 1.25, -2, 3},
        {"a blank inside a comma field is kept", L"Old mill,gate post,1,2,3", 1, L"Old mill", L"gate post", 1, 2, 3},
        {"name last", L"7,8,9,N", 2, L"N", L"?", 7, 8, 9},
        {"blank with code", L"N C 1 2 3", 4, L"N", L"C", 1, 2, 3},
        {"blank name last", L"1 2 3 N", 5, L"N", L"?", 1, 2, 3},
        {"east first with code last", L"N 2 1 3 C", 7, L"N", L"C", 1, 2, 3},
        {"missing fields read as zero", L"P9,5", 0, L"P9", L"?", 5, 0, 0},
        {"text that is no number reads as zero", L"P,abc,2,x3", 0, L"P", L"?", 0, 2, 0},
        {"NaN and infinities read as zero", L"P,nan,inf,1e309", 0, L"P", L"?", 0, 0, 0},
        {"large finite numbers are kept", L"P,1e308,-1e308,0", 0, L"P", L"?", 1e308, -1e308, 0},
        {"a blank line", L"", 1, L"", L"", 0, 0, 0},
        {"a format outside the table reads nothing", L"P,1,2,3", 8, L"", L"?", 0, 0, 0},
        {"a negative format reads nothing", L"P,1,2,3", -1, L"", L"?", 0, 0, 0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CPointArray p = kvexchange::PointFromGridLine(c.line, c.format);
        EXPECT_EQ(p.m_strName, CString(c.name));
        EXPECT_EQ(p.m_strCode, CString(c.code));
        // Every format stores a grid point, whatever the field order.
        EXPECT_EQ(p.m_GPSPoint.uGetCoordType(), CGPSPoint::kGrid);
        double x, y, h;
        p.m_GPSPoint.Get_X_Y_H(&x, &y, &h);
        // Exact comparison, because each expected value is the double that the same literal text
        // parses to.
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(h, c.h);
    }
}

// A power line is x, y, h, then the name. Blanks around each field are dropped, and the code is
// always "Power".
TEST(PointLine, PowerLineFields) {
    const CPointArray p = kvexchange::PointFromPowerLine(L" 10.5, 20 ,3,J04-001 ");
    EXPECT_EQ(p.m_strName, CString(L"J04-001"));
    EXPECT_EQ(p.m_strCode, CString(L"Power"));
    double x, y, h;
    p.m_GPSPoint.Get_X_Y_H(&x, &y, &h);
    EXPECT_EQ(x, 10.5);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(h, 3);
}

// Sexagesimal angle fields, including southern and western values.
TEST(PointLine, AngleFields) {
    // Angles are DDD.MMSSsss: "31.30" is 31°30' (31.5°), and "0.5959999" is 59'59.999". A trailing
    // N or E keeps the sign and S or W negates it, in either case ("e" works). Text that is not a
    // number reads 0.
    const struct {
        const wchar_t* text;
        double degrees;
    } cases[] = {
        {L"31.30", 31.5},
        {L"31.3030", 31.0 + 30.0 / 60 + 30.0 / 3600},
        {L"-31.30", -31.5},
        {L"-31.3030", -(31.0 + 30.0 / 60 + 30.0 / 3600)},
        {L"121.0000000", 121.0},
        {L"0.5959999", 59.0 / 60 + 59.999 / 3600},
        {L"31.303000000N", 31.0 + 30.0 / 60 + 30.0 / 3600},
        {L"0.300000000S", -0.5},
        {L"121.151234567W", -(121.0 + 15.0 / 60 + 12.34567 / 3600)},
        {L"121.151234567e", 121.0 + 15.0 / 60 + 12.34567 / 3600},
        {L"north", 0.0},
        {L"", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        // dAngleField returns radians, so the result is divided by kDeg and compared in degrees to
        // within 1e-11.
        EXPECT_NEAR(kvexchange::dAngleField(c.text) / kDeg, c.degrees, 1e-11);
    }
}

TEST(PointLine, Wgs84LineTakesLongitudeFirstInFormatsSixAndSeven) {
    // Format 7 is name, longitude, latitude, height, code: "121.30" becomes a longitude of 121.5°,
    // and "31.15" a latitude of 31.25°.
    const CPointArray p = kvexchange::PointFrom84Line(L"K1 121.30 31.15 12.5 CODE", 7);
    EXPECT_EQ(p.m_strName, CString(L"K1"));
    EXPECT_EQ(p.m_strCode, CString(L"CODE"));
    EXPECT_EQ(p.m_GPSPoint.uGetCoordType(), CGPSPoint::kWgs84Geodetic);
    double b, l, h;
    p.m_GPSPoint.Get_X_Y_H(&b, &l, &h);
    EXPECT_NEAR(b / kDeg, 31.25, 1e-12);
    EXPECT_NEAR(l / kDeg, 121.5, 1e-12);
    EXPECT_EQ(h, 12.5);
}

// ---------------------------------------------------------------- files

using PointImport = JobTest;

TEST_F(PointImport, GridFileInEveryEncodingAndLineEnd) {
    const struct {
        const char* what;
        // Each case must give the same two points, whatever the byte-order mark, encoding, line
        // end or missing last newline.
        std::string bytes;
    } cases[] = {
        {"UTF-8 with LF", "A,1,2,3\nB,4,5,6\n"},
        {"CR LF without a last line end", "A,1,2,3\r\nB,4,5,6"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "A,1,2,3\nB,4,5,6\n"},
        {"UTF-16LE", std::string("\xFF\xFE" "A\0,\0" "1\0,\0" "2\0,\0" "3\0\n\0" "B\0,\0" "4\0,\0" "5\0,\0" "6\0\n\0", 34)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the list between cases, so that Content shows only this case's two points.
        m_points->vInit();
        ASSERT_TRUE(m_points->bGetPtFromFile(Input(c.bytes), 0, FALSE));
        // Each record reads group|name|code|x|y|h|coordinate type as a number; the code is "?"
        // because format 0 has no code field.
        EXPECT_EQ(Content(), (std::vector<std::string>{"0|A|?|1|2|3|2", "0|B|?|4|5|6|2"}));
    }
}

TEST_F(PointImport, LegacyChineseNamesAndBlankLines) {
    // "测点" in GB18030, blank lines in the middle: blank lines are passed over.
    ASSERT_TRUE(m_points->bGetPtFromFile(Input("\xB2\xE2\xB5\xE3,KZ,1,2,3\n\n  \nB,C,4,5,6\n"), 1, FALSE));
    EXPECT_EQ(Content(), (std::vector<std::string>{"0|测点|KZ|1|2|3|2", "0|B|C|4|5|6|2"}));
    EXPECT_EQ(PointRows(), 2);
    // Grid and WGS-84 lists always append: the same file again doubles the job.
    ASSERT_TRUE(m_points->bGetPtFromFile(Input("B,C,7,8,9\n"), 1, FALSE));
    // The repeated name B is added as a new record, not merged, so the count is 2 + 1 = 3.
    EXPECT_EQ(m_points->GetSize(FALSE), 3);
}

TEST_F(PointImport, GridFileStoredAsWgs84) {
    // With the last argument TRUE, the grid line is converted through the fixture's Gauss 117E
    // grid: north 0, east 500000 is the equator at 117° E, and the height of 10 is kept to within
    // 1e-6.
    ASSERT_TRUE(m_points->bGetPtFromFile(Input("EQ,0,500000,10\n"), 0, TRUE));
    const CPointArray* p = m_points->GetGroup(0)->GetAt(0);
    EXPECT_EQ(p->m_GPSPoint.uGetCoordType(), CGPSPoint::kWgs84Geodetic);
    double b, l, h;
    p->m_GPSPoint.Get_X_Y_H(&b, &l, &h);
    EXPECT_NEAR(b / kDeg, 0, 1e-10);
    EXPECT_NEAR(l / kDeg, 117, 1e-10);
    EXPECT_NEAR(h, 10, 1e-6);
}

TEST_F(PointImport, Wgs84File) {
    // In format 0 a WGS-84 line is name, latitude, longitude, height. "-60.1530" reads as -(60 +
    // 15/60 + 30/3600) = -60.258333°.
    ASSERT_TRUE(m_points->bGet84PtFromFile(Input("S1,-31.30,-60.1530,15\nN1,31.3030,121.0,0\n"), 0));
    const CGPSPointArray* g = m_points->GetGroup(0);
    ASSERT_EQ(g->GetSize(), 2);
    double b, l, h;
    g->GetAt(0)->m_GPSPoint.Get_X_Y_H(&b, &l, &h);
    EXPECT_NEAR(b / kDeg, -31.5, 1e-12);
    EXPECT_NEAR(l / kDeg, -60.2583333333333, 1e-12);
    EXPECT_EQ(h, 15);
    EXPECT_EQ(g->GetAt(0)->m_GPSPoint.uGetCoordType(), CGPSPoint::kWgs84Geodetic);
}

TEST_F(PointImport, PowerFileReplacesSameNamedPoints) {
    // The power reader matches names without regard to case: "j1" replaces "J1" in its first place
    // and brings its own spelling and numbers, so 3 lines leave 2 records and 2 rows.
    ASSERT_TRUE(m_points->bGetPowerPtFromFile(Input("1,2,3,J1\n4,5,6,J2\n7,8,9,j1\n")));
    EXPECT_EQ(Content(), (std::vector<std::string>{"0|j1|Power|7|8|9|2", "0|J2|Power|4|5|6|2"}));
    EXPECT_EQ(PointRows(), 2);
}

TEST_F(PointImport, OneLineReaders) {
    // The one-line readers write to the database as well, so the row count follows the in-memory
    // count.
    EXPECT_TRUE(m_points->bGetPtFromStr(L"L1 C 1 2 3", 4, FALSE));
    EXPECT_TRUE(m_points->bGet84PtFromStr(L"L2,0.30,117,4", 0));
    EXPECT_EQ(m_points->GetSize(FALSE), 2);
    EXPECT_EQ(PointRows(), 2);
}

TEST_F(PointImport, MissingFileReadsNothing) {
    m_points->bAddOnePt(jobtest::GridPoint(L"KEEP", 1, 2, 3), nullptr, TRUE);
    const auto before = Content();
    // A missing file, an empty path and a folder each return FALSE without touching the job, and
    // autocommit shows that no transaction was left open.
    EXPECT_FALSE(m_points->bGetPtFromFile(m_dir.file(L"none.txt"), 0, FALSE));
    EXPECT_FALSE(m_points->bGet84PtFromFile(m_dir.file(L"none.txt"), 0));
    EXPECT_FALSE(m_points->bGetPowerPtFromFile(CString()));
    EXPECT_FALSE(m_points->bGetPtFromFile(CString(m_dir.path().c_str()), 0, FALSE));  // a folder
    EXPECT_EQ(Content(), before);
    EXPECT_TRUE(sqlite3_get_autocommit(g_JobDb.handle()));
}

// A refusal of the database in the middle of a file takes the whole file
// back, in the tables and in memory, and leaves what was there before.
TEST_F(PointImport, RefusalInTheMiddleTakesTheFileBack) {
    m_points->bAddOnePt(jobtest::GridPoint(L"KEEP", 1, 2, 3), nullptr, TRUE);
    // J1 exists beforehand so that the power case replaces an existing point before the refusal
    // comes.
    m_points->bAddOnePt(jobtest::GridPoint(L"J1", 4, 5, 6, L"Power"), nullptr, TRUE);
    const auto before = Content();
    const int rows = PointRows();
    const struct {
        const char* what;
        int reader;  // 0 grid, 1 WGS-84, 2 power
        std::string text;
    } cases[] = {
        {"grid list", 0, "A,1,2,3\nB,4,5,6\nC,7,8,9\nD,1,1,1\n"},
        {"WGS-84 list", 1, "A,31.30,121,2\nB,31.30,121,2\nC,31.30,121,2\n"},
        {"power-line list replacing a point first", 2, "1,1,1,J1\n2,2,2,B\n3,3,3,C\n"},
    };
    // The trigger aborts only the insert of a point named C. Every case reaches C after at least
    // one good line, so the earlier rows and changes must be undone too.
    g_JobDb.executeUpdate(
        "create trigger refuse before insert on Table_GpsPtArray_Point_Array when new.Db_GpsPt_strName = 'C' "
        "begin select raise(abort, 'refused'); end");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CString path = Input(c.text);
        const BOOL ok = c.reader == 0   ? m_points->bGetPtFromFile(path, 0, FALSE)
                        : c.reader == 1 ? m_points->bGet84PtFromFile(path, 0)
                                        : m_points->bGetPowerPtFromFile(path);
        EXPECT_FALSE(ok);
        EXPECT_EQ(Content(), before);
        EXPECT_EQ(PointRows(), rows);
        // The transaction counter is back at the value that TearDown also expects.
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
        EXPECT_TRUE(sqlite3_get_autocommit(g_JobDb.handle()));
        EXPECT_FALSE(m_points->bExistPoint(CString(L"A")));
        XYH j1;
        // J1 still has x 4, which shows that its replacement by the power file was undone in
        // memory as well.
        ASSERT_TRUE(m_points->bXYHGet(j1, CString(L"J1"), CString()));
        EXPECT_EQ(j1.x, 4);
    }
    g_JobDb.executeUpdate("drop trigger refuse");
    // The same job still takes a good file.
    ASSERT_TRUE(m_points->bGetPtFromFile(Input("C,7,8,9\n"), 0, FALSE));
    EXPECT_EQ(PointRows(), rows + 1);
}

// Garbage and over-long lines are refused whole: the job keeps what it had.
TEST_F(PointImport, HostileContentIsRefusedWhole) {
    m_points->bAddOnePt(jobtest::GridPoint(L"KEEP", 1, 2, 3), nullptr, TRUE);
    const auto before = Content();
    std::string garbage;
    // Produces 4096 bytes by multiplying each index by 7919 and keeping the low 8 bits, so the
    // content is the same on every run.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    // A 100000-digit number field and a 100000-blank line. The second file starts with a valid
    // line, and even that line must not be kept.
    const std::string longLine = "LONG," + std::string(100000, '9') + ",2,3\n";
    const std::string longBlank = "A,1,2,3\n" + std::string(100000, ' ') + "\tP  1 2 3\n";
    EXPECT_FALSE(m_points->bGetPtFromFile(Input(garbage), 1, FALSE));
    EXPECT_FALSE(m_points->bGet84PtFromFile(Input(garbage), 3));
    EXPECT_FALSE(m_points->bGetPowerPtFromFile(Input(garbage)));
    EXPECT_FALSE(m_points->bGetPtFromFile(Input(longLine), 0, FALSE));
    EXPECT_FALSE(m_points->bGetPtFromFile(Input(longBlank), 3, FALSE));
    EXPECT_EQ(Content(), before);
    EXPECT_EQ(PointRows(), 1);
}

// The host's progress hook hears of every few thousand lines and of the end.
TEST_F(PointImport, ProgressOfALongFile) {
    std::string text;
    // 10000 blank-separated lines in format 3, each a distinct point.
    for (int i = 0; i < 10000; ++i) text += "P" + std::to_string(i) + " 1 2 3\n";
    std::vector<long long> heard;
    // SetImportProgress returns the hook it replaces; restoring it afterwards keeps this lambda,
    // which refers to the local vector, away from later tests.
    auto old = kvexchange::SetImportProgress([&](long long lines) { heard.push_back(lines); });
    ASSERT_TRUE(m_points->bGetPtFromFile(Input(text), 3, FALSE));
    kvexchange::SetImportProgress(std::move(old));
    // The hook fires after 4096 and 8192 lines, then once at the end with the total of 10000.
    EXPECT_EQ(heard, (std::vector<long long>{4096, 8192, 10000}));
    EXPECT_EQ(PointRows(), 10000);
}
