// Stored position: defaults, presence bits, copies, archive bytes, text form
// in the three label languages, and the conversion chains.
#include <gtest/gtest.h>

#include <cmath>

#include "model_fixture.h"

using namespace kvmodeltest;

namespace {

// Builds a grid-form (form 2) record with all four optional blocks set, so its flags byte is 0xF2.
// The form sits in the low two bits, and 0x80 precision, 0x40 time, 0x20 PDOP and 0x10 satellites
// are presence bits. Position type, differential delay and count are plain fields with no bit.
CGPSPoint FullPoint() {
    CGPSPoint p;
    p.XYHSet(XYH(3512345.678, 512345.125, 45.5));
    p.vSetError(0.012, 0.015, 0.031);
    p.vSetTime(2190, 345600250);
    p.vSetPDOP(1.75f);
    p.vSetSatElev(17, 12.5f);
    p.vSetPosType(4);
    p.vSetDiffDelay(1.25f);
    p.vSetCount(9);
    return p;
}

// Compares archive bytes rather than fields, so every written field and presence bit takes part.
// The count is not archived and so is not compared.
void ExpectSameStoredForm(CGPSPoint& a, CGPSPoint& b) {
    EXPECT_EQ(StoreBytes(a), StoreBytes(b));
}

}  // namespace

TEST(GPSPoint, NewRecordIsGridAtOriginWithoutBlocks) {
    CGPSPoint p;
    double x = 1, y = 1, h = 1;
    p.Get_X_Y_H(&x, &y, &h);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(h, 0.0);
    // Form 2 is the grid form, and no presence bit is set in the flags byte.
    EXPECT_EQ(p.GetCodType(), 2);
    EXPECT_EQ(p.uGetCoordType(), CGPSPoint::kGrid);
    EXPECT_EQ(p.nGetPosType(), 0);
    // 99.9 is the default differential delay. It is written to archive and text for any record
    // that never set one.
    EXPECT_FLOAT_EQ(p.fGetDiffDelay(), 99.9f);
    EXPECT_EQ(p.GetCount(), 0u);
    XYH e(7, 7, 7);
    PointTime t;
    t.usGPSWeek = 5;
    float pdop = 3.0f;
    SatElev s;
    s.uSat = 3;
    EXPECT_FALSE(p.bGetError(e));
    EXPECT_FALSE(p.bGetTime(t));
    EXPECT_FALSE(p.bGetPDOP(pdop));
    EXPECT_FALSE(p.bGetSatElev(s));
    // Outputs stay untouched when a block is absent.
    EXPECT_EQ(e.x, 7.0);
    EXPECT_EQ(t.usGPSWeek, 5);
    EXPECT_EQ(pdop, 3.0f);
    EXPECT_EQ(s.uSat, 3);
}

TEST(GPSPoint, CoordinateSettersWriteTheWholeFlagsByte) {
    struct Case {
        const char* what;
        std::function<void(CGPSPoint&)> set;
        BYTE form;
    };
    // Each form code is the whole flags byte the setter leaves behind: 0 for BLH84Set, 1 for
    // BLHSet, 2 for XYHSet, 3 for XYZ84Set.
    const Case cases[] = {
        {"BLH84Set", [](CGPSPoint& p) { p.BLH84Set(BLH(0.5, 2.0, 10.0)); }, 0},
        {"BLHSet", [](CGPSPoint& p) { p.BLHSet(BLH(0.5, 2.0, 10.0)); }, 1},
        {"XYHSet", [](CGPSPoint& p) { p.XYHSet(XYH(0.5, 2.0, 10.0)); }, 2},
        {"XYZ84Set", [](CGPSPoint& p) { p.XYZ84Set(XYZ(0.5, 2.0, 10.0)); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGPSPoint p = FullPoint();
        // Starting from 0xF2 shows that the setter clears all four presence bits, not only the low
        // two.
        ASSERT_EQ(p.GetCodType(), 0xF2);
        c.set(p);
        EXPECT_EQ(p.GetCodType(), c.form);
        double x, y, h;
        p.Get_X_Y_H(&x, &y, &h);
        EXPECT_EQ(x, 0.5);
        EXPECT_EQ(y, 2.0);
        EXPECT_EQ(h, 10.0);
        // Blocks stay allocated though no longer announced.
        float pdop = 0;
        // The getter answers from the allocated block even with its bit cleared. Storing is what
        // consults the bit, as the PDOP test below shows.
        EXPECT_TRUE(p.bGetPDOP(pdop));
        EXPECT_EQ(pdop, 1.75f);
    }
}

TEST(GPSPoint, RawTripleAndFlagsLeaveEachOtherAlone) {
    CGPSPoint p = FullPoint();
    // Set_X_Y_H writes only the triple and leaves the flags byte alone. uSetCodType then returns
    // the previous byte, 0xF2.
    p.Set_X_Y_H(1, 2, 3);
    EXPECT_EQ(p.GetCodType(), 0xF2);
    EXPECT_EQ(p.uSetCodType(0x01), 0xF2);
    EXPECT_EQ(p.GetCodType(), 0x01);
    double x, y, h;
    p.Get_X_Y_H(&x, &y, &h);
    // 1 + 2 + 3 shows the flags change left the triple untouched.
    EXPECT_EQ(x + y + h, 6.0);
}

TEST(GPSPoint, PdopSetBeforeTheCoordinateIsKeptButNotWritten) {
    kvtest::TempDir dir;
    CGPSPoint plain;
    plain.XYHSet(XYH(10, 20, 30));
    CGPSPoint p;
    // vSetPDOP allocates the block and announces it, but the later XYHSet rewrites the flags byte
    // to 2. The value survives in memory while archive and text leave it out.
    p.vSetPDOP(2.5f);
    p.XYHSet(XYH(10, 20, 30));
    float pdop = 0;
    EXPECT_TRUE(p.bGetPDOP(pdop));
    EXPECT_EQ(pdop, 2.5f);
    EXPECT_EQ(p.GetCodType(), 2);
    EXPECT_EQ(StoreBytes(p), StoreBytes(plain));
    const std::string text = WriteText(dir, p);
    EXPECT_EQ(text, WriteText(dir, plain, L"plain.txt"));
    // No PDOP label appears at all, not even an empty one.
    EXPECT_EQ(text.find("PDOP"), std::string::npos);
}

TEST(GPSPoint, AssignmentCopiesOnlyAnnouncedBlocksAndKeepsTheRest) {
    CGPSPoint source;
    source.vSetPDOP(9.0f);                  // allocated ...
    source.XYHSet(XYH(1, 2, 3));            // ... but no longer announced
    source.vSetTime(100, 2000);             // announced
    source.vSetCount(4);
    source.vSetPosType(5);
    source.vSetDiffDelay(2.0f);

    CGPSPoint target;
    target.vSetPDOP(1.0f);
    target.vSetError(0.1, 0.2, 0.3);
    // Flags, position type, delay and count come across. Only blocks whose bit is set in the
    // source are copied. A block announced only in the target keeps the target's value.
    target = source;

    EXPECT_EQ(target.GetCodType(), source.GetCodType());
    EXPECT_EQ(target.GetCount(), 4u);
    EXPECT_EQ(target.nGetPosType(), 5);
    EXPECT_EQ(target.fGetDiffDelay(), 2.0f);
    float pdop = 0;
    ASSERT_TRUE(target.bGetPDOP(pdop));
    EXPECT_EQ(pdop, 1.0f);  // the source's unannounced PDOP did not travel
    XYH e;
    ASSERT_TRUE(target.bGetError(e));  // a block the source lacks stays
    EXPECT_EQ(e.y, 0.2);
    PointTime t;
    ASSERT_TRUE(target.bGetTime(t));
    EXPECT_EQ(t.usGPSWeek, 100);
    EXPECT_EQ(t.ulMillisecs, 2000u);

    CGPSPoint copy(FullPoint());
    CGPSPoint full = FullPoint();
    // A copy-constructed record stores the same bytes as one built directly.
    ExpectSameStoredForm(copy, full);
    const auto& same = copy;
    copy = same;  // self-assignment keeps everything
    ExpectSameStoredForm(copy, full);
}

TEST(GPSPoint, ArchiveBytesWithoutOptionalBlocks) {
    CGPSPoint p;
    p.XYHSet(XYH(3512345.678, 512345.125, 45.5));
    p.vSetCount(77);  // not part of the archive
    ByteBuilder expected;
    // Without blocks the record is 4 + 1 + 24 + 4 + 4 = 37 bytes: version, flags byte, triple,
    // position type and delay. The count of 77 is not included.
    expected << int(1) << BYTE(2) << 3512345.678 << 512345.125 << 45.5 << int(0) << 99.9f;
    EXPECT_EQ(StoreBytes(p), expected.bytes);
}

TEST(GPSPoint, ArchiveBytesWithEveryOptionalBlock) {
    CGPSPoint p = FullPoint();
    ByteBuilder expected;
    // Blocks follow the triple in bit order from 0x80 down to 0x10. Position type and delay come
    // last.
    expected << int(1) << BYTE(0xF2) << 3512345.678 << 512345.125 << 45.5;
    expected << 0.012 << 0.015 << 0.031;           // precision
    expected << WORD(2190) << DWORD(345600250);    // time
    expected << 1.75f;                             // PDOP
    expected << BYTE(17) << 12.5f;                 // satellites, mask
    expected << int(4) << 1.25f;                   // position type, differential delay
    EXPECT_EQ(StoreBytes(p), expected.bytes);

    CGPSPoint back;
    LoadBytes(back, expected.bytes);
    EXPECT_EQ(StoreBytes(back), expected.bytes);
    // The count is not archived, so a loaded record keeps a fresh record's 0.
    EXPECT_EQ(back.GetCount(), 0u);
}

TEST(GPSPoint, ArchiveLoadingReadsTheBlocksEachBitAnnounces) {
    struct Case {
        BYTE flags;
        size_t extra;  // bytes of the optional blocks
    };
    // Block sizes are precision 3 doubles = 24, time WORD + DWORD = 6, PDOP float = 4, and
    // satellites BYTE + float = 5, so all four give 39. The form bits vary too, to show they
    // travel beside the presence bits.
    const Case cases[] = {{0x80 | 3, 24}, {0x40 | 0, 6}, {0x20 | 1, 4}, {0x10 | 2, 5}, {0xF0 | 3, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flags));
        CGPSPoint p;
        p.Set_X_Y_H(1, 2, 3);
        p.uSetCodType(static_cast<BYTE>(c.flags & 3));
        if (c.flags & 0x80) p.vSetError(0.1, 0.2, 0.3);
        if (c.flags & 0x40) p.vSetTime(1, 2);
        if (c.flags & 0x20) p.vSetPDOP(3);
        if (c.flags & 0x10) p.vSetSatElev(4, 5);
        const Bytes bytes = StoreBytes(p);
        // 4 version + 1 flags + 24 triple + blocks + 8 for position type and delay. For example,
        // 0xF3 gives 37 + 39 = 76 bytes.
        EXPECT_EQ(bytes.size(), 4 + 1 + 24 + c.extra + 8);
        CGPSPoint back;
        LoadBytes(back, bytes);
        // Loading restores the flags byte exactly as stored, form bits included.
        EXPECT_EQ(back.GetCodType(), c.flags);
        EXPECT_EQ(StoreBytes(back), bytes);
    }
}

TEST(GPSPoint, PresenceBitWithoutItsBlockIsNotWritten) {
    // A flags byte announcing blocks that do not exist would make the stored
    // form unreadable; only what is written is announced.
    CGPSPoint p;
    p.XYHSet(XYH(1, 2, 3));
    // uSetCodType sets presence bits without allocating any block, and storing skips a bit whose
    // block is missing.
    p.uSetCodType(0xF2);
    CGPSPoint plain;
    plain.XYHSet(XYH(1, 2, 3));
    EXPECT_EQ(StoreBytes(p), StoreBytes(plain));
    kvtest::TempDir dir;
    EXPECT_EQ(WriteText(dir, p), WriteText(dir, plain, L"plain.txt"));
}

TEST(GPSPoint, TruncatedArchiveThrowsAndChangesNothing) {
    const Bytes full = [] {
        CGPSPoint p = FullPoint();
        return StoreBytes(p);
    }();
    CGPSPoint before;
    before.BLH84Set(BLH(0.1, 0.2, 0.3));
    before.vSetPDOP(4.0f);
    const Bytes beforeBytes = StoreBytes(before);
    // Every prefix from empty to one byte short must throw CArchiveException. The target, first
    // loaded from a different record, must still store its earlier bytes exactly, so a failed load
    // leaves no partial change.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        CGPSPoint target;
        LoadBytes(target, beforeBytes);
        EXPECT_THROW(LoadBytes(target, Bytes(full.begin(), full.begin() + static_cast<long>(cut))),
                     CArchiveException);
        EXPECT_EQ(StoreBytes(target), beforeBytes);
    }
}

TEST(GPSPoint, TextFormReadsBackTheSameInEveryLanguage) {
    DatumStateGuard guard;
    kvtest::TempDir dir;
    struct Case {
        int lang;
        const char* versionLabel;
    };
    // Language 0 writes the same labels as language 3.
    const Case cases[] = {{1, "Point coordinate version:"}, {2, "點的坐標版本:"}, {3, "点的坐标版本:"}, {0, "点的坐标版本:"}};
    CGPSPoint p = FullPoint();
    // BLH84Set resets the flags to form 0 and drops FullPoint's announcements, so the setters
    // below announce their blocks again. That gives 0xF0, which is the 240 on the fourth line.
    // Position type 4 and delay 1.25 remain from FullPoint as plain fields.
    p.BLH84Set(BLH(0.5235987755982988, 2.0420352248333655, 45.123456789));
    p.vSetError(0.012, 0.015, 0.031);
    p.vSetTime(2190, 345600250);
    p.vSetPDOP(1.75f);
    p.vSetSatElev(17, 12.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        nSetLang(c.lang);
        const std::string text = WriteText(dir, p);
        const std::vector<std::string> lines = Lines(text);
        ASSERT_GE(lines.size(), 20u);
        EXPECT_EQ(lines[0], c.versionLabel);
        EXPECT_EQ(lines[1], "1");
        EXPECT_EQ(lines[3], "240");
        // Latitude in radians is printed with 20 decimals, enough to read back the identical
        // double.
        EXPECT_EQ(lines[4], "0.52359877559829881566");
        nSetLang(1);  // reading does not depend on the language in force
        CGPSPoint back;
        ASSERT_TRUE(ReadText(dir, back, text));
        EXPECT_EQ(back.GetCodType(), 0xF0);
        double x, y, h;
        back.Get_X_Y_H(&x, &y, &h);
        EXPECT_EQ(x, 0.5235987755982988);
        EXPECT_EQ(y, 2.0420352248333655);
        EXPECT_EQ(h, 45.123456789);
        XYH e;
        ASSERT_TRUE(back.bGetError(e));
        EXPECT_EQ(e.h, 0.031);
        PointTime t;
        ASSERT_TRUE(back.bGetTime(t));
        EXPECT_EQ(t.usGPSWeek, 2190);
        EXPECT_EQ(t.ulMillisecs, 345600250u);
        float pdop;
        ASSERT_TRUE(back.bGetPDOP(pdop));
        EXPECT_EQ(pdop, 1.75f);
        SatElev s;
        ASSERT_TRUE(back.bGetSatElev(s));
        EXPECT_EQ(s.uSat, 17);
        EXPECT_EQ(s.fElev, 12.5f);
        EXPECT_EQ(back.nGetPosType(), 4);
        EXPECT_EQ(back.fGetDiffDelay(), 1.25f);
    }
}

TEST(GPSPoint, EnglishTextFormLines) {
    DatumStateGuard guard;
    nSetLang(1);
    kvtest::TempDir dir;
    CGPSPoint p;
    p.XYHSet(XYH(1.5, -2.25, 3));
    p.vSetError(0.0125, 0.02, 0.03);
    p.vSetTime(12, 34);
    p.vSetPDOP(1.5f);
    p.vSetSatElev(8, 10.0f);
    // A negative position type is written as it is. The delay was never set, so 99.900 appears.
    p.vSetPosType(-1);
    // Lines end in CR LF. The triple is written with 20 decimals, while precision, PDOP and mask
    // use 3, so 0.0125 shows as 0.013. 242 is the flags byte 0xF2 in decimal, and the last four
    // labels carry no colon.
    const std::string expected =
        "Point coordinate version:\r\n1\r\nPoint type:\r\n242\r\n"
        "1.50000000000000000000\r\n-2.25000000000000000000\r\n3.00000000000000000000\r\n"
        "Point precision:\r\n0.013\r\n0.020\r\n0.030\r\n"
        "Save time:\r\nGPS week:\r\n12\r\nGPS time(ms):\r\n34\r\n"
        "PDOP value:\r\n1.500\r\n"
        "SVs\r\n8\r\nElevation mask\r\n10.000\r\n"
        "Pos_Type\r\n-1\r\nDiff delay\r\n99.900\r\n";
    EXPECT_EQ(WriteText(dir, p), expected);
}

TEST(GPSPoint, TextReadingRefusesOtherVersionsAndShortText) {
    kvtest::TempDir dir;
    CGPSPoint p = FullPoint();
    const std::string good = WriteText(dir, p);
    const size_t total = LineCount(good);

    CGPSPoint before;
    before.BLHSet(BLH(0.1, 0.2, 0.3));
    before.vSetSatElev(5, 6.0f);
    const Bytes beforeBytes = StoreBytes(before);

    std::string v2 = good;
    // The first CR LF 1 CR LF is the version line right after its label, and version 2 must be
    // refused.
    v2.replace(v2.find("\r\n1\r\n"), 5, "\r\n2\r\n");
    CGPSPoint target;
    LoadBytes(target, beforeBytes);
    EXPECT_FALSE(ReadText(dir, target, v2));
    EXPECT_EQ(StoreBytes(target), beforeBytes);

    // Each prefix of whole lines, from none up to one line short, must be refused and leave the
    // target's stored bytes unchanged.
    for (size_t n = 0; n < total; ++n) {
        SCOPED_TRACE(n);
        LoadBytes(target, beforeBytes);
        EXPECT_FALSE(ReadText(dir, target, FirstLines(good, n)));
        EXPECT_EQ(StoreBytes(target), beforeBytes);
    }
    // A value line without a number is refused too.
    std::string bad = good;
    // The 4 before the Diff delay label is the position type. Replacing it with x makes that value
    // line non-numeric.
    bad.replace(bad.find("\r\n4\r\nDiff"), 5, "\r\nx\r\n");
    LoadBytes(target, beforeBytes);
    EXPECT_FALSE(ReadText(dir, target, bad));
    EXPECT_EQ(StoreBytes(target), beforeBytes);
}

// ---- conversions ---------------------------------------------------------

class GPSPointConversion : public ::testing::Test {
protected:
    // Puts the shared conversion state into a known start: no new-form datum, the Gauss system
    // around meridian 117, no geoid model, direction 0 and zero shift. The tests below change
    // these globals.
    void SetUp() override {
        pSetNewDatum(nullptr);
        SetSystem(GaussSystem117());
        SetEgm(nullptr);
        vSetDir(0);
        SetShiftPar(0, 0, 0);
    }
    DatumStateGuard guard;
    // 31.5 N, 117.25 E, 52 m, which lies a quarter degree east of the central meridian.
    const BLH wgs{Rad(31.5), Rad(117.25), 52.0};
};

TEST_F(GPSPointConversion, FormsAgreeWithoutShift) {
    CGPSPoint geo;
    geo.BLH84Set(wgs);
    const XYZ ecef = geo.XYZ84Get();
    const XYH grid = geo.XYHGet();
    EXPECT_GT(grid.x, 3400000.0);
    // A quarter degree of longitude at 31.5° is about 111.3 km × 0.25 × cos 31.5° ≈ 23.7 km east
    // of the 500000 m false easting. The 200 m tolerance absorbs the projection's scale.
    EXPECT_NEAR(grid.y, 500000.0 + 23800.0, 200.0);

    CGPSPoint fromEcef;
    fromEcef.XYZ84Set(ecef);
    CGPSPoint fromGrid;
    fromGrid.XYHSet(grid);
    CGPSPoint fromLocal;
    fromLocal.BLHSet(geo.BLHGet());
    // Each form, set from another form's output, must convert back to the same grid, WGS-84
    // geodetic and Earth-centred values.
    for (CGPSPoint* p : {&fromEcef, &fromGrid, &fromLocal}) {
        const XYH g = p->XYHGet();
        EXPECT_NEAR(g.x, grid.x, 1e-6);
        EXPECT_NEAR(g.y, grid.y, 1e-6);
        EXPECT_NEAR(g.h, grid.h, 1e-6);
        const BLH b = p->BLH84Get();
        EXPECT_NEAR(b.B, wgs.B, 1e-10);
        EXPECT_NEAR(b.L, wgs.L, 1e-10);
        EXPECT_NEAR(b.H, wgs.H, 1e-5);
        const XYZ e = p->XYZ84Get();
        EXPECT_NEAR(e.X, ecef.X, 1e-5);
        EXPECT_NEAR(e.Y, ecef.Y, 1e-5);
        EXPECT_NEAR(e.Z, ecef.Z, 1e-5);
    }
    // WGS-84 Earth-centred against an independent closed form.
    const double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
    // N is the prime vertical radius. Then X = (N + H)·cos B·cos L and Z = (N(1 − e²) + H)·sin B.
    const double n = a / std::sqrt(1 - e2 * std::sin(wgs.B) * std::sin(wgs.B));
    EXPECT_NEAR(ecef.X, (n + wgs.H) * std::cos(wgs.B) * std::cos(wgs.L), 1e-6);
    EXPECT_NEAR(ecef.Z, (n * (1 - e2) + wgs.H) * std::sin(wgs.B), 1e-6);
}

TEST_F(GPSPointConversion, GridFormIgnoresTheShiftOtherFormsIncludeIt) {
    CGPSPoint geo;
    geo.BLH84Set(wgs);
    const XYH plain = geo.XYHGet();
    CGPSPoint ecef;
    ecef.XYZ84Set(geo.XYZ84Get());
    CGPSPoint local;
    local.BLHSet(geo.BLHGet());
    CGPSPoint grid;
    grid.XYHSet(XYH(100.0, 200.0, 300.0));

    const XYH shift(1.25, -2.5, 0.75);
    // The shift is installed only after the unshifted grid was taken, so each difference isolates
    // it.
    SetShiftPar(shift);
    // A grid-form record returns its stored triple, and the shift is not applied to it.
    const XYH g = grid.XYHGet();
    EXPECT_EQ(g.x, 100.0);
    EXPECT_EQ(g.y, 200.0);
    EXPECT_EQ(g.h, 300.0);
    for (CGPSPoint* p : {&geo, &ecef, &local}) {
        SCOPED_TRACE(int(p->uGetCoordType()));
        const XYH s = p->XYHGet();
        EXPECT_NEAR(s.x - plain.x, shift.x, 1e-6);
        EXPECT_NEAR(s.y - plain.y, shift.y, 1e-6);
        EXPECT_NEAR(s.h - plain.h, shift.h, 1e-6);
    }
    // Converting changes nothing in the record.
    double x, y, h;
    geo.Get_X_Y_H(&x, &y, &h);
    // Form 0 keeps latitude in x, so x is still the radian value that was set.
    EXPECT_EQ(x, wgs.B);
    EXPECT_EQ(geo.GetCodType(), 0);
}

TEST_F(GPSPointConversion, DefParUsesTheGivenSystemWithoutShiftAndRestoresTheState) {
    CGPSPoint geo;
    geo.BLH84Set(wgs);

    // The same grid through the current state with central meridian 120.
    SYSTEM_PARAMETERS other = GaussSystem117();
    other.dL0 = Rad(120.0);
    SetSystem(other);
    // A reference grid through meridian 120 with zero shift, the system the classic datum below
    // describes.
    const XYH expected = geo.XYHGet();
    SetSystem(GaussSystem117());

    CDatum classic;
    classic.vSetL0(Rad(120.0));
    CDatumNew modern;
    modern.dA = 6378137.0;
    CEgmModule egm;
    SetEgm(&egm);
    // A nonzero shift, an EGM module and the 117 system are all in force during the DefPar calls.
    // All must be back afterwards.
    SetShiftPar(5.0, 6.0, 7.0);
    const SYSTEM_PARAMETERS before = GetCurSystem();

    // Matching the zero-shift reference shows that XYHGetDefPar leaves out the current 5, 6, 7
    // shift.
    const XYH viaClassic = geo.XYHGetDefPar(classic);
    EXPECT_NEAR(viaClassic.x, expected.x, 1e-6);
    EXPECT_NEAR(viaClassic.y, expected.y, 1e-6);
    EXPECT_NEAR(viaClassic.h, expected.h, 1e-6);
    const XYH viaNew = geo.XYHGetDefPar(modern);
    {
        // SetShiftPar and pSetNewDatum return the previous values. This lets the block install the
        // new-form datum with zero shift by hand and then put both back.
        const XYH shiftNow = SetShiftPar(0, 0, 0);
        CDatumNew* installedNow = pSetNewDatum(&modern);
        const XYH direct = geo.XYHGet();
        pSetNewDatum(installedNow);
        SetShiftPar(shiftNow);
        EXPECT_NEAR(viaNew.x, direct.x, 1e-9);
        EXPECT_NEAR(viaNew.y, direct.y, 1e-9);
        EXPECT_GT(std::fabs(viaNew.y - expected.y), 1000.0);  // another central meridian
    }

    const SYSTEM_PARAMETERS after = GetCurSystem();
    // Compares the whole current system struct byte for byte.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(pGetNewDatum(), nullptr);
    EXPECT_EQ(pGetEgm(), &egm);
    const XYH shift = GetShiftPar();
    EXPECT_EQ(shift.x, 5.0);
    EXPECT_EQ(shift.y, 6.0);
    EXPECT_EQ(shift.h, 7.0);

    // A grid-form record answers its stored triple in any system.
    CGPSPoint grid;
    grid.XYHSet(XYH(1, 2, 3));
    // Returns the stored y of 2 and leaves no new-form datum installed afterwards.
    EXPECT_EQ(grid.XYHGetDefPar(modern).y, 2.0);
    EXPECT_EQ(pGetNewDatum(), nullptr);
}

TEST_F(GPSPointConversion, DefParRestoresAnInstalledNewFormSystem) {
    CDatumNew installed;
    pSetNewDatum(&installed);
    CDatumNew other;
    CGPSPoint geo;
    geo.BLH84Set(wgs);
    // The call must put back the datum that was installed before it, not reset to none.
    geo.XYHGetDefPar(other);
    EXPECT_EQ(pGetNewDatum(), &installed);
    // Clears the pointer to a local datum before that datum goes out of scope.
    pSetNewDatum(nullptr);
}
