// Calibration library: the name rules with their messages in every language,
// editing the list of pairs, and the archive and text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "common/archive_roundtrip.h"
#include "common/language_scope.h"
#include "common/temp_dir.h"
#include "kvrtk/geometry/point_check.h"

namespace {

// Puts a language in force for one scope.
using LangScope = kvtest::LanguageScope;

// Takes the latitude and longitude in degrees and converts them to radians before storing, so
// 30.5° becomes about 0.5323 rad. The defaults put every GPS point at one spot, so only the name,
// the code "gps" and the type kTopo tell two defaulted points apart.
CPointArray Gps(const wchar_t* name, double latDeg = 30.5, double lonDeg = 114.3, double h = 20.0) {
    CGPSPoint pos;
    pos.BLH84Set(BLH(latDeg * std::numbers::pi / 180.0, lonDeg * std::numbers::pi / 180.0, h));
    return CPointArray(pos, CPointArray::kTopo, CString(name), CString(L"gps"));
}

// Builds a keyed control point from plane coordinates. The defaults are 3375000, 528000 and 15,
// and the code is "ctl". The stored-form tests read these values back and compare them bit for
// bit.
CPointArray Grid(const wchar_t* name, double x = 3375000.0, double y = 528000.0, double h = 15.0) {
    CGPSPoint pos;
    pos.XYHSet(XYH(x, y, h));
    return CPointArray(pos, CPointArray::kControlKeyed, CString(name), CString(L"ctl"));
}

// Both points keep their default positions, so pairs built here differ only in their names and use
// type. Names prints the default kUseBoth as 3, kUseHorizontal as 2, kUseVertical as 1 and
// kUseNone as 0.
CPointPair Pair(const wchar_t* gps, const wchar_t* grid, BYTE use = CPointPair::kUseBoth) {
    return CPointPair(Gps(gps), Grid(grid), use);
}

// Lists the pairs in stored order as "gps/grid:use", joined by single spaces. An empty library
// gives an empty string, which the huge-count text case relies on.
std::wstring Names(const CPointCheck& check) {
    std::wstring out;
    for (int i = 0; i < check.nGetPairCount(); ++i) {
        const CPointPair* p = check.pGetPointPair(i);
        if (!out.empty()) out += L" ";
        out += p->m_GPSPoint.m_strName.str() + L"/" + p->m_GridPoint.m_strName.str() + L":" +
               std::to_wstring(p->m_uUseType);
    }
    return out;
}

// Every field that the stored forms carry must come back.
void ExpectSamePoint(const CPointArray& a, const CPointArray& b) {
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_strCode, b.m_strCode);
    EXPECT_EQ(a.uDataGetPtType(), b.uDataGetPtType());
    EXPECT_EQ(a.m_GPSPoint.GetCodType(), b.m_GPSPoint.GetCodType());
    // The coordinates are compared with EXPECT_EQ rather than a tolerance, so any rounding in a
    // stored form makes the test fail.
    double ax, ay, ah, bx, by, bh;
    a.m_GPSPoint.Get_X_Y_H(&ax, &ay, &ah);
    b.m_GPSPoint.Get_X_Y_H(&bx, &by, &bh);
    EXPECT_EQ(ax, bx);
    EXPECT_EQ(ay, by);
    EXPECT_EQ(ah, bh);
}

// Asserts the counts first so the loop never indexes past the end of the shorter library. It also
// compares the calibration index and each pair's use type.
void ExpectSameLibrary(const CPointCheck& a, const CPointCheck& b) {
    ASSERT_EQ(a.nGetPairCount(), b.nGetPairCount());
    EXPECT_EQ(a.nGetCalIndex(), b.nGetCalIndex());
    for (int i = 0; i < a.nGetPairCount(); ++i) {
        const CPointPair* pa = a.pGetPointPair(i);
        const CPointPair* pb = b.pGetPointPair(i);
        EXPECT_EQ(pa->m_uUseType, pb->m_uUseType);
        ExpectSamePoint(pa->m_GPSPoint, pb->m_GPSPoint);
        ExpectSamePoint(pa->m_GridPoint, pb->m_GridPoint);
    }
}

// A library of three pairs with every use type but "none" and one with it.
void Fill(CPointCheck& check) {
    // The grid coordinates use the fractions .125, .5, .25 and .75, which are exact binary
    // fractions.
    CPointPair a(Gps(L"G1", 30.50, 114.30, 21.5), Grid(L"K1", 3375000.125, 528000.5, 15.25), CPointPair::kUseBoth);
    CPointPair b(Gps(L"G2", 30.51, 114.31, 22.5), Grid(L"K2", 3376100.0, 528960.75, 16.0), CPointPair::kUseHorizontal);
    CPointPair c(Gps(L"G3", 30.49, 114.32, 23.5), Grid(L"K3", 3373900.5, 529920.0, 17.75), CPointPair::kUseNone);
    // Only G1 carries an error triple. The current-form archive test checks that it comes back
    // through its middle value, 0.02.
    a.m_GPSPoint.m_GPSPoint.vSetError(0.01, 0.02, 0.03);
    // Adds the pairs with indices 0, 1 and 2. The library keeps the index of the last accepted
    // add, so after Fill nGetCalIndex is 2, the value the archive header shows.
    ASSERT_TRUE(check.bAddOnePointPair(a, 0));
    ASSERT_TRUE(check.bAddOnePointPair(b, 1));
    ASSERT_TRUE(check.bAddOnePointPair(c, 2));
}

using kvtest::Store;

// ------------------------------------------------------------- name rules

const wchar_t* const kSame[3] = {L"Both grid point and GPS point have the same name", L"网格点和GPS点的名称相同",
                                 L"網格點和GPS點的名稱相同"};
// The message tables are indexed by Lang.set: 0 is English, 1 simplified Chinese and 2 traditional
// Chinese. A kNoMessage entry marks a pair that must be accepted.
const wchar_t* const kGrid[3] = {L"Grid point has been used to calibration library", L"网格点已在校正库中使用",
                                 L"網格點已在校正庫中使用"};
const wchar_t* const kGps[3] = {L"GPS point has been used to calibration library", L"GPS点已在校正库中使用",
                                L"GPS點已在校正庫中使用"};
const wchar_t* const kNoMessage[3] = {nullptr, nullptr, nullptr};

// The cases show that names are compared without regard to case: "k9"/"K9" is refused, and "k2"
// clashes with K2. They also show that a name is checked against both kinds of name in the other
// pairs. When both the grid and the GPS name are taken, only the grid message appears.
TEST(PointCheckNames, RulesInOrderWithTheirMessagesInEveryLanguage) {
    struct Case {
        const char* what;
        const wchar_t* gps;
        const wchar_t* grid;
        const wchar_t* const* message;  // null entries: accepted
    };
    // The library holds G1/K1 and G2/K2.
    const Case cases[] = {
        {"own names differ only in case", L"k9", L"K9", kSame},
        {"own names equal and also used", L"K1", L"K1", kSame},
        {"grid name is another pair's grid name", L"G9", L"k2", kGrid},
        {"grid name is another pair's GPS name", L"G9", L"g1", kGrid},
        {"GPS name is another pair's GPS name", L"g2", L"K9", kGps},
        {"GPS name is another pair's grid name", L"k1", L"K9", kGps},
        {"grid and GPS both used: the grid rule comes first", L"G1", L"K2", kGrid},
        {"fresh names", L"G9", L"K9", kNoMessage},
    };
    struct Lang {
        int lang;
        int set;  // index into the text tables
        const wchar_t* caption;
    };
    // Language 1 is English with the caption "Prompt", 0 is simplified and 2 is traditional
    // Chinese. The order of the text tables differs from the order of the language numbers, hence
    // the separate set index.
    const Lang langs[] = {{1, 0, L"Prompt"}, {0, 1, L"提示"}, {2, 2, L"提示"}};
    for (const Lang& l : langs) {
        LangScope scope(l.lang);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " / language " + std::to_string(l.lang));
            // Each case builds a new library, so a pair accepted in one case cannot clash with the
            // next.
            CPointCheck check;
            CPointPair first = Pair(L"G1", L"K1");
            CPointPair second = Pair(L"G2", L"K2");
            // Indices 4 and 5 let the test tell apart an index left at 5 after a refusal from one
            // set to 7 on acceptance.
            ASSERT_TRUE(check.bAddOnePointPair(first, 4));
            ASSERT_TRUE(check.bAddOnePointPair(second, 5));
            // Empties the message log, so only messages raised by the tested add are counted.
            kvtest::ClearMessages();
            CPointPair pair = Pair(c.gps, c.grid);
            const int ok = check.bAddOnePointPair(pair, 7);
            // The accepted path: the pair is appended as the third one and the index becomes the 7
            // that was passed in.
            if (c.message[l.set] == nullptr) {
                EXPECT_TRUE(ok);
                EXPECT_TRUE(kvtest::Messages().empty());
                EXPECT_EQ(check.nGetPairCount(), 3);
                EXPECT_EQ(check.nGetCalIndex(), 7);
                continue;
            }
            // The refused path: exactly one message, with the localized text and caption.
            EXPECT_FALSE(ok);
            ASSERT_EQ(kvtest::Messages().size(), 1u);
            EXPECT_EQ(kvtest::Messages()[0].text, CString(c.message[l.set]));
            EXPECT_EQ(kvtest::Messages()[0].caption, CString(l.caption));
            // A refused pair changes nothing.
            EXPECT_EQ(Names(check), L"G1/K1:3 G2/K2:3");
            EXPECT_EQ(check.nGetCalIndex(), 5);
        }
    }
}

// Changing the caller's pair after adding it leaves the stored pair as it was. Names still shows
// G1/K1 with use 1, vertical.
TEST(PointCheckNames, AddedPairIsACopy) {
    CPointCheck check;
    CPointPair pair = Pair(L"G1", L"K1", CPointPair::kUseVertical);
    ASSERT_TRUE(check.bAddOnePointPair(pair, 0));
    pair.m_GPSPoint.m_strName = L"changed";
    pair.m_uUseType = CPointPair::kUseNone;
    EXPECT_EQ(Names(check), L"G1/K1:1");
}

// ------------------------------------------------------------- editing

TEST(PointCheckEdit, ReplacementAtAPosition) {
    // Language 1 is in force so the expected messages can be written in English.
    LangScope scope(1);
    struct Case {
        const char* what;
        int position;
        const wchar_t* gps;
        const wchar_t* grid;
        int expected;
        const wchar_t* names;
        int index;
        const wchar_t* message;
    };
    // bInsertOnePointPair replaces the pair at the position, so the count stays 3. The name rules
    // skip the pair being replaced, which is why "g2/k2" is accepted at position 1. Positions
    // outside 0..2 are refused without a message, and every refusal leaves the index at 2.
    const Case cases[] = {
        {"new names", 1, L"G5", L"K5", TRUE, L"G1/K1:3 G5/K5:2 G3/K3:3", 9, nullptr},
        {"same names as the pair it replaces", 1, L"g2", L"k2", TRUE, L"G1/K1:3 g2/k2:2 G3/K3:3", 9, nullptr},
        {"names of the pair at another position", 0, L"G3", L"K9", FALSE, L"G1/K1:3 G2/K2:3 G3/K3:3", 2,
         L"GPS point has been used to calibration library"},
        {"own names equal", 2, L"X", L"x", FALSE, L"G1/K1:3 G2/K2:3 G3/K3:3", 2,
         L"Both grid point and GPS point have the same name"},
        {"position past the end", 3, L"G5", L"K5", FALSE, L"G1/K1:3 G2/K2:3 G3/K3:3", 2, nullptr},
        {"negative position", -1, L"G5", L"K5", FALSE, L"G1/K1:3 G2/K2:3 G3/K3:3", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPointCheck check;
        // Adds G1/K1 to G3/K3 with indices 0 to 2, so the last accepted index is 2.
        for (int i = 1; i <= 3; ++i) {
            CPointPair p = Pair((L"G" + std::to_wstring(i)).c_str(), (L"K" + std::to_wstring(i)).c_str());
            ASSERT_TRUE(check.bAddOnePointPair(p, i - 1));
        }
        kvtest::ClearMessages();
        // The replacement uses kUseHorizontal, so a successful replacement shows up in Names as
        // use 2.
        CPointPair pair = Pair(c.gps, c.grid, CPointPair::kUseHorizontal);
        EXPECT_EQ(check.bInsertOnePointPair(c.position, pair, 9), c.expected);
        EXPECT_EQ(Names(check), c.names);
        EXPECT_EQ(check.nGetCalIndex(), c.index);
        if (c.message) {
            ASSERT_EQ(kvtest::Messages().size(), 1u);
            EXPECT_EQ(kvtest::Messages()[0].text, CString(c.message));
        } else {
            EXPECT_TRUE(kvtest::Messages().empty());
        }
    }
}

// The pair at position 0 keeps its vertical use (1), and the index still moves to the 5 passed in.
TEST(PointCheckEdit, ReplacingAPairWithItself) {
    CPointCheck check;
    CPointPair a = Pair(L"G1", L"K1", CPointPair::kUseVertical);
    CPointPair b = Pair(L"G2", L"K2");
    ASSERT_TRUE(check.bAddOnePointPair(a, 0));
    ASSERT_TRUE(check.bAddOnePointPair(b, 1));
    // The pair handed in is the one stored at the position: it is copied
    // before the old one is deleted.
    EXPECT_TRUE(check.bInsertOnePointPair(0, *check.pGetPointPair(0), 5));
    EXPECT_EQ(Names(check), L"G1/K1:1 G2/K2:3");
    EXPECT_EQ(check.nGetCalIndex(), 5);
}

// A new library has index -1, and removing from an empty library fails.
TEST(PointCheckEdit, RemovalAndTheEmptyIndex) {
    CPointCheck check;
    EXPECT_EQ(check.nGetCalIndex(), -1);
    EXPECT_FALSE(check.bRemoveOnePointPair(0));
    CPointPair a = Pair(L"G1", L"K1");
    CPointPair b = Pair(L"G2", L"K2");
    ASSERT_TRUE(check.bAddOnePointPair(a, 0));
    ASSERT_TRUE(check.bAddOnePointPair(b, 1));
    // Positions past the end and negative positions are refused.
    EXPECT_FALSE(check.bRemoveOnePointPair(2));
    EXPECT_FALSE(check.bRemoveOnePointPair(-1));
    EXPECT_TRUE(check.bRemoveOnePointPair(0));
    EXPECT_EQ(Names(check), L"G2/K2:3");
    EXPECT_EQ(check.nGetCalIndex(), 1);  // pairs left: the index stays
    // Removing the last pair resets the index to -1.
    EXPECT_TRUE(check.bRemoveOnePointPair(0));
    EXPECT_EQ(check.nGetPairCount(), 0);
    EXPECT_EQ(check.nGetCalIndex(), -1);

    // vRemoveAllPointPair also resets the index to -1, even though the last add set it to 4.
    ASSERT_TRUE(check.bAddOnePointPair(a, 3));
    ASSERT_TRUE(check.bAddOnePointPair(b, 4));
    check.vRemoveAllPointPair();
    EXPECT_EQ(check.nGetPairCount(), 0);
    EXPECT_EQ(check.nGetCalIndex(), -1);
    // Names of removed pairs may be used again.
    EXPECT_TRUE(check.bAddOnePointPair(a, 0));
}

// ------------------------------------------------------------- archive form

TEST(PointCheckArchive, CurrentFormRoundTripsWithItsLayout) {
    CPointCheck check;
    Fill(check);
    // Integers are laid out little-endian in four bytes, and the pair's use type follows as a
    // single byte.
    const std::vector<BYTE> bytes = Store(check);
    // int version 1, int index 2, int count 3, then the first pair: int 1, use 3.
    const BYTE head[] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 3};
    // Checks the size first so memcmp never reads past a short buffer.
    ASSERT_GE(bytes.size(), sizeof head);
    EXPECT_EQ(0, std::memcmp(bytes.data(), head, sizeof head));

    CMemFile mem(bytes);
    CArchive ar(&mem, CArchive::load);
    CPointCheck loaded;
    loaded.Serialize(ar);
    ExpectSameLibrary(check, loaded);
    XYH error;
    EXPECT_TRUE(loaded.pGetPointPair(0)->m_GPSPoint.m_GPSPoint.bGetError(error));
    EXPECT_EQ(error.y, 0.02);
    // Reading ended exactly at the end of the bytes, so the load consumed the whole stored form
    // and nothing more.
    EXPECT_EQ(mem.GetPosition(), mem.GetLength());
}

TEST(PointCheckArchive, EmptyLibraryRoundTrips) {
    CPointCheck check;
    const std::vector<BYTE> bytes = Store(check);
    // The expected bytes are version 1, then index -1 as 0xFFFFFFFF, then count 0: twelve bytes in
    // all, with no pair data.
    const BYTE expected[] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    ASSERT_EQ(bytes.size(), sizeof expected);
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof expected));
    CMemFile mem(bytes);
    CArchive ar(&mem, CArchive::load);
    CPointCheck loaded;
    loaded.Serialize(ar);
    ExpectSameLibrary(check, loaded);
}

// Writes the older layout by hand: index, count, then each pair's own Serialize. Serialize_Convert
// must read this layout back into the same library.
TEST(PointCheckArchive, OlderFormHasNoVersionWord) {
    CPointCheck check;
    Fill(check);
    // The older form: index, count, pairs.
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        ar << check.nGetCalIndex() << check.nGetPairCount();
        for (int i = 0; i < check.nGetPairCount(); ++i) check.pGetPointPair(i)->Serialize(ar);
        ar.Close();
    }
    CMemFile in(mem.Detach());
    CArchive ar(&in, CArchive::load);
    CPointCheck loaded;
    loaded.Serialize_Convert(ar);
    ExpectSameLibrary(check, loaded);
    EXPECT_EQ(in.GetPosition(), in.GetLength());
}

// Loading from an archive appends: the target's M1/N1 stays first, the loaded pairs follow, and
// the index becomes the loaded 2.
TEST(PointCheckArchive, LoadingAppendsToThePairsThere) {
    CPointCheck check;
    Fill(check);
    const std::vector<BYTE> bytes = Store(check);
    CPointCheck target;
    CPointPair mine = Pair(L"M1", L"N1");
    ASSERT_TRUE(target.bAddOnePointPair(mine, 0));
    CMemFile mem(bytes);
    CArchive ar(&mem, CArchive::load);
    target.Serialize(ar);
    EXPECT_EQ(Names(target), L"M1/N1:3 G1/K1:3 G2/K2:2 G3/K3:0");
    EXPECT_EQ(target.nGetCalIndex(), 2);
}

// Cut 6 falls inside the index word (bytes 4 to 7), and cut 20 falls after the first pair's
// version word and use byte (bytes 12 to 16). Each load must throw and still leave M1/N1 with
// index 8.
TEST(PointCheckArchive, TruncatedArchiveThrowsAndChangesNothing) {
    CPointCheck check;
    Fill(check);
    const std::vector<BYTE> bytes = Store(check);
    // Cut inside the header, inside the first pair and inside the last pair.
    for (size_t cut : {size_t(6), size_t(20), bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        CPointCheck target;
        CPointPair mine = Pair(L"M1", L"N1");
        ASSERT_TRUE(target.bAddOnePointPair(mine, 8));
        CMemFile mem(bytes.data(), cut);
        CArchive ar(&mem, CArchive::load);
        EXPECT_THROW(target.Serialize(ar), CArchiveException);
        EXPECT_EQ(Names(target), L"M1/N1:3");
        EXPECT_EQ(target.nGetCalIndex(), 8);
    }
}

TEST(PointCheckArchive, CountBeyondTheDataThrowsWithoutReservingIt) {
    // A corrupt count of two thousand million pairs: the read fails at the
    // end of the data instead of allocating for the count.
    const BYTE bytes[] = {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    CMemFile mem(bytes, sizeof bytes);
    CArchive ar(&mem, CArchive::load);
    CPointCheck target;
    EXPECT_THROW(target.Serialize(ar), CArchiveException);
    // After the throw the index read from the header, 0, has not been applied either.
    EXPECT_EQ(target.nGetPairCount(), 0);
    EXPECT_EQ(target.nGetCalIndex(), -1);
}

// ------------------------------------------------------------- text form

std::string WriteText(const CPointCheck& check, const kvtest::TempDir& dir, const char* name) {
    // Opens in text mode and returns the raw bytes, so tests can check exact line ends. EXPECT is
    // used rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    CStdioFileCe file;
    EXPECT_TRUE(file.Open(CString::FromUtf8(dir.native(name)), "wt"));
    check.vWriteFile(file);
    EXPECT_TRUE(file.Close());
    return kvtest::ReadFileBytes(dir.native(name));
}

// Returns bReadFile's result unchanged, so tests can compare it with TRUE or FALSE.
int ReadText(CPointCheck& check, const kvtest::TempDir& dir, const char* name) {
    CStdioFileCe file;
    EXPECT_TRUE(file.Open(CString::FromUtf8(dir.native(name)), "rt"));
    return check.bReadFile(file);
}

TEST(PointCheckText, RoundTripInEveryLanguage) {
    struct Case {
        int lang;
        const char* head;       // header lines, LF ends
        const char* pairHead;   // first pair block's first lines, CR LF ends
    };
    const Case cases[] = {
        {1, "Calibration version:\n1\nCalibration point index:\n2\nCalibration point number:\n3\n",
         "Point pair version:\r\n1\r\nPoint pair type:\r\n3\r\n"},
        {0, "校正点的版本:\n1\n校正点的索引:\n2\n校正点的组数:\n3\n", "校正点对的版本:\r\n1\r\n校正点对的类型:\r\n3\r\n"},
        {2, "校正點的版本:\n1\n校正點的索引:\n2\n校正點的組數:\n3\n", "校正點對的版本:\r\n1\r\n校正點對的類型:\r\n3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        kvtest::TempDir dir;
        CPointCheck check;
        Fill(check);
        std::string text;
        {
            // The language applies only while writing. The scope closes before the read, so the
            // labels go out in one language and are read back under another.
            LangScope scope(c.lang);
            text = WriteText(check, dir, "check.txt");
        }
        const std::string expected = std::string(c.head) + c.pairHead;
        EXPECT_EQ(text.substr(0, expected.size()), expected);
        // Read back under another language: labels are skipped whatever they say.
        LangScope other(c.lang == 1 ? 2 : 1);
        CPointCheck loaded;
        EXPECT_TRUE(ReadText(loaded, dir, "check.txt"));
        ExpectSameLibrary(check, loaded);
    }
}

// Once the last pair is removed, the index is -1 and the writer stops after the index line, with
// no count line and no pair blocks. Reading that form succeeds and leaves the reader's own pairs
// in place.
TEST(PointCheckText, EmptyIndexEndsTheFormWithoutPairBlocks) {
    LangScope scope(1);
    kvtest::TempDir dir;
    CPointCheck check;
    CPointPair only = Pair(L"G1", L"K1");
    ASSERT_TRUE(check.bAddOnePointPair(only, 0));
    ASSERT_TRUE(check.bRemoveOnePointPair(0));
    EXPECT_EQ(WriteText(check, dir, "empty.txt"), "Calibration version:\n1\nCalibration point index:\n-1\n");

    CPointCheck fresh;
    EXPECT_TRUE(ReadText(fresh, dir, "empty.txt"));
    EXPECT_EQ(fresh.nGetPairCount(), 0);
    EXPECT_EQ(fresh.nGetCalIndex(), -1);

    // The index -1 form leaves the pairs of the reader as they are.
    CPointCheck holder;
    CPointPair mine = Pair(L"M1", L"N1");
    ASSERT_TRUE(holder.bAddOnePointPair(mine, 4));
    EXPECT_TRUE(ReadText(holder, dir, "empty.txt"));
    EXPECT_EQ(Names(holder), L"M1/N1:3");
}

// Unlike the archive load, a text read drops the holder's M1/N1 and takes the file's index 2 in
// place of 7.
TEST(PointCheckText, ReadReplacesThePairsAndKeepsTheIndex) {
    LangScope scope(1);
    kvtest::TempDir dir;
    CPointCheck check;
    Fill(check);
    WriteText(check, dir, "check.txt");
    CPointCheck holder;
    CPointPair mine = Pair(L"M1", L"N1");
    ASSERT_TRUE(holder.bAddOnePointPair(mine, 7));
    EXPECT_TRUE(ReadText(holder, dir, "check.txt"));
    EXPECT_EQ(Names(holder), L"G1/K1:3 G2/K2:2 G3/K3:0");
    EXPECT_EQ(holder.nGetCalIndex(), 2);
}

TEST(PointCheckText, BadInput) {
    LangScope scope(1);
    kvtest::TempDir dir;
    CPointCheck source;
    Fill(source);
    const std::string good = WriteText(source, dir, "good.txt");
    const std::string head = "Calibration version:\n1\nCalibration point index:\n2\nCalibration point number:\n3\n";
    ASSERT_EQ(good.substr(0, head.size()), head);
    const std::string blocks = good.substr(head.size());
    // Split the blocks at their version labels.
    std::vector<std::string> block;
    for (size_t at = 0; at < blocks.size();) {
        // Searches from at + 1 so the label that starts the current block is not found again. The
        // last block runs to the end of the text.
        size_t next = blocks.find("Point pair version:", at + 1);
        if (next == std::string::npos) next = blocks.size();
        block.push_back(blocks.substr(at, next - at));
        at = next;
    }
    ASSERT_EQ(block.size(), 3u);
    std::string secondOfVersion2 = block[1];
    // The first "\r\n1\r\n" in a block is the value under "Point pair version:", so this turns
    // that block into version 2.
    secondOfVersion2.replace(secondOfVersion2.find("\r\n1\r\n"), 5, "\r\n2\r\n");

    struct Case {
        const char* what;
        std::string text;
        int expected;
        const wchar_t* names;  // null: the holder keeps its own pair
        int index;
    };
    // A bad header returns FALSE and leaves the holder with M1/N1 and index 6. Once the header is
    // good, the read returns TRUE with whatever whole version-1 blocks followed. A count of
    // 2000000000 with no blocks therefore empties the holder and sets index 0.
    const Case cases[] = {
        {"version 2", "Calibration version:\n2\nCalibration point index:\n2\n", FALSE, nullptr, 6},
        {"no version value", "Calibration version:\n", FALSE, nullptr, 6},
        {"empty file", "", FALSE, nullptr, 6},
        {"index not a number", "Calibration version:\n1\nCalibration point index:\nx\n", FALSE, nullptr, 6},
        {"count missing", "Calibration version:\n1\nCalibration point index:\n2\n", FALSE, nullptr, 6},
        {"count promises more blocks than there are", head + block[0] + block[1], TRUE, L"G1/K1:3 G2/K2:2", 2},
        {"a block of another version is skipped", head + block[0] + secondOfVersion2 + block[2], TRUE,
         L"G1/K1:3 G3/K3:0", 2},
        {"a block cut short", head + block[0] + block[1].substr(0, block[1].size() / 2), TRUE, L"G1/K1:3", 2},
        {"huge count at the end of the file",
         "Calibration version:\n1\nCalibration point index:\n0\nCalibration point number:\n2000000000\n", TRUE, L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::WriteFileBytes(dir.native("bad.txt"), c.text);
        CPointCheck holder;
        CPointPair mine = Pair(L"M1", L"N1");
        ASSERT_TRUE(holder.bAddOnePointPair(mine, 6));
        EXPECT_EQ(ReadText(holder, dir, "bad.txt"), c.expected);
        EXPECT_EQ(Names(holder), c.names ? std::wstring(c.names) : std::wstring(L"M1/N1:3"));
        EXPECT_EQ(holder.nGetCalIndex(), c.index);
    }
}

// Uses language 2 and non-ASCII names. After one block, bReadFile reports that the file is not at
// its end, and a second read then fails with atEnd set. The same pair then goes through the
// archive form.
TEST(PointPairForms, PairAloneRoundTrips) {
    LangScope scope(2);
    kvtest::TempDir dir;
    CPointPair pair(Gps(L"甲1", -33.9, 151.2, 42.125), Grid(L"乙1", 6243000.5, 334000.25, 40.5),
                    CPointPair::kUseVertical);
    {
        CStdioFileCe file;
        ASSERT_TRUE(file.Open(CString::FromUtf8(dir.native("pair.txt")), "wt"));
        pair.vWriteFile(file);
        ASSERT_TRUE(file.Close());
    }
    CPointPair text;
    {
        CStdioFileCe file;
        ASSERT_TRUE(file.Open(CString::FromUtf8(dir.native("pair.txt")), "rt"));
        BOOL atEnd = TRUE;
        EXPECT_TRUE(text.bReadFile(file, &atEnd));
        EXPECT_FALSE(atEnd);
        EXPECT_FALSE(text.bReadFile(file, &atEnd));
        EXPECT_TRUE(atEnd);
    }
    EXPECT_EQ(text.m_uUseType, CPointPair::kUseVertical);
    ExpectSamePoint(pair.m_GPSPoint, text.m_GPSPoint);
    ExpectSamePoint(pair.m_GridPoint, text.m_GridPoint);

    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        pair.Serialize(ar);
        ar.Close();
    }
    CMemFile in(mem.Detach());
    CArchive ar(&in, CArchive::load);
    CPointPair loaded;
    loaded.Serialize(ar);
    EXPECT_EQ(loaded.m_uUseType, CPointPair::kUseVertical);
    ExpectSamePoint(pair.m_GPSPoint, loaded.m_GPSPoint);
    ExpectSamePoint(pair.m_GridPoint, loaded.m_GridPoint);
}

}  // namespace
