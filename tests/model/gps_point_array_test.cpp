// Point group of one reference station: adding and replacing through the row
// store, look-ups, coordinates with the station's shift, stored forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model_fixture.h"

using namespace kvmodeltest;

namespace {

CPointArray Point(const wchar_t* name, const wchar_t* code = L"", BYTE type = 4, bool shown = true) {
    CGPSPoint pos;
    pos.XYHSet(XYH(1000.0 + name[0], 2000.0, 10.0));
    CPointArray p(pos, type, name, code);
    p.vSetShowPoint(shown ? TRUE : FALSE);
    return p;
}

std::vector<CString> Names(const CGPSPointArray& group) {
    std::vector<CString> names;
    for (INT_PTR i = 0; i < group.GetSize(); ++i) names.push_back(group.GetAt(i)->m_strName);
    return names;
}

// A group holding the given points, added unconditionally.
void Fill(CGPSPointArray& group, std::initializer_list<CPointArray> points) {
    for (const CPointArray& p : points) ASSERT_TRUE(group.bAddOnePt(0, p, TRUE));
}

}  // namespace

TEST(GPSPointArray, ConstructionCopiesTheReferencePoint) {
    CRefPt ref;
    ref.m_strBaseID = L"BASE";
    ref.m_uRefPtType = 1;
    CGPSPointArray a(ref);
    CGPSPointArray b(&ref);
    EXPECT_FALSE(a.m_RefPt != ref);
    EXPECT_FALSE(b.m_RefPt != ref);
    CGPSPointArray c(static_cast<const CRefPt*>(nullptr));
    EXPECT_FALSE(c.m_RefPt != CRefPt());
    EXPECT_EQ(c.GetSize(), 0);
    EXPECT_EQ(c.GetAt(0), nullptr);
}

TEST(GPSPointArray, AddingStoresARowFirst) {
    RecordingStore store;
    BeepCounter beeps;
    CGPSPointArray group;
    const CPointArray p1 = Point(L"P1");
    EXPECT_TRUE(group.bAddOnePt(3, p1, FALSE));
    ASSERT_EQ(store.adds.size(), 1u);
    EXPECT_EQ(store.adds[0].group, 3);
    ASSERT_EQ(group.GetSize(), 1);
    EXPECT_NE(group.GetAt(0), &p1);                 // a copy is kept
    EXPECT_EQ(group.GetAt(0)->nGetDbIndex(), 1);    // with its new row number
    EXPECT_EQ(beeps.count, 0);                      // type 4: no beep

    // A refused row leaves the group as it was.
    store.refuseAdd = true;
    EXPECT_FALSE(group.bAddOnePt(3, Point(L"P2"), FALSE));
    EXPECT_FALSE(group.bAddOnePt(3, Point(L"P3"), TRUE));
    EXPECT_EQ(group.GetSize(), 1);
    // Negative group numbers are refused without a row.
    store.refuseAdd = false;
    const size_t rows = store.adds.size();
    EXPECT_FALSE(group.bAddOnePt(-1, Point(L"P4"), TRUE));
    EXPECT_EQ(store.adds.size(), rows);
    EXPECT_EQ(group.GetSize(), 1);
}

TEST(GPSPointArray, WithoutAStoreNothingIsAdded) {
    CGPSPointArray group;
    EXPECT_FALSE(group.bAddOnePt(0, Point(L"P1"), TRUE));
    EXPECT_EQ(group.GetSize(), 0);
}

TEST(GPSPointArray, SameNameReplacesShownOrHiddenUnlessAlways) {
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        RecordingStore store;
        CGPSPointArray group;
        Fill(group, {Point(L"A"), Point(L"P1", L"OLD", 0, shown), Point(L"B")});
        CPointArray* existing = group.GetAt(1);

        CPointArray newer = Point(L"p1", L"NEW", 4);
        newer.m_GPSPoint.XYHSet(XYH(5, 6, 7));
        EXPECT_FALSE(group.bAddOnePt(2, newer, FALSE));  // nothing added
        ASSERT_EQ(store.replaces.size(), 1u);
        EXPECT_EQ(store.replaces[0].group, 2);
        EXPECT_EQ(store.replaces[0].oldName, L"P1");
        EXPECT_EQ(group.GetSize(), 3);
        EXPECT_EQ(group.GetAt(1), existing);            // the same record, replaced
        EXPECT_EQ(existing->m_strName, L"p1");
        EXPECT_EQ(existing->m_strCode, L"NEW");
        EXPECT_EQ(existing->nGetDbIndex(), store.lastRow);
        EXPECT_TRUE(existing->bShowPoint());            // show byte copied from the new point

        // Refused by the database: the record stays as it was.
        store.refuseReplace = true;
        EXPECT_FALSE(group.bAddOnePt(2, Point(L"P1", L"THIRD"), FALSE));
        EXPECT_EQ(existing->m_strCode, L"NEW");

        // The unconditional add appends a second record of that name.
        EXPECT_TRUE(group.bAddOnePt(2, Point(L"p1"), TRUE));
        EXPECT_EQ(Names(group), (std::vector<CString>{L"A", L"p1", L"B", L"p1"}));
    }
}

TEST(GPSPointArray, BeepsForEveryAddedPointThatIsNotANormalKeyedPoint) {
    RecordingStore store;
    BeepCounter beeps;
    CGPSPointArray group;
    group.bAddOnePt(0, Point(L"A", L"", 4), FALSE);
    EXPECT_EQ(beeps.count, 0);
    group.bAddOnePt(0, Point(L"B", L"", 0), FALSE);
    EXPECT_EQ(beeps.count, 1);
    group.bAddOnePt(0, Point(L"C", L"", 0x84), TRUE);  // the whole type byte counts
    EXPECT_EQ(beeps.count, 2);
    group.bAddOnePt(0, Point(L"b", L"", 0), FALSE);    // replacing beeps too
    EXPECT_EQ(beeps.count, 3);
    store.refuseAdd = true;
    group.bAddOnePt(0, Point(L"D", L"", 0), TRUE);     // refused: no beep
    EXPECT_EQ(beeps.count, 3);
}

TEST(GPSPointArray, LookUpsSkipHiddenPoints) {
    RecordingStore store;
    CGPSPointArray group;
    Fill(group, {Point(L"H1", L"", 4, false), Point(L"p1", L"TREE"), Point(L"P2", L"tree"),
                 Point(L"H2", L"", 4, false)});
    struct Case {
        const wchar_t* name;
        const wchar_t* code;
        const wchar_t* found;  // null: none
    };
    const Case cases[] = {
        {L"P1", L"", L"p1"},     {L"p1", L"TREE", L"p1"}, {L"P1", L"tree", nullptr},
        {L"P2", L"tree", L"P2"}, {L"h1", L"", nullptr},   {L"X", L"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8() + "/" + CString(c.code).ToUtf8());
        CPointArray* p = group.pGetPoint(c.name, c.code);
        if (c.found) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->m_strName, c.found);
        } else {
            EXPECT_EQ(p, nullptr);
        }
    }
    CString name;
    ASSERT_TRUE(group.bGetFirstName(name));
    EXPECT_EQ(name, L"p1");
    ASSERT_TRUE(group.bGetLastName(name));
    EXPECT_EQ(name, L"P2");

    CGPSPointArray hidden;
    Fill(hidden, {Point(L"H1", L"", 4, false), Point(L"H2", L"", 4, false)});
    name = L"unchanged";
    EXPECT_FALSE(hidden.bGetFirstName(name));
    EXPECT_FALSE(hidden.bGetLastName(name));
    EXPECT_EQ(name, L"unchanged");
    CGPSPointArray empty;
    EXPECT_FALSE(empty.bGetFirstName(name));
    EXPECT_FALSE(empty.bGetLastName(name));
}

TEST(GPSPointArray, NeighbourNames) {
    RecordingStore store;
    CGPSPointArray group;
    Fill(group, {Point(L"A"), Point(L"B", L"", 4, false), Point(L"C"), Point(L"D")});
    struct Case {
        const wchar_t* name;
        BOOL next;
        bool ok;
        const wchar_t* neighbour;
    };
    const Case cases[] = {
        {L"c", TRUE, true, L"D"},  {L"C", FALSE, true, L"B"},  // neighbours by position, hidden or not
        {L"A", TRUE, true, L"B"},  {L"A", FALSE, false, L""},  // first point
        {L"D", FALSE, true, L"C"}, {L"D", TRUE, false, L""},   // last point
        {L"B", TRUE, false, L""},  {L"Z", TRUE, false, L""},   // hidden or missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8() + (c.next ? " next" : " previous"));
        CString neighbour;
        EXPECT_EQ(group.bGetNearPt(c.name, neighbour, c.next) != 0, c.ok);
        EXPECT_EQ(neighbour, c.neighbour);
    }
    CGPSPointArray single;
    Fill(single, {Point(L"ONLY")});
    CString neighbour;
    EXPECT_FALSE(single.bGetNearPt(L"only", neighbour, TRUE));
    EXPECT_FALSE(single.bGetNearPt(L"only", neighbour, FALSE));
}

class GPSPointArrayCoordinates : public ::testing::Test {
protected:
    void SetUp() override {
        pSetNewDatum(nullptr);
        SetSystem(GaussSystem117());
        SetEgm(nullptr);
        vSetDir(0);
        SetShiftPar(outside);
        CGPSPoint wgs;
        wgs.BLH84Set(BLH(Rad(31.5), Rad(117.25), 52.0));
        CGPSPoint grid;
        grid.XYHSet(XYH(3486000.0, 523000.0, 40.0));
        CGPSPoint withBlocks = grid;
        withBlocks.vSetError(0.1, 0.2, 0.3);
        withBlocks.vSetTime(2000, 5000);
        group.m_RefPt.m_uRefPtType = 2;
        group.m_RefPt.m_Shiftxyh = XYH(10.0, -20.0, 0.5);
        Fill(group, {CPointArray(wgs, 0, L"W", L""), CPointArray(grid, 0, L"G", L""),
                     CPointArray(withBlocks, 0, L"Q", L""), Point(L"HIDDEN", L"", 4, false)});
    }
    DatumStateGuard guard;
    RecordingStore store;
    const XYH outside{1.0, 2.0, 3.0};
    CGPSPointArray group;
};

TEST_F(GPSPointArrayCoordinates, ConvertedFormsCarryTheStationShiftAndThePreviousShiftReturns) {
    XYH w;
    ASSERT_TRUE(group.bXYHGet(w, CString(L"w")));
    EXPECT_EQ(GetShiftPar(), outside);
    SetShiftPar(0, 0, 0);
    const XYH plain = group.GetAt(0)->m_GPSPoint.XYHGet();
    SetShiftPar(outside);
    EXPECT_NEAR(w.x - plain.x, 10.0, 1e-6);
    EXPECT_NEAR(w.y - plain.y, -20.0, 1e-6);
    EXPECT_NEAR(w.h - plain.h, 0.5, 1e-6);

    // Index and pointer forms give the same.
    XYH byIndex, byPointer;
    ASSERT_TRUE(group.bXYHGet(byIndex, 0));
    ASSERT_TRUE(group.bXYHGet(group.GetAt(0), byPointer));
    EXPECT_EQ(byIndex, w);
    EXPECT_EQ(byPointer, w);

    // Stored forms that answer the request come back untouched.
    XYH g;
    ASSERT_TRUE(group.bXYHGet(g, 1));
    EXPECT_EQ(g, XYH(3486000.0, 523000.0, 40.0));
    BLH b;
    ASSERT_TRUE(group.bBLH84Get(b, CString(L"W")));
    EXPECT_EQ(b.B, Rad(31.5));
    XYZ xyz;
    ASSERT_TRUE(group.bXYZ84Get(xyz, 0));
    BLH local;
    ASSERT_TRUE(group.bBLHGet(local, 1));
    EXPECT_EQ(GetShiftPar(), outside);
}

TEST_F(GPSPointArrayCoordinates, MissingHiddenOrOutOfRangePointsAnswerNothing) {
    XYH xyh;
    BLH blh;
    XYZ xyz;
    PointTime t;
    for (int index : {-1, 3, 4, 100}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(group.bXYHGet(xyh, index));
        EXPECT_FALSE(group.bBLHGet(blh, index));
        EXPECT_FALSE(group.bBLH84Get(blh, index));
        EXPECT_FALSE(group.bXYZ84Get(xyz, index));
        EXPECT_FALSE(group.bGetError(xyh, index));
        EXPECT_FALSE(group.bGetTime(t, index));
    }
    for (const wchar_t* name : {L"HIDDEN", L"NONE"}) {
        EXPECT_FALSE(group.bXYHGet(xyh, CString(name)));
        EXPECT_FALSE(group.bBLH84Get(blh, CString(name)));
        EXPECT_FALSE(group.bGetError(xyh, CString(name)));
    }
    EXPECT_FALSE(group.bXYHGet(nullptr, xyh));
    EXPECT_EQ(GetShiftPar(), outside);
}

TEST_F(GPSPointArrayCoordinates, PrecisionAndTimeOfThePosition) {
    XYH e;
    PointTime t;
    ASSERT_TRUE(group.bGetError(e, CString(L"q")));
    EXPECT_EQ(e.y, 0.2);
    ASSERT_TRUE(group.bGetTime(t, 2));
    EXPECT_EQ(t.ulMillisecs, 5000u);
    EXPECT_FALSE(group.bGetError(e, 1));  // no block
    EXPECT_FALSE(group.bGetTime(t, CString(L"G")));
}

TEST_F(GPSPointArrayCoordinates, StationWithoutShiftAnswersOnlyStoredForms) {
    group.m_RefPt.m_uRefPtType = 0;
    XYH xyh;
    BLH blh;
    EXPECT_TRUE(group.bXYHGet(xyh, CString(L"G")));     // grid from grid
    EXPECT_FALSE(group.bBLH84Get(blh, CString(L"G")));  // WGS-84 from grid needs the shift
    EXPECT_TRUE(group.bBLH84Get(blh, CString(L"W")));
    EXPECT_FALSE(group.bXYHGet(xyh, CString(L"W")));
    EXPECT_EQ(GetShiftPar(), outside);
}

TEST_F(GPSPointArrayCoordinates, VectorFromTheStation) {
    XYH v(5, 5, 5);
    EXPECT_FALSE(group.bXYHGetBaseError(group.GetAt(0), v));  // station position missing
    EXPECT_EQ(v, XYH());

    CGPSPoint station;
    station.BLH84Set(BLH(Rad(31.49), Rad(117.24), 50.0));
    group.m_RefPt.m_xyzGPSBase = station.XYZ84Get();
    ASSERT_TRUE(group.bXYHGetBaseError(group.GetAt(0), v));
    EXPECT_EQ(GetShiftPar(), outside);
    SetShiftPar(0, 0, 0);
    const XYH expected = group.GetAt(0)->m_GPSPoint.XYHGet() - station.XYHGet();
    SetShiftPar(outside);
    EXPECT_NEAR(v.x, expected.x, 1e-6);  // the shift cancels between the two ends
    EXPECT_NEAR(v.y, expected.y, 1e-6);
    EXPECT_GT(v.x, 1000.0);

    // A grid point: its stored grid against the station's shifted grid.
    ASSERT_TRUE(group.bXYHGetBaseError(group.GetAt(1), v));
    SetShiftPar(group.m_RefPt.m_Shiftxyh);
    const XYH stationGrid = station.XYHGet();
    SetShiftPar(outside);
    EXPECT_NEAR(v.x, 3486000.0 - stationGrid.x, 1e-6);
    EXPECT_NEAR(v.h, 40.0 - stationGrid.h, 1e-6);

    group.m_RefPt.m_uRefPtType = 0;
    EXPECT_FALSE(group.bXYHGetBaseError(group.GetAt(0), v));
    EXPECT_EQ(GetShiftPar(), outside);
}

// ---- stored forms --------------------------------------------------------

namespace {

void MakeGroup(CGPSPointArray& group) {
    group.m_RefPt.m_strBaseID = L"基站1";
    group.m_RefPt.m_uRefStationType = 6;
    group.m_RefPt.m_xyzGPSBase = XYZ(-2466102.123, 4656208.568, 3314401.901);
    group.m_RefPt.m_Shiftxyh = XYH(0.125, -0.25, 0.5);
    CPointArray a = Point(L"A1", L"树");
    a.vSetStakeError(0.001, 0.002, 0.003);
    a.m_GPSPoint.vSetPDOP(1.5f);
    CPointArray b = Point(L"B1", L"", 0, false);
    b.m_GPSPoint.BLH84Set(BLH(0.5, 2.0, 10.0));
    Fill(group, {a, b, Point(L"C1")});
}

std::string GroupText(const kvtest::TempDir& dir, const CGPSPointArray& group) {
    return WriteText(dir, group, L"group.txt");
}

}  // namespace

TEST(GPSPointArrayForms, ArchiveRoundTripAndLayout) {
    RecordingStore store;
    CGPSPointArray group;
    MakeGroup(group);
    const Bytes bytes = StoreBytes(group);
    // Reference point, version 1, count 3, then the records without class records.
    ByteBuilder expected;
    {
        CRefPt ref = group.m_RefPt;
        expected.bytes = StoreBytes(ref);
    }
    expected << int(1) << int(3);
    for (INT_PTR i = 0; i < 3; ++i) {
        Bytes p = StoreBytes(*group.GetAt(i));
        expected.bytes.insert(expected.bytes.end(), p.begin(), p.end());
    }
    EXPECT_EQ(bytes, expected.bytes);

    const size_t rows = store.adds.size();
    CGPSPointArray back;
    Fill(back, {Point(L"OLD")});  // loading replaces the former list
    LoadBytes(back, bytes);
    EXPECT_EQ(store.adds.size(), rows + 1);  // loading writes no rows
    EXPECT_EQ(StoreBytes(back), bytes);
    EXPECT_EQ(Names(back), (std::vector<CString>{L"A1", L"B1", L"C1"}));
    EXPECT_FALSE(back.GetAt(1)->bShowPoint());
}

TEST(GPSPointArrayForms, BadArchivesThrowAndLeaveTheGroupAsItWas) {
    RecordingStore store;
    CGPSPointArray source;
    MakeGroup(source);
    const Bytes bytes = StoreBytes(source);
    CGPSPointArray target;
    Fill(target, {Point(L"KEEP")});
    target.m_RefPt.m_strBaseID = L"KEEP";
    const Bytes before = StoreBytes(target);
    for (size_t cut = 0; cut < bytes.size(); cut += 3) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(LoadBytes(target, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut))),
                     CArchiveException);
        EXPECT_EQ(StoreBytes(target), before);
    }
    // A negative point count is refused.
    CGPSPointArray empty;
    Bytes negative = StoreBytes(empty);
    std::memset(negative.data() + negative.size() - 4, 0xFF, 4);
    EXPECT_THROW(LoadBytes(target, negative), CArchiveException);
    EXPECT_EQ(StoreBytes(target), before);
}

TEST(GPSPointArrayForms, TextRoundTripInEveryLanguageWritesNoRows) {
    DatumStateGuard guard;
    RecordingStore store;
    kvtest::TempDir dir;
    CGPSPointArray group;
    MakeGroup(group);
    const Bytes expected = StoreBytes(group);
    struct Case {
        int lang;
        const char* first;
    };
    const Case cases[] = {{1, "Point array version:"}, {2, "點列的版本:"}, {3, "点列的版本:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        nSetLang(c.lang);
        const std::string text = GroupText(dir, group);
        EXPECT_EQ(Lines(text)[0], c.first);
        nSetLang(1);
        const size_t rows = store.adds.size();
        CGPSPointArray back;
        back.m_RefPt.m_uRefStationType = 6;  // not in the text form
        ASSERT_TRUE(ReadText(dir, back, text));
        EXPECT_EQ(store.adds.size(), rows);  // rows are the library's business
        ASSERT_EQ(back.GetSize(), 3);
        EXPECT_TRUE(back.GetAt(1)->bShowPoint());  // the show byte is not in the text form
        back.GetAt(1)->vSetShowPoint(FALSE);
        EXPECT_EQ(StoreBytes(back), expected);
    }
}

TEST(GPSPointArrayForms, TextLayoutCountsHiddenPointsAndSeparatesRecords) {
    DatumStateGuard guard;
    nSetLang(1);
    RecordingStore store;
    kvtest::TempDir dir;
    CGPSPointArray group;
    MakeGroup(group);
    const std::vector<std::string> lines = Lines(GroupText(dir, group));
    const auto count = std::find(lines.begin(), lines.end(), "Points num:");
    ASSERT_NE(count, lines.end());
    EXPECT_EQ(*(count + 1), "3");
    EXPECT_EQ(*(count + 2), "Point version:");
    // Each record is followed by one empty line.
    std::vector<size_t> starts;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "Point version:") starts.push_back(i);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(lines[starts[1] - 1], "");
    EXPECT_EQ(lines[starts[2] - 1], "");
    EXPECT_EQ(lines.back(), "");
}

TEST(GPSPointArrayForms, BadTextIsRefusedAndTheGroupStaysAsItWas) {
    RecordingStore store;
    kvtest::TempDir dir;
    CGPSPointArray source;
    MakeGroup(source);
    const std::string good = GroupText(dir, source);
    CGPSPointArray target;
    Fill(target, {Point(L"KEEP")});
    const Bytes before = StoreBytes(target);

    std::string v2 = good;
    v2.replace(v2.find("\r\n1\r\n"), 5, "\r\n2\r\n");
    EXPECT_FALSE(ReadText(dir, target, v2));
    EXPECT_EQ(StoreBytes(target), before);

    std::string negative = good;
    negative.replace(negative.find("Points num:\r\n3"), 14, "Points num:\r\n-3");
    EXPECT_FALSE(ReadText(dir, target, negative));
    EXPECT_EQ(StoreBytes(target), before);

    // Every cut inside the records fails; the separator after the last record may be missing.
    const size_t total = LineCount(good);
    for (size_t n = 0; n + 1 < total; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(ReadText(dir, target, FirstLines(good, n)));
        EXPECT_EQ(StoreBytes(target), before);
    }
    EXPECT_TRUE(ReadText(dir, target, FirstLines(good, total - 1)));
    EXPECT_EQ(target.GetSize(), 4);  // read records are appended
}
