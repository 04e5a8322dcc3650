// The stake point library: look-ups by name without regard to case,
// neighbours without wrapping, update instead of a second record, the stake
// table mirrored (and refusals that leave the list alone), archive forms.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/model.h"
#include "kvrtk/job_database.h"
#include "kvrtk/stakeout/stake_points.h"

namespace {

// Each test gets a new job database in its own temp directory, with the stake table created and
// stake rows routed to it. TearDown restores the previous row store and requires m_bTransaction to
// still be 1.
class StakeDb : public testing::Test {
protected:
    void SetUp() override {
        CJobDatabase db;
        ASSERT_TRUE(db.DataBase_Open(m_dir.file(L"job.rpb")));
        ASSERT_TRUE(CJobDatabase::DataBase_Creat_Tables());
        // Every test must leave this at 1, including after refused writes. TearDown and
        // RefusedRowsLeaveTheListAlone check it.
        CJobDatabase::m_bTransaction = 1;
        // The store that was active before is kept so TearDown can put it back for later tests.
        m_oldStore = kvInstallJobDbRowStore(true);  // the stake rows reach the job database, as in a job
    }
    void TearDown() override {
        kvSetPointRowStore(m_oldStore);
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
        CJobDatabase::DataBase_Close();
    }
    IPointRowStore* m_oldStore = nullptr;
    // (name, x, PtNum) of the stake rows in row order.
    struct Row {
        std::string name;
        double x;
        int num;
        // Defaulted equality lets whole row vectors be compared in one EXPECT_EQ.
        bool operator==(const Row&) const = default;
    };
    // Rows are read in AutoIndex order, so a replaced record, whose row is deleted and inserted
    // again, shows up last.
    static std::vector<Row> Rows() {
        std::vector<Row> rows;
        CppSQLite3ResultSet rs = g_JobDb.executeQuery(
            "select Db_Stk_strName, Db_Stk_dX, Db_Stk_PtNum from Table_StakePoints order by Db_Stk_AutoIndex");
        for (; !rs.atEnd(); rs.next()) rows.push_back(Row{rs.stringField(0), rs.floatField(1), rs.intField(2)});
        return rows;
    }
    // Installs a trigger named refuse that aborts the chosen statement kind. Because the name is
    // fixed, Allow must drop it before another Refuse call.
    static void Refuse(const std::string& when) {
        g_JobDb.executeUpdate(("create trigger refuse " + when + " begin select raise(abort, 'refused'); end").c_str());
    }
    static void Allow() { g_JobDb.executeUpdate("drop trigger refuse"); }

    kvtest::TempDir m_dir;
};

// Builds a normal keyed design point at height 1 with code D. Abc passes the name's first
// character as x, so A, B and C get increasing x values.
CPointArray Design(const wchar_t* name, double x, double y = 0) {
    CGPSPoint position;
    position.XYHSet(XYH(x, y, 1));
    return CPointArray(position, CPointArray::kNormalKeyed, CString(name), CString(L"D"));
}

std::vector<std::wstring> Names(CStakePoints& lib) {
    std::vector<std::wstring> names;
    for (int i = 0; i < lib.GetSize(); ++i) names.push_back(lib.pGetStakePt(i)->m_strName.str());
    return names;
}

// Adds A, B and C in that order and expects each to be a new addition, which gives later checks
// known indices 0, 1 and 2.
CStakePoints& Abc(CStakePoints& lib) {
    for (const wchar_t* n : {L"A", L"B", L"C"}) {
        CPointArray p = Design(n, n[0]);
        EXPECT_TRUE(lib.bAddOneStakePt(&p));
    }
    return lib;
}

// Name look-ups ignore case ("b" finds B). Neighbours do not wrap: after the last and before the
// first is -1. Unknown and empty names give -1 everywhere.
TEST_F(StakeDb, LookupsAndNeighbours)
{
    CStakePoints lib;
    Abc(lib);
    struct Case {
        const wchar_t* name;
        int index, next, before;
    };
    const Case cases[] = {
        {L"A", 0, 1, -1},
        {L"b", 1, 2, 0},
        {L"C", 2, -1, 1},
        {L"none", -1, -1, -1},
        {L"", -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        EXPECT_EQ(lib.nFindStakePtIndex(CString(c.name)), c.index);
        EXPECT_EQ(lib.nFindNextStakePtIndex(CString(c.name)), c.next);
        EXPECT_EQ(lib.nFindBeforeStakePtIndex(CString(c.name)), c.before);
        EXPECT_EQ(lib.pGetStakePt(CString(c.name)), c.index < 0 ? nullptr : lib.pGetStakePt(c.index));
    }
    // Indices past either end give nullptr rather than a record.
    EXPECT_EQ(lib.pGetStakePt(3), nullptr);
    EXPECT_EQ(lib.pGetStakePt(-1), nullptr);

    // One point: no neighbour either way.
    CStakePoints one;
    CPointArray p = Design(L"solo", 1);
    one.bAddOneStakePt(&p);
    EXPECT_EQ(one.nFindNextStakePtIndex(CString(L"SOLO")), -1);
    EXPECT_EQ(one.nFindBeforeStakePtIndex(CString(L"SOLO")), -1);
}

// Adding a name that already exists in another case replaces the record in place, taking the new
// spelling and coordinate, and returns FALSE.
TEST_F(StakeDb, SameNameUpdatesTheRecordAndItsRow)
{
    CStakePoints lib;
    Abc(lib);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"A", 'A', 1}, {"B", 'B', 2}, {"C", 'C', 3}}));
    CPointArray b2 = Design(L"b", 99);
    EXPECT_FALSE(lib.bAddOneStakePt(&b2));  // an update, not an addition
    EXPECT_EQ(Names(lib), (std::vector<std::wstring>{L"A", L"b", L"C"}));
    EXPECT_EQ(lib.pGetStakePt(1)->m_GPSPoint.XYHGet().x, 99);
    // The old row went, the new one carries the count.
    EXPECT_EQ(Rows(), (std::vector<Row>{{"A", 'A', 1}, {"C", 'C', 3}, {"b", 99, 3}}));
    EXPECT_EQ(lib.pGetStakePt(1)->nGetDbIndex(), b2.nGetDbIndex());
    // A null point is rejected with FALSE.
    EXPECT_FALSE(lib.bAddOneStakePt(nullptr));
}

// Removal by name ignores case and returns the removed index. Later records move down one place,
// and the table rows are left untouched.
TEST_F(StakeDb, RemovingShiftsLaterPointsAndLeavesTheTable)
{
    CStakePoints lib;
    Abc(lib);
    EXPECT_EQ(lib.nRemoveOneStakePt(CString(L"a")), 0);
    EXPECT_EQ(Names(lib), (std::vector<std::wstring>{L"B", L"C"}));
    EXPECT_EQ(lib.nFindStakePtIndex(CString(L"C")), 1);
    EXPECT_EQ(lib.nFindBeforeStakePtIndex(CString(L"C")), 0);
    // A second removal of the same name finds nothing and returns -1.
    EXPECT_EQ(lib.nRemoveOneStakePt(CString(L"A")), -1);
    EXPECT_EQ(Rows().size(), 3u);
    // Added again: appended at the end.
    CPointArray a = Design(L"A", 5);
    EXPECT_TRUE(lib.bAddOneStakePt(&a));
    EXPECT_EQ(Names(lib), (std::vector<std::wstring>{L"B", L"C", L"A"}));
    EXPECT_EQ(lib.nFindNextStakePtIndex(CString(L"C")), 2);
}

// bAddOneStakePt_New writes only the table, and the in-memory list stays empty. Repeating a name
// replaces that row.
TEST_F(StakeDb, DatabaseOnlyAdd)
{
    CStakePoints lib;
    CPointArray p = Design(L"P", 1);
    EXPECT_TRUE(lib.bAddOneStakePt_New(&p));
    EXPECT_EQ(lib.GetSize(), 0);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"P", 1, 1}}));
    // Again: the row of that name is replaced, not doubled.
    CPointArray q = Design(L"P", 2);
    EXPECT_TRUE(lib.bAddOneStakePt_New(&q));
    EXPECT_EQ(Rows(), (std::vector<Row>{{"P", 2, 1}}));
    EXPECT_FALSE(lib.bAddOneStakePt_New(nullptr));
    // The other table operations of the library.
    EXPECT_TRUE(lib.Db_RemoveOneStakePt_Name(CString(L"P")));
    EXPECT_TRUE(Rows().empty());
    // The table is already empty here, so this delete changes no row and 0 is expected.
    EXPECT_EQ(lib.RunexecDML("delete from Table_StakePoints"), 0);
    EXPECT_FALSE(lib.Db_RemoveOneStakePt(nullptr));
    EXPECT_TRUE(lib.bAddOneStakePt_New(&q));
    // A refused delete adds no second row.
    Refuse("before delete on Table_StakePoints");
    EXPECT_FALSE(lib.bAddOneStakePt_New(&q));
    Allow();
    EXPECT_EQ(Rows().size(), 1u);
}

// Three refusals are tried: a new insert, a replacement whose insert is refused, and a replacement
// whose delete is refused. In each, the list, B's coordinate, the table and the transaction flag
// stay as they were.
TEST_F(StakeDb, RefusedRowsLeaveTheListAlone)
{
    CStakePoints lib;
    Abc(lib);
    const auto rows = Rows();
    struct Case {
        const char* trigger;
        const wchar_t* name;
    };
    const Case cases[] = {
        {"before insert on Table_StakePoints", L"NEW"},  // add
        {"before insert on Table_StakePoints", L"b"},    // replace: insert refused
        {"before delete on Table_StakePoints", L"b"},    // replace: delete refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        Refuse(c.trigger);
        CPointArray p = Design(c.name, 77);
        EXPECT_FALSE(lib.bAddOneStakePt(&p));
        Allow();
        EXPECT_EQ(Names(lib), (std::vector<std::wstring>{L"A", L"B", L"C"}));
        EXPECT_EQ(lib.pGetStakePt(CString(L"B"))->m_GPSPoint.XYHGet().x, 'B');
        EXPECT_EQ(lib.pGetStakePt(CString(L"NEW")), nullptr);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
    }
}

// Empty, quoted, tab, CJK and 1000-character names are each added as new and found at their own
// index.
TEST_F(StakeDb, AwkwardNames)
{
    CStakePoints lib;
    const std::vector<std::wstring> names = {L"", L"o'clock", L"tab\tname", L"放样点", std::wstring(1000, L'桩'),
                                             L"MiXeD"};
    for (const auto& n : names) {
        CPointArray p = Design(n.c_str(), 1);
        EXPECT_TRUE(lib.bAddOneStakePt(&p));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lib.nFindStakePtIndex(CString(names[i].c_str())), static_cast<int>(i));
        EXPECT_EQ(lib.pGetStakePt(static_cast<int>(i))->m_strName.str(), names[i]);
    }
    CPointArray mixed = Design(L"mixed", 2);
    // mixed matches MiXeD without regard to case, so this is a replacement (FALSE) and the size
    // does not change.
    EXPECT_FALSE(lib.bAddOneStakePt(&mixed));
    EXPECT_EQ(lib.GetSize(), static_cast<int>(names.size()));
    // Stake rows: names cut to 200 bytes at a character boundary.
    for (const Row& r : Rows()) {
        EXPECT_LE(r.name.size(), 200u);
        EXPECT_EQ(CString::FromUtf8(r.name).ToUtf8(), r.name);
    }
    EXPECT_EQ(Rows().size(), names.size());
}

// Records appended straight to m_StakePtArray are still found. Removing one record and adding
// another, which leaves the size the same, must still update look-ups.
TEST_F(StakeDb, ListFilledDirectlyIsFoundAfterwards)
{
    // The database import appends records to the list itself.
    CStakePoints lib;
    Abc(lib);
    lib.m_StakePtArray.Add(new CPointArray(Design(L"D", 4)));
    EXPECT_EQ(lib.nFindStakePtIndex(CString(L"d")), 3);
    EXPECT_EQ(lib.nFindNextStakePtIndex(CString(L"c")), 3);
    // pDetachAt hands back the detached record, and the test deletes it itself.
    delete lib.m_StakePtArray.pDetachAt(0);
    lib.m_StakePtArray.Add(new CPointArray(Design(L"E", 5)));  // same size as before
    EXPECT_EQ(lib.nFindStakePtIndex(CString(L"E")), 3);
    EXPECT_EQ(lib.nFindStakePtIndex(CString(L"A")), -1);
    EXPECT_EQ(lib.nFindStakePtIndex(CString(L"D")), 2);
    // A record renamed in place is found once the index is rebuilt.
    lib.pGetStakePt(0)->m_strName = CString(L"RENAMED");
    // A rename made directly in a record is only found after vRebuildIndex.
    lib.vRebuildIndex();
    EXPECT_EQ(lib.nFindStakePtIndex(CString(L"renamed")), 0);
}

TEST_F(StakeDb, ArchiveFormsAndExtent)
{
    CStakePoints lib;
    Abc(lib);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        lib.Serialize(ar);
        ar.Close();
    }
    const auto bytes = file.Data();
    ASSERT_GE(bytes.size(), 8u);
    // Byte 0 is the version word (1) and byte 4 is the point count (3).
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 3);

    CStakePoints back;
    {
        CMemFile in(bytes);
        CArchive ar(&in, CArchive::load);
        back.Serialize(ar);
    }
    EXPECT_EQ(Names(back), Names(lib));
    EXPECT_EQ(back.m_nVersion, 1);
    // The index works on the loaded list without any explicit rebuild.
    EXPECT_EQ(back.nFindStakePtIndex(CString(L"c")), 2);

    // Older form: no version word.
    CStakePoints old;
    {
        // Dropping the first four bytes gives the older, versionless form, which Serialize_Convert
        // reads.
        CMemFile in(std::vector<BYTE>(bytes.begin() + 4, bytes.end()));
        CArchive ar(&in, CArchive::load);
        old.Serialize_Convert(ar);
    }
    EXPECT_EQ(Names(old), Names(lib));

    // Damaged: the list stays as it was.
    for (size_t cut : {size_t(2), size_t(6), bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        CMemFile in(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        CArchive ar(&in, CArchive::load);
        EXPECT_THROW(back.Serialize(ar), CArchiveException);
        EXPECT_EQ(Names(back), Names(lib));
    }

    CRectRange range;
    int first = 1;
    // The extent spans the points' x values, from A's to C's.
    EXPECT_TRUE(lib.bGetDrawRect(&range, first));
    EXPECT_EQ(range.dGetMinX(), 'A');
    EXPECT_EQ(range.dGetMaxX(), 'C');
    CStakePoints empty;
    CRectRange untouched;
    first = 1;
    // An empty library still returns TRUE but leaves first at 1 and the range empty.
    EXPECT_TRUE(empty.bGetDrawRect(&untouched, first));
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(untouched.bIsEmpty());

    // vInit empties the list and its look-ups.
    lib.vInit();
    EXPECT_EQ(lib.GetSize(), 0);
    EXPECT_EQ(lib.nFindStakePtIndex(CString(L"A")), -1);
}

}  // namespace

namespace {

// The look-ups as the list itself answers them: a walk in index order.
int WalkFind(CStakePoints& lib, const CString& name, int from, int to) {
    // Reference look-up: both names are upper-cased, and the first index in [from, to] that
    // matches is returned. The result is -1 when nothing matches or when to < from.
    CString wanted(name);
    wanted.MakeUpper();
    for (int i = from; i <= to; ++i) {
        CString n(lib.pGetStakePt(i)->m_strName);
        n.MakeUpper();
        if (n == wanted) return i;
    }
    return -1;
}

// 300 seeded random steps, so a failure can be reproduced. The pool holds names that differ only
// in case, a non-ASCII pair and the empty name.
TEST_F(StakeDb, IndexAgreesWithAWalkThroughRandomChanges)
{
    const std::vector<std::wstring> pool = {L"a", L"A", L"b", L"B", L"c", L"Ω", L"ω", L""};
    CStakePoints lib;
    std::mt19937 gen(11);
    // Returns a uniform index in [0, n-1].
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(gen); };
    for (int step = 0; step < 300; ++step) {
        const CString name(pool[pick(pool.size())].c_str());
        // Cases 0 and 1 add, so half of the steps. Case 2 removes. Case 3 appends directly one
        // time in three.
        switch (pick(4)) {
        case 0:
        case 1: {
            CPointArray p = Design(name.GetString(), step);
            lib.bAddOneStakePt(&p);
            break;
        }
        case 2:
            lib.nRemoveOneStakePt(name);
            break;
        case 3:
            // Records appended behind the library's back, as the database
            // import does: duplicates of a name become possible.
            if (pick(3) == 0) lib.m_StakePtArray.Add(new CPointArray(Design(name.GetString(), -step)));
            break;
        }
        // On an empty list last is -1, so every walk range is empty and each answer must be -1.
        const int last = lib.GetSize() - 1;
        for (const std::wstring& n : pool) {
            SCOPED_TRACE(testing::Message() << "step " << step << " name " << CString(n.c_str()).ToUtf8());
            const CString cn(n.c_str());
            const int at = WalkFind(lib, cn, 0, last);
            ASSERT_EQ(lib.nFindStakePtIndex(cn), at);
            ASSERT_EQ(lib.pGetStakePt(cn), at < 0 ? nullptr : lib.pGetStakePt(at));
            // The next index is the neighbour of the first match that is not the last record. With
            // a duplicate, the first occurrence therefore decides the answer.
            const int next = WalkFind(lib, cn, 0, last - 1);
            ASSERT_EQ(lib.nFindNextStakePtIndex(cn), next < 0 ? -1 : next + 1);
            // The walk starts at 1, so a match at index 0 gives no neighbour. For duplicates at 0
            // and 2, the answer is 1, taken from the copy at index 2.
            const int before = WalkFind(lib, cn, 1, last);
            ASSERT_EQ(lib.nFindBeforeStakePtIndex(cn), before < 0 ? -1 : before - 1);
        }
    }
}

}  // namespace
