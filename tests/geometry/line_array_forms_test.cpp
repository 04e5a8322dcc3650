// Line element persistence: labelled text form in the three label languages,
// sentence form and archive form.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/language_scope.h"
#include "common/temp_dir.h"
#include "geometry/line_fixtures.h"
#include "kvrtk/geometry.h"

namespace {

using linetest::AngleLength;
using linetest::TwoPoint;

using LangScope = kvtest::LanguageScope;

// Writes through the callback into out.txt of the temporary directory, opened in "wt" mode, and
// returns the file's raw bytes. Tests therefore compare the exact text on disk, including the
// "\r\n" line ends their expectations contain. A failed Open or Close is recorded without stopping
// the test.
std::string WriteWith(const kvtest::TempDir& dir, const std::function<void(CStdioFileCe&)>& write) {
    CStdioFileCe file;
    EXPECT_TRUE(file.Open(dir.file(L"out.txt"), "wt", 0));
    write(file);
    EXPECT_TRUE(file.Close());
    return kvtest::ReadFileBytes(dir.native("out.txt"));
}

// Stores the given bytes as in.txt, opens it in "rt" mode and returns whatever the callback
// returns. Callers add up bReadFile results, each 1 on success, so two good reads give 2.
int ReadWith(const kvtest::TempDir& dir, const std::string& bytes, const std::function<int(CStdioFileCe&)>& read) {
    kvtest::WriteFileBytes(dir.native("in.txt"), bytes);
    CStdioFileCe file;
    EXPECT_TRUE(file.Open(dir.file(L"in.txt"), "rt", 0));
    return read(file);
}

// Two-point line in survey-sized coordinates, with start station 1234.5 and station interval 20.
// Both ends have names and codes, and two show flags differ from their defaults, so a round trip
// must also carry the attribute bits.
CLineArray SampleTwoPoint() {
    CLineArray line = TwoPoint(L"Road-1", XYH(3021456.318, 512034.771, 12.5), XYH(3021556.901, 512085.166, 18.25),
                               1234.5, 20);
    line.m_strCode = L"边线";
    line.m_StartPt.m_strName = L"K1";
    line.m_StartPt.m_strCode = L"C1";
    line.pGetEndPt()->m_strName = L"K2";
    line.pGetEndPt()->m_strCode = L"C2";
    line.vSetShowPileName(1);
    line.vSetShowLineName(0);
    return line;
}

// Angle-length line: azimuth and elevation in radians, given with more digits than a double holds,
// length 123.456 and start station 50. No station interval is passed, and the text form writes it
// as 0.000.
CLineArray SampleAngleLength() {
    CLineArray line = AngleLength(L"AL-7", XYH(100.25, -200.5, 3.75), 1.234567890123456789, 123.456,
                                  -0.0987654321098765, 50);
    line.m_strCode = L"slope";
    line.m_StartPt.m_strName = L"S";
    return line;
}

// Compares two lines field by field within the tolerance. The end point is compared only when both
// lines have one. For the angle-length record only its presence is checked, so callers compare its
// values themselves.
void ExpectSameLine(const CLineArray& a, const CLineArray& b, double tolerance) {
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_strCode, b.m_strCode);
    EXPECT_EQ(a.m_uAttr, b.m_uAttr);
    EXPECT_NEAR(a.m_dStartStation, b.m_dStartStation, tolerance);
    EXPECT_NEAR(a.m_dInterval, b.m_dInterval, tolerance);
    EXPECT_EQ(a.m_StartPt.m_strName, b.m_StartPt.m_strName);
    EXPECT_EQ(a.m_StartPt.m_strCode, b.m_StartPt.m_strCode);
    XYH sa, sb;
    a.bGetStartPt(sa);
    b.bGetStartPt(sb);
    EXPECT_NEAR(sa.x, sb.x, tolerance);
    EXPECT_NEAR(sa.y, sb.y, tolerance);
    EXPECT_NEAR(sa.h, sb.h, tolerance);
    ASSERT_EQ(a.pGetEndPt() != nullptr, b.pGetEndPt() != nullptr);
    if (a.pGetEndPt()) {
        EXPECT_EQ(a.pGetEndPt()->m_strName, b.pGetEndPt()->m_strName);
        EXPECT_EQ(a.pGetEndPt()->m_strCode, b.pGetEndPt()->m_strCode);
        XYH ea, eb;
        a.bGetEndPt(ea);
        b.bGetEndPt(eb);
        EXPECT_NEAR(ea.x, eb.x, tolerance);
        EXPECT_NEAR(ea.y, eb.y, tolerance);
        EXPECT_NEAR(ea.h, eb.h, tolerance);
    }
    ASSERT_EQ(a.pGetAngLenPar() != nullptr, b.pGetAngLenPar() != nullptr);
}

class LineTextForm : public ::testing::TestWithParam<int> {};

// Writes both samples with the labels of the parameter's language, then switches to another
// language before reading, so a reader that relied on the labels would fail.
TEST_P(LineTextForm, RoundTripsInEveryLanguage) {
    LangScope lang(GetParam());
    kvtest::TempDir dir;
    const CLineArray two = SampleTwoPoint();
    const CLineArray angle = SampleAngleLength();
    const std::string text = WriteWith(dir, [&](CStdioFileCe& f) {
        two.vWriteFile(f);
        angle.vWriteFile(f);
    });
    LangScope other(GetParam() == 1 ? 2 : 1);  // the reader ignores the labels
    CLineArray twoBack, angleBack;
    ASSERT_EQ(ReadWith(dir, text, [&](CStdioFileCe& f) { return twoBack.bReadFile(f) + angleBack.bReadFile(f); }),
              2);
    // Stations and coordinates are written with three decimals, so 0.0005 is half of the last
    // written digit.
    ExpectSameLine(two, twoBack, 0.0005);
    ExpectSameLine(angle, angleBack, 0.0005);
    // Angles travel with 20 decimals: exact to the last bit of a double.
    EXPECT_EQ(angleBack.pGetAngLenPar()->dAzimuth, angle.pGetAngLenPar()->dAzimuth);
    EXPECT_EQ(angleBack.pGetAngLenPar()->dElevation, angle.pGetAngLenPar()->dElevation);
    EXPECT_NEAR(angleBack.pGetAngLenPar()->dLength, 123.456, 1e-12);
}

// Language 1 gives English labels; 0 and 2 give the two sets of Chinese labels that
// LabelsAndValueFormats checks.
INSTANTIATE_TEST_SUITE_P(Languages, LineTextForm, ::testing::Values(1, 2, 0));

TEST(LineTextForm, LabelsAndValueFormats) {
    kvtest::TempDir dir;
    const CLineArray angle = SampleAngleLength();
    const struct {
        int lang;
        std::vector<std::string> lines;  // the lines before the start point and after it
    } cases[] = {
        {1, {"Line version:", "1", "Name:", "AL-7", "Code:", "slope", "Type:", "210", "Start station:", "50.000",
             "Station interval:", "0.000", "Start point:"}},
        {0, {"直线的版本:", "1", "直线名:", "AL-7", "直线代码:", "slope", "直线类型:", "210",
             "直线的起点桩号(米):", "50.000", "直线的桩号间隔(米):", "0.000", "直线的起点:"}},
        {2, {"直綫的版本:", "1", "直綫名:", "AL-7", "直綫代碼:", "slope", "直綫類型:", "210",
             "直綫的起始樁號(公尺):", "50.000", "直綫的樁號間隔(公尺):", "0.000", "直綫的起點:"}},
    };
    // For each language only the head of the output is compared. The type line holds the whole
    // attribute byte: 210 is 0xD2, type 2 in the low two bits over the default show flags 0xD0.
    // Stations carry three decimals.
    for (const auto& c : cases) {
        LangScope lang(c.lang);
        const std::string text = WriteWith(dir, [&](CStdioFileCe& f) { angle.vWriteFile(f); });
        std::string head;
        for (const auto& l : c.lines) head += l + "\r\n";
        EXPECT_EQ(text.substr(0, head.size()), head) << c.lang;
    }
    // Angles are written with 20 decimals: 1.23456789012345669043 is the double nearest the
    // sample's longer literal. The tail therefore fixes both these digits and the labels after the
    // start point.
    LangScope english(1);
    const std::string text = WriteWith(dir, [&](CStdioFileCe& f) { angle.vWriteFile(f); });
    const std::string tail = "Azimuth:\r\n1.23456789012345669043\r\nLength:\r\n123.456\r\n"
                             "Elevation:\r\n-0.09876543210987649701\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(LineTextForm, RefusesOtherVersionsAndBrokenPoints) {
    kvtest::TempDir dir;
    CLineArray line;
    line.m_strName = L"keep";
    // The version is checked before any field is assigned, so version 2 leaves the name as it was.
    EXPECT_FALSE(ReadWith(dir, "Line version:\r\n2\r\nName:\r\nX\r\n", [&](CStdioFileCe& f) { return line.bReadFile(f); }));
    EXPECT_EQ(line.m_strName, L"keep");
    // A start point whose own version is wrong fails the line; the fields read so far stay.
    EXPECT_FALSE(ReadWith(dir,
                          "v\r\n1\r\nn\r\nNEW\r\nc\r\nCODE\r\nt\r\n209\r\ns\r\n1.5\r\ni\r\n2\r\np\r\n"
                          "Point version:\r\n7\r\n",
                          [&](CStdioFileCe& f) { return line.bReadFile(f); }));
    // The labels "v", "n" and the others are arbitrary, which shows the reader skips label lines
    // without checking them. Fields read before the bad point version keep their new values.
    EXPECT_EQ(line.m_strName, L"NEW");
    EXPECT_EQ(line.m_dStartStation, 1.5);
    // A file that ends in the middle fails instead of inventing a point.
    EXPECT_FALSE(ReadWith(dir, "v\r\n1\r\nn\r\nA\r\n", [&](CStdioFileCe& f) { return line.bReadFile(f); }));
}

// Sets type 1 through the bits only, so no end record exists at write time. Reading back still
// gives type 1 and creates an end point.
TEST(LineTextForm, TypeOneWithoutEndRecordStaysReadable) {
    kvtest::TempDir dir;
    CLineArray line;
    line.m_strName = L"half";
    line.vSetLineTypeVar(CLineArray::kTwoPoint);  // type bits without the record
    const std::string text = WriteWith(dir, [&](CStdioFileCe& f) { line.vWriteFile(f); });
    CLineArray back;
    ASSERT_TRUE(ReadWith(dir, text, [&](CStdioFileCe& f) { return back.bReadFile(f); }));
    EXPECT_EQ(back.uGetLineType(), 1);
    EXPECT_NE(back.pGetEndPt(), nullptr);
}

// After '@', type 1 writes 15 comma-separated fields: name, code, type, start station and
// interval, then name, code, x, y and h of the start point and of the end point. Type 2 writes 13,
// with azimuth, length and elevation in place of the end point. A type-0 line returns TRUE but
// writes nothing.
TEST(LineSentence, WritesFifteenAndThirteenFields) {
    kvtest::TempDir dir;
    const CLineArray two = TwoPoint(L"L1", XYH(1, 2, 3), XYH(4.5, 5.25, 6.125), 100, 10);
    // Azimuth 123°45'30.12345" and elevation −1°02', in radians. The sentence shows them as
    // 123.453012345 and -1.020000000: degrees, then two-digit minutes and seconds with decimals.
    // The length 12.3456 is rounded to 12.346.
    CLineArray angle = AngleLength(L"L2", XYH(-1, -2, -3), (123 + 45.0 / 60 + 30.12345 / 3600) * std::numbers::pi / 180,
                                   12.3456, -(1 + 2.0 / 60) * std::numbers::pi / 180, 5);
    angle.m_strCode = L"C";
    CLineArray none;
    none.m_strName = L"nothing";
    const std::string text = WriteWith(dir, [&](CStdioFileCe& f) {
        EXPECT_TRUE(two.bWriteSentenceFile(f));
        EXPECT_TRUE(angle.bWriteSentenceFile(f));
        EXPECT_TRUE(none.bWriteSentenceFile(f));
    });
    EXPECT_EQ(text,
              "@L1,,1,100.000,10.000,,,1.000,2.000,3.000,,,4.500,5.250,6.125\r\n"
              "@L2,C,2,5.000,0.000,,,-1.000,-2.000,-3.000,123.453012345,12.346,-1.020000000\r\n");
}

TEST(LineSentence, ReadsBothTypesAndRefusesOthers) {
    CLineArray line;
    CSentence two(CString(L"@L1,code,1,100.000,10.000,A,ac,1.000,2.000,3.000,B,bc,4.500,5.250,6.125"));
    ASSERT_TRUE(line.bReadSentence(two));
    EXPECT_EQ(line.m_strName, L"L1");
    EXPECT_EQ(line.m_strCode, L"code");
    EXPECT_EQ(line.uGetLineType(), 1);
    EXPECT_EQ(line.m_dStartStation, 100);
    EXPECT_EQ(line.m_dInterval, 10);
    EXPECT_EQ(line.m_StartPt.m_strName, L"A");
    EXPECT_EQ(line.pGetEndPt()->m_strCode, L"bc");
    XYH end;
    ASSERT_TRUE(line.bGetEndPt(end));
    EXPECT_EQ(end, XYH(4.5, 5.25, 6.125));

    // The reader turns the degree-minute-second fields back into radians and takes the length as
    // written, 12.346. Reading a type-2 sentence into a line that had an end point removes that
    // point.
    CSentence angle(CString(L"@L2,,2,5,0,,,-1,-2,-3,123.453012345,12.346,-1.02"));
    ASSERT_TRUE(line.bReadSentence(angle));
    EXPECT_EQ(line.uGetLineType(), 2);
    EXPECT_EQ(line.pGetEndPt(), nullptr);
    EXPECT_NEAR(line.pGetAngLenPar()->dAzimuth, (123 + 45.0 / 60 + 30.12345 / 3600) * std::numbers::pi / 180, 1e-12);
    EXPECT_NEAR(line.pGetAngLenPar()->dElevation, -(1 + 2.0 / 60) * std::numbers::pi / 180, 1e-12);
    EXPECT_EQ(line.pGetAngLenPar()->dLength, 12.346);

    // Refused: types other than 1 and 2, including 257 whose low two bits would be 1, and
    // coordinate, angle or length fields that are not a complete number.
    const wchar_t* refused[] = {
        L"@L3,,3,0,0,,,0,0,0,,,0,0,0",
        L"@L3,,0,0,0,,,0,0,0,,,0,0,0",
        L"@L3,,257,0,0,,,0,0,0,,,0,0,0",         // no wrap of a big type into type 1
        L"@L3,,1,0,0,,,abc,0,0,,,0,0,0",         // a coordinate that is not a number
        L"@L3,,1,0,0,,,0,0,0,,,0,0,1.5.7",
        L"@L3,,2,0,0,,,0,0,0,10,lots,20",
    };
    for (const wchar_t* text : refused) {
        CSentence s{CString(text)};
        CLineArray other;
        EXPECT_FALSE(other.bReadSentence(s)) << CString(text).ToUtf8();
    }
    // Fewer fields are accepted: the missing ones are empty.
    CSentence shortOne(CString(L"@S,,1,0,0,,,1,2,3"));
    CLineArray s;
    EXPECT_TRUE(s.bReadSentence(shortOne));
}

// Stores lines of types 1, 2 and 0 in one archive, then loads each into a line of a different
// type.
TEST(LineArchive, RoundTripsBothTypesAndLoadsFreshRecords) {
    CLineArray two = SampleTwoPoint();
    CLineArray angle = SampleAngleLength();
    CLineArray empty;
    empty.m_strName = L"no geometry";
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        two.Serialize(ar);
        angle.Serialize(ar);
        empty.Serialize(ar);
        ar.Close();
    }
    const std::vector<BYTE>& bytes = mem.Data();
    ASSERT_GE(bytes.size(), 4u);
    // The stored stream begins with a byte of value 1.
    EXPECT_EQ(bytes[0], 1);
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    // Loading into lines of the other types replaces their records.
    CLineArray twoBack = SampleAngleLength();
    CLineArray angleBack = SampleTwoPoint();
    CLineArray emptyBack = SampleTwoPoint();
    twoBack.Serialize(ar);
    angleBack.Serialize(ar);
    emptyBack.Serialize(ar);
    // Tolerance 0: the archive keeps every double exactly.
    ExpectSameLine(two, twoBack, 0);
    ExpectSameLine(angle, angleBack, 0);
    EXPECT_EQ(angleBack.pGetAngLenPar()->dLength, 123.456);
    EXPECT_EQ(emptyBack.m_strName, L"no geometry");
    EXPECT_EQ(emptyBack.pGetEndPt(), nullptr);
    EXPECT_EQ(emptyBack.pGetAngLenPar(), nullptr);
}

// Cuts the stored stream at each multiple of 7 bytes below its full size, zero included. Each load
// must throw CArchiveException instead of returning a partly filled line.
TEST(LineArchive, TruncatedArchiveThrowsWithoutLeaking) {
    CLineArray two = SampleTwoPoint();
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        two.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes = mem.Detach();
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        CMemFile part(bytes.data(), cut);
        CArchive ar(&part, CArchive::load);
        CLineArray line;
        EXPECT_THROW(line.Serialize(ar), CArchiveException) << cut;
    }
}

// Archive counterpart of TypeOneWithoutEndRecordStaysReadable: type-1 bits without an end record
// load back with the interval and an end point.
TEST(LineArchive, TypeOneWithoutEndRecordStaysLoadable) {
    CLineArray line;
    line.vSetLineTypeVar(CLineArray::kTwoPoint);
    line.m_dInterval = 25;
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        line.Serialize(ar);
        ar.Close();
    }
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    CLineArray back;
    back.Serialize(ar);
    EXPECT_EQ(back.m_dInterval, 25);
    EXPECT_NE(back.pGetEndPt(), nullptr);
}

}  // namespace

namespace {

// Writing through pointers stores class records along with the data. Loading therefore creates new
// objects, a line and a one-line CLines, that the caller must free.
TEST(LineArchive, ObjectsTravelWithTheirClassRecords) {
    CLineArray line = SampleAngleLength();
    CLines lines;
    lines.bAddOneLine(&line);
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        ar << &line << &lines;
        ar.Close();
    }
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    CLineArray* lineBack = nullptr;
    CLines* linesBack = nullptr;
    ar >> lineBack >> linesBack;
    // The objects are wrapped before the ASSERTs, so a failing assert still frees them.
    std::unique_ptr<CLineArray> ownLine(lineBack);
    std::unique_ptr<CLines> ownLines(linesBack);
    ASSERT_NE(lineBack, nullptr);
    ASSERT_NE(linesBack, nullptr);
    EXPECT_EQ(lineBack->m_strName, L"AL-7");
    EXPECT_EQ(lineBack->pGetAngLenPar()->dAzimuth, line.pGetAngLenPar()->dAzimuth);
    ASSERT_EQ(linesBack->GetSize(), 1);
    EXPECT_EQ(linesBack->GetAt(0)->m_strCode, L"slope");
    // Each of the three classes can be created from its name through the runtime class registry
    // and reports that same name.
    for (const char* name : {"CLineArray", "CLines", "CQuakLine"}) {
        std::unique_ptr<CObject> obj(CRuntimeClass::CreateObject(name));
        ASSERT_NE(obj, nullptr) << name;
        EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, name);
    }
    EXPECT_TRUE(RUNTIME_CLASS(CQuakLine)->IsDerivedFrom(RUNTIME_CLASS(CLineArray)));
}

}  // namespace
