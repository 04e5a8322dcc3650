// Single-row edits of the point, stake and recycle tables and the recycle
// bin round trip.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "db/db_fixture.h"

namespace {

using kvtest::FullPoint;
using kvtest::JobDbTest;
using kvtest::TestJobDoc;

CPointArray Named(const wchar_t* name, double x = 0.0) {
    CPointArray p;
    p.m_strName = name;
    p.m_GPSPoint.Set_X_Y_H(x, 0, 0);
    return p;
}

class EditTest : public JobDbTest {
protected:
    void SetUp() override {
        JobDbTest::SetUp();
        CGPSPointArray group;
        ASSERT_TRUE(CPointTables::Db_AddOneBasePt(0, &group));
        ASSERT_TRUE(CPointTables::Db_AddOneBasePt(1, &group));
    }
    std::string Points() { return Sql("select Db_GpsPt_AutoIndex, Db_GpsPt_BaseNum, Db_GpsPt_strName, Db_GpsPt_dX from Table_GpsPtArray_Point_Array;\n"); }
};

TEST_F(EditTest, AddReplaceAndExistence) {
    CPointArray a = Named(L"A", 1), b = Named(L"B", 2), a2 = Named(L"A", 3);
    ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(0, &a));
    ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(1, &b));
    EXPECT_EQ(a.nGetDbIndex(), 1);
    EXPECT_EQ(b.nGetDbIndex(), 2);
    EXPECT_FALSE(CPointTables::DB_Gps_AddOnePt(-1, &a));
    EXPECT_TRUE(CPointTables::Db_bExistPoint(L"A"));
    EXPECT_FALSE(CPointTables::Db_bExistPoint(L"a"));
    EXPECT_FALSE(CPointTables::Db_bExistPoint(L"A' OR '1'='1"));
    EXPECT_EQ(CPointTables::Db_GetBaseCount(), 2);

    // A new record without a row number replaces by name and group.
    ASSERT_TRUE(CPointTables::DB_Gps_ReplacePt(0, &a2, &a));
    EXPECT_EQ(a2.nGetDbIndex(), 3);
    EXPECT_EQ(Points(), "2|2|B|2.0\n3|1|A|3.0\n");
    // A record that has a row number replaces the old record's row.
    CPointArray a3 = Named(L"A", 4);
    a3.vSetDbIndex(99);
    ASSERT_TRUE(CPointTables::DB_Gps_ReplacePt(0, &a3, &a2));
    EXPECT_EQ(Points(), "2|2|B|2.0\n4|1|A|4.0\n");
    EXPECT_FALSE(CPointTables::DB_Gps_ReplacePt(-1, &a3, &a2));
    EXPECT_EQ(LogText(), "");
}

TEST_F(EditTest, RemoveMovesRowsToTheRecycleBinAndBack) {
    CPointArray a1 = Named(L"A", 1), a2 = Named(L"A", 2), c = Named(L"C", 3);
    ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(0, &a1));
    ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(0, &a2));
    ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(0, &c));
    // A group without rows: nothing to remove.
    EXPECT_FALSE(CPointTables::Db_RemoveOnePoint(1, &a1));
    EXPECT_FALSE(CPointTables::Db_RemoveOnePoint(-1, &a1));
    EXPECT_EQ(CPointTables::Db_GetRecyclePt_Count(), 0);
    EXPECT_EQ(CPointTables::Db_GetRecycleIndex(), 0);

    // The record's own row goes (the other row named A stays, as it does in
    // memory); one recycle row comes; the size is the old count less one.
    ASSERT_TRUE(CPointTables::Db_RemoveOnePoint(0, &a1));
    EXPECT_EQ(Points(), "2|1|A|2.0\n3|1|C|3.0\n");
    EXPECT_EQ(CPointTables::Db_GetRecyclePt_Count(), 1);
    const int index = CPointTables::Db_GetRecycleIndex();
    EXPECT_EQ(index, 1);
    EXPECT_EQ(CPointTables::Db_GetPtsRecycle_BaseNum(index), 1);
    EXPECT_EQ(CPointTables::Db_GetPtsRecycle_BaseNum(99), 0);
    EXPECT_EQ(Sql("select Db_Base_BaseNum, Db_Base_ptSize from Table_GpsPtArray_Base;\n"), "1|2\n2|0\n");

    // Back into group 2 (base number 2).
    CPointArray restored = a1;
    ASSERT_TRUE(CPointTables::Db_RecyclePt_To_GpsAry(index, 2, &restored));
    EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
    EXPECT_EQ(CPointTables::Db_GetRecyclePt_Count(), 0);
    EXPECT_EQ(Points(), "2|1|A|2.0\n3|1|C|3.0\n4|2|A|1.0\n");

    // A record that does not know its row is removed by name, as before.
    CPointArray unknownRow = Named(L"A", 2);
    ASSERT_TRUE(CPointTables::Db_RemoveOnePoint(0, &unknownRow));
    EXPECT_EQ(Points(), "3|1|C|3.0\n4|2|A|1.0\n");
    EXPECT_EQ(restored.nGetDbIndex(), 4);
    EXPECT_FALSE(CPointTables::Db_RecyclePt_To_GpsAry(index, 0, &restored));

    ASSERT_TRUE(CPointTables::Db_RemoveOnePoint(0, &c));
    ASSERT_TRUE(CPointTables::Db_RemoveOnePoint(1, &restored));
    EXPECT_EQ(CPointTables::Db_GetRecyclePt_Count(), 3);
    EXPECT_FALSE(CPointTables::Db_RecyclePt_Delete(-1));
    ASSERT_TRUE(CPointTables::Db_RecyclePt_Delete(CPointTables::Db_GetRecycleIndex()));
    EXPECT_EQ(CPointTables::Db_GetRecyclePt_Count(), 2);
    ASSERT_TRUE(CPointTables::Db_RecyclePt_Clear());
    EXPECT_EQ(CPointTables::Db_GetRecyclePt_Count(), 0);
    EXPECT_EQ(LogText(), "");
}

TEST_F(EditTest, RecycleRowHoldsEveryColumnAndImportsUnderItsIndex) {
    CPointArray p = FullPoint(L"R1");
    ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(1, &p));
    ASSERT_TRUE(CPointTables::Db_RemoveOnePoint(1, &p));
    // The recycle row carries the point row's values under its own prefix.
    const std::string cols =
        "Db_GpsPt_strName, Db_GpsPt_strCode, Db_GpsPt_nPointType, Db_GpsPt_pStakeErrorX, Db_GpsPt_pStakeErrorY, "
        "Db_GpsPt_pStakeErrorH, Db_GpsPt_uCodType, Db_GpsPt_dX, Db_GpsPt_dY, Db_GpsPt_dH, Db_GpsPt_pPtErrorX, "
        "Db_GpsPt_pPtErrorY, Db_GpsPt_pPtErrorH, Db_GpsPt_usGPSWeek, Db_GpsPt_ulMillisecs, Db_GpsPt_pfPDOP, "
        "Db_GpsPt_uSat, Db_GpsPt_fElev, Db_GpsPt_AntTypeType, Db_GpsPt_AntTypeSurveyTo, Db_GpsPt_AntTypeHeigh, "
        "Db_GpsPt_AntTypeH0, Db_GpsPt_AntTypeH1, Db_GpsPt_AntTypeH2, Db_GpsPt_bHasDHProp, Db_GpsPt_fBase, "
        "Db_GpsPt_nType, Db_GpsPt_strNote, Db_GpsPt_pfEchoHeight, Db_GpsPt_uShowPtOption, Db_GpsPt_nCount, "
        "Db_GpsPt_nPos_type, Db_GpsPt_fDiff, Db_GpsPt_AntTypeH3";
    std::string recycleCols = cols;
    for (size_t at; (at = recycleCols.find("Db_GpsPt_")) != std::string::npos;) {
        recycleCols.replace(at, 9, "Db_PtsRecycle_");
    }
    CPointArray again = FullPoint(L"R1");
    ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(1, &again));
    EXPECT_EQ(Sql("select Db_PtsRecycle_AutoIndex, Db_PtsRecycle_BaseNum, " + recycleCols + " from Table_Point_Recycle;\n"),
              "1|2|" + Sql("select " + cols + " from Table_GpsPtArray_Point_Array;\n"));
    EXPECT_EQ(Sql("select typeof(Db_PtsRecycle_dX), typeof(Db_PtsRecycle_uCodType) from Table_Point_Recycle;\n"),
              "real|integer\n");

    TestJobDoc doc;
    ASSERT_TRUE(doc.DataBase_Import_Tables());
    ASSERT_EQ(doc.m_recycle.size(), 1u);
    EXPECT_EQ(doc.m_recycle.begin()->first, 1);
    const CPointArray& back = *doc.m_recycle.begin()->second;
    EXPECT_EQ(back.m_strName, CString(L"R1"));
    double x = 0, y = 0, h = 0, px = 0, py = 0, ph = 0;
    back.m_GPSPoint.Get_X_Y_H(&x, &y, &h);
    p.m_GPSPoint.Get_X_Y_H(&px, &py, &ph);
    EXPECT_EQ(x, px);  // exact, not through a 15-digit text
    EXPECT_EQ(y, py);
    double echo = 0;
    EXPECT_TRUE(back.bGetEchoHeight(echo));
    EXPECT_EQ(echo, -3.25);
}

TEST_F(EditTest, StakeRowsCarryTheirNumberAndGoByName) {
    CPointArray s1 = Named(L"S1", 1), s2 = Named(L"S2", 2), s2b = Named(L"S2", 3);
    ASSERT_TRUE(CPointTables::DB_StPt_AddOnePt(&s1, 0));
    ASSERT_TRUE(CPointTables::DB_StPt_AddOnePt(&s2, 1));
    ASSERT_TRUE(CPointTables::DB_StPt_ReplacePt(&s2b, &s2, 2));
    EXPECT_EQ(Sql("select Db_Stk_AutoIndex, Db_Stk_PtNum, Db_Stk_strName, Db_Stk_dX from Table_StakePoints;\n"),
              "1|1|S1|1.0\n3|2|S2|3.0\n");
    CPointArray dup = Named(L"S1", 9);
    ASSERT_TRUE(CPointTables::DB_StPt_AddOnePt(&dup, 2));
    ASSERT_TRUE(CPointTables::Db_RemoveOneStakePt(&s1));
    EXPECT_FALSE(CPointTables::Db_RemoveOneStakePt(nullptr));
    ASSERT_TRUE(CPointTables::Db_RemoveOneStakePt_Name(L"nobody' OR '1'='1"));
    EXPECT_EQ(Sql("select Db_Stk_strName from Table_StakePoints;\n"), "S2\n");
    EXPECT_EQ(CPointTables::RunexecDML("delete from Table_StakePoints"), 0);
    EXPECT_EQ(Sql("select count(*) from Table_StakePoints;\n"), "0\n");
}

TEST_F(EditTest, InsideABulkTransactionEditsOpenNoTransactionOfTheirOwn) {
    CJobDatabase::m_bTransaction = 0;
    CJobDatabase::DataBase_BeginTransaction();
    CPointArray a = Named(L"A"), b = Named(L"B");
    ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(0, &a));
    ASSERT_TRUE(CPointTables::DB_Gps_ReplacePt(0, &b, &a));
    EXPECT_EQ(sqlite3_get_autocommit(g_JobDb.handle()), 0);  // still the bulk transaction
    CJobDatabase::DataBase_RollbackTransaction();
    CJobDatabase::m_bTransaction = 1;
    EXPECT_EQ(Points(), "");
}

TEST_F(EditTest, ShiftUpdateWritesTheBaseRow) {
    CRefPt ref;
    ref.m_xyhBase = XYH(1.5, 2.5, 3.5);
    ref.m_Shiftxyh = XYH(0.125, -0.25, 0.5);
    ref.m_uRefPtType = 1;
    ASSERT_TRUE(CPointTables::Db_ComShiftPar(1, ref));
    ASSERT_TRUE(CPointTables::Db_ComShiftPar(-1, ref));  // no group: nothing to do
    EXPECT_EQ(Sql("select Db_Base_BaseNum, Db_Base_xyhBaseX, Db_Base_xyhBaseY, Db_Base_xyhBaseH, Db_Base_ShiftxyhX, "
                  "Db_Base_ShiftxyhY, Db_Base_ShiftxyhH, Db_Base_RefPtType from Table_GpsPtArray_Base;\n"),
              "1|0.0|0.0|0.0|0.0|0.0|0.0|2\n2|1.5|2.5|3.5|0.125|-0.25|0.5|1\n");
}

TEST_F(EditTest, PointGroupsWriteThroughTheInstalledStore) {
    IPointRowStore* previous = kvInstallJobDbRowStore(true);
    CGPSPointArray group;
    EXPECT_TRUE(group.bAddOnePt(1, Named(L"G1", 1), FALSE));
    EXPECT_FALSE(group.bAddOnePt(1, Named(L"g1", 2), FALSE));  // replaced, not added
    kvSetPointRowStore(previous);
    EXPECT_EQ(Points(), "2|2|g1|2.0\n");
    ASSERT_EQ(group.GetSize(), 1);
    EXPECT_EQ(group.GetAt(0)->nGetDbIndex(), 2);
}

}  // namespace
