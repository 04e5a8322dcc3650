// The coordinate-system rows of the job database, without a job document:
// an empty table leaves the system as it was, a written row reads back, and
// each write replaces the one row.
#include <gtest/gtest.h>

#include "db/db_fixture.h"
#include "kvrtk/platform/datum/kvdatum.h"

namespace {

using kvtest::JobDbTest;

class DatumRows : public JobDbTest {};

TEST_F(DatumRows, EmptyTablesLeaveTheSystemAsItWas) {
    CDatum classic;
    classic.strName = L"kept";
    classic.dDx = 12.5;
    EXPECT_FALSE(CJobDatabase::DataBase_Read_CurDatum(classic));
    EXPECT_EQ(classic.strName, CString(L"kept"));
    EXPECT_EQ(classic.dDx, 12.5);
    CDatumNew system;
    system.strName = L"kept";
    EXPECT_FALSE(CJobDatabase::DataBase_Read_NewDatum(system));
    EXPECT_EQ(system.strName, CString(L"kept"));
    EXPECT_EQ(CJobDatabase::DataBase_Count_NewDatum(), 0);
}

TEST_F(DatumRows, WritesReplaceTheOneRowAndReadBack) {
    CDatum classic;
    classic.strName = L"Local 'A'";
    classic.dDx = -123.456789012345;
    for (double shift : {1.0, 2.0}) {
        classic.dDy = shift;
        CJobDatabase::DataBase_Write_CurDatum(classic);
    }
    EXPECT_EQ(Sql("select count(*), Db_CurDatum_strName from Table_Datum_Cur;"), "1|Local 'A'\n");
    CDatum back;
    ASSERT_TRUE(CJobDatabase::DataBase_Read_CurDatum(back));
    EXPECT_EQ(back.strName, classic.strName);
    EXPECT_EQ(back.dDx, classic.dDx);
    EXPECT_EQ(back.dDy, 2.0);

    CDatumNew system;
    system.strName = L"Grid 2";
    for (int i = 0; i < 2; ++i) {
        CJobDatabase::DataBase_Clear_NewDatum();
        CJobDatabase::DataBase_Insert_NewDatum(system);
    }
    EXPECT_EQ(CJobDatabase::DataBase_Count_NewDatum(), 1);
    CDatumNew read;
    ASSERT_TRUE(CJobDatabase::DataBase_Read_NewDatum(read));
    EXPECT_EQ(read.strName, system.strName);
}

}  // namespace
