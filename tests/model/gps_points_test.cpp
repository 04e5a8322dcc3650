// The point library against a real job database in a temporary folder:
// groups per station, replace or append, hidden points, the recycle bin,
// neighbours across groups, the inverse, show flags, and refusals of the
// database that must leave memory as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/model/points.h"
#include "kvrtk/job_database.h"
#include "model_fixture.h"

namespace {

using kvmodeltest::BeepCounter;

// A fresh job database with the job tables and the database row store.
class PointsDb : public kvmodeltest::JobTables {
protected:
    void TearDown() override {
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
        JobTables::TearDown();
    }

    static int Count(const char* sql) { return g_JobDb.queryScalar(sql); }
    static int PointRows() { return Count("select count(1) from Table_GpsPtArray_Point_Array"); }
    static int RecycleRows() { return Count("select count(1) from Table_Point_Recycle"); }
    static int BaseRows() { return Count("select count(1) from Table_GpsPtArray_Base"); }
    // Names of the point rows of one base number, in row order.
    static std::vector<std::string> RowNames(int baseNumber) {
        CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(
            "select Db_GpsPt_strName from Table_GpsPtArray_Point_Array where Db_GpsPt_BaseNum = ? "
            "order by Db_GpsPt_AutoIndex");
        stmt.bindInt(1, baseNumber);
        std::vector<std::string> names;
        for (CppSQLite3ResultSet rs = stmt.executeQuery(); !rs.atEnd(); rs.next()) names.push_back(rs.stringField(0));
        return names;
    }
    // A trigger that makes the database refuse one kind of change.
    static void Refuse(const std::string& when) {
        g_JobDb.executeUpdate(("create trigger refuse " + when + " begin select raise(abort, 'refused'); end").c_str());
    }
    static void Allow() { g_JobDb.executeUpdate("drop trigger refuse"); }
};

CPointArray GridPoint(const wchar_t* name, double x, double y, double h, const wchar_t* code = L"",
                      BYTE type = CPointArray::kNormalKeyed) {
    CGPSPoint position;
    position.XYHSet(XYH(x, y, h));
    return CPointArray(position, type, CString(name), CString(code));
}

CPointArray Hidden(CPointArray point) {
    point.vSetShowPoint(FALSE);
    return point;
}

CRefPt Station(double dx = 0, double dy = 0, double dz = 0) {
    CRefPt ref;
    ref.m_xyzGPSBase = XYZ(-2'148'000.0 + dx, 4'426'000.0 + dy, 4'044'000.0 + dz);
    return ref;
}

// Names of a group in list order.
std::vector<std::wstring> Names(const CGPSPoints& lib, int group) {
    std::vector<std::wstring> names;
    const CGPSPointArray* g = lib.GetGroup(group);
    for (INT_PTR i = 0; g && i < g->GetSize(); ++i) names.push_back(g->GetAt(i)->m_strName.str());
    return names;
}

// ---------------------------------------------------------------- lifecycle

TEST_F(PointsDb, FreshLibraryHasOneRegisteredEmptyGroup)
{
    CGPSPoints lib;
    EXPECT_EQ(lib.GetGroupCount(), 1);
    EXPECT_EQ(lib.GetSize(TRUE), 1);
    EXPECT_EQ(lib.GetSize(FALSE), 0);
    EXPECT_EQ(lib.strGetEndPtName(), CString(L"?"));
    EXPECT_EQ(lib.strGetEndPtCode(CString()), CString(L"?"));
    EXPECT_EQ(lib.uGetShowFlags(), 198);
    EXPECT_EQ(BaseRows(), 1);
    // A second library over a database that has its base row adds none.
    CGPSPoints again;
    EXPECT_EQ(BaseRows(), 1);
    EXPECT_EQ(lib.pGetPoint(0), nullptr);
    EXPECT_FALSE(lib.bExistPoint(CString()));
}

TEST_F(PointsDb, ShowFlagsSetAndClearTheirBits)
{
    CGPSPoints lib;
    EXPECT_TRUE(lib.bShowPoint());
    EXPECT_TRUE(lib.bShowGPSPT());
    EXPECT_TRUE(lib.bShowPTSym());
    EXPECT_TRUE(lib.bShowPtName());
    EXPECT_FALSE(lib.bShowPtCode());
    struct Case {
        void (CGPSPoints::*set)(BOOL);
        BOOL (CGPSPoints::*get)() const;
        BYTE bit;
    };
    const Case cases[] = {
        {&CGPSPoints::vSetShowPtCode, &CGPSPoints::bShowPtCode, 1},
        {&CGPSPoints::vSetShowPtName, &CGPSPoints::bShowPtName, 2},
        {&CGPSPoints::vSetShowPTSym, &CGPSPoints::bShowPTSym, 4},
        {&CGPSPoints::vSetShowGPSPT, &CGPSPoints::bShowGPSPT, 64},
        {&CGPSPoints::vSetShowPoint, &CGPSPoints::bShowPoint, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bit));
        (lib.*c.set)(TRUE);
        EXPECT_TRUE((lib.*c.get)());
        EXPECT_EQ(lib.uGetShowFlags() & c.bit, c.bit);
        (lib.*c.set)(FALSE);
        EXPECT_FALSE((lib.*c.get)());
        EXPECT_EQ(lib.uGetShowFlags() & c.bit, 0);
    }
    EXPECT_EQ(lib.uGetShowFlags(), 0);
}

// ---------------------------------------------------------------- groups per station

TEST_F(PointsDb, PointsJoinTheGroupOfTheirStationWithinFiveMillimetres)
{
    CGPSPoints lib;
    CRefPt first = Station();
    first.m_Shiftxyh = XYH(0.5, -0.25, 0.1);
    ASSERT_TRUE(lib.bAddOnePt(GridPoint(L"A", 100, 200, 10), &first, FALSE));
    ASSERT_EQ(lib.GetGroupCount(), 2);
    // The new group starts with the station as a base station point.
    EXPECT_EQ(Names(lib, 1), (std::vector<std::wstring>{L"Base:A", L"A"}));
    const CPointArray* base = lib.GetGroup(1)->GetAt(0);
    EXPECT_EQ(base->uDataGetPtType(), CPointArray::kBaseStation);
    EXPECT_EQ(base->m_GPSPoint.uGetCoordType(), CGPSPoint::kWgs84Ecef);
    EXPECT_EQ(BaseRows(), 2);
    EXPECT_EQ(RowNames(2), (std::vector<std::string>{"Base:A", "A"}));

    // 3 mm per component away, same antenna: the same station. The caller's
    // reference point takes the stored one (with its shift).
    CRefPt near = Station(0.003, -0.003, 0.003);
    EXPECT_TRUE(lib.bAddOnePt(GridPoint(L"B", 1, 2, 3), &near, FALSE));
    EXPECT_EQ(lib.GetGroupCount(), 2);
    EXPECT_EQ(Names(lib, 1).back(), L"B");
    EXPECT_EQ(near.m_xyzGPSBase, first.m_xyzGPSBase);
    EXPECT_EQ(near.m_Shiftxyh, XYH(0.5, -0.25, 0.1));

    // 6 mm in one component: another station.
    CRefPt far = Station(0.006, 0, 0);
    EXPECT_TRUE(lib.bAddOnePt(GridPoint(L"C", 1, 2, 3), &far, FALSE));
    EXPECT_EQ(lib.GetGroupCount(), 3);
    EXPECT_EQ(Names(lib, 2), (std::vector<std::wstring>{L"Base:C", L"C"}));
    EXPECT_EQ(RowNames(3), (std::vector<std::string>{"Base:C", "C"}));

    // No reference point: group 0.
    EXPECT_TRUE(lib.bAddOnePt(GridPoint(L"D", 1, 2, 3), nullptr, FALSE));
    EXPECT_EQ(Names(lib, 0), (std::vector<std::wstring>{L"D"}));
    EXPECT_EQ(RowNames(1), (std::vector<std::string>{"D"}));
    EXPECT_EQ(lib.strGetEndPtName(), CString(L"C"));

    // bAddPoints takes a whole group with its station.
    CGPSPointArray incoming(Station(0.006, 0, 0.002));
    incoming.m_PointArray.Add(new CPointArray(GridPoint(L"E", 5, 5, 5)));
    incoming.m_PointArray.Add(new CPointArray(GridPoint(L"c", 6, 6, 6)));
    EXPECT_TRUE(lib.bAddPoints(&incoming));
    EXPECT_FALSE(lib.bAddPoints(nullptr));
    EXPECT_EQ(Names(lib, 2), (std::vector<std::wstring>{L"Base:C", L"c", L"E"}));
}

TEST_F(PointsDb, SameNameReplacesUnlessAlways)
{
    CGPSPoints lib;
    BeepCounter beeps;
    ASSERT_TRUE(lib.bAddOnePt(GridPoint(L"p1", 1, 1, 1), nullptr, FALSE));
    EXPECT_EQ(beeps.count, 0);
    // Same name in other case: the record is replaced, the result FALSE is
    // still success at library level.
    EXPECT_TRUE(lib.bAddOnePt(GridPoint(L"P1", 2, 2, 2, L"", CPointArray::kTopo), nullptr, FALSE));
    EXPECT_EQ(beeps.count, 1);  // type 0 is not a keyed point
    ASSERT_EQ(lib.GetGroup(0)->GetSize(), 1);
    XYH xyh;
    ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"p1"), CString()));
    EXPECT_EQ(xyh, XYH(2, 2, 2));
    EXPECT_EQ(PointRows(), 1);
    EXPECT_EQ(RowNames(1), (std::vector<std::string>{"P1"}));

    // A hidden record of the name is replaced as well.
    ASSERT_TRUE(lib.bAddOnePt(Hidden(GridPoint(L"H", 0, 0, 0)), nullptr, FALSE));
    EXPECT_FALSE(lib.bExistPoint(CString(L"H")));
    lib.bAddOnePt(GridPoint(L"h", 9, 9, 9), nullptr, FALSE);
    EXPECT_EQ(lib.GetGroup(0)->GetSize(), 2);

    // Always: a second record of the same name is appended; the first stays
    // the one found.
    lib.bAddOnePt(GridPoint(L"p1", 3, 3, 3), nullptr, TRUE);
    EXPECT_EQ(lib.GetGroup(0)->GetSize(), 3);
    ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"P1"), CString()));
    EXPECT_EQ(xyh, XYH(2, 2, 2));
    EXPECT_EQ(PointRows(), 3);

    // Replacing the first of two records of exactly the same name replaces
    // its row only: the table keeps a row for each record in memory.
    lib.bAddOnePt(GridPoint(L"Q", 1, 0, 0), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"Q", 2, 0, 0), nullptr, TRUE);
    lib.bAddOnePt(GridPoint(L"q", 3, 0, 0), nullptr, FALSE);
    EXPECT_EQ(lib.GetGroup(0)->GetSize(), 5);
    EXPECT_EQ(RowNames(1), (std::vector<std::string>{"P1", "h", "p1", "Q", "q"}));
    ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"Q"), CString()));
    EXPECT_EQ(xyh.x, 3);
}

// ---------------------------------------------------------------- look-ups

TEST_F(PointsDb, LookupsSkipHiddenPointsAndTakeTheFirstGroup)
{
    CGPSPoints lib;
    CRefPt s1 = Station(), s2 = Station(10, 0, 0);
    lib.bAddOnePt(Hidden(GridPoint(L"X", 0, 0, 0)), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"T", 1, 1, 1, L"TREE", CPointArray::kTopo), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"T2", 2, 2, 2, L"tree"), &s1, FALSE);
    lib.bAddOnePt(GridPoint(L"t", 3, 3, 3, L"POLE", CPointArray::kAsStaked), &s1, TRUE);
    lib.bAddOnePt(GridPoint(L"X", 4, 4, 4, L"", CPointArray::kContinuous), &s2, FALSE);
    // Group 0: X (hidden), T.  Group 1: Base:T2, T2, t.  Group 2: Base:X, X.

    struct Case {
        const wchar_t* name;
        const wchar_t* code;
        int group;     // -1: not found
        double x;
    };
    const Case cases[] = {
        {L"t", L"", 0, 1},        // upper-cased name, any code
        {L"T", L"TREE", 0, 1},
        {L"T", L"tree", -1, 0},   // codes compare exactly
        {L"T", L"POLE", 1, 3},    // the first group holding name and code
        {L"x", L"", 2, 4},        // hidden X of group 0 does not count
        {L"T2", L"tree", 1, 2},
        {L"nothing", L"", -1, 0},
        {L"", L"", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.name).ToUtf8() << "/" << CString(c.code).ToUtf8());
        CPointArray* p = lib.pGetPoint(CString(c.name), CString(c.code));
        int group = -7;
        const BOOL found = lib.bGetIndex(group, CString(c.name), CString(c.code));
        if (c.group < 0) {
            EXPECT_EQ(p, nullptr);
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_GPSPoint.XYHGet().x, c.x);
        EXPECT_TRUE(found);
        EXPECT_EQ(group, c.group);
    }

    // The by-name coordinate getter finds the group by name and code, then
    // takes that group's first shown point of the name: "t" of group 1.
    XYH xyh;
    ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"T"), CString(L"POLE")));
    EXPECT_EQ(xyh.x, 3);
    EXPECT_EQ(lib.nPointArray(CString(L"x")), 2);
    EXPECT_EQ(lib.nPointArray(CString(L"none")), -1);
    EXPECT_TRUE(lib.bExistPoint(CString(L"t"), CPointArray::kTopo));
    EXPECT_FALSE(lib.bExistPoint(CString(L"t"), CPointArray::kAsStaked));
    EXPECT_FALSE(lib.bExistPoint(CString(L"none"), 4));

    // Sizes count shown points; pGetPoint(n) counts all records.
    EXPECT_EQ(lib.GetSize(FALSE), 6);
    EXPECT_EQ(lib.GetSize(TRUE), 9);
    EXPECT_EQ(lib.pGetPoint(0), nullptr);  // the hidden X
    ASSERT_NE(lib.pGetPoint(1), nullptr);
    EXPECT_EQ(lib.pGetPoint(1)->m_strName, CString(L"T"));
    EXPECT_EQ(lib.pGetPoint(5)->m_strName, CString(L"Base:X"));
    EXPECT_EQ(lib.pGetPoint(6), nullptr);   // not below the shown count
    EXPECT_EQ(lib.pGetPoint(-1), nullptr);

    // Copies out of the library.
    CPointArray out;
    out.vSetStakeError(1, 1, 1);
    ASSERT_TRUE(lib.bGetPoint(CString(L"t"), out));
    EXPECT_EQ(out.m_strName, CString(L"T"));
    EXPECT_EQ(out.m_strCode, CString(L"TREE"));
    EXPECT_EQ(out.uDataGetPtType(), CPointArray::kTopo);  // attachment bit cleared
    EXPECT_EQ(out.m_GPSPoint.XYHGet(), XYH(1, 1, 1));
    EXPECT_FALSE(lib.bGetPoint(CString(L"none"), out));

    CPointArray* pp = nullptr;
    CRefPt* pr = nullptr;
    ASSERT_TRUE(lib.bGetPoint(CString(L"T2"), &pp, &pr));
    EXPECT_EQ(pp, lib.GetGroup(1)->GetAt(1));
    EXPECT_EQ(pr, &lib.GetGroup(1)->m_RefPt);
    EXPECT_FALSE(lib.bGetPoint(CString(L"none"), &pp, &pr));
    EXPECT_EQ(pp, nullptr);
    EXPECT_EQ(pr, nullptr);

    // By index: the library-wide look-up gives the coordinates (group 1, t/POLE
    // at index 2 answers with the first "t"/"POLE", itself); bGetPoint_New uses
    // exactly that record.
    ASSERT_TRUE(lib.bGetPoint(1, 2, out));
    EXPECT_EQ(out.m_GPSPoint.XYHGet(), XYH(3, 3, 3));
    EXPECT_FALSE(lib.bGetPoint(0, 0, out));   // hidden
    EXPECT_FALSE(lib.bGetPoint(0, 2, out));   // out of range
    EXPECT_FALSE(lib.bGetPoint(7, 0, out));
    EXPECT_FALSE(lib.bGetPoint_New(0, 0, out));
    EXPECT_FALSE(lib.bGetPoint_New(0, 99, out));
    ASSERT_TRUE(lib.bGetPoint_New(2, 1, out));
    EXPECT_EQ(out.m_GPSPoint.XYHGet(), XYH(4, 4, 4));

    COneGPSPoint handle;
    ASSERT_TRUE(lib.bGetOneGPSPoint(handle, CString(L"x")));
    EXPECT_EQ(handle.pGetPointArray(), lib.GetGroup(2)->GetAt(1));
    EXPECT_EQ(handle.pGetRefPt(), &lib.GetGroup(2)->m_RefPt);
    EXPECT_FALSE(lib.bGetOneGPSPoint(handle, CString(L"none")));

    EXPECT_EQ(lib.strGetEndPtName(), CString(L"X"));
    EXPECT_EQ(lib.strGetEndPtCode(CString()), CString(L""));
    EXPECT_EQ(lib.strGetEndPtCode(CString(L"T")), CString(L"TREE"));
    EXPECT_EQ(lib.strGetEndPtCode(CString(L"none")), CString(L"?"));

    EXPECT_TRUE(lib.bHasStakePt());
    EXPECT_TRUE(lib.bHasMeaPt());
    EXPECT_FALSE(lib.bHasPowerPt());
    lib.bAddOnePt(Hidden(GridPoint(L"W", 0, 0, 0, L"  daoheng ")), nullptr, FALSE);
    EXPECT_TRUE(lib.bHasPowerPt());  // hidden points count here
}

TEST_F(PointsDb, FirstHiddenSecondShown)
{
    CGPSPoints lib;
    lib.bAddOnePt(Hidden(GridPoint(L"A", 0, 0, 0)), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"B", 0, 0, 0), nullptr, FALSE);
    EXPECT_EQ(lib.GetSize(FALSE), 1);
    EXPECT_EQ(lib.pGetPoint(0), nullptr);
    EXPECT_EQ(lib.pGetPoint(1), nullptr);
    // A record hidden after it was added drops out of the name look-ups too.
    lib.pGetPoint(CString(L"B"), CString())->vSetShowPoint(FALSE);
    EXPECT_FALSE(lib.bExistPoint(CString(L"B")));
    EXPECT_EQ(lib.GetSize(FALSE), 0);
}

// ---------------------------------------------------------------- neighbours

TEST_F(PointsDb, NeighboursAcrossGroups)
{
    // Two groups holding one shown point each: A (group 0) and B (group 1,
    // whose base point is removed).
    CGPSPoints lib;
    CRefPt s = Station();
    lib.bAddOnePt(GridPoint(L"A", 0, 0, 0), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"B", 0, 0, 0), &s, FALSE);
    ASSERT_TRUE(lib.bRemoveOnePoint(CString(L"Base:B"), CString()));
    CString n;
    ASSERT_TRUE(lib.bGetNearPt(CString(L"A"), n, TRUE));
    EXPECT_EQ(n, CString(L"B"));
    ASSERT_TRUE(lib.bGetNearPt(CString(L"B"), n, TRUE));
    EXPECT_EQ(n, CString(L"A"));
    ASSERT_TRUE(lib.bGetNearPt(CString(L"b"), n, FALSE));
    EXPECT_EQ(n, CString(L"A"));
}

TEST_F(PointsDb, NeighbourTableOfGroupOrder)
{
    // Groups are filled through stations; each new group starts with its
    // "Base:" point, which is hidden here so that the groups hold exactly the
    // names below:  0: A1 A2   1: B1   2: (hidden only)   3: D1 D2
    CGPSPoints lib;
    CRefPt s1 = Station(1, 0, 0), s2 = Station(2, 0, 0), s3 = Station(3, 0, 0);
    lib.bAddOnePt(GridPoint(L"A1", 0, 0, 0), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"A2", 0, 0, 0), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"B1", 0, 0, 0), &s1, FALSE);
    lib.bAddOnePt(Hidden(GridPoint(L"C1", 0, 0, 0)), &s2, FALSE);
    lib.bAddOnePt(GridPoint(L"D1", 0, 0, 0), &s3, FALSE);
    lib.bAddOnePt(GridPoint(L"D2", 0, 0, 0), &s3, FALSE);
    for (int g = 1; g <= 3; ++g) lib.GetGroup(g)->GetAt(0)->vSetShowPoint(FALSE);

    struct Case {
        const wchar_t* name;
        BOOL next;
        const wchar_t* expected;  // null: FALSE
    };
    const Case cases[] = {
        {L"A1", TRUE, L"A2"},
        {L"A1", FALSE, L"D2"},   // g = 0 going back: N-1 first
        {L"A2", TRUE, L"B1"},    // g = 0 going forward: 1, 2, ...
        {L"A2", FALSE, L"A1"},
        {L"B1", FALSE, L"Base:B1"},  // neighbours inside a group by position, hidden or not
        {L"D1", FALSE, L"Base:D1"},
        {L"D2", TRUE, L"A1"},    // g = N-1 going forward: 0 first
        {L"D2", FALSE, L"D1"},
        {L"C1", TRUE, nullptr},  // hidden: not found
        {L"none", TRUE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.name).ToUtf8() << (c.next ? " next" : " back"));
        CString n(L"unchanged");
        const BOOL ok = lib.bGetNearPt(CString(c.name), n, c.next);
        if (!c.expected) {
            EXPECT_FALSE(ok);
            continue;
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(n, CString(c.expected));
    }
    // Make B1 the only record of group 1 (its base point removed from the
    // list): from the middle group it goes back to group 0, forward past the
    // empty group 2 to group 3.
    lib.GetGroup(1)->m_PointArray.bRemoveAt(0);
    CString n;
    ASSERT_TRUE(lib.bGetNearPt(CString(L"B1"), n, FALSE));
    EXPECT_EQ(n, CString(L"A2"));
    ASSERT_TRUE(lib.bGetNearPt(CString(L"B1"), n, TRUE));
    EXPECT_EQ(n, CString(L"D1"));
}

TEST_F(PointsDb, LonePointOfTheOnlyGroupIsItsOwnNeighbour)
{
    CGPSPoints lib;
    lib.bAddOnePt(GridPoint(L"ONLY", 0, 0, 0), nullptr, FALSE);
    CString n;
    // One group, one point: the only group tried is its own, whose first and
    // last shown name is the point itself.
    ASSERT_TRUE(lib.bGetNearPt(CString(L"ONLY"), n, TRUE));
    EXPECT_EQ(n, CString(L"ONLY"));
}

// ---------------------------------------------------------------- recycle bin

TEST_F(PointsDb, RemoveRestoreAndClearTheRecycleBin)
{
    CGPSPoints lib;
    lib.bAddOnePt(GridPoint(L"A", 1, 1, 1, L"C1"), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"B", 2, 2, 2), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"C", 3, 3, 3), nullptr, FALSE);

    EXPECT_FALSE(lib.bRemoveOnePoint(CString(L"A"), CString(L"other")));
    EXPECT_FALSE(lib.bRemoveOnePoint(CString(L"none"), CString()));
    ASSERT_TRUE(lib.bRemoveOnePoint(CString(L"a"), CString(L"C1")));
    EXPECT_FALSE(lib.bExistPoint(CString(L"A")));
    EXPECT_EQ(Names(lib, 0), (std::vector<std::wstring>{L"B", L"C"}));
    ASSERT_EQ(lib.GetRecycleBin().size(), 1u);
    const int recycleIndex = lib.GetRecycleBin().begin()->first;
    EXPECT_EQ(recycleIndex, lib.Db_GetRecycleIndex());
    EXPECT_EQ(lib.pGetRecycled(recycleIndex)->m_strName, CString(L"A"));
    EXPECT_EQ(RowNames(1), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(RecycleRows(), 1);
    EXPECT_EQ(lib.Db_GetRecyclePt_Count(), 1);
    EXPECT_EQ(lib.Db_GetPtsRecycle_BaseNum(recycleIndex), 1);
    EXPECT_FALSE(lib.Db_bExistPoint(CString(L"A")));
    EXPECT_TRUE(lib.Db_bExistPoint(CString(L"B")));
    // Later records moved down; the index still finds them.
    XYH xyh;
    ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"C"), CString()));
    EXPECT_EQ(xyh.x, 3);

    // Back at the end of its group.
    ASSERT_TRUE(lib.bRestoreRecycledPt(recycleIndex));
    EXPECT_EQ(Names(lib, 0), (std::vector<std::wstring>{L"B", L"C", L"A"}));
    EXPECT_TRUE(lib.GetRecycleBin().empty());
    EXPECT_EQ(RecycleRows(), 0);
    EXPECT_EQ(RowNames(1), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_FALSE(lib.bRestoreRecycledPt(recycleIndex));
    ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"A"), CString()));
    EXPECT_EQ(xyh.x, 1);

    // Delete one for good, then clear the rest.
    ASSERT_TRUE(lib.bRemoveOnePoint(CString(L"B"), CString()));
    ASSERT_TRUE(lib.bRemoveOnePoint(CString(L"C"), CString()));
    EXPECT_EQ(RecycleRows(), 2);
    const int first = lib.GetRecycleBin().begin()->first;
    ASSERT_TRUE(lib.bDeleteRecycledPt(first));
    EXPECT_EQ(RecycleRows(), 1);
    EXPECT_EQ(lib.GetRecycleBin().size(), 1u);
    ASSERT_TRUE(lib.bClearRecycle());
    EXPECT_EQ(RecycleRows(), 0);
    EXPECT_TRUE(lib.GetRecycleBin().empty());
    EXPECT_EQ(Names(lib, 0), (std::vector<std::wstring>{L"A"}));
}

TEST_F(PointsDb, OnlyAShownCandidateIsRemoved)
{
    CGPSPoints lib;
    lib.bAddOnePt(Hidden(GridPoint(L"A", 1, 1, 1)), nullptr, FALSE);
    EXPECT_FALSE(lib.bRemoveOnePoint(CString(L"A"), CString()));
    EXPECT_EQ(lib.GetGroup(0)->GetSize(), 1);
    EXPECT_EQ(RecycleRows(), 0);
}

// ---------------------------------------------------------------- database refusals

TEST_F(PointsDb, RefusedChangesLeaveMemoryUnchanged)
{
    CGPSPoints lib;
    CRefPt s = Station();
    lib.bAddOnePt(GridPoint(L"A", 1, 1, 1), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"B", 2, 2, 2), &s, FALSE);
    const auto before0 = Names(lib, 0), before1 = Names(lib, 1);

    struct Case {
        const char* trigger;
        std::function<BOOL(CGPSPoints&)> change;
    };
    const Case cases[] = {
        {"before insert on Table_GpsPtArray_Point_Array",
         [](CGPSPoints& l) { return l.bAddOnePt(GridPoint(L"NEW", 0, 0, 0), nullptr, FALSE); }},
        {"before insert on Table_GpsPtArray_Point_Array",
         [](CGPSPoints& l) { return l.bAddOnePt(GridPoint(L"NEW", 0, 0, 0), nullptr, TRUE); }},
        {"before delete on Table_GpsPtArray_Point_Array",  // replace: delete, then insert
         [](CGPSPoints& l) { return l.bAddOnePt(GridPoint(L"a", 9, 9, 9), nullptr, FALSE); }},
        {"before insert on Table_GpsPtArray_Point_Array",
         [](CGPSPoints& l) { return l.bAddOnePt(GridPoint(L"a", 9, 9, 9), nullptr, FALSE); }},
        {"before insert on Table_Point_Recycle",
         [](CGPSPoints& l) { return l.bRemoveOnePoint(CString(L"A"), CString()); }},
        {"before update on Table_GpsPtArray_Base",
         [](CGPSPoints& l) { return l.bRemoveOnePoint(CString(L"B"), CString()); }},
        {"before insert on Table_GpsPtArray_Base",
         [](CGPSPoints& l) {
             CRefPt other = Station(50, 0, 0);
             return l.bAddOnePt(GridPoint(L"Z", 0, 0, 0), &other, FALSE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        const int rows = PointRows(), recycled = RecycleRows(), bases = BaseRows();
        Refuse(c.trigger);
        c.change(lib);
        Allow();
        EXPECT_EQ(lib.GetGroupCount(), 2);
        EXPECT_EQ(Names(lib, 0), before0);
        EXPECT_EQ(Names(lib, 1), before1);
        XYH xyh;
        ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"A"), CString()));
        EXPECT_EQ(xyh, XYH(1, 1, 1));
        EXPECT_TRUE(lib.GetRecycleBin().empty());
        EXPECT_FALSE(lib.bExistPoint(CString(L"NEW")));
        EXPECT_EQ(PointRows(), rows);
        EXPECT_EQ(RecycleRows(), recycled);
        EXPECT_EQ(BaseRows(), bases);
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
    }
    // A refused new group gives FALSE.
    Refuse("before insert on Table_GpsPtArray_Base");
    CRefPt other = Station(50, 0, 0);
    EXPECT_FALSE(lib.bAddOnePt(GridPoint(L"Z", 0, 0, 0), &other, FALSE));
    Allow();

    // Restoring: the recycle row cannot go, the point stays in the bin.
    ASSERT_TRUE(lib.bRemoveOnePoint(CString(L"A"), CString()));
    const int idx = lib.GetRecycleBin().begin()->first;
    for (const char* trigger : {"before delete on Table_Point_Recycle", "before insert on Table_GpsPtArray_Point_Array"}) {
        SCOPED_TRACE(trigger);
        Refuse(trigger);
        EXPECT_FALSE(lib.bRestoreRecycledPt(idx));
        Allow();
        EXPECT_EQ(lib.GetRecycleBin().size(), 1u);
        EXPECT_FALSE(lib.bExistPoint(CString(L"A")));
        EXPECT_EQ(RecycleRows(), 1);
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
    }
    Refuse("before delete on Table_Point_Recycle");
    EXPECT_FALSE(lib.bClearRecycle());
    EXPECT_FALSE(lib.bDeleteRecycledPt(idx));
    Allow();
    EXPECT_EQ(lib.GetRecycleBin().size(), 1u);
    EXPECT_TRUE(lib.bRestoreRecycledPt(idx));
    EXPECT_TRUE(lib.bExistPoint(CString(L"A")));
}

// A point row the database refuses leaves no record in memory, whichever way
// the point arrives: group 0, a station's group, a new station's group (whose
// base row is accepted while its "Base:" point and the point are refused).
// The record must not hide in any group (hidden ones included) or linger in
// the name index; once the database accepts again, the same point goes in once.
TEST_F(PointsDb, RefusedPointRowLeavesNoRecordInMemory)
{
    struct Case {
        const char* what;
        bool station;   // with a reference point
        double offset;  // of the station from the first one (0: its group exists)
        BOOL always;
    };
    const Case cases[] = {
        {"group 0, replace rule", false, 0, FALSE},
        {"group 0, always appended", false, 0, TRUE},
        {"existing station", true, 0, FALSE},
        {"new station", true, 50, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGPSPoints lib;
        CRefPt first = Station();
        ASSERT_TRUE(lib.bAddOnePt(GridPoint(L"A", 1, 1, 1), nullptr, FALSE));
        ASSERT_TRUE(lib.bAddOnePt(GridPoint(L"B", 2, 2, 2), &first, FALSE));
        const int rows = PointRows();
        const int records = lib.GetSize(FALSE);

        CRefPt s = Station(c.offset, 0, 0);
        Refuse("before insert on Table_GpsPtArray_Point_Array");
        // TRUE: only a refused new group makes the add fail.
        EXPECT_TRUE(lib.bAddOnePt(Hidden(GridPoint(L"NEW", 9, 9, 9)), c.station ? &s : nullptr, c.always));
        Allow();

        EXPECT_EQ(PointRows(), rows);
        EXPECT_EQ(lib.GetSize(FALSE), records);
        for (INT_PTR g = 0; g < lib.GetGroupCount(); ++g)
            for (INT_PTR i = 0; i < lib.GetGroup(g)->GetSize(); ++i) {
                const CString& name = lib.GetGroup(g)->GetAt(i)->m_strName;
                EXPECT_TRUE(name == CString(L"A") || name == CString(L"B") || name == CString(L"Base:B"))
                    << "group " << g << ": " << name.ToUtf8();
            }
        EXPECT_EQ(lib.GetGroupCount(), c.offset > 0 ? 3 : 2);  // a new station's group stays, empty
        EXPECT_FALSE(lib.bExistPoint(CString(L"NEW")));

        ASSERT_TRUE(lib.bAddOnePt(GridPoint(L"NEW", 9, 9, 9), c.station ? &s : nullptr, c.always));
        XYH xyh;
        ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"new"), CString()));
        EXPECT_EQ(xyh, XYH(9, 9, 9));
        // The new station's group is there already: no second "Base:" point.
        EXPECT_EQ(lib.GetSize(FALSE), records + 1);
        EXPECT_EQ(PointRows(), rows + 1);
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
    }
}

// ---------------------------------------------------------------- inverse and reference points

TEST_F(PointsDb, InverseBetweenTwoPoints)
{
    CGPSPoints lib;
    lib.bAddOnePt(GridPoint(L"P", 100, 100, 50), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"Q", 103, 96, 38), nullptr, FALSE);
    double az = 0, hd = 0, dh = 0, sd = 0, dx = 0, dy = 0;
    ASSERT_TRUE(lib.bCogoInvCom(CString(L"p"), CString(L"q"), &az, &hd, &dh, &sd, &dx, &dy));
    EXPECT_DOUBLE_EQ(dx, 3);
    EXPECT_DOUBLE_EQ(dy, -4);
    EXPECT_DOUBLE_EQ(hd, 5);
    EXPECT_DOUBLE_EQ(dh, 12);  // absolute
    EXPECT_DOUBLE_EQ(sd, 13);
    EXPECT_DOUBLE_EQ(az, 2 * std::numbers::pi + std::atan(-4.0 / 3.0));
    EXPECT_TRUE(lib.bCogoInvCom(CString(L"p"), CString(L"q"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(lib.bCogoInvCom(CString(L"p"), CString(L"none"), &az, &hd, &dh, &sd, &dx, &dy));
    EXPECT_FALSE(lib.bCogoInvCom(CString(L"none"), CString(L"q"), &az, &hd, &dh, &sd, &dx, &dy));
}

TEST_F(PointsDb, ReplaceAndRefreshReferencePoints)
{
    CGPSPoints lib;
    CRefPt s = Station();
    lib.bAddOnePt(GridPoint(L"A", 0, 0, 0), &s, FALSE);
    CRefPt moved = Station();
    moved.m_Shiftxyh = XYH(1, 2, 3);
    moved.m_strBaseID = CString(L"ID7");
    // By point name.
    ASSERT_TRUE(lib.bReplaceRefPt(&moved, CString(L"a")));
    EXPECT_EQ(lib.GetGroup(1)->m_RefPt.m_strBaseID, CString(L"ID7"));
    // By station.
    moved.m_strBaseID = CString(L"ID8");
    ASSERT_TRUE(lib.bReplaceRefPt(&moved, CString(L"none")));
    EXPECT_EQ(lib.GetGroup(1)->m_RefPt.m_strBaseID, CString(L"ID8"));
    CRefPt elsewhere = Station(1, 1, 1);
    EXPECT_FALSE(lib.bReplaceRefPt(&elsewhere, CString(L"none")));
    EXPECT_FALSE(lib.bReplaceRefPt(nullptr, CString(L"none")));

    CRefPt ask = Station(0.001, 0, 0);
    lib.vRefreshRefPt(&ask);
    EXPECT_EQ(ask.m_strBaseID, CString(L"ID8"));
    EXPECT_EQ(GetShiftPar(), XYH(1, 2, 3));  // the group's shift stays installed
    lib.vRefreshRefPt(nullptr);
}

TEST_F(PointsDb, DrawRectangles)
{
    CGPSPoints lib;
    lib.bAddOnePt(GridPoint(L"A", 10, 20, 0), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(L"B", -5, 40, 0, L"", CPointArray::kContinuous), nullptr, FALSE);
    lib.bAddOnePt(Hidden(GridPoint(L"C", 1000, 1000, 0, L"", CPointArray::kContinuous)), nullptr, FALSE);
    CRectRange range;
    int first = 1;
    ASSERT_TRUE(lib.bGetDrawRect(&range, first));
    EXPECT_EQ(range.dGetMinX(), -5);
    EXPECT_EQ(range.dGetMaxX(), 10);
    EXPECT_EQ(range.dGetMinY(), 20);
    EXPECT_EQ(range.dGetMaxY(), 40);

    CRectRange cont;
    first = 1;
    ASSERT_TRUE(lib.bGetContDrawRect(first, &cont));
    EXPECT_EQ(cont.dGetMinX(), -5);
    EXPECT_EQ(cont.dGetMaxX(), -5);  // the hidden continuous point is skipped

    // A point moved or hidden in place after the first extent counts at once.
    lib.GetGroup(0)->GetAt(0)->m_GPSPoint.XYHSet(XYH(-50, 20, 0));
    range.vSetEmpty();
    first = 1;
    ASSERT_TRUE(lib.bGetDrawRect(&range, first));
    EXPECT_EQ(range.dGetMinX(), -50);
    lib.GetGroup(0)->GetAt(0)->vSetShowPoint(FALSE);
    range.vSetEmpty();
    first = 1;
    ASSERT_TRUE(lib.bGetDrawRect(&range, first));
    EXPECT_EQ(range.dGetMinX(), -5);
    EXPECT_EQ(range.dGetMaxY(), 40);

    lib.vSetShowPoint(FALSE);
    first = 1;
    EXPECT_FALSE(lib.bGetDrawRect(&range, first));
}

}  // namespace
