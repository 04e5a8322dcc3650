// An import that leaves the rows in the database: the groups load, the rows
// are counted and streamed group by group in row order, and damage is still
// named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_fixture.h"

namespace {

using kvtest::FullPoint;
using kvtest::JobDbTest;

struct RowsOff {
    bool old = CJobDatabase::DataBase_SetImportRows(false);
    ~RowsOff() { CJobDatabase::DataBase_SetImportRows(old); }
};

}  // namespace

TEST_F(JobDbTest, RowsCountedAndStreamedWithoutLoadingThem) {
    for (int g = 0; g < 2; ++g) {
        auto* group = new CGPSPointArray();
        for (const wchar_t* name : {L"B", L"A", L"C"}) {
            CPointArray p = FullPoint(CString(name) + (g ? L"2" : L"1"));
            if (g == 1 && name[0] == L'A') p.vSetShowPtOption(0);  // hidden
            group->m_PointArray.Add(new CPointArray(p));
        }
        m_doc.m_groups.Add(group);
    }
    m_doc.m_stakes.Add(new CPointArray(FullPoint(L"S1")));
    ASSERT_TRUE(m_doc.DataBase_Record_FromFile(&m_doc.m_groups, &m_doc.m_stakes));
    // Rows of the first group added after the second group's, so that the
    // row order differs from the order of the base numbers.
    CPointArray later = FullPoint(L"D1");
    ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(0, &later));

    kvtest::TestJobDoc doc;
    RowsOff off;
    ASSERT_TRUE(doc.DataBase_Import_Tables());
    ASSERT_EQ(doc.m_groups.GetSize(), 2);
    EXPECT_EQ(doc.Group(0)->GetSize(), 0);
    EXPECT_EQ(doc.m_stakes.GetSize(), 0);

    const CJobDatabase::DbRowCounts counts = CJobDatabase::DataBase_Count_Rows();
    EXPECT_EQ(counts.groups, 2);
    EXPECT_EQ(counts.shownPoints, 6);  // seven rows, one hidden
    EXPECT_EQ(counts.stakePoints, 1);
    EXPECT_EQ(CJobDatabase::DataBase_Base_Numbers(), (std::vector<int>{1, 2}));

    std::string seen;
    for (int base : CJobDatabase::DataBase_Base_Numbers()) {
        doc.DataBase_Stream_GroupPoints(base, [&](CPointArray& p) { seen += p.m_strName.ToUtf8() + " "; });
        seen += "| ";
    }
    doc.DataBase_Stream_StakePoints([&](CPointArray& p) { seen += p.m_strName.ToUtf8(); });
    EXPECT_EQ(seen, "B1 A1 C1 D1 | B2 A2 C2 | S1");

    // A point row of no group is named as when the rows are loaded, by the
    // check that the users of the rows make.
    Sql("update Table_GpsPtArray_Point_Array set Db_GpsPt_BaseNum = -5 where Db_GpsPt_strName = 'C2';");
    ASSERT_TRUE(doc.DataBase_Import_Tables());
    try {
        CJobDatabase::DataBase_Check_Rows();
        ADD_FAILURE() << "an orphaned row was taken";
    } catch (CppSQLite3Exception& e) {
        EXPECT_NE(std::string(e.errorMessage()).find("base number -5"), std::string::npos) << e.errorMessage();
    }
}

// The row store reads back only the columns asked for, each row into a new
// record: a row without an observation time after one with it must not be
// converted at the earlier row's epoch (a reused record kept its blocks).
TEST_F(JobDbTest, RowStoreReadsColumnSubsetsIntoFreshRecords) {
    IPointRowStore* old = kvInstallJobDbRowStore(true);
    IPointRowStore* store = kvGetPointRowStore();
    auto* group = new CGPSPointArray();
    group->m_PointArray.Add(new CPointArray(FullPoint(L"T1")));  // every block, shown (0x0D)
    CPointArray bare;
    bare.m_strName = L"N2";
    bare.m_strCode = L"c";
    bare.m_GPSPoint.BLH84Set(BLH(0.5, 2.0, 12.25));
    group->m_PointArray.Add(new CPointArray(bare));
    CPointArray hidden = bare;
    hidden.m_strName = L"H3";
    hidden.vSetShowPtOption(0);
    group->m_PointArray.Add(new CPointArray(hidden));
    m_doc.m_groups.Add(group);
    m_doc.m_stakes.Add(new CPointArray(FullPoint(L"S1")));
    ASSERT_TRUE(m_doc.DataBase_Record_FromFile(&m_doc.m_groups, &m_doc.m_stakes));

    struct Seen {
        std::string name, code;
        BYTE flags;
        double x, y, h;
        bool time, error, antenna, shown;
        BYTE type;
    };
    auto read = [&](unsigned parts, bool shownOnly) {
        std::vector<Seen> seen;
        EXPECT_TRUE(store->bReadGroupRows(1, parts, shownOnly, [&](CPointArray& p) {
            PointTime t;
            XYH e;
            double x, y, h;
            p.m_GPSPoint.Get_X_Y_H(&x, &y, &h);
            seen.push_back({p.m_strName.ToUtf8(), p.m_strCode.ToUtf8(), p.m_GPSPoint.GetCodType(), x, y, h,
                            p.m_GPSPoint.bGetTime(t) != FALSE, p.m_GPSPoint.bGetError(e) != FALSE,
                            p.pGetPtAntenna() != nullptr, p.bShowPoint() != FALSE, p.uGetPointype()});
            return true;
        }));
        return seen;
    };
    const unsigned printed = IPointRowStore::kRowName | IPointRowStore::kRowCode | IPointRowStore::kRowPosition;
    const std::vector<Seen> some = read(printed, true);
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0].name, "T1");
    EXPECT_EQ(some[0].code, "TREE 树");
    EXPECT_EQ(some[0].flags, FullPoint(L"T1").m_GPSPoint.GetCodType());
    EXPECT_EQ(some[0].x, 3456789.1234567891);
    EXPECT_EQ(some[0].y, 512345.98765432101);
    EXPECT_EQ(some[0].h, 45.678901234567);
    EXPECT_TRUE(some[0].time);     // the position's epoch is read with it
    EXPECT_FALSE(some[0].error);   // the rest is not
    EXPECT_FALSE(some[0].antenna);
    EXPECT_EQ(some[1].name, "N2");
    EXPECT_EQ(some[1].flags, CGPSPoint::kWgs84Geodetic);
    EXPECT_EQ(some[1].h, 12.25);
    EXPECT_FALSE(some[1].time);

    // Names alone, hidden rows included, with the show bit on request.
    const std::vector<Seen> names = read(IPointRowStore::kRowName | IPointRowStore::kRowShow, false);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2].name, "H3");
    EXPECT_FALSE(names[2].shown);
    EXPECT_TRUE(names[1].shown);
    EXPECT_EQ(names[1].code, "");
    EXPECT_EQ(names[1].x, 0.0);

    // Everything, as the library loads it; the second record has none of the first one's blocks.
    const std::vector<Seen> all = read(IPointRowStore::kRowAll, false);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0].time && all[0].error && all[0].antenna);
    EXPECT_EQ(all[0].type, FullPoint(L"T1").uGetPointype());
    EXPECT_FALSE(all[1].time || all[1].error || all[1].antenna);

    std::string stakes;
    EXPECT_TRUE(store->bReadStakeRows(IPointRowStore::kRowName, [&](CPointArray& p) {
        stakes += p.m_strName.ToUtf8();
        return true;
    }));
    EXPECT_EQ(stakes, "S1");
    // A reader that has what it needs stops the read.
    int visited = 0;
    EXPECT_TRUE(store->bReadGroupRows(1, IPointRowStore::kRowName, false, [&](CPointArray&) { return ++visited < 2; }));
    EXPECT_EQ(visited, 2);
    EXPECT_TRUE(store->bReadGroupRows(7, printed, false, [&](CPointArray&) {
        ADD_FAILURE() << "no group 7";
        return true;
    }));
    kvSetPointRowStore(old);
}
