// Reading and writing line text files in the encodings that job files come in.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kvrtk/platform/base/kvbase.h"
#include "common/temp_dir.h"
#include "kvrtk/platform/mfc/file.h"

namespace {

std::vector<std::wstring> ReadAllLines(const CString& path, CStdioFileCe::Encoding* enc = nullptr) {
    CStdioFileCe f;
    std::vector<std::wstring> lines;
    EXPECT_TRUE(f.Open(path, _T("rt"), 0));
    if (enc) *enc = f.GetEncoding();
    CString line;
    while (f.ReadString(line)) lines.push_back(line.str());
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(f.ReadString(line));  // stays at the end
    f.Close();
    return lines;
}

std::string Utf16Le(const std::wstring& text) {
    std::string out = "\xFF\xFE";
    for (wchar_t wc : text) {
        auto cp = static_cast<unsigned>(wc);
        auto put = [&out](unsigned u) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        };
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// Converts UTF-8 bytes to GB18030 with the system's iconv program.
std::string ToGb18030(const kvtest::TempDir& dir, const std::string& utf8) {
    kvtest::WriteFileBytes(dir.native("gb_in.txt"), utf8);
    int status = -1;
    kvtest::RunCommand("iconv -f UTF-8 -t GB18030 '" + dir.native("gb_in.txt") + "' > '" +
                           dir.native("gb_out.txt") + "'",
                       &status);
    EXPECT_EQ(status, 0);
    return kvtest::ReadFileBytes(dir.native("gb_out.txt"));
}

TEST(StdioFileCeRead, DetectsEncodingAndStripsLineEnds) {
    kvtest::TempDir dir;
    const std::wstring labels = L"点的坐标版本:\r\n1\r\n點的坐標版本:\n€ and 𝄞 x\nlast";
    const std::vector<std::wstring> expected = {L"点的坐标版本:", L"1", L"點的坐標版本:", L"€ and 𝄞 x", L"last"};
    const std::string utf8 = CString(labels).ToUtf8();
    struct Case {
        const char* name;
        std::string bytes;
        CStdioFileCe::Encoding encoding;
    };
    const std::vector<Case> cases = {
        {"utf8", utf8, CStdioFileCe::encUtf8},
        {"utf8 with BOM", "\xEF\xBB\xBF" + utf8, CStdioFileCe::encUtf8Bom},
        {"utf16le with BOM", Utf16Le(labels), CStdioFileCe::encUtf16Le},
        {"gb18030", ToGb18030(dir, utf8), CStdioFileCe::encGb18030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::WriteFileBytes(dir.native("in.txt"), c.bytes);
        CStdioFileCe::Encoding enc = CStdioFileCe::encNone;
        EXPECT_EQ(ReadAllLines(dir.file(L"in.txt"), &enc), expected);
        EXPECT_EQ(enc, c.encoding);
    }
}

TEST(StdioFileCeRead, GbFixtureOfChineseLabels) {
    // A GB18030 file as written by the older controllers (bytes made by iconv, committed).
    CStdioFileCe f;
    CString path = CString::FromUtf8(std::string(KVRTK_TEST_DATA) + "/base/labels_gb18030.txt");
    ASSERT_TRUE(f.Open(path, "rt", 0));
    EXPECT_EQ(f.GetEncoding(), CStdioFileCe::encGb18030);
    CString line;
    std::vector<std::wstring> got;
    while (f.ReadString(line)) got.push_back(line.str());
    const std::vector<std::wstring> expected = {L"点的坐标版本:", L"1", L"基准点的版本:", L"1",
                                                L"天线参数", L"3.1415"};
    EXPECT_EQ(got, expected);
}

TEST(StdioFileCeRead, LineShapes) {
    kvtest::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> lines;
    };
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"only a line end", "\n", {L""}},
        {"blank lines kept", "a\n\n\r\nb\n", {L"a", L"", L"", L"b"}},
        {"last line without end", "a\r\nb", {L"a", L"b"}},
        {"lone CR stays in the line", "a\rb\r\n", {L"a\rb"}},
        {"CR at the very end", "a\r", {L"a\r"}},
        {"BOM only", "\xEF\xBB\xBF", {}},
        {"UTF-16 BOM only", "\xFF\xFE", {}},
        {"NUL inside a line", std::string("a\0b\n", 4), {std::wstring(L"a\0b", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::WriteFileBytes(dir.native("in.txt"), c.bytes);
        EXPECT_EQ(ReadAllLines(dir.file(L"in.txt")), c.lines);
    }
}

TEST(StdioFileCeRead, MalformedBytesBecomeReplacementCharacters) {
    kvtest::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> lines;
    };
    const std::vector<Case> cases = {
        // After a UTF-8 mark the text stays UTF-8; bad bytes are marked, not fatal.
        {"bad byte after UTF-8 mark", "\xEF\xBB\xBF" "a\xFF" "b\n", {L"a\uFFFDb"}},
        {"truncated UTF-8 at the end", "\xEF\xBB\xBF" "a\xE4\xB8", {L"a\uFFFD"}},
        {"odd byte in UTF-16", std::string("\xFF\xFE" "a\0", 4) + "b", {L"a\uFFFD"}},
        {"lone low surrogate in UTF-16", std::string("\xFF\xFE\x00\xDC" "a\0", 6), {L"\uFFFDa"}},
        {"high surrogate at the end in UTF-16", std::string("\xFF\xFE" "a\0\x00\xD8", 6), {L"a\uFFFD"}},
        // Not UTF-8 and not GB18030 either: still read, line by line.
        {"truncated GB18030 four-byte form before a line end", "ok\n\x81\x30\n", {L"ok", L"\uFFFD0"}},
        {"bad GB18030 four-byte form", "ok\n\x81\x30\x81\nnext\n", {L"ok", L"\uFFFD0\uFFFD", L"next"}},
        {"GB18030 lead byte before a line end", "\xB5\xE3\x81\nX", {L"点\uFFFD", L"X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::WriteFileBytes(dir.native("in.txt"), c.bytes);
        EXPECT_EQ(ReadAllLines(dir.file(L"in.txt")), c.lines);
    }
}

TEST(StdioFileCeRead, CharactersAcrossReadBlocksInEveryEncoding) {
    // Long lines of multi-byte characters so that sequences straddle the
    // reader's internal block boundaries at every offset.
    kvtest::TempDir dir;
    std::wstring text;
    std::vector<std::wstring> expected;
    for (int i = 0; i < 3000; ++i) {
        std::wstring line;
        for (int k = 0; k < (i % 97) + 1; ++k) line += (k % 3 == 0) ? L"点" : (k % 3 == 1) ? L"a𝄞" : L"€";
        expected.push_back(line);
        text += line + (i % 2 ? L"\r\n" : L"\n");
    }
    const std::string utf8 = CString(text).ToUtf8();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"utf8", utf8}, {"utf16le", Utf16Le(text)}, {"gb18030", ToGb18030(dir, utf8)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 200000u);
        kvtest::WriteFileBytes(dir.native("in.txt"), c.bytes);
        EXPECT_EQ(ReadAllLines(dir.file(L"in.txt")), expected);
    }
}

TEST(StdioFileCeRead, BinaryGarbageReadsToTheEnd) {
    kvtest::TempDir dir;
    std::string bytes;
    unsigned state = 12345;
    for (int i = 0; i < 1 << 20; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(state >> 16));
    }
    for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF"), std::string("\xFF\xFE")}) {
        kvtest::WriteFileBytes(dir.native("bin.dat"), prefix + bytes);
        CStdioFileCe f;
        ASSERT_TRUE(f.Open(dir.file(L"bin.dat"), "rt", 0));
        CString line;
        size_t lines = 0;
        while (f.ReadString(line)) ++lines;
        EXPECT_GT(lines, 0u);
    }
}

TEST(StdioFileCeRead, OverlongLineComesInPieces) {
    kvtest::TempDir dir;
    const size_t extra = 1000;
    std::string bytes(static_cast<size_t>(CStdioFileCe::kMaxLineLength) + extra, 'a');
    bytes += "\nend\n";
    kvtest::WriteFileBytes(dir.native("long.txt"), bytes);
    CStdioFileCe f;
    ASSERT_TRUE(f.Open(dir.file(L"long.txt"), "rt", 0));
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line.GetLength(), CStdioFileCe::kMaxLineLength);
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(static_cast<size_t>(line.GetLength()), extra);
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, L"end");
    EXPECT_FALSE(f.ReadString(line));
}

TEST(StdioFileCeRead, NumbersLineByLine) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("n.txt"),
                           "3.25\r\n  -2e3\n+7\nPoint type:\n1,5\n12abc\n-0\n1e999\n"
                           "99999999999\n-99999999999\n42\n");
    CStdioFileCe f;
    ASSERT_TRUE(f.Open(dir.file(L"n.txt"), "rt", 0));
    int ok = -1;
    EXPECT_EQ(f.ReadDouble(&ok), 3.25);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(f.ReadDouble(&ok), -2000.0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(f.ReadInt(&ok), 7);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(f.ReadDouble(&ok), 0.0);  // a label line holds no number
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(f.ReadDouble(nullptr), 1.0);  // the number ends at the comma
    EXPECT_EQ(f.ReadLong(), 12);
    EXPECT_TRUE(std::signbit(f.ReadDouble(&ok)));
    EXPECT_TRUE(std::isinf(f.ReadDouble(&ok)));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(f.ReadInt(), std::numeric_limits<int>::max());  // too large: clamped
    EXPECT_EQ(f.ReadLong(), std::numeric_limits<LONG>::min());
    EXPECT_EQ(f.ReadInt(&ok), 42);
    // The end of the file: failure is reported, the value is zero.
    ok = 1;
    EXPECT_EQ(f.ReadDouble(&ok), 0.0);
    EXPECT_EQ(ok, 0);
    ok = 1;
    EXPECT_EQ(f.ReadInt(&ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(f.ReadDouble(nullptr), 0.0);
}

TEST(StdioFileCeRead, OpenFailures) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("x.txt"), "x\n");
    CStdioFileCe f;
    EXPECT_FALSE(f.Open(dir.file(L"missing.txt"), "rt", 0));
    EXPECT_FALSE(f.Open(CString::FromUtf8(dir.path()), "rt", 0));  // a folder
    EXPECT_FALSE(f.Open(dir.file(L"x.txt"), "a", 0));
    EXPECT_FALSE(f.Open(dir.file(L"x.txt"), "r+", 0));
    EXPECT_FALSE(f.Open(L"", "rt", 0));
    EXPECT_FALSE(f.Open(dir.file(L"no/such/folder/out.txt"), "wt", 0));
    EXPECT_FALSE(f.Open(CString::FromUtf8(dir.path()), "wt", 0));  // a folder cannot be replaced
    EXPECT_FALSE(f.IsOpen());
    CString line;
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_FALSE(f.WriteString(L"x"));
    // Backslashes separate folders too.
    std::wstring back = CString::FromUtf8(dir.path()).str() + L"\\x.txt";
    ASSERT_TRUE(f.Open(back.c_str(), _T("rt"), 0));
    EXPECT_FALSE(f.WriteString(L"not for writing"));
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, L"x");
}

TEST(StdioFileCeWrite, TextGoesOutUnchangedAsUtf8WithoutMark) {
    kvtest::TempDir dir;
    CStdioFileCe f;
    ASSERT_TRUE(f.Open(dir.file(L"out.txt"), _T("wt"), 0));
    EXPECT_TRUE(f.IsWriting());
    EXPECT_TRUE(f.WriteString(L"点的坐标版本:\r\n"));
    EXPECT_TRUE(f.WriteString(L"a"));
    EXPECT_TRUE(f.WriteString(L"b\n"));
    EXPECT_TRUE(f.WriteString(L""));
    EXPECT_TRUE(f.WriteString(nullptr));
    EXPECT_TRUE(f.WriteString(L"𝄞"));
    CString line;
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("out.txt")),
              "\xE7\x82\xB9\xE7\x9A\x84\xE5\x9D\x90\xE6\xA0\x87\xE7\x89\x88\xE6\x9C\xAC:\r\nab\n\xF0\x9D\x84\x9E");
}

TEST(StdioFileCeWrite, DoublesReadBackExactly) {
    kvtest::TempDir dir;
    const double values[] = {0.0, -0.0, 0.1, -2.5, 3.141592653589793, 0.5396823472539816, 1e-300,
                             DBL_MAX, DBL_MIN, 4.9e-324, 123456789.123456789, -6378137.0};
    {
        CStdioFileCe f;
        ASSERT_TRUE(f.Open(dir.file(L"d.txt"), "wt", 0));
        for (double v : values) EXPECT_TRUE(f.WriteDouble(v));
    }  // the destructor closes and commits
    CStdioFileCe f;
    ASSERT_TRUE(f.Open(dir.file(L"d.txt"), "rt", 0));
    for (double v : values) {
        int ok = 0;
        double r = f.ReadDouble(&ok);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(r, v);
        EXPECT_EQ(std::signbit(r), std::signbit(v));
    }
    int ok = 1;
    f.ReadDouble(&ok);
    EXPECT_EQ(ok, 0);
}

TEST(StdioFileCeWrite, TargetIsReplacedOnlyWhenClosed) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("job.txt"), "old\n");
    CStdioFileCe f;
    ASSERT_TRUE(f.Open(dir.file(L"job.txt"), "wt", 0));
    std::string big(200000, 'n');
    EXPECT_TRUE(f.WriteString(CString::FromUtf8(big)));
    EXPECT_TRUE(f.Flush());
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("job.txt")), "old\n");
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("job.txt")), big);
    // Reopening for writing a file already open closes the first one.
    ASSERT_TRUE(f.Open(dir.file(L"a.txt"), "wt", 0));
    f.WriteString(L"A");
    ASSERT_TRUE(f.Open(dir.file(L"b.txt"), "wt", 0));
    f.WriteString(L"B");
    f.Close();
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("a.txt")), "A");
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("b.txt")), "B");
    // An empty write still makes an empty file.
    ASSERT_TRUE(f.Open(dir.file(L"empty.txt"), "w", 0));
    f.Close();
    EXPECT_TRUE(kvFileExists(dir.file(L"empty.txt")));
    EXPECT_TRUE(f.Close());  // closing twice is harmless
}

TEST(StdioFileCeWrite, InvalidWideValuesBecomeReplacementCharacter) {
    kvtest::TempDir dir;
    CStdioFileCe f;
    ASSERT_TRUE(f.Open(dir.file(L"o.txt"), "wt", 0));
    const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'b', 0};
    f.WriteString(bad);
    f.Close();
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("o.txt")), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}

}  // namespace
