// Reference point: defaults, comparisons, the base shift, stored forms.
#include <gtest/gtest.h>

#include <cmath>

#include "model_fixture.h"

using namespace kvmodeltest;

namespace {

CAntType Antenna(const wchar_t* type, float height) {
    CAntType a;
    a.strType = type;
    a.nSurveyTo = CAntType::measureVertical;
    a.fHeight = height;
    a.fH2 = 0.0625f;
    return a;
}

CRefPt Station() {
    CRefPt r;
    r.m_uRefStationType = 5;
    r.m_strBaseID = L"基站-07";
    r.m_AntType = Antenna(L"HX-CSX601A", 1.5f);
    r.m_xyhBase = XYH(3486123.4561, 523456.7891, 31.2341);
    r.m_xyzGPSBase = XYZ(-2466102.1234, 4656208.5678, 3314401.9012);
    r.m_uRefPtType = 1;
    r.m_Shiftxyh = XYH(0.1234, -0.5678, 0.9012);
    return r;
}

XYZ Wgs84Ecef(const BLH& b) {
    XYZ x;
    CConvert().BLHtoXYZ(b.B, b.L, b.H, &x.X, &x.Y, &x.Z, false);
    return x;
}

void ExpectSame(const XYH& a, const XYH& b, double tol = 0.0) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.h, b.h, tol);
}

}  // namespace

TEST(RefPt, DefaultsAndInit) {
    CRefPt r;
    EXPECT_EQ(r.m_uRefStationType, 8);
    EXPECT_TRUE(r.m_strBaseID.IsEmpty());
    EXPECT_FALSE(r.m_AntType != CAntType());
    EXPECT_EQ(r.m_xyhBase, XYH());
    EXPECT_EQ(r.m_xyzGPSBase, XYZ());
    EXPECT_EQ(r.m_uRefPtType, 2);
    EXPECT_EQ(r.m_Shiftxyh, XYH());

    CRefPt s = Station();
    s.vInit();
    EXPECT_FALSE(s != r);

    CRefPt t = Station();
    t = XYZ(1, 2, 3);  // defaults, then the position
    EXPECT_EQ(t.m_uRefPtType, 2);
    EXPECT_TRUE(t.m_strBaseID.IsEmpty());
    EXPECT_TRUE(t == XYZ(1, 2, 3));
    EXPECT_FALSE(t == XYZ(1, 2, 3.001));
}

TEST(RefPt, AssignmentCopiesEveryStoredValue) {
    const CRefPt source = Station();
    CRefPt a;
    a = source;
    EXPECT_FALSE(a != source);
    CRefPt b;
    b = &source;
    EXPECT_FALSE(b != source);
    b = static_cast<const CRefPt*>(nullptr);  // a null source changes nothing
    EXPECT_FALSE(b != source);
    CRefPt c(source);
    EXPECT_FALSE(c != &source);
}

TEST(RefPt, InequalityNoticesEachValue) {
    const CRefPt base = Station();
    struct Case {
        const char* what;
        std::function<void(CRefPt&)> change;
    };
    const Case cases[] = {
        {"position", [](CRefPt& r) { r.m_xyzGPSBase.Z += 1e-9; }},
        {"ID", [](CRefPt& r) { r.m_strBaseID = L"基站-08"; }},
        {"antenna", [](CRefPt& r) { r.m_AntType.fH3 = 0.01f; }},
        {"reference type", [](CRefPt& r) { r.m_uRefPtType = 2; }},
        {"station type", [](CRefPt& r) { r.m_uRefStationType = 6; }},
        {"station grid", [](CRefPt& r) { r.m_xyhBase.h += 1e-9; }},
        {"shift", [](CRefPt& r) { r.m_Shiftxyh.x = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRefPt changed = base;
        EXPECT_FALSE(changed != base);
        c.change(changed);
        EXPECT_TRUE(changed != base);
        EXPECT_TRUE(changed != &base);
    }
    EXPECT_TRUE(base != static_cast<const CRefPt*>(nullptr));
}

TEST(RefPt, SameStationWithinFiveMillimetresAndEqualAntenna) {
    const CRefPt base = Station();
    struct Case {
        const char* what;
        XYZ delta;
        bool otherAntenna;
        bool same;
    };
    const Case cases[] = {
        {"identical", XYZ(0, 0, 0), false, true},
        {"4 mm on each axis", XYZ(0.004, -0.004, 0.004), false, true},
        {"6 mm in X", XYZ(0.006, 0, 0), false, false},
        {"6 mm in Y", XYZ(0, -0.006, 0), false, false},
        {"6 mm in Z", XYZ(0, 0, 0.006), false, false},
        {"other antenna", XYZ(0, 0, 0), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRefPt other = base;
        other.m_xyzGPSBase = other.m_xyzGPSBase + c.delta;
        other.m_strBaseID = L"another id";  // not part of the station identity
        other.m_uRefPtType = 0;
        if (c.otherAntenna) other.m_AntType.fHeight += 0.001f;
        EXPECT_EQ(base == &other, c.same);
        EXPECT_EQ(other == &base, c.same);
    }
    EXPECT_FALSE(base == static_cast<const CRefPt*>(nullptr));
    // The reference form compares positions only, exactly.
    CRefPt moved = base;
    moved.m_AntType.fHeight = 9;
    EXPECT_TRUE(moved == base);
    moved.m_xyzGPSBase.X += 0.001;
    EXPECT_FALSE(moved == base);
}

class RefPtShift : public ::testing::Test {
protected:
    void SetUp() override {
        pSetNewDatum(nullptr);
        SetSystem(GaussSystem117());
        SetEgm(nullptr);
        vSetDir(0);
        SetShiftPar(0, 0, 0);
    }
    // Grid of a WGS-84 Earth-centred position under the current state.
    static XYH GridOf(const XYZ& ecef) {
        CGPSPoint p;
        p.XYZ84Set(ecef);
        return p.XYHGet();
    }
    DatumStateGuard guard;
    const XYZ stationEcef = Wgs84Ecef(BLH(Rad(31.5), Rad(117.25), 52.0));
};

TEST_F(RefPtShift, NoShiftTypeRestoresThePreviousShiftAndFails) {
    const XYH before(1, 2, 3);
    SetShiftPar(before);
    CRefPt r = Station();
    r.m_uRefPtType = 0;
    XYH previous(9, 9, 9);
    EXPECT_FALSE(r.bComShiftPar(&previous));
    ExpectSame(previous, before);
    ExpectSame(GetShiftPar(), before);
    EXPECT_FALSE(r.bComShiftPar(nullptr));
    ExpectSame(GetShiftPar(), before);
}

TEST_F(RefPtShift, UnknownTypeKeepsThePreviousShiftAndSucceeds) {
    const XYH before(1, 2, 3);
    SetShiftPar(before);
    CRefPt r = Station();
    r.m_uRefPtType = 7;
    XYH previous;
    EXPECT_TRUE(r.bComShiftPar(&previous));
    ExpectSame(previous, before);
    ExpectSame(GetShiftPar(), before);
}

TEST_F(RefPtShift, GivenShiftIsInstalled) {
    SetShiftPar(1, 2, 3);
    CRefPt r = Station();
    r.m_uRefPtType = 2;
    XYH previous;
    EXPECT_TRUE(r.bComShiftPar(&previous));
    ExpectSame(previous, XYH(1, 2, 3));
    ExpectSame(GetShiftPar(), r.m_Shiftxyh);
    EXPECT_EQ(pGetRefPt(), &r);

    // A station on an unknown point contributes a zero shift.
    r.vSetGPSOnUnKnown();
    EXPECT_EQ(r.m_uRefPtType, 2);
    EXPECT_TRUE(r.bComShiftPar(nullptr));
    ExpectSame(GetShiftPar(), XYH());
}

TEST_F(RefPtShift, KnownPointShiftIsComputedWithSetUpNoiseRemoved) {
    SetShiftPar(7, 8, 9);  // must not influence the computed station grid
    CRefPt r = Station();
    r.m_uRefPtType = 1;
    r.m_xyzGPSBase = stationEcef;
    r.m_AntType = Antenna(L"ANT", 1.75f);
    SetShiftPar(0, 0, 0);
    const XYH computed = GridOf(stationEcef);
    SetShiftPar(7, 8, 9);
    // Known mark: 4 mm off in x (noise), 1.5 m in y, -2 m in height after the
    // antenna height is taken off.
    r.m_xyhBase = XYH(computed.x + 0.004, computed.y + 1.5, computed.h - 1.75 - 2.0);
    XYH previous;
    ASSERT_TRUE(r.bComShiftPar(&previous));
    ExpectSame(previous, XYH(7, 8, 9));
    EXPECT_EQ(r.m_Shiftxyh.x, 0.0);
    EXPECT_NEAR(r.m_Shiftxyh.y, 1.5, 1e-6);
    EXPECT_NEAR(r.m_Shiftxyh.h, -2.0, 1e-6);
    ExpectSame(GetShiftPar(), r.m_Shiftxyh);
    EXPECT_EQ(pGetRefPt(), &r);

    // Below the noise level on the negative side too.
    r.m_xyhBase = XYH(computed.x - 0.0049, computed.y + 0.0051, computed.h - 1.75);
    ASSERT_TRUE(r.bComShiftPar(nullptr));
    EXPECT_EQ(r.m_Shiftxyh.x, 0.0);
    EXPECT_NEAR(r.m_Shiftxyh.y, 0.0051, 1e-6);
    EXPECT_EQ(r.m_Shiftxyh.h, 0.0);
}

TEST_F(RefPtShift, PointPairShiftIsStoredNotInstalled) {
    const XYH installed(0.5, 0.25, -0.125);
    SetShiftPar(installed);
    CRefPt r = Station();
    r.m_uRefPtType = 0;
    r.m_xyzGPSBase = stationEcef;
    const BLH measured(Rad(31.51), Rad(117.26), 60.0);

    SetShiftPar(0, 0, 0);
    CGPSPoint m;
    m.BLH84Set(measured);
    const XYH projected = m.XYHGet();
    SetShiftPar(installed);

    const XYH known(projected.x + 10.0, projected.y - 20.0, projected.h + 0.003);
    r.vComShiftPar(known, measured);
    EXPECT_EQ(r.m_uRefPtType, 2);
    EXPECT_NEAR(r.m_Shiftxyh.x, 10.0, 1e-6);
    EXPECT_NEAR(r.m_Shiftxyh.y, -20.0, 1e-6);
    EXPECT_EQ(r.m_Shiftxyh.h, 0.0);
    ExpectSame(GetShiftPar(), installed);
    // Station grid: broadcast position under the installed shift, at the
    // antenna's phase-centre height.
    XYH station = GridOf(stationEcef);
    station.h -= r.m_AntType.dGetAntHeight();
    ExpectSame(r.m_xyhBase, station, 1e-6);
}

TEST_F(RefPtShift, PointPairUnderTheDirectionFlagTakesTheMeasuredPointAsLocal) {
    CRefPt r = Station();
    r.m_xyzGPSBase = stationEcef;
    const BLH measured(Rad(31.51), Rad(117.26), 60.0);
    vSetDir(1);
    XYH projected;
    projected = measured;
    r.vComShiftPar(XYH(projected.x + 1, projected.y + 2, projected.h + 3), measured);
    EXPECT_NEAR(r.m_Shiftxyh.x, 1.0, 1e-6);
    EXPECT_NEAR(r.m_Shiftxyh.y, 2.0, 1e-6);
    EXPECT_NEAR(r.m_Shiftxyh.h, 3.0, 1e-6);
}

TEST(RefPt, DatabaseUpdateGoesThroughTheStore) {
    CRefPt r = Station();
    EXPECT_FALSE(r.Db_ComShiftPar(0));  // no store installed: refused
    RecordingStore store;
    EXPECT_FALSE(r.Db_ComShiftPar(-1));
    EXPECT_TRUE(store.shifts.empty());
    EXPECT_TRUE(r.Db_ComShiftPar(3));
    ASSERT_EQ(store.shifts.size(), 1u);
    EXPECT_EQ(store.shifts[0].group, 3);
    EXPECT_EQ(store.shifts[0].shift, r.m_Shiftxyh);
    store.refuseShift = true;
    EXPECT_FALSE(r.Db_ComShiftPar(0));
}

TEST(RefPt, ArchiveBytesAndRoundTrip) {
    CRefPt r = Station();
    ByteBuilder expected;
    expected << int(1) << BYTE(5);
    expected.Text(u"基站-07");
    expected << -2466102.1234 << 4656208.5678 << 3314401.9012;
    expected << 3486123.4561 << 523456.7891 << 31.2341;
    expected << 0.1234 << -0.5678 << 0.9012;
    expected << BYTE(1);
    Bytes antenna = StoreBytes(r.m_AntType);
    expected.bytes.insert(expected.bytes.end(), antenna.begin(), antenna.end());
    const Bytes bytes = StoreBytes(r);
    EXPECT_EQ(bytes, expected.bytes);

    CRefPt back;
    LoadBytes(back, bytes);
    EXPECT_FALSE(back != r);

    // Every truncation throws and leaves the record as it was.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        CRefPt target;
        EXPECT_THROW(LoadBytes(target, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut))),
                     CArchiveException);
        EXPECT_FALSE(target != CRefPt());
    }
}

TEST(RefPt, TextFormInEveryLanguage) {
    DatumStateGuard guard;
    kvtest::TempDir dir;
    CRefPt r = Station();
    r.m_xyzGPSBase = XYZ(-2466102.123, 4656208.568, 3314401.901);  // text keeps millimetres
    r.m_xyhBase = XYH(3486123.456, 523456.789, 31.234);
    r.m_Shiftxyh = XYH(0.123, -0.568, 0.901);
    struct Case {
        int lang;
        const char* first;
    };
    const Case cases[] = {{1, "Reference point version:"}, {2, "基準點的版本:"}, {3, "基准点的版本:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        nSetLang(c.lang);
        const std::string text = WriteText(dir, r);
        EXPECT_EQ(Lines(text)[0], c.first);
        nSetLang(1);
        CRefPt back;
        back.m_uRefStationType = 3;  // not in the text form: stays
        ASSERT_TRUE(ReadText(dir, back, text));
        EXPECT_EQ(back.m_uRefStationType, 3);
        back.m_uRefStationType = r.m_uRefStationType;
        EXPECT_FALSE(back != r);
    }
}

TEST(RefPt, EnglishTextFormLines) {
    DatumStateGuard guard;
    nSetLang(1);
    kvtest::TempDir dir;
    CRefPt r;
    r.m_strBaseID = L"B1";
    r.m_uRefPtType = 1;
    r.m_xyzGPSBase = XYZ(1, 2, 3);
    r.m_xyhBase = XYH(4, 5, 6);
    r.m_Shiftxyh = XYH(7, 8, 9.0005);
    const std::vector<std::string> lines = Lines(WriteText(dir, r));
    const std::vector<std::string> head = {"Reference point version:", "1", "Reference point parameter:",
                                           "Reference point antenna parameter:"};
    ASSERT_GT(lines.size(), head.size() + 26);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), head);
    const std::vector<std::string> tail = {
        "Reference point broadcast type:", "1", "Reference point index:", "B1",
        "Reference point ECEF:", "X:", "1.000", "Y:", "2.000", "Z:", "3.000",
        "Reference point type:", "1",
        "Reference point grid:", "x:", "4.000", "y:", "5.000", "h:", "6.000",
        "Shift parameter:", "x:", "7.000", "y:", "8.000", "h:", "9.001"};
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);
}

TEST(RefPt, TextReadingRefusesOtherVersionsAndShortText) {
    kvtest::TempDir dir;
    const CRefPt r = Station();
    const std::string good = WriteText(dir, r);
    std::string v2 = good;
    v2.replace(v2.find("\r\n1\r\n"), 5, "\r\n2\r\n");
    CRefPt target;
    EXPECT_FALSE(ReadText(dir, target, v2));
    EXPECT_FALSE(target != CRefPt());
    const size_t total = LineCount(good);
    for (size_t n = 0; n < total; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(ReadText(dir, target, FirstLines(good, n)));
        EXPECT_FALSE(target != CRefPt());
    }
}
