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
