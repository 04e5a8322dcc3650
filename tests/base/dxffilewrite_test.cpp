/*
 * Tests a DXF writer that produces ASCII output: how it encodes text for the code page named in
 * the header, what the header holds for version, code page and plan unit, the exact group layout
 * of tables and entities, and its refusal of calls made out of order. A writer is used as Create,
 * then BeginSection/EndSection pairs, with BeginTableType/EndTableType only inside the tables
 * section, then Close. Each group is written as a three-character right-aligned code line followed
 * by its value line. The tests compare whole files read back from a temporary directory, and check
 * that a drawing never properly closed leaves no file behind and keeps the one already there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>

#include "kvrtk/platform/base/dxffilewrite.h"
#include "common/temp_dir.h"

namespace {

// Succeeds for any existing path, whether file or folder.
bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// Each wide text must come out as exactly these bytes. A caret is followed by a space, CR and LF
// each become a space, a tab becomes one space, and a character above U+FFFF becomes the
// replacement escape.
TEST(DxfFileWrite, TextsAreEncodedForTheR12CodePage) {
    const struct {
        const wchar_t* text;
        const char* written;
    } cases[] = {
        {L"PT12", "PT12"},
        {L"测站", "\xB2\xE2\xD5\xBE"},  // GBK, the code page the header names
        {L"caf\u00e9", "caf\xA8\xA6"},
        {L"\uA66E", "\\U+A66E"},        // not in GBK: AutoCAD's escape
        {L"a^b", "a^ b"},                 // a caret would start a control character
        {L"two\r\nlines\tx", "two  lines x"},  // a line end would break the group structure
        {L"\U0001F600", "\\U+FFFD"},
        {L"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CDxfFileWrite::strEncodeText(c.text), c.written) << CString(c.text).ToUtf8();
}

// With only an empty header section, the version and code-page entries are written by BeginSection
// itself.
TEST(DxfFileWrite, HeaderNamesVersionAndCodePage) {
    kvtest::TempDir dir;
    CDxfFileWrite dxf;
    ASSERT_TRUE(dxf.Create(dir.file(L"h.dxf").GetString(), false));
    EXPECT_TRUE(dxf.BeginSection(CDxfFileWrite::kSecHeader));
    EXPECT_TRUE(dxf.EndSection());
    EXPECT_TRUE(dxf.Close());
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("h.dxf")),
              "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  9\n$DWGCODEPAGE\n  3\nANSI_936\n"
              "  0\nENDSEC\n  0\nEOF\n");
}

// A drawing in another plan unit names it in the header and writes X and Y
// (given in metres) in it; Z, a height, is written as given. A unit without
// a DXF code is written without a header entry; the plan unit can only be set
// before the first section.
TEST(DxfFileWrite, PlanUnitScalesXAndYAndIsNamedInTheHeader) {
    // Each case gives metres per unit, the DXF unit code, and the header text expected after the
    // code page; code 0 writes no entry.
    const struct {
        double metres;
        int code;
        const char* header;
    } cases[] = {
        {1200.0 / 3937.0, 21, "  9\n$INSUNITS\n 70\n21\n  9\n$MEASUREMENT\n 70\n0\n"},  // US survey foot
        {0.3048, 2, "  9\n$INSUNITS\n 70\n2\n  9\n$MEASUREMENT\n 70\n0\n"},
        {0.201166195164, 0, ""},  // Clarke's link: DXF has no code for it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        kvtest::TempDir dir;
        CDxfFileWrite dxf;
        ASSERT_TRUE(dxf.Create(dir.file(L"u.dxf").GetString(), false));
        ASSERT_TRUE(dxf.SetPlanUnit(c.metres, c.code));
        EXPECT_TRUE(dxf.BeginSection(CDxfFileWrite::kSecHeader));
        // The plan unit can no longer be changed once a section has begun.
        EXPECT_FALSE(dxf.SetPlanUnit(1.0, 6));
        EXPECT_TRUE(dxf.EndSection());
        EXPECT_TRUE(dxf.BeginSection(CDxfFileWrite::kSecEntities));
        EXPECT_TRUE(dxf.dxfPoint(1200.0, 2400.0, 12.5));
        EXPECT_TRUE(dxf.EndSection());
        EXPECT_TRUE(dxf.Close());
        const std::string text = kvtest::ReadFileBytes(dir.native("u.dxf"));
        EXPECT_NE(text.find(std::string("ANSI_936\n") + c.header + "  0\nENDSEC\n"), std::string::npos) << text;
        const std::string at = text.substr(text.find("POINT"));
        // Parses the number after a group-code line; the 4 skips the code line, such as " 10\n".
        auto value = [&](const char* code) { return std::atof(at.substr(at.find(code) + 4).c_str()); };
        // With 0.3048 m per unit, 1200 m is written as about 3937.01.
        EXPECT_NEAR(value(" 10\n"), 1200.0 / c.metres, 1e-9) << at;
        EXPECT_NEAR(value(" 20\n"), 2400.0 / c.metres, 1e-9) << at;
        // Z is compared exactly, unscaled.
        EXPECT_EQ(value(" 30\n"), 12.5) << at;
    }
    CDxfFileWrite refused;
    kvtest::TempDir dir;
    ASSERT_TRUE(refused.Create(dir.file(L"r.dxf").GetString(), false));
    // Zero or infinite metres per unit and a negative code are all refused.
    EXPECT_FALSE(refused.SetPlanUnit(0.0, 6));
    EXPECT_FALSE(refused.SetPlanUnit(std::numeric_limits<double>::infinity(), 6));
    EXPECT_FALSE(refused.SetPlanUnit(1.0, -1));
}

TEST(DxfFileWrite, WritesGroupsInTheR12Layout) {
    kvtest::TempDir dir;
    CDxfFileWrite dxf;
    ASSERT_TRUE(dxf.Create(dir.file(L"a.dxf").GetString(), false));
    EXPECT_TRUE(dxf.BeginSection(CDxfFileWrite::kSecTables));
    EXPECT_TRUE(dxf.BeginTableType(CDxfFileWrite::kTabLayer));
    CDxfFileWrite::Layer layer;
    layer.strName = L"Map";
    layer.nColor = 2;
    EXPECT_TRUE(dxf.AddLayer(layer));
    EXPECT_TRUE(dxf.EndTableType());
    EXPECT_TRUE(dxf.EndSection());
    EXPECT_TRUE(dxf.BeginSection(CDxfFileWrite::kSecEntities));
    EXPECT_TRUE(dxf.SetCurrentLayer(L"Map"));
    EXPECT_TRUE(dxf.Line(1, 2, 3, 4.5, 5, 6));
    EXPECT_TRUE(dxf.EndSection());
    EXPECT_TRUE(dxf.Close());
    // Values carry at least one decimal: 1 is written as "1.0" and 4.5 stays "4.5". A layer entry
    // has flags 0, colour group 62 and line type Continuous.
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("a.dxf")),
              "  0\nSECTION\n  2\nTABLES\n"
              "  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\nMap\n 70\n0\n 62\n2\n  6\nContinuous\n  0\nENDTAB\n"
              "  0\nENDSEC\n"
              "  0\nSECTION\n  2\nENTITIES\n"
              "  0\nLINE\n  8\nMap\n 10\n1.0\n 20\n2.0\n 30\n3.0\n 11\n4.5\n 21\n5.0\n 31\n6.0\n"
              "  0\nENDSEC\n  0\nEOF\n");
}

TEST(DxfFileWrite, CallsOutOfOrderAreRefusedAndWriteNothing) {
    kvtest::TempDir dir;
    CDxfFileWrite dxf;
    EXPECT_FALSE(dxf.BeginSection(CDxfFileWrite::kSecEntities)) << "nothing created yet";
    EXPECT_FALSE(dxf.Create(dir.file(L"a.dxf").GetString(), true)) << "only the ASCII form is written";
    ASSERT_TRUE(dxf.Create(dir.file(L"a.dxf").GetString(), false));
    EXPECT_FALSE(dxf.Create(dir.file(L"b.dxf").GetString(), false)) << "a drawing is already open";
    EXPECT_FALSE(dxf.Line(0, 0, 0, 1, 1, 1)) << "entity outside a section";
    EXPECT_FALSE(dxf.BeginTableType(CDxfFileWrite::kTabLayer)) << "table outside the tables section";
    EXPECT_FALSE(dxf.BeginSection(3)) << "unknown section";
    EXPECT_TRUE(dxf.BeginSection(CDxfFileWrite::kSecTables));
    EXPECT_FALSE(dxf.BeginSection(CDxfFileWrite::kSecEntities)) << "sections do not nest";
    EXPECT_FALSE(dxf.dxfPoint(0, 0, 0)) << "entity among the tables";
    EXPECT_FALSE(dxf.AddLayer({})) << "entry outside its table";
    EXPECT_TRUE(dxf.BeginTableType(CDxfFileWrite::kTabLineType));
    EXPECT_FALSE(dxf.AddLayer({})) << "layer in the line-type table";
    EXPECT_FALSE(dxf.EndSection()) << "the table is still open";
    EXPECT_TRUE(dxf.EndTableType());
    EXPECT_TRUE(dxf.EndSection());
    EXPECT_TRUE(dxf.BeginSection(CDxfFileWrite::kSecEntities));
    // Any coordinate that is NaN or infinite refuses the whole entity.
    EXPECT_FALSE(dxf.Line(0, 0, std::nan(""), 1, 1, 1)) << "a coordinate that is not a number";
    EXPECT_FALSE(dxf.Text(L"x", 0, 0, std::numeric_limits<double>::infinity(), 0));
    EXPECT_TRUE(dxf.EndSection());
    EXPECT_TRUE(dxf.Close());
    // None of the refused entity calls wrote a LINE into the file.
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("a.dxf")).find("LINE"), std::string::npos);
}

TEST(DxfFileWrite, AnUnfinishedDrawingLeavesNoFileAndKeepsTheOldOne) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("old.dxf"), "old drawing");
    {
        CDxfFileWrite dxf;
        ASSERT_TRUE(dxf.Create(dir.file(L"old.dxf").GetString(), false));
        EXPECT_TRUE(dxf.BeginSection(CDxfFileWrite::kSecEntities));
        // Close fails while a section is still open, and old.dxf keeps its earlier content.
        EXPECT_FALSE(dxf.Close()) << "the section was never ended";
    }
    {
        CDxfFileWrite dxf;
        ASSERT_TRUE(dxf.Create(dir.file(L"new.dxf").GetString(), false));
        EXPECT_TRUE(dxf.BeginSection(CDxfFileWrite::kSecEntities));
    }  // dropped without Close
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("old.dxf")), "old drawing");
    EXPECT_FALSE(Exists(dir.native("new.dxf")));
    // Only old.dxf remains, so neither writer left a temporary file.
    EXPECT_EQ(kvtest::RunCommand("ls -A '" + dir.path() + "'"), "old.dxf\n") << "no temporary file is left";

    CDxfFileWrite dxf;
    EXPECT_FALSE(dxf.Create(dir.file(L"missing/a.dxf").GetString(), false));
    EXPECT_FALSE(dxf.Create(dir.file(L"old.dxf/a.dxf").GetString(), false)) << "a file is no folder";
    // Create makes no directories, even when it fails.
    EXPECT_FALSE(Exists(dir.native("missing")));
}
