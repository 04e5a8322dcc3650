// The point library at many reference stations: which group a point joins
// (first group of the same station, 5 mm per component and the same antenna,
// wherever the stations lie against each other) and the indexes behind the
// look-ups noticing every change made to the groups' lists around the library.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/model/points.h"
#include "kvrtk/job_database.h"
#include "model_fixture.h"

namespace {

class StationGroups : public kvmodeltest::JobTables {};

// A station mark just below a 10 mm boundary on every axis, so that small
// offsets cross into the neighbouring cells of a grid of that size.
constexpr double kX = -2'148'000.009, kY = 4'426'000.009, kZ = 4'044'000.009;

CRefPt StationAt(double x, double y, double z, float antenna = 1.5f) {
    CRefPt ref;
    ref.m_xyzGPSBase = XYZ(x, y, z);
    ref.m_AntType.fHeight = antenna;
    return ref;
}

CRefPt Near(double dx, double dy, double dz, float antenna = 1.5f) {
    return StationAt(kX + dx, kY + dy, kZ + dz, antenna);
}

CPointArray Point(const CString& name) {
    CGPSPoint position;
    position.XYHSet(XYH(1000, 2000, 30));
    return CPointArray(position, CPointArray::kNormalKeyed, name, CString());
}

// The rule itself, walked over every group: the first group whose station is
// the same station as `ref`, or the group count when there is none.
int FirstSameStation(const CGPSPoints& lib, const CRefPt& ref) {
    for (INT_PTR g = 0; g < lib.GetGroupCount(); ++g)
        if (lib.GetGroup(g)->m_RefPt == &ref) return static_cast<int>(g);
    return static_cast<int>(lib.GetGroupCount());
}

// The group holding a point of that name, -1 when none does.
int GroupOf(const CGPSPoints& lib, const CString& name) {
    for (INT_PTR g = 0; g < lib.GetGroupCount(); ++g)
        if (lib.GetGroup(g)->pGetPoint(name, CString())) return static_cast<int>(g);
    return -1;
}

TEST_F(StationGroups, OffsetsAcrossCellBoundariesJoinOrOpenGroups)
{
    // Group 1 holds the station at (kX, kY, kZ); each case adds one point.
    struct Case {
        const char* what;
        double dx, dy, dz;
        float antenna;
        bool joins;
    };
    const Case cases[] = {
        {"same position", 0, 0, 0, 1.5f, true},
        {"3 mm up on every axis, into the next cells", 0.003, 0.003, 0.003, 1.5f, true},
        {"5 mm down on x, the tolerance itself", -0.005, 0, 0, 1.5f, true},
        {"4.9 mm up on z only", 0, 0, 0.0049, 1.5f, true},
        {"3 mm down and up", -0.003, 0.003, -0.003, 1.5f, true},
        {"6 mm up on x", 0.006, 0, 0, 1.5f, false},
        {"6 mm down on y", 0, -0.006, 0, 1.5f, false},
        {"5.1 mm up on z", 0, 0, 0.0051, 1.5f, false},
        {"same position, other antenna height", 0, 0, 0, 1.6f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGPSPoints lib;
        CRefPt first = Near(0, 0, 0);
        ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"P0")), &first, FALSE));
        ASSERT_EQ(lib.GetGroupCount(), 2);
        CRefPt next = Near(c.dx, c.dy, c.dz, c.antenna);
        ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"P1")), &next, FALSE));
        EXPECT_EQ(GroupOf(lib, CString(L"P1")), c.joins ? 1 : 2);
        EXPECT_EQ(lib.GetGroupCount(), c.joins ? 2 : 3);
        // Joining hands the caller the stored station.
        if (c.joins) EXPECT_EQ(next.m_xyzGPSBase, first.m_xyzGPSBase);
    }
}

TEST_F(StationGroups, TheFirstOfSeveralMatchingGroupsTakesThePoint)
{
    // Stations 8 mm apart are different stations; a point between them, 4 mm
    // from each, is the same station as both and goes to the earlier group,
    // whichever of the two lies in its own cell.
    struct Case {
        const char* what;
        double first, second, between;
    };
    const Case cases[] = {
        {"earlier group below", -0.004, 0.004, 0.0},
        {"earlier group above", 0.004, -0.004, 0.0},
        {"earlier group above, point in the later group's cell", 0.008, 0.0, 0.004},
        {"earlier group below, point in the later group's cell", 0.0, 0.008, 0.004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGPSPoints lib;
        CRefPt a = Near(c.first, 0, 0), b = Near(c.second, 0, 0), m = Near(c.between, 0, 0);
        ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"A")), &a, FALSE));
        ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"B")), &b, FALSE));
        ASSERT_EQ(lib.GetGroupCount(), 3);
        ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"M")), &m, FALSE));
        EXPECT_EQ(GroupOf(lib, CString(L"M")), 1);
    }
}

TEST_F(StationGroups, StationsThatAreNotFiniteOrFarOffFollowTheSameRule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        CRefPt station;
        bool joins;  // whether a second point with the same station joins the first's group
    };
    const Case cases[] = {
        {"NaN is never the same station, not even as itself", StationAt(nan, kY, kZ), false},
        {"infinity neither", StationAt(kX, -inf, kZ), false},
        {"far beyond the Earth, identical", StationAt(1e300, -1e300, 1e18), true},
        {"at the largest double", StationAt(std::numeric_limits<double>::max(), 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGPSPoints lib;
        CRefPt first = c.station, second = c.station;
        ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"P0")), &first, FALSE));
        ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"P1")), &second, FALSE));
        EXPECT_EQ(GroupOf(lib, CString(L"P1")), c.joins ? 1 : 2);
    }
}

TEST_F(StationGroups, ClusteredStationsAgreeWithAWalkOverAllGroups)
{
    // Stations on a 2 mm lattice around one mark, with two antennas: many
    // stations are the same as several groups at once, on both sides of the
    // cell boundaries.
    CGPSPoints lib;
    std::mt19937 gen(19);
    std::uniform_int_distribution<int> step(-6, 6);
    std::uniform_int_distribution<int> antenna(0, 1);
    for (int i = 0; i < 300; ++i) {
        CRefPt ref = Near(0.002 * step(gen), 0.002 * step(gen), 0.002 * step(gen), antenna(gen) ? 1.5f : 2.0f);
        const int expected = FirstSameStation(lib, ref);
        CString name;
        name.Format(L"P%d", i);
        ASSERT_TRUE(lib.bAddOnePt(Point(name), &ref, FALSE));
        ASSERT_EQ(GroupOf(lib, name), expected) << "point " << i;
    }
}

TEST_F(StationGroups, MovedStationsAndGroupsChangedAroundTheLibraryAreFollowed)
{
    CGPSPoints lib;
    CRefPt a = Near(0, 0, 0), b = Near(1, 0, 0);
    ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"A")), &a, FALSE));
    ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"B")), &b, FALSE));
    ASSERT_EQ(lib.GetGroupCount(), 3);

    // The library moves group 1's station 2 m away: points of the old place
    // open a new group, points of the new place join group 1.
    CRefPt moved = Near(2, 0, 0);
    ASSERT_TRUE(lib.bReplaceRefPt(&moved, CString(L"A")));
    CRefPt atNew = Near(2.001, 0, 0), atOld = Near(0, 0, 0);
    ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"C")), &atNew, FALSE));
    EXPECT_EQ(GroupOf(lib, CString(L"C")), 1);
    ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"D")), &atOld, FALSE));
    EXPECT_EQ(GroupOf(lib, CString(L"D")), 3);

    // Group 1 taken out of the list directly: its station is gone, and group
    // 2 (now 1) still takes its points.
    CObject* detached = lib.m_GPSPtArray.pDetachAt(1);
    ASSERT_NE(detached, nullptr);
    CRefPt again = Near(2, 0, 0), atB = Near(1, 0, 0);
    ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"E")), &atB, FALSE));
    EXPECT_EQ(GroupOf(lib, CString(L"E")), 1);
    ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"F")), &again, FALSE));
    EXPECT_EQ(GroupOf(lib, CString(L"F")), static_cast<int>(lib.GetGroupCount()) - 1);

    // A group appended directly is found by its station at once.
    auto* extra = new CGPSPointArray(Near(5, 5, 5));
    lib.m_GPSPtArray.Add(extra);
    CRefPt atExtra = Near(5, 5, 5.002);
    ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"G")), &atExtra, FALSE));
    EXPECT_EQ(extra->pGetPoint(CString(L"G"), CString()), extra->GetAt(0));

    // A station moved directly is followed after vRebuildIndex.
    extra->m_RefPt.m_xyzGPSBase = Near(7, 7, 7).m_xyzGPSBase;
    lib.vRebuildIndex();
    CRefPt atSeven = Near(7, 7, 7);
    ASSERT_TRUE(lib.bAddOnePt(Point(CString(L"H")), &atSeven, FALSE));
    EXPECT_NE(extra->pGetPoint(CString(L"H"), CString()), nullptr);

    // The detached group outlives the library's interest in it: changing it
    // now touches nothing of the library.
    auto* group = static_cast<CGPSPointArray*>(detached);
    group->m_PointArray.Add(new CPointArray(Point(CString(L"LATE"))));
    EXPECT_EQ(lib.pGetPoint(CString(L"LATE"), CString()), nullptr);
    delete detached;
}

TEST_F(StationGroups, EveryKindOfListChangeAroundTheLibraryIsNoticed)
{
    // Each change goes straight to a list of the library; the next look-up
    // must answer as a walk over the groups does.
    struct Case {
        const char* what;
        std::function<void(CGPSPoints&)> change;
    };
    const Case cases[] = {
        {"record appended", [](CGPSPoints& l) { l.GetGroup(1)->m_PointArray.Add(new CPointArray(Point(CString(L"X")))); }},
        {"record inserted in front",
         [](CGPSPoints& l) { l.GetGroup(2)->m_PointArray.InsertAt(0, new CPointArray(Point(CString(L"B")))); }},
        {"records swapped", [](CGPSPoints& l) { l.GetGroup(1)->m_PointArray.bSwap(0, 1); }},
        {"record removed", [](CGPSPoints& l) { l.GetGroup(1)->m_PointArray.bRemoveAt(1); }},
        {"record detached", [](CGPSPoints& l) { delete l.GetGroup(2)->m_PointArray.pDetachAt(1); }},
        {"group emptied and refilled",
         [](CGPSPoints& l) {
             CMyObArray& list = l.GetGroup(1)->m_PointArray;
             list.vRemoveAll();
             list.Add(new CPointArray(Point(CString(L"B"))));
             list.Add(new CPointArray(Point(CString(L"Y"))));
         }},
        {"groups swapped", [](CGPSPoints& l) { l.m_GPSPtArray.bSwap(1, 2); }},
        {"group inserted in front",
         [](CGPSPoints& l) {
             auto* g = new CGPSPointArray(Near(9, 9, 9));
             g->m_PointArray.Add(new CPointArray(Point(CString(L"B"))));
             l.m_GPSPtArray.InsertAt(0, g);
         }},
        {"group removed", [](CGPSPoints& l) { l.m_GPSPtArray.bRemoveAt(1); }},
    };
    const wchar_t* names[] = {L"A", L"B", L"X", L"Y", L"BASE:A", L"BASE:B"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGPSPoints lib;
        CRefPt s1 = Near(0, 0, 0), s2 = Near(1, 0, 0);
        lib.bAddOnePt(Point(CString(L"A")), &s1, FALSE);
        lib.bAddOnePt(Point(CString(L"B")), &s2, FALSE);
        ASSERT_NE(lib.pGetPoint(CString(L"A"), CString()), nullptr);  // the index is built
        c.change(lib);
        for (const wchar_t* n : names) {
            const CString name(n);
            const CPointArray* walk = nullptr;
            for (INT_PTR g = 0; g < lib.GetGroupCount() && !walk; ++g) walk = lib.GetGroup(g)->pGetPoint(name, CString());
            EXPECT_EQ(lib.pGetPoint(name, CString()), walk) << CString(n).ToUtf8();
        }
    }
}

}  // namespace
