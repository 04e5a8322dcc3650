// Point record: type names, attachments, copies, stored forms; the point
// handle COneGPSPoint.
#include <gtest/gtest.h>

#include <cmath>

#include "model_fixture.h"

using namespace kvmodeltest;

namespace {

// Builds an antenna from a type and height, measured to slant, with H0 fixed at 0.1, so antennas
// can be compared whole after round trips.
CAntType Antenna(const wchar_t* type, float height) {
    CAntType a;
    a.strType = type;
    a.fHeight = height;
    a.nSurveyTo = CAntType::measureSlant;
    a.fH0 = 0.1f;
    return a;
}

// Builds a point that carries every attachment the record has: stake error, antenna, echo height
// and a DH block. It also has show option 0x0D and database row 42. Its type 1 plus the three
// attachment bits gives 0x80|0x40|0x20|1 = 225, the value the text form shows.
CPointArray FullRecord() {
    CGPSPoint pos;
    pos.XYHSet(XYH(3512345.678, 512345.125, 45.5));
    pos.vSetError(0.01, 0.02, 0.03);
    pos.vSetTime(2200, 1000);
    CPointArray p(pos, 1, L"桩号K1+200", L"TREE");
    p.vSetStakeError(0.011, -0.022, 0.033);
    p.vSetPtAntenna(Antenna(L"RTK-ANT", 1.8f));
    p.vSetEchoHeight(12.75);
    stDHProp prop;
    prop.nType = 3;
    prop.fBase = 2.5f;
    prop.strNote = L"施工基面";
    p.vSetDHProp(&prop);
    p.vSetShowPtOption(0x0D);
    p.vSetDbIndex(42);
    return p;
}

}  // namespace

// A new record is type 4 with show options 7, no database row and no attachments; a default
// stDHProp holds 100 in both its type and its base.
TEST(PointArray, NewRecordDefaults) {
    CPointArray p;
    EXPECT_EQ(p.uDataGetPtType(), 4);
    EXPECT_EQ(p.uGetShowPtOption(), 7);
    EXPECT_TRUE(p.bShowPoint());
    EXPECT_EQ(p.nGetDbIndex(), 0);
    EXPECT_FALSE(p.bHasDHProp());
    EXPECT_EQ(p.pGetDHProp(), nullptr);
    EXPECT_EQ(p.pGetPtAntenna(), nullptr);
    XYH e;
    double echo;
    EXPECT_FALSE(p.bGetError(e));
    EXPECT_FALSE(p.bGetEchoHeight(echo));
    EXPECT_EQ(p.m_GPSPoint.GetCodType(), 2);
    stDHProp prop;
    EXPECT_EQ(prop.nType, 100);
    EXPECT_EQ(prop.fBase, 100.0f);
    EXPECT_TRUE(prop.strNote.IsEmpty());
}

// The name follows the process-wide language set by nSetLang: 1 gives English, 2 traditional and 0
// simplified. strGetPointTypeEng always gives the fixed English spelling, which differs for some
// types. The attachment bits don't change a known name, so 0x84 names like 4. An unknown type
// prints the whole byte, so 0xB8 shows as 184.
TEST(PointArray, TypeNamesInEveryLanguage) {
    DatumStateGuard guard;
    struct Case {
        BYTE type;
        const wchar_t* english;
        const wchar_t* fixed;
        const wchar_t* simplified;
        const wchar_t* traditional;
    };
    const Case cases[] = {
        {0, L"Topo point", L"Topo point", L"地形点", L"地形點"},
        {1, L"Asstaked point", L"Asstaked point", L"放样点", L"放様點"},
        {4, L"Normal keyed point", L"Keyed point normal", L"正常键入点", L"正常鍵入點"},
        {0x84, L"Normal keyed point", L"Keyed point normal", L"正常键入点", L"正常鍵入點"},
        {12, L"Fast static point", L"Faststatic point", L"快速静态点", L"快速靜態點"},
        {13, L"Base station point", L"Laser point", L"基准站点", L"基準站點"},
        {23, L"Traverse point", L"Traverse point", L"导线点", L"導綫點"},
        {27, L"Comma point", L"Comma point", L"文件点", L"文件點"},
        {24, L"new:24", L"Unkonwn:24", L"未知:24", L"未知:24"},
        {0xB8, L"new:184", L"Unkonwn:184", L"未知:184", L"未知:184"},
        {31, L"new:31", L"Unkonwn:31", L"未知:31", L"未知:31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        CPointArray p;
        p.vSetPointType(c.type);
        // The language setting is global, which is why the guard restores it when the test ends.
        nSetLang(1);
        EXPECT_EQ(p.strGetPointType(), c.english);
        nSetLang(2);
        EXPECT_EQ(p.strGetPointType(), c.traditional);
        EXPECT_EQ(p.strGetPointTypeEng(), c.fixed);
        nSetLang(0);
        EXPECT_EQ(p.strGetPointType(), c.simplified);
    }
}

// Each attachment setter ORs its flag into the type byte, so type 4 becomes 0xE4 while
// uGetPointype still reports 4. vSetPointType then overwrites the whole byte, yet the stake error
// stays, so the bits and the held blocks can disagree.
TEST(PointArray, AttachmentsSetTheirBitsAndTypeWritesTheWholeByte) {
    CPointArray p;
    p.vSetStakeError(1, 2, 3);
    p.vSetPtAntenna(Antenna(L"A", 1.0f));
    p.vSetEchoHeight(4);
    EXPECT_EQ(p.uDataGetPtType(), 0x80 | 0x40 | 0x20 | 4);
    EXPECT_EQ(p.uGetPointype(), 4);
    p.vSetPointType(4);
    EXPECT_EQ(p.uDataGetPtType(), 4);
    XYH e;
    EXPECT_TRUE(p.bGetError(e));  // the attachments stay
    EXPECT_EQ(e.h, 3.0);
}

// vSetShowPoint changes only bit 0x04 of the show options: 0xF7 becomes 0xF3 and back again.
TEST(PointArray, ShowBitLeavesTheOtherBitsAlone) {
    CPointArray p;
    p.vSetShowPtOption(0xF7);
    p.vSetShowPoint(FALSE);
    EXPECT_EQ(p.uGetShowPtOption(), 0xF3);
    EXPECT_FALSE(p.bShowPoint());
    p.vSetShowPoint(TRUE);
    EXPECT_EQ(p.uGetShowPtOption(), 0xF7);
}

// Assignment takes the name, type, database row and show options from the source. For each
// attachment the bare source lacks, the target keeps its own antenna, stake error, echo height and
// DH block.
TEST(PointArray, AssignmentKeepsAttachmentsTheSourceLacks) {
    const CPointArray full = FullRecord();
    CPointArray bare(CGPSPoint(), 0, L"P2", L"");
    CPointArray target = full;
    target = bare;
    EXPECT_EQ(target.m_strName, L"P2");
    EXPECT_EQ(target.uDataGetPtType(), 0);
    EXPECT_EQ(target.nGetDbIndex(), 0);
    EXPECT_EQ(target.uGetShowPtOption(), 7);
    ASSERT_NE(target.pGetPtAntenna(), nullptr);  // the target's antenna stays
    EXPECT_EQ(target.pGetPtAntenna()->strType, L"RTK-ANT");
    XYH e;
    EXPECT_TRUE(target.bGetError(e));
    double echo;
    EXPECT_TRUE(target.bGetEchoHeight(echo));
    ASSERT_NE(target.pGetDHProp(), nullptr);
    EXPECT_EQ(target.pGetDHProp()->strNote, L"施工基面");

    // The copy constructor and vReplace both give the full source's stored bytes, and the copy
    // keeps row 42 and show option 0x0D.
    CPointArray copy(full);
    EXPECT_EQ(copy.nGetDbIndex(), 42);
    EXPECT_EQ(copy.uGetShowPtOption(), 0x0D);
    EXPECT_EQ(StoreBytes(copy), [&] { CPointArray f = full; return StoreBytes(f); }());
    CPointArray replaced;
    replaced.vReplace(full);
    EXPECT_EQ(StoreBytes(replaced), StoreBytes(copy));
}

// The expected layout of a record with no attachments is: int version 1, then name and code as
// tagged strings, then the type byte, then the position's own archive bytes. After those come int
// 0, where a full record writes 1 before its DH block, and the show byte 7.
TEST(PointArray, ArchiveBytesOfABareRecord) {
    CPointArray p(CGPSPoint(), 4, L"P1", L"C");
    ByteBuilder expected;
    expected << int(1);
    expected.Text(u"P1").Text(u"C");
    expected << BYTE(4);
    Bytes position = StoreBytes(p.m_GPSPoint);
    expected.bytes.insert(expected.bytes.end(), position.begin(), position.end());
    expected << int(0) << BYTE(7);
    EXPECT_EQ(StoreBytes(p), expected.bytes);
}

// With every attachment, the three stake-error doubles follow the type byte 0xE1 and the antenna
// bytes follow the position. Then int 1 introduces the DH base, type and note, and the echo-height
// double comes just before the show byte.
TEST(PointArray, ArchiveBytesWithEveryAttachment) {
    CPointArray p = FullRecord();
    ByteBuilder expected;
    expected << int(1);
    expected.Text(u"桩号K1+200").Text(u"TREE");
    expected << BYTE(0x80 | 0x40 | 0x20 | 1) << 0.011 << -0.022 << 0.033;
    Bytes position = StoreBytes(p.m_GPSPoint);
    expected.bytes.insert(expected.bytes.end(), position.begin(), position.end());
    CAntType antenna = *p.pGetPtAntenna();
    Bytes ant = StoreBytes(antenna);
    expected.bytes.insert(expected.bytes.end(), ant.begin(), ant.end());
    expected << int(1) << 2.5f << BYTE(3);
    expected.Text(u"施工基面");
    expected << 12.75 << BYTE(0x0D);
    EXPECT_EQ(StoreBytes(p), expected.bytes);

    // Loading and storing again gives the same bytes; the database row, 42 in the source, is read
    // back as 0.
    CPointArray back;
    LoadBytes(back, expected.bytes);
    EXPECT_EQ(StoreBytes(back), expected.bytes);
    EXPECT_EQ(back.nGetDbIndex(), 0);  // the database row is not stored
}

TEST(PointArray, StoringAnnouncesExactlyTheAttachmentsThatExist) {
    // Type written 4: the bits come back when the blocks exist ...
    CPointArray p = FullRecord();
    p.vSetPointType(4);
    const Bytes bytes = StoreBytes(p);
    // Storing rebuilds this record's type byte from the attachments it holds: 0x40 and 0x20 are
    // set again but 0x80 is not, while the copy loaded from those bytes shows all three.
    EXPECT_EQ(p.uDataGetPtType(), 0x40 | 0x20 | 4);
    CPointArray back;
    LoadBytes(back, bytes);
    EXPECT_EQ(back.uDataGetPtType(), 0x80 | 0x40 | 0x20 | 4);
    XYH e;
    EXPECT_TRUE(back.bGetError(e));
    // ... and bits without their blocks are not announced.
    CPointArray bare;
    // 0xE0|9 claims all three attachments but holds none; storing drops the claims, so the archive
    // reads back as plain 9.
    bare.vSetPointType(0xE0 | 9);
    CPointArray back2;
    LoadBytes(back2, StoreBytes(bare));
    EXPECT_EQ(back2.uDataGetPtType(), 9);
    kvtest::TempDir dir;
    CPointArray back3;
    // The text form of the same bare record reads back with only 0x20 added to type 9.
    ASSERT_TRUE(ReadText(dir, back3, WriteText(dir, bare)));
    EXPECT_EQ(back3.uDataGetPtType(), 0x20 | 9);  // the echo height is not in the text form
}

// Every prefix of a full archive, from empty to one byte short, must throw CArchiveException. The
// failed load must leave the target's stored form and its row 5 exactly as before.
TEST(PointArray, TruncatedArchiveThrowsAndChangesNothing) {
    const Bytes full = [] {
        CPointArray p = FullRecord();
        return StoreBytes(p);
    }();
    CPointArray before(CGPSPoint(), 4, L"OLD", L"X");
    before.vSetDbIndex(5);
    const Bytes beforeBytes = StoreBytes(before);
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Each cut starts from a fresh copy of the old record, so one failed load cannot hide a
        // change made by another.
        CPointArray target = before;
        EXPECT_THROW(LoadBytes(target, Bytes(full.begin(), full.begin() + static_cast<long>(cut))),
                     CArchiveException);
        EXPECT_EQ(StoreBytes(target), beforeBytes);
        EXPECT_EQ(target.nGetDbIndex(), 5);
    }
}

// Loading a type-0 record clears the DH block, whose presence the archive records on its own. The
// antenna is not announced by the type byte, so it is not touched.
TEST(PointArray, LoadingReplacesAnnouncedAttachmentsOnly) {
    CPointArray withAll = FullRecord();
    CPointArray plain(CGPSPoint(), 0, L"N", L"");
    CPointArray target = withAll;
    LoadBytes(target, StoreBytes(plain));
    EXPECT_EQ(target.uDataGetPtType(), 0);
    EXPECT_FALSE(target.bHasDHProp());
    EXPECT_EQ(target.pGetDHProp(), nullptr);
    EXPECT_NE(target.pGetPtAntenna(), nullptr);  // not announced: left as it was
}

// Text written in languages 1, 2 and 5 differs only in its labels; language 5 gives the same
// simplified label as 0. Each text must still read back under language 1 with name, code, type
// 225, stake error, antenna and position intact. The echo height is the one part lost.
TEST(PointArray, TextFormRoundTripsInEveryLanguage) {
    DatumStateGuard guard;
    kvtest::TempDir dir;
    const CPointArray p = FullRecord();
    struct Case {
        int lang;
        const char* nameLabel;
    };
    const Case cases[] = {{1, "Point name:"}, {2, "點名:"}, {5, "点名:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        nSetLang(c.lang);
        const std::string text = WriteText(dir, p);
        const std::vector<std::string> lines = Lines(text);
        EXPECT_EQ(lines[2], c.nameLabel);
        EXPECT_EQ(lines[3], "桩号K1+200");
        EXPECT_EQ(lines[7], "225");
        // The stake error's x, y and h labels take a line each.
        EXPECT_EQ(lines[9], "x:");
        EXPECT_EQ(lines[10], "0.011");
        EXPECT_EQ(lines[11], "y:");
        EXPECT_EQ(lines[12], "-0.022");
        EXPECT_EQ(lines[13], "h:");
        EXPECT_EQ(lines[14], "0.033");
        nSetLang(1);
        CPointArray back;
        ASSERT_TRUE(ReadText(dir, back, text));
        EXPECT_EQ(back.m_strName, p.m_strName);
        EXPECT_EQ(back.m_strCode, L"TREE");
        EXPECT_EQ(back.uDataGetPtType(), 225);
        XYH e;
        ASSERT_TRUE(back.bGetError(e));
        EXPECT_EQ(e.x, 0.011);
        EXPECT_EQ(e.y, -0.022);
        EXPECT_EQ(e.h, 0.033);
        ASSERT_NE(back.pGetPtAntenna(), nullptr);
        EXPECT_FALSE(*back.pGetPtAntenna() != *p.pGetPtAntenna());
        EXPECT_EQ(StoreBytes(back.m_GPSPoint), [&] { CGPSPoint g = p.m_GPSPoint; return StoreBytes(g); }());
        double echo;
        EXPECT_FALSE(back.bGetEchoHeight(echo));  // not in the text form
    }
}

// With type 4 the writer leaves out the "Asstaked error:" section, so the record read back has no
// stake error even though the source had one.
TEST(PointArray, TypeFourDropsTheStakeErrorFromTheText) {
    kvtest::TempDir dir;
    CPointArray p = FullRecord();
    p.vSetPointType(4);
    const std::string text = WriteText(dir, p);
    EXPECT_EQ(text.find("Asstaked error:"), std::string::npos);
    CPointArray back;
    ASSERT_TRUE(ReadText(dir, back, text));
    XYH e;
    EXPECT_FALSE(back.bGetError(e));
}

// A failed text read must leave the target's stored form unchanged.
TEST(PointArray, TextReadingRefusesOtherVersionsAndShortText) {
    kvtest::TempDir dir;
    const CPointArray p = FullRecord();
    const std::string good = WriteText(dir, p);
    CPointArray before(CGPSPoint(), 4, L"OLD", L"X");
    const Bytes beforeBytes = StoreBytes(before);

    std::string v2 = good;
    // The first line that holds only 1 is taken as the version line; changing it to 2 must make
    // the read fail.
    v2.replace(v2.find("\r\n1\r\n"), 5, "\r\n2\r\n");
    CPointArray target = before;
    EXPECT_FALSE(ReadText(dir, target, v2));
    EXPECT_EQ(StoreBytes(target), beforeBytes);
    // Each cut to whole lines, from none up to one line short of the full text, must fail.
    const size_t total = LineCount(good);
    for (size_t n = 0; n < total; ++n) {
        SCOPED_TRACE(n);
        CPointArray t = before;
        EXPECT_FALSE(ReadText(dir, t, FirstLines(good, n)));
        EXPECT_EQ(StoreBytes(t), beforeBytes);
    }
}

// ---- point handle --------------------------------------------------------

class OneGPSPoint : public ::testing::Test {
protected:
    // Sets a known state: no new datum, the Gauss 117 system, no geoid model, direction 0 and zero
    // global shift. The station is type 2 with shift (10, -20, 0.5). gridPos is the grid form of
    // the WGS-84 point at 31.5°N 117.25°E and 52 m, converted with no shift, so gridPoint and
    // wgsPoint describe one place in two coordinate families.
    void SetUp() override {
        pSetNewDatum(nullptr);
        SetSystem(GaussSystem117());
        SetEgm(nullptr);
        vSetDir(0);
        SetShiftPar(0, 0, 0);
        ref.m_uRefPtType = 2;
        ref.m_Shiftxyh = XYH(10.0, -20.0, 0.5);
        CGPSPoint wgs;
        wgs.BLH84Set(BLH(Rad(31.5), Rad(117.25), 52.0));
        gridPos.XYHSet(wgs.XYHGet());
        gridPoint = CPointArray(gridPos, 0, L"G", L"");
        wgsPoint = CPointArray(wgs, 0, L"W", L"");
    }
    // Declared first, so it is built before the other members and restores the library state after
    // they are gone.
    DatumStateGuard guard;
    CRefPt ref;
    CGPSPoint gridPos;
    CPointArray gridPoint;
    CPointArray wgsPoint;
};

// A default handle has neither station nor point, so every query returns false; linking a station
// with a null point still answers nothing.
TEST_F(OneGPSPoint, UnlinkedHandleAnswersNothing) {
    COneGPSPoint h;
    XYH xyh;
    BLH blh;
    XYZ xyz;
    EXPECT_FALSE(h.bXYHGet(xyh));
    EXPECT_FALSE(h.bBLHGet(blh));
    EXPECT_FALSE(h.bBLH84Get(blh));
    EXPECT_FALSE(h.bXYZ84Get(xyz));
    EXPECT_FALSE(h.bBLH84GetNNoOffset(blh));
    h.vLink(&ref, nullptr);
    EXPECT_FALSE(h.bXYHGet(xyh));
}

// With station type 0, a handle answers only the family its position was stored in. A grid point
// gives XYH only, and a local geodetic point gives BLH only. Either WGS-84 form gives the three
// WGS-84 queries. The grid answer is exactly the stored x.
TEST_F(OneGPSPoint, StationWithoutShiftAnswersOnlyTheStoredFamily) {
    ref.m_uRefPtType = 0;
    struct Case {
        const char* what;
        CPointArray* point;
        bool grid, local, wgs;
    };
    CPointArray localPoint(CGPSPoint(), 0, L"L", L"");
    localPoint.m_GPSPoint.BLHSet(BLH(0.5, 2.0, 3.0));
    CPointArray ecefPoint(CGPSPoint(), 0, L"E", L"");
    ecefPoint.m_GPSPoint.XYZ84Set(wgsPoint.m_GPSPoint.XYZ84Get());
    const Case cases[] = {
        {"grid", &gridPoint, true, false, false},
        {"local geodetic", &localPoint, false, true, false},
        {"WGS-84 geodetic", &wgsPoint, false, false, true},
        {"WGS-84 Earth-centred", &ecefPoint, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COneGPSPoint h(ref, *c.point);
        XYH xyh;
        BLH blh;
        XYZ xyz;
        EXPECT_EQ(h.bXYHGet(xyh) != 0, c.grid);
        EXPECT_EQ(h.bBLHGet(blh) != 0, c.local);
        EXPECT_EQ(h.bBLH84Get(blh) != 0, c.wgs);
        EXPECT_EQ(h.bXYZ84Get(xyz) != 0, c.wgs);
        EXPECT_EQ(h.bBLH84GetNNoOffset(blh) != 0, c.wgs);
    }
    COneGPSPoint h(ref, gridPoint);
    XYH xyh;
    ASSERT_TRUE(h.bXYHGet(xyh));
    EXPECT_EQ(xyh.x, [&] { double x; gridPos.Get_X_Y_H(&x, nullptr, nullptr); return x; }());
}

// bBLH84Get on a grid point converts with the station's shift in place of the global one, then
// puts the outside shift (1, 1, 1) back. bBLH84GetNNoOffset converts with no shift, so it returns
// the surveyed WGS-84 position.
TEST_F(OneGPSPoint, GridPointWgs84AppliesTheStationShiftNoOffsetAppliesNone) {
    const XYH outside(1, 1, 1);
    SetShiftPar(outside);
    COneGPSPoint h(ref, gridPoint);
    BLH shifted, plain;
    ASSERT_TRUE(h.bBLH84Get(shifted));
    EXPECT_EQ(GetShiftPar(), outside);
    ASSERT_TRUE(h.bBLH84GetNNoOffset(plain));
    EXPECT_EQ(GetShiftPar(), outside);

    // The reference value comes from the library's own conversion with the station shift set
    // globally, after which the outside shift is set again.
    SetShiftPar(ref.m_Shiftxyh);
    const BLH withShift = gridPos.BLH84Get();
    SetShiftPar(outside);
    EXPECT_NEAR(shifted.B, withShift.B, 1e-12);
    EXPECT_NEAR(shifted.L, withShift.L, 1e-12);
    EXPECT_NEAR(shifted.H, withShift.H, 1e-6);
    // Without a shift the grid value goes back to the surveyed WGS-84 position.
    const BLH wgs = wgsPoint.m_GPSPoint.BLH84Get();
    EXPECT_NEAR(plain.B, wgs.B, 1e-10);
    EXPECT_NEAR(plain.L, wgs.L, 1e-10);
    EXPECT_NEAR(plain.H, wgs.H, 1e-4);
    EXPECT_GT(std::fabs(shifted.B - plain.B), 1e-7);

    // The stored grid value is answered too, and the outside shift is back.
    XYH xyh;
    ASSERT_TRUE(h.bXYHGet(xyh));
    EXPECT_EQ(GetShiftPar(), outside);
}

// vOwnCopies makes the handle hold its own copies of station and point. Copying an owning handle
// makes new copies again, so clearing the original with vInit leaves the copy usable.
// Self-assignment and vOwnCopies from the handle's own objects must still leave point G in place.
TEST_F(OneGPSPoint, CopiesOfAnOwningHandleOwnTheirOwnObjects) {
    COneGPSPoint owner;
    owner.vOwnCopies(ref, gridPoint);
    EXPECT_TRUE(owner.bOwns());
    EXPECT_NE(owner.pGetRefPt(), &ref);
    COneGPSPoint copy;
    copy = owner;
    EXPECT_TRUE(copy.bOwns());
    EXPECT_NE(copy.pGetRefPt(), owner.pGetRefPt());
    EXPECT_NE(copy.pGetPointArray(), owner.pGetPointArray());
    EXPECT_EQ(copy.pGetPointArray()->m_strName, L"G");
    owner.vInit();
    EXPECT_EQ(owner.pGetRefPt(), nullptr);
    XYH xyh;
    EXPECT_TRUE(copy.bXYHGet(xyh));
    const auto& same = copy;
    copy = same;
    EXPECT_TRUE(copy.bOwns());
    copy.vOwnCopies(*copy.pGetRefPt(), *copy.pGetPointArray());  // copies of its own objects
    EXPECT_EQ(copy.pGetPointArray()->m_strName, L"G");
    COneGPSPoint fromCopy(copy);
    EXPECT_TRUE(fromCopy.bOwns());

    // A linking source gives links; the standalone flag does not travel.
    COneGPSPoint linked(ref, gridPoint);
    COneGPSPoint target;
    target.vSetAlone(wgsPoint.m_GPSPoint);
    target = linked;
    EXPECT_FALSE(target.bOwns());
    EXPECT_FALSE(target.bAlone());
    EXPECT_EQ(target.pGetRefPt(), &ref);
    EXPECT_EQ(target.pGetPointArray(), &gridPoint);
}

// vSetAlone embeds a position that the handle answers from with no linked point: grid x equals the
// stored value, and WGS-84 latitude comes back as 31.5°.
TEST_F(OneGPSPoint, StandaloneUsesTheEmbeddedPositionAndAlwaysAnswers) {
    COneGPSPoint h;
    h.vSetAlone(gridPos);
    XYH xyh;
    ASSERT_TRUE(h.bXYHGet(xyh));
    double x;
    gridPos.Get_X_Y_H(&x, nullptr, nullptr);
    EXPECT_EQ(xyh.x, x);
    BLH blh;
    ASSERT_TRUE(h.bBLH84Get(blh));
    EXPECT_NEAR(blh.B, Rad(31.5), 1e-10);

    // A linked station of type 0 does not block the embedded WGS-84 position from converting to
    // grid, and the global shift stays zero.
    ref.m_uRefPtType = 0;  // no usable shift: still answered
    h.vLink(&ref, nullptr);
    h.vSetAlone(wgsPoint.m_GPSPoint);
    ASSERT_TRUE(h.bXYHGet(xyh));
    EXPECT_EQ(GetShiftPar(), XYH());

    // With type 2 the station's shift is added to the converted grid value, so x differs from the
    // plain conversion by 10 and y by -20. The global shift is zero again afterwards.
    ref.m_uRefPtType = 2;  // the station's shift applies to converted forms
    ASSERT_TRUE(h.bXYHGet(xyh));
    const XYH plain = wgsPoint.m_GPSPoint.XYHGet();
    EXPECT_NEAR(xyh.x - plain.x, 10.0, 1e-6);
    EXPECT_NEAR(xyh.y - plain.y, -20.0, 1e-6);
    EXPECT_EQ(GetShiftPar(), XYH());
}
