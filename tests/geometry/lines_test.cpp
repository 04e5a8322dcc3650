// The line library: names, look-ups, nearest line, show flags, its archive and
// text forms, the line exchange file and the quake-line file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numbers>
#include <random>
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

// A 10 m two-point line from the origin along x, for tests where only the name counts.
CLineArray Named(const wchar_t* name) { return TwoPoint(name, XYH(0, 0, 0), XYH(10, 0, 0)); }

// Names in storage order, so a test can see which lines an import kept and where they sit.
std::vector<std::wstring> Names(const CLines& lines) {
    std::vector<std::wstring> names;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) names.push_back(lines.GetAt(i)->m_strName.str());
    return names;
}

// The table pins strIncName: the last run of letters or digits counts up with carry (AZ to BA, A99
// to A100, z to Aa), leading zeros survive a step of 1 (PT0009 to PT0010) but not a step of 10
// (PT0010 to PT20), a negative step counts down and borrows (A1 by -2 gives A99), and an empty
// name gives "?".
TEST(NameIncrement, Table) {
    const struct {
        const wchar_t* name;
        int step;
        const wchar_t* next;
    } cases[] = {
        {L"PT9", 1, L"PT10"},
        {L"PT0009", 1, L"PT0010"},
        {L"A99", 1, L"A100"},
        {L"AZ", 1, L"BA"},
        {L"Z", 1, L"AA"},
        {L"z", 1, L"Aa"},
        {L"9", 1, L"10"},
        {L"PT10", 10, L"PT20"},
        {L"PT0010", 10, L"PT20"},
        {L"A100", 10, L"A110"},
        {L"A", 10, L"A10"},
        {L"---", 1, L"---1"},
        {L"B", -1, L"A"},
        {L"A1", -2, L"A99"},
        {L"", 1, L"?"},
        // Characters after the last letter or digit stay where they are.
        {L"PT9-", 1, L"PT10-"},
        {L"PT1", 5, L"PT6"},
        {L"PT5", 5, L"PT10"},
        {L"P9Z", 2, L"P9AB"},
        {L"PT1", 0, L"PT1"},
        {L"99", 1, L"100"},
        {L"A10", -1, L"A09"},
        // Step 6 and more: the trailing run of digits, possibly empty.
        {L"PT9-", 6, L"PT9-6"},
        {L"PT0000", 6, L"PT6"},
        {L"---", 7, L"---7"},
        {L"点9", 1, L"点10"},
        {L"点", 1, L"点1"},
        {L"K1+200", 100, L"K1+300"},
    };
    // Names print as UTF-8 on failure so the Chinese cases stay readable.
    for (const auto& c : cases)
        EXPECT_EQ(strIncName(c.name, c.step), CString(c.next)) << CString(c.name).ToUtf8() << " " << c.step;
}

TEST(NameIncrement, AbsurdInputStaysDefined) {
    // A run of digits far beyond any integer and the largest steps.
    const CString big(L'9', 60);
    // Sixty nines overflow every integer type, so the large steps are only asked for a non-empty
    // result.
    EXPECT_FALSE(strIncName(L"P" + big, 1000).IsEmpty());
    EXPECT_FALSE(strIncName(L"P" + big, 2147483647).IsEmpty());
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int.
    EXPECT_FALSE(strIncName(L"B", -2147483647 - 1).IsEmpty());
    // With step 1 the carry runs through all sixty digits, giving P, a 1 and sixty zeros.
    EXPECT_EQ(strIncName(L"P" + big, 1), L"P1" + CString(L'0', 60));
}

TEST(NextLineName, FirstFreeNameAfterTheLastLine) {
    CLines lines;
    // An empty library has no last name to step from and starts at Line0001.
    EXPECT_EQ(lines.strGetNextLineName(1), L"Line0001");
    CLineArray l1 = Named(L"Line0001"), l2 = Named(L"Line0002");
    lines.bAddOneLine(&l1);
    lines.bAddOneLine(&l2);
    // The next name steps from the last line added: Line0002 plus 1 is Line0003, which is free.
    EXPECT_EQ(lines.strGetNextLineName(1), L"Line0003");

    // The names compare without case: LINE0002 blocks Line0002.
    CLines other;
    CLineArray upper = Named(L"LINE0002");
    other.bAddOneLine(&upper);
    CLineArray first = Named(L"Line0001");
    other.bAddOneLine(&first);
    // Here the last line is Line0001; its successor Line0002 is taken by LINE0002, so the next
    // try, Line0003, is returned.
    EXPECT_EQ(other.strGetNextLineName(1), L"Line0003");

    // After five blocked tries the step reaches 6 and the number is added.
    CLines busy;
    // Six lines take L1 to L6 and L1 is added last, so the increments L2 to L6 from it are all
    // taken.
    for (const wchar_t* n : {L"L2", L"L3", L"L4", L"L5", L"L6", L"L1"}) {
        CLineArray l = Named(n);
        busy.bAddOneLine(&l);
    }
    EXPECT_EQ(busy.strGetNextLineName(1), L"L7");
}

TEST(LineLibrary, AddsCopiesWithUniqueNames) {
    CLines lines;
    // A null pointer is refused and nothing is added.
    EXPECT_FALSE(lines.bAddOneLine(nullptr));
    CLineArray line = Named(L"Line0001");
    ASSERT_TRUE(lines.bAddOneLine(&line));
    // The library stores its own copy, so renaming the caller's object leaves the stored name as
    // it was.
    line.m_strName = L"changed";  // the caller keeps its own object
    EXPECT_EQ(lines.GetAt(0)->m_strName, L"Line0001");
    CLineArray dup = Named(L"line0001");
    // A name that differs only in case counts as taken: the add fails and the size stays 1.
    EXPECT_FALSE(lines.bAddOneLine(&dup));
    EXPECT_EQ(lines.GetSize(), 1);
    EXPECT_TRUE(lines.bExistLine(L"LINE0001"));
    EXPECT_FALSE(lines.bExistLine(L"Line0002"));
    // Look-up ignores case and returns the stored object itself, the same pointer GetAt gives.
    EXPECT_EQ(lines.pGetLine(L"lInE0001"), lines.GetAt(0));
    EXPECT_EQ(lines.pGetLine(L"none"), nullptr);
    lines.Empty();
    EXPECT_EQ(lines.GetSize(), 0);
}

TEST(LineLibrary, NearestShownLine) {
    CLines lines;
    XYH foot(-1, -1, -1);
    double distance = -1;
    // With no lines the result is -1 and distance is left as the caller set it, which is why it
    // still reads -1.
    EXPECT_EQ(lines.nDistance(XYH(0, 0, 0), distance, foot), -1);
    EXPECT_EQ(distance, -1);

    CLineArray hidden = TwoPoint(L"hidden", XYH(0, 0, 0), XYH(0, 100, 0));
    hidden.vSetShowLine(0);
    CLineArray north5 = TwoPoint(L"n5", XYH(5, 0, 0), XYH(5, 100, 0));
    CLineArray south5 = TwoPoint(L"s5", XYH(-5, 0, 0), XYH(-5, 100, 0));
    CLineArray far = TwoPoint(L"far", XYH(50, 0, 0), XYH(50, 100, 0));
    for (CLineArray* l : {&hidden, &north5, &south5, &far}) lines.bAddOneLine(l);

    // The hidden line passes through the point but is skipped; of the two at
    // 5 m the earlier wins.
    EXPECT_EQ(lines.nDistance(XYH(0, 30, 0), distance, foot), 1);
    EXPECT_NEAR(distance, 5, 1e-12);
    EXPECT_EQ(foot, XYH(5, 30, 0));
    // At (-4, 30) s5 is 1 away and n5 is 9 away, so the later line wins on distance alone.
    EXPECT_EQ(lines.nDistance(XYH(-4, 30, 0), distance, foot), 2);
    EXPECT_NEAR(distance, 1, 1e-12);
    // A point on a line stops the search there.
    EXPECT_EQ(lines.nDistance(XYH(50, 20, 0), distance, foot), 3);
    EXPECT_EQ(distance, 0);

    // The library setter hides every line, so no line is searched and distance is left untouched.
    lines.vSetShowLine(0);
    distance = -1;
    EXPECT_EQ(lines.nDistance(XYH(0, 30, 0), distance, foot), -1);
    EXPECT_EQ(distance, -1);
}

TEST(LineLibrary, ShowFlagsAreOredAndSetOnEveryLine) {
    CLines lines;
    EXPECT_FALSE(lines.bGetShowLine());
    EXPECT_FALSE(lines.bGetShowPileName());
    CLineArray a = Named(L"a"), b = Named(L"b");
    a.vSetShowLine(0);
    b.vSetShowPileName(1);
    // a is hidden and b shows pile names; each getter reports TRUE when any one line has the flag
    // set.
    lines.bAddOneLine(&a);
    lines.bAddOneLine(&b);
    EXPECT_TRUE(lines.bGetShowLine());
    EXPECT_TRUE(lines.bGetShowPileName());
    // Neither line touched its pile symbol or line name flag, so these are on by default.
    EXPECT_TRUE(lines.bGetShowPileSym());
    EXPECT_TRUE(lines.bGetShowLineName());
    lines.vSetShowPileSym(0);
    lines.vSetShowLineName(0);
    lines.vSetShowPileName(0);
    EXPECT_FALSE(lines.bGetShowPileSym());
    EXPECT_FALSE(lines.bGetShowLineName());
    EXPECT_FALSE(lines.bGetShowPileName());
    // Showing the library sets the flag on each line, including a, which was added hidden.
    lines.vSetShowLine(1);
    EXPECT_TRUE(lines.GetAt(0)->bGetShowLine());
}

TEST(LineLibrary, DrawExtentOfShownLines) {
    CLines lines;
    CRectRange range;
    int first = 1;
    // An empty library gives no extent; after lines were found, first reads 0.
    EXPECT_FALSE(lines.bGetDrawRect(&range, first));
    CLineArray a = TwoPoint(L"a", XYH(10, 20, 0), XYH(30, -5, 0));
    CLineArray b = AngleLength(L"b", XYH(0, 0, 0), 0, 100, 0);
    // b's start at the origin already lies outside a's box, so the exact bounds below show b was
    // left out.
    b.vSetShowLine(0);  // a hidden line does not widen the range
    lines.bAddOneLine(&a);
    lines.bAddOneLine(&b);
    ASSERT_TRUE(lines.bGetDrawRect(&range, first));
    EXPECT_EQ(first, 0);
    // The range is exactly the box of a's two ends: x from 10 to 30, y from -5 to 20.
    EXPECT_EQ(range.dGetMinX(), 10);
    EXPECT_EQ(range.dGetMaxX(), 30);
    EXPECT_EQ(range.dGetMinY(), -5);
    EXPECT_EQ(range.dGetMaxY(), 20);
}

// Taps are pixel positions tested against the segments (0,0)-(100,0) and (100,0)-(100,100): (50,
// 5), (-1, 0) and the first corner count as hits, while (50, 13), (-4, 0) and (102, 104) do not.
TEST(PolylineHit, TapNearASegment) {
    const POINT pts[] = {{0, 0}, {100, 0}, {100, 100}};
    const struct {
        int x, y;
        int hit;
    } cases[] = {{50, 0, TRUE},   {50, 5, TRUE},    {50, 13, FALSE}, {100, 50, TRUE},
                 {-1, 0, TRUE},   {-4, 0, FALSE},   {102, 104, FALSE}, {0, 0, TRUE}};
    for (const auto& c : cases) EXPECT_EQ(bPtNearPolyline(pts, 3, c.x, c.y), c.hit) << c.x << "," << c.y;
    // One point makes no segment and a null point array is refused; both give FALSE.
    EXPECT_FALSE(bPtNearPolyline(pts, 1, 0, 0));
    EXPECT_FALSE(bPtNearPolyline(nullptr, 3, 0, 0));
}

CLines& SampleLibrary(CLines& lines) {
    // Coordinates with three decimals and a start station and interval of 1234.5 and 20, so every
    // field of a two-point line has a value to compare.
    CLineArray a = TwoPoint(L"Road-1", XYH(3021456.318, 512034.771, 12.5), XYH(3021556.901, 512085.166, 18.25),
                            1234.5, 20);
    a.m_strCode = L"边线";
    a.m_StartPt.m_strName = L"K1";
    a.pGetEndPt()->m_strName = L"K2";
    // An angle-length line with ten-digit radian angles and a negative elevation, shown with pile
    // names, to test how angles survive each form.
    CLineArray b = AngleLength(L"AL-7", XYH(100.25, -200.5, 3.75), 1.2345678901, 123.456, -0.0987654321, 50);
    b.m_strCode = L"slope";
    b.vSetShowPileName(1);
    lines.bAddOneLine(&a);
    lines.bAddOneLine(&b);
    return lines;
}

// tol bounds coordinates, stations, interval and length; angleTol bounds azimuth and elevation, so
// a form that rounds coordinates can still be held to exact angles.
void ExpectLibrariesMatch(const CLines& a, const CLines& b, double tol, double angleTol) {
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (INT_PTR i = 0; i < a.GetSize(); ++i) {
        const CLineArray& x = *a.GetAt(i);
        const CLineArray& y = *b.GetAt(i);
        EXPECT_EQ(x.m_strName, y.m_strName);
        EXPECT_EQ(x.m_strCode, y.m_strCode);
        EXPECT_EQ(x.uGetLineType(), y.uGetLineType());
        EXPECT_NEAR(x.m_dStartStation, y.m_dStartStation, tol);
        EXPECT_NEAR(x.m_dInterval, y.m_dInterval, tol);
        EXPECT_EQ(x.m_StartPt.m_strName, y.m_StartPt.m_strName);
        XYH p, q;
        x.bGetStartPt(p);
        y.bGetStartPt(q);
        EXPECT_NEAR(p.x, q.x, tol);
        EXPECT_NEAR(p.y, q.y, tol);
        EXPECT_NEAR(p.h, q.h, tol);
        // Both lines must agree on whether they have an end point; where they do, p and q now hold
        // the end points.
        ASSERT_EQ(x.bGetEndPt(p), y.bGetEndPt(q));
        if (x.pGetAngLenPar()) {
            ASSERT_NE(y.pGetAngLenPar(), nullptr);
            EXPECT_NEAR(x.pGetAngLenPar()->dAzimuth, y.pGetAngLenPar()->dAzimuth, angleTol);
            EXPECT_NEAR(x.pGetAngLenPar()->dLength, y.pGetAngLenPar()->dLength, tol);
            EXPECT_NEAR(x.pGetAngLenPar()->dElevation, y.pGetAngLenPar()->dElevation, angleTol);
        } else {
            // After bGetEndPt wrote into p and q, these compare the end points of a two-point
            // line.
            EXPECT_NEAR(p.x, q.x, tol);
            EXPECT_NEAR(p.y, q.y, tol);
            EXPECT_NEAR(p.h, q.h, tol);
        }
    }
}

TEST(LineLibraryArchive, RoundTripAndOldForm) {
    CLines lines;
    SampleLibrary(lines);
    lines.m_nVersion = 9;  // set back to 1 when stored
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        lines.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes = mem.Detach();
    ASSERT_GE(bytes.size(), 8u);
    // The first four-byte word is the version, 1, and the next one is 2, matching the two lines.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 2);
    CLines back;
    // back already holds a line, and the size check below passes only if loading replaced it.
    CLineArray stale = Named(L"stale");
    back.bAddOneLine(&stale);
    {
        CMemFile in(bytes);
        CArchive ar(&in, CArchive::load);
        back.Serialize(ar);
    }
    // The version read back is the one written, 1, not the 9 set before storing.
    EXPECT_EQ(back.m_nVersion, 1);
    ExpectLibrariesMatch(lines, back, 0, 0);

    // The old form has no version word.
    CLines old;
    {
        // Skipping the first four bytes leaves the old form, which starts at the word after the
        // version.
        CMemFile in(std::vector<BYTE>(bytes.begin() + 4, bytes.end()));
        CArchive ar(&in, CArchive::load);
        old.Serialize_Convert(ar);
    }
    ExpectLibrariesMatch(lines, old, 0, 0);

    // A cut archive throws the archive's error; nothing leaks.
    for (size_t cut : {size_t(3), size_t(9), bytes.size() / 2, bytes.size() - 1}) {
        CLines part;
        CMemFile in(bytes.data(), cut);
        CArchive ar(&in, CArchive::load);
        EXPECT_THROW(part.Serialize(ar), CArchiveException) << cut;
    }
}

// Opens out.txt in the temp folder for text writing, lets write fill it, closes it and returns its
// raw bytes, so tests can check the exact text.
std::string WriteWith(const kvtest::TempDir& dir, const std::function<void(CStdioFileCe&)>& write) {
    CStdioFileCe file;
    EXPECT_TRUE(file.Open(dir.file(L"out.txt"), "wt", 0));
    write(file);
    EXPECT_TRUE(file.Close());
    return kvtest::ReadFileBytes(dir.native("out.txt"));
}

// Writes bytes to in.txt, opens it for text reading and returns what read returns.
int ReadWith(const kvtest::TempDir& dir, const std::string& bytes, const std::function<int(CStdioFileCe&)>& read) {
    kvtest::WriteFileBytes(dir.native("in.txt"), bytes);
    CStdioFileCe file;
    EXPECT_TRUE(file.Open(dir.file(L"in.txt"), "rt", 0));
    return read(file);
}

TEST(LineLibraryText, RoundTripInEveryLanguage) {
    kvtest::TempDir dir;
    CLines lines;
    SampleLibrary(lines);
    // Languages 1, 0 and 2 give the headings in English, simplified and traditional Chinese; each
    // heading is followed by the version 1 and the count 2.
    const struct {
        int lang;
        const char* head;
    } cases[] = {{1, "Line array version:\n1\nLine number:\n2\n"},
                 {0, "直线列的版本:\n1\n直线的数目:\n2\n"},
                 {2, "直綫列的版本:\n1\n直綫的數目:\n2\n"}};
    for (const auto& c : cases) {
        LangScope lang(c.lang);
        const std::string text = WriteWith(dir, [&](CStdioFileCe& f) { lines.vWriteFile(f); });
        EXPECT_EQ(text.substr(0, std::string(c.head).size()), c.head);
        CLines back;
        EXPECT_TRUE(ReadWith(dir, text, [&](CStdioFileCe& f) { return back.bReadFile(f); }));
        // The tolerance 0.0005 lets coordinates come back rounded to three decimals, while angles
        // must come back exactly.
        ExpectLibrariesMatch(lines, back, 0.0005, 0);
    }
}

TEST(LineLibraryText, VersionDuplicatesAndBrokenBlocks) {
    kvtest::TempDir dir;
    LangScope lang(1);
    CLines lines;
    SampleLibrary(lines);
    std::string text = WriteWith(dir, [&](CStdioFileCe& f) { lines.vWriteFile(f); });

    std::string v2 = text;
    // The first "\n1\n" is the version after its heading; version 2 is refused and no line is
    // added.
    v2.replace(v2.find("\n1\n"), 3, "\n2\n");
    CLines refused;
    EXPECT_FALSE(ReadWith(dir, v2, [&](CStdioFileCe& f) { return refused.bReadFile(f); }));
    EXPECT_EQ(refused.GetSize(), 0);

    // A name already present is dropped silently.
    CLines withDup;
    // ROAD-1 already present blocks Road-1 from the file, since names compare without case; the
    // stored spelling stays ROAD-1 and AL-7 is still read.
    CLineArray road = Named(L"ROAD-1");
    withDup.bAddOneLine(&road);
    EXPECT_TRUE(ReadWith(dir, text, [&](CStdioFileCe& f) { return withDup.bReadFile(f); }));
    EXPECT_EQ(Names(withDup), (std::vector<std::wstring>{L"ROAD-1", L"AL-7"}));

    // The count promises more blocks than there are: FALSE, the lines read stay.
    std::string more = text;
    // 15 is the length of "Line number:\n2\n": twelve characters of heading, the digit and two
    // line ends.
    more.replace(more.find("Line number:\n2\n"), 15, "Line number:\n3\n");
    CLines partial;
    EXPECT_FALSE(ReadWith(dir, more, [&](CStdioFileCe& f) { return partial.bReadFile(f); }));
    EXPECT_EQ(partial.GetSize(), 2);
}

TEST(LineExchangeFile, RoundTripsBothLineTypes) {
    kvtest::TempDir dir;
    CLines lines;
    SampleLibrary(lines);
    CLineArray none;
    none.m_strName = L"no geometry";  // writes no sentence
    lines.bAddOneLine(&none);
    const CString path = dir.file(L"lines.txt");
    ASSERT_TRUE(lines.bExportLineFile(path));
    const std::string text = kvtest::ReadFileBytes(dir.native("lines.txt"));
    // Each sentence starts with @, the line's name and a comma.
    EXPECT_EQ(text.substr(0, 8), "@Road-1,");
    // Two line ends for three lines: one sentence each for Road-1 and AL-7, none for the line
    // without geometry.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);

    CLines back;
    ASSERT_TRUE(back.bImportLine(path));
    ASSERT_EQ(back.GetSize(), 2);
    CLines expected;
    SampleLibrary(expected);
    // Coordinates travel with three decimals, angles to 1e-5 arc seconds.
    ExpectLibrariesMatch(expected, back, 0.0005, 1e-10);

    // Exporting again replaces the file; importing again adds nothing (same names).
    ASSERT_TRUE(back.bExportLineFile(path));
    ASSERT_TRUE(back.bImportLine(path));
    EXPECT_EQ(back.GetSize(), 2);
}

TEST(LineExchangeFile, SkipsMalformedSentences) {
    kvtest::TempDir dir;
    // A type-1 sentence of 15 fields, and a type-2 sentence whose last three fields are an angle
    // text, a length and another angle text.
    const std::string good1 = "@G1,c,1,0.000,10.000,A,,1.000,2.000,3.000,B,,4.000,5.000,6.000\r\n";
    const std::string good2 = "@G2,,2,5.000,0.000,S,,0,0,0,45.000000000,10.000,0.000000000\r\n";
    std::string garbage;
    // 7919 is odd, so i * 7919 modulo 256 runs through all 256 byte values in each block of 256.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    // Bad sentences between and after the good ones: five fields, type 3, a word in a number
    // field, too few fields, a 300000-character line, a 200000-character name, a blank line, a
    // line of commas only and the binary run.
    const std::string body = good1 + "@X,1,2,3,4\r\n" + good2 +
                             "@BadType,,3,0,0,,,0,0,0,,,0,0,0\r\n"
                             "@BadNum,,1,0,0,,,1.0,north,3,,,4,5,6\r\n"
                             "@Short,,1,0,0\r\n" +
                             std::string(300000, 'x') + "\r\n" +   // an overlong line
                             "@Long," + std::string(200000, 'n') + ",1,0,0,,,0,0,0,,,1,1,1\r\n" +
                             "\r\n,,,,,,,,,,,,,,\r\n" + garbage + "\r\n" +
                             good1 +  // a repeated name is skipped
                             "@G3,,1,0,0,,,0,0,0,,,1,1,1";  // no line end at the end of the file
    kvtest::WriteFileBytes(dir.native("mixed.txt"), body);
    CLines lines;
    ASSERT_TRUE(lines.bImportLine(dir.file(L"mixed.txt")));
    const std::vector<std::wstring> names = Names(lines);
    // At least three: only the first two and the last are pinned, and any line between them must
    // not be one of the bad ones named below.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], L"G1");
    EXPECT_EQ(names[1], L"G2");
    EXPECT_EQ(names.back(), L"G3");
    for (const auto& n : names) {
        EXPECT_NE(n, L"BadType");
        EXPECT_NE(n, L"BadNum");
        EXPECT_NE(n, L"X");
    }
    // The angle text 45.000000000 reads as 45 degrees, stored as pi / 4 radians.
    EXPECT_NEAR(lines.pGetLine(L"G2")->pGetAngLenPar()->dAzimuth, std::numbers::pi / 4, 1e-12);

    // A NUL in a line's text: the line is passed over, since its name would
    // be written back cut at the NUL, as another line's name.
    kvtest::WriteFileBytes(dir.native("nul.txt"), std::string("@G1\0\0x,,1,0,0,,,0,0,0,,,1,1,1\r\n", 31) + good1);
    CLines withNul;
    ASSERT_TRUE(withNul.bImportLine(dir.file(L"nul.txt")));
    // Only good1 remains, so the one G1 in the library is the good one.
    ASSERT_EQ(withNul.GetSize(), 1);
    EXPECT_EQ(Names(withNul)[0], L"G1");

    // The described mix: one good type-1, one type-2 and a five-field line.
    kvtest::WriteFileBytes(dir.native("three.txt"), good1 + good2 + "@a,b,c,d,e\r\n");
    CLines three;
    EXPECT_TRUE(three.bImportLine(dir.file(L"three.txt")));
    EXPECT_EQ(three.GetSize(), 2);

    CLines missing;
    // A file that cannot be opened gives FALSE; an empty one gives TRUE and adds nothing.
    EXPECT_FALSE(missing.bImportLine(dir.file(L"does-not-exist.txt")));
    kvtest::WriteFileBytes(dir.native("empty.txt"), "");
    EXPECT_TRUE(missing.bImportLine(dir.file(L"empty.txt")));
    EXPECT_EQ(missing.GetSize(), 0);
}

TEST(LineExchangeFile, ExportIntoAMissingFolderFails) {
    kvtest::TempDir dir;
    CLines lines;
    SampleLibrary(lines);
    // The export fails because the folder does not exist and nothing creates it.
    EXPECT_FALSE(lines.bExportLineFile(dir.file(L"no/such/folder/lines.txt")));
}

TEST(LineExchangeFile, RandomBytesNeverCrash) {
    kvtest::TempDir dir;
    std::mt19937 rng(99);
    // Separators, digits, hemisphere letters, quote marks, NUL and high bytes, so that random runs
    // often look like sentences.
    const char alphabet[] = "@,.-0123456789\r\n\xB0'\"WSabc\x00\xFF\xE7\x82\xB9";
    for (int round = 0; round < 50; ++round) {
        std::string bytes;
        const int n = static_cast<int>(rng() % 3000);
        for (int i = 0; i < n; ++i)
            bytes += (rng() % 3 == 0) ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % (sizeof alphabet - 1)];
        kvtest::WriteFileBytes(dir.native("r.txt"), bytes);
        CLines lines;
        // Any content of an existing file must import with TRUE; the quake import's result is not
        // checked, only that it returns.
        EXPECT_TRUE(lines.bImportLine(dir.file(L"r.txt")));
        CQuakLine quake;
        quake.bImport(dir.file(L"r.txt"));
    }
}

TEST(QuakeLineFile, LineAndItsPoints) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("q1.txt"),
                           "@F1,1,100.0,200.0,10.0,150.0,260.0,12.0\r\n"
                           "@P1,101,201,11\r\n"
                           "just a note\r\n"
                           "@P2,xx,201,11\r\n"  // a coordinate that is not a number
                           "@P3,102.5,202.5,11.5\r\n"
                           "@P4,1,2\r\n");
    // The first sentence gives name, type and six numbers; points give name, x, y and h. The note
    // without @, P2 with a word for x and P4 with two coordinates are skipped, so P1 and P3 remain
    // in order.
    CQuakLine q;
    ASSERT_TRUE(q.bImport(dir.file(L"q1.txt")));
    EXPECT_EQ(q.m_strName, L"F1");
    EXPECT_EQ(q.uGetLineType(), 1);
    XYH s, e;
    q.bGetStartPt(s);
    ASSERT_TRUE(q.bGetEndPt(e));
    EXPECT_EQ(s, XYH(100, 200, 10));
    EXPECT_EQ(e, XYH(150, 260, 12));
    ASSERT_EQ(q.m_PtArray.GetSize(), 2);
    EXPECT_EQ(q.m_PtArray[0].strName, L"P1");
    EXPECT_EQ(static_cast<XYH>(q.m_PtArray[0]), XYH(101, 201, 11));
    EXPECT_EQ(q.m_PtArray[1].strName, L"P3");
    EXPECT_EQ(static_cast<XYH>(q.m_PtArray[1]), XYH(102.5, 202.5, 11.5));

    // Type 2: the angle texts go through the number field's angle parser.
    kvtest::WriteFileBytes(dir.native("q2.txt"), "@F2,2,0,0,0,90.0000,100,-5.3000\r\n@P,1,1,1\r\n");
    CQuakLine q2;
    ASSERT_TRUE(q2.bImport(dir.file(L"q2.txt")));
    EXPECT_EQ(q2.uGetLineType(), 2);
    EXPECT_NEAR(q2.pGetAngLenPar()->dAzimuth, std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(q2.pGetAngLenPar()->dLength, 100);
    EXPECT_NEAR(q2.pGetAngLenPar()->dElevation, -5.5 * std::numbers::pi / 180, 1e-12);
    EXPECT_EQ(q2.m_PtArray.GetSize(), 1);
}

TEST(QuakeLineFile, RefusesABadFirstLine) {
    kvtest::TempDir dir;
    std::string binary;
    // 255 - i % 256 counts down through every byte value twice.
    for (int i = 0; i < 512; ++i) binary += static_cast<char>(255 - i % 256);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"type 3", "@F,3,0,0,0,1,1,1\r\n@P,1,1,1\r\n"},
        {"type 0", "@F,0,0,0,0,1,1,1\r\n"},
        {"six fields", "@F,1,0,0,0,1,1\r\n"},
        {"nine fields", "@F,1,0,0,0,1,1,1,1\r\n"},
        {"not a number", "@F,1,0,zero,0,1,1,1\r\n"},
        {"binary", binary},
        {"point first", "@P,1,1,1\r\n@F,1,0,0,0,1,1,1\r\n"},
    };
    // Each first line is refused: empty, a type outside 1 and 2, six or nine fields where seven
    // are needed, a word for a number, binary data, and a point sentence before the line.
    for (const auto& c : cases) {
        kvtest::WriteFileBytes(dir.native("q.txt"), c.bytes);
        CQuakLine q;
        EXPECT_FALSE(q.bImport(dir.file(L"q.txt"))) << c.name;
    }
    CQuakLine q;
    EXPECT_FALSE(q.bImport(dir.file(L"missing.txt")));
}

}  // namespace

namespace {

// Files written by older controllers: legacy Chinese code page and UTF-16.
TEST(LineFilesFromTheField, LegacyEncodingsImport) {
    // Both test files hold the same two lines, one in the GB18030 code page and one in UTF-16 with
    // a byte order mark, and both must read to the same Chinese names.
    for (const char* file : {"legacy_gb18030.txt", "utf16_bom.txt"}) {
        CLines lines;
        ASSERT_TRUE(lines.bImportLine(CString::FromUtf8(std::string(KVRTK_TEST_DATA) + "/lines/" + file))) << file;
        ASSERT_EQ(lines.GetSize(), 2) << file;
        const CLineArray* road = lines.pGetLine(L"道路中线");
        ASSERT_NE(road, nullptr) << file;
        EXPECT_EQ(road->m_strCode, L"边线");
        EXPECT_EQ(road->pGetEndPt()->m_strName, L"终点");
        double s = 0, o = 0;
        road->FS(3021556.901, 512085.166, 0, &s, &o, nullptr);
        EXPECT_NEAR(o, 0, 1e-9);
        const CLineArray* slope = lines.pGetLine(L"坡线");
        ASSERT_NE(slope, nullptr) << file;
        // The file's angle texts give 45°30'20" and -2°15', compared here after conversion to
        // radians.
        EXPECT_NEAR(slope->pGetAngLenPar()->dAzimuth, (45 + 30.0 / 60 + 20.0 / 3600) * std::numbers::pi / 180, 1e-12);
        EXPECT_NEAR(slope->pGetAngLenPar()->dElevation, -(2 + 15.0 / 60) * std::numbers::pi / 180, 1e-12);
    }
    CQuakLine quake;
    ASSERT_TRUE(quake.bImport(CString::FromUtf8(std::string(KVRTK_TEST_DATA) + "/lines/quake_gb18030.txt")));
    EXPECT_EQ(quake.m_strName, L"断层线1");
    ASSERT_EQ(quake.m_PtArray.GetSize(), 2);
    EXPECT_EQ(quake.m_PtArray[1].strName, L"观测点2");
    // The height must parse to exactly the double 10.2, not merely near it.
    EXPECT_EQ(quake.m_PtArray[1].h, 10.2);
}

}  // namespace
