// Recording a whole job: the version row, the coordinate-system hook, the
// outer transaction and its failure path; opening a database under a folder
// with a non-ASCII name.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "db/db_fixture.h"

namespace {

using kvtest::FullPoint;
using kvtest::JobDbTest;

// A document whose coordinate-system tables are written by a hook that
// checks it runs inside the record transaction.
class HookDoc : public kvtest::TestJobDoc {
public:
    // Counts calls, so tests can check the hook runs once per record.
    int m_recorded = 0;
    bool m_fail = false;

protected:
    // Runs inside the record, where an open SQLite transaction turns autocommit off while
    // m_bTransaction reads 0. The marker row lets tests see whether this write survived or was
    // rolled back. Returning false fails the record.
    bool bDbRecordDatums() override {
        ++m_recorded;
        EXPECT_EQ(sqlite3_get_autocommit(g_JobDb.handle()), 0);
        EXPECT_EQ(CJobDatabase::m_bTransaction, 0);
        g_JobDb.executeUpdate("insert into Table_Datum_Cur (Db_CurDatum_strName) values ('hook')");
        return !m_fail;
    }
};

TEST_F(JobDbTest, RecordingAnEmptyJobWritesTheVersionAndTheSystems) {
    HookDoc doc;
    // With the version table emptied, the record itself must write the version row, which the
    // query below expects.
    Sql("delete from Table_Db_Version;");
    ASSERT_TRUE(doc.DataBase_Record_FromFile(&doc.m_groups, &doc.m_stakes));
    EXPECT_EQ(doc.m_recorded, 1);
    EXPECT_EQ(Sql("select Db_Vsr_Num from Table_Db_Version;\nselect Db_CurDatum_strName from Table_Datum_Cur;\n"),
              "1.06\nhook\n");
    // A null group or stake array makes the record return false.
    EXPECT_FALSE(doc.DataBase_Record_FromFile(nullptr, &doc.m_stakes));
    EXPECT_FALSE(doc.DataBase_Record_FromFile(&doc.m_groups, nullptr));
}

TEST_F(JobDbTest, RecordingReplacesWhatTheDatabaseHeld) {
    HookDoc doc;
    auto* group = new CGPSPointArray();
    group->m_PointArray.Add(new CPointArray(FullPoint(L"P1")));
    doc.m_groups.Add(group);
    doc.m_groups.Add(new CGPSPointArray());
    doc.m_stakes.Add(new CPointArray(FullPoint(L"S1")));
    ASSERT_TRUE(doc.DataBase_Record_FromFile(&doc.m_groups, &doc.m_stakes));
    // The second record must clear what the first wrote. Each table then holds one copy, the empty
    // second group gets base number 2 with ptSize 0, and Table_Datum_Cur holds one hook row.
    ASSERT_TRUE(doc.DataBase_Record_FromFile(&doc.m_groups, &doc.m_stakes));
    EXPECT_EQ(Sql("select Db_Base_BaseNum, Db_Base_ptSize from Table_GpsPtArray_Base;\n"
                  "select Db_GpsPt_BaseNum, Db_GpsPt_strName from Table_GpsPtArray_Point_Array;\n"
                  "select Db_Stk_PtNum, Db_Stk_strName from Table_StakePoints;\n"
                  "select count(*) from Table_Datum_Cur;\n"),
              "1|1\n2|0\n1|P1\n1|S1\n1\n");
}

TEST_F(JobDbTest, AFailedRecordRollsBackAndLogsOnce) {
    HookDoc doc;
    auto* group = new CGPSPointArray();
    group->m_PointArray.Add(new CPointArray(FullPoint(L"P1")));
    doc.m_groups.Add(group);
    struct Case {
        const char* what;
        const char* sql;  // damage done before recording
        bool hookFails;
        const char* logged;
    };
    // This successful record leaves one point row, the version row and one hook row, which every
    // failed case below must leave untouched.
    ASSERT_TRUE(doc.DataBase_Record_FromFile(&doc.m_groups, &doc.m_stakes));
    const Case cases[] = {
        {"stake rows refused",
         "create trigger refuse before insert on Table_StakePoints begin select raise(abort, 'refused'); end", false,
         "DataBase_Record_FromFile : SQLITE_CONSTRAINT[19]: refused"},
        {"systems refused", nullptr, true, "DataBase_Record_FromFile : CPPSQLITE_ERROR[1000]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case adds a stake, so the stake table receives inserts for the trigger to refuse.
        doc.m_stakes.Add(new CPointArray(FullPoint(L"S1")));
        if (c.sql) g_JobDb.executeUpdate(c.sql);
        doc.m_fail = c.hookFails;
        const std::string logBefore = LogText();
        EXPECT_FALSE(doc.DataBase_Record_FromFile(&doc.m_groups, &doc.m_stakes));
        // After a failure, the flag reads 1 and autocommit is back on, so no transaction is left
        // open.
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
        EXPECT_EQ(sqlite3_get_autocommit(g_JobDb.handle()), 1);
        // The rows recorded before are all still there: the clearing belongs
        // to the failed record's transaction (it used to be committed first,
        // which left an empty database that no longer opened).
        EXPECT_EQ(Sql("select count(*) from Table_GpsPtArray_Point_Array;\nselect count(*) from Table_Db_Version;\n"
                      "select count(*) from Table_Datum_Cur;\n"),
                  "1\n1\n1\n");
        const std::string added = LogText().substr(logBefore.size());
        // Each failure adds exactly one log line.
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1);
        EXPECT_NE(added.find(c.logged), std::string::npos) << added;
        // Drops the trigger, so the next case fails only through the hook.
        if (c.sql) g_JobDb.executeUpdate("drop trigger refuse");
    }
}

TEST(JobDbOpen, FolderWithANonAsciiName) {
    kvtest::TempDir dir;
    std::filesystem::create_directories(dir.native("测量 jobs"));
    kvtest::TestJobDoc doc;
    // Opening the .rpb path creates the database beside it as 路线.A.db, with only the last
    // extension replaced, inside a folder whose name has non-ASCII characters and a space.
    ASSERT_TRUE(doc.DataBase_Open(CString::FromUtf8(dir.native("测量 jobs/路线.A.rpb"))));
    // Creating the tables writes the version row that the external shell reads back after the
    // database is closed.
    ASSERT_TRUE(CJobDatabase::DataBase_Creat_Tables());
    CJobDatabase::DataBase_Close();
    EXPECT_TRUE(std::filesystem::exists(dir.native("测量 jobs/路线.A.db")));
    EXPECT_EQ(kvtest::Shell(dir.native("测量 jobs/路线.A.db"), "select Db_Vsr_Num from Table_Db_Version;\n"),
              "1.06\n");
}

}  // namespace
