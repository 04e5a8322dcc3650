// Faults under the single-row edits: a read-only database file, a dropped
// table and a full database. Each edit reports false, leaves the records in
// memory and the file as they were, closes its transaction and logs one line
// naming itself.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>

#include "db/db_fixture.h"

namespace {

using kvtest::FullPoint;
using kvtest::JobDbTest;

enum class Fault { ReadOnly, DroppedTable, Full };

// What the edits work on: records that the database already holds.
struct Seed {
    CGPSPointArray group;
    CPointArray a = FullPoint(L"A");
    CPointArray recycled = FullPoint(L"R");
    CPointArray stake = FullPoint(L"S1");
    CPointArray fresh = FullPoint(L"NEW");
    int recycleIndex = 0;
};

struct Op {
    const char* name;   // the operation, as its log line names it
    const char* table;  // the table that it writes
    bool deletesOnly;   // a full database does not stop a delete
    std::function<bool(Seed&)> run;
};

const Op kOps[] = {
    {"DB_Gps_AddOnePt", "Table_GpsPtArray_Point_Array", false,
     [](Seed& s) { return CPointTables::DB_Gps_AddOnePt(0, &s.fresh); }},
    {"DB_Gps_ReplacePt", "Table_GpsPtArray_Point_Array", false,
     [](Seed& s) { return CPointTables::DB_Gps_ReplacePt(0, &s.fresh, &s.a); }},
    {"Db_RemoveOnePoint", "Table_Point_Recycle", false,
     [](Seed& s) { return CPointTables::Db_RemoveOnePoint(0, &s.a); }},
    {"Db_RecyclePt_Delete", "Table_Point_Recycle", true,
     [](Seed& s) { return CPointTables::Db_RecyclePt_Delete(s.recycleIndex); }},
    {"Db_RecyclePt_To_GpsAry", "Table_GpsPtArray_Point_Array", false,
     [](Seed& s) { return CPointTables::Db_RecyclePt_To_GpsAry(s.recycleIndex, 1, &s.recycled); }},
    {"Db_AddOneBasePt", "Table_GpsPtArray_Base", false,
     [](Seed& s) { return CPointTables::Db_AddOneBasePt(1, &s.group); }},
    {"Db_RecyclePt_Clear", "Table_Point_Recycle", true, [](Seed&) { return CPointTables::Db_RecyclePt_Clear(); }},
    {"DB_StPt_AddOnePt", "Table_StakePoints", false,
     [](Seed& s) { return CPointTables::DB_StPt_AddOnePt(&s.fresh, 1); }},
    {"DB_StPt_ReplacePt", "Table_StakePoints", false,
     [](Seed& s) { return CPointTables::DB_StPt_ReplacePt(&s.fresh, &s.stake, 1); }},
    {"Db_RemoveOneStakePt", "Table_StakePoints", true,
     [](Seed& s) { return CPointTables::Db_RemoveOneStakePt(&s.stake); }},
};

class FaultTest : public JobDbTest, public ::testing::WithParamInterface<Fault> {
protected:
    // A fresh database holding one group with point A, a recycled point R and
    // a stake point S1.
    void Fresh(Seed& s) {
        CJobDatabase::DataBase_Close();
        std::remove(DbPath().c_str());
        ASSERT_TRUE(m_doc.DataBase_Open(m_dir.file(L"job.rpb")));
        ASSERT_TRUE(CJobDatabase::DataBase_Creat_Tables());
        ASSERT_TRUE(CPointTables::Db_AddOneBasePt(0, &s.group));
        CPointArray gone = s.recycled;
        ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(0, &gone));
        ASSERT_TRUE(CPointTables::Db_RemoveOnePoint(0, &gone));
        s.recycleIndex = CPointTables::Db_GetRecycleIndex();
        ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(0, &s.a));
        ASSERT_TRUE(CPointTables::DB_StPt_AddOnePt(&s.stake, 0));
    }

    void Inject(Fault fault, const Op& op) {
        switch (fault) {
            case Fault::ReadOnly:
                // The process runs with rights that ignore file modes, so the
                // file is opened read-only through SQLite's URI form.
                g_JobDb.close();
                g_JobDb.open(("file:" + DbPath() + "?mode=ro").c_str());
                break;
            case Fault::DroppedTable:
                g_JobDb.executeUpdate((std::string("drop table ") + op.table).c_str());
                break;
            case Fault::Full: {
                // A few pages of room, then filled with rows smaller than the
                // edit's, so that the rows already there sit on full pages too.
                const int pages = g_JobDb.queryScalar("pragma page_count");
                g_JobDb.executeUpdate(("pragma max_page_count = " + std::to_string(pages + 3)).c_str());
                const std::string names = std::string(op.table) == "Table_GpsPtArray_Base" ? "Db_Base_BaseNum"
                                          : std::string(op.table) == "Table_StakePoints" ? "Db_Stk_PtNum"
                                          : std::string(op.table) == "Table_Point_Recycle"
                                              ? "Db_PtsRecycle_BaseNum"
                                              : "Db_GpsPt_BaseNum";
                for (int i = 0; i < 10000; ++i) {
                    try {
                        g_JobDb.executeUpdate(
                            (std::string("insert into ") + op.table + " (" + names + ") values (77)").c_str());
                    } catch (CppSQLite3Exception& e) {
                        ASSERT_EQ(e.errorCode(), SQLITE_FULL);
                        break;
                    }
                }
                break;
            }
        }
    }

    std::string Snapshot() {
        std::string all;
        for (const char* t : {"Table_GpsPtArray_Base", "Table_GpsPtArray_Point_Array", "Table_StakePoints",
                              "Table_Point_Recycle", "sqlite_sequence"}) {
            all += Sql(std::string("select * from ") + t + ";\n");
        }
        return all;
    }
};

TEST_P(FaultTest, EachEditFailsCleanly) {
    const Fault fault = GetParam();
    for (const Op& op : kOps) {
        SCOPED_TRACE(op.name);
        Seed s;
        Fresh(s);
        Inject(fault, op);
        if (HasFatalFailure()) return;
        const std::string before = Snapshot();
        const std::string logBefore = LogText();
        const int rowA = s.a.nGetDbIndex(), rowR = s.recycled.nGetDbIndex(), rowS = s.stake.nGetDbIndex();

        const bool result = op.run(s);

        if (fault == Fault::Full && op.deletesOnly) {
            EXPECT_TRUE(result);  // a delete needs no room
            continue;
        }
        EXPECT_FALSE(result);
        EXPECT_EQ(s.fresh.nGetDbIndex(), 0);
        EXPECT_EQ(s.a.nGetDbIndex(), rowA);
        EXPECT_EQ(s.recycled.nGetDbIndex(), rowR);
        EXPECT_EQ(s.stake.nGetDbIndex(), rowS);
        EXPECT_EQ(s.a.m_strName, CString(L"A"));
        EXPECT_EQ(sqlite3_get_autocommit(g_JobDb.handle()), 1) << "transaction left open";
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
        EXPECT_EQ(Snapshot(), before);
        const std::string added = LogText().substr(logBefore.size());
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
        EXPECT_NE(added.find(std::string(" ") + op.name + " : SQLITE_"), std::string::npos) << added;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::Values(Fault::ReadOnly, Fault::DroppedTable, Fault::Full),
                         [](const ::testing::TestParamInfo<Fault>& fault) {
                             return fault.param == Fault::ReadOnly       ? std::string("ReadOnlyFile")
                                    : fault.param == Fault::DroppedTable ? std::string("DroppedTable")
                                                                        : std::string("DatabaseFull");
                         });

}  // namespace
