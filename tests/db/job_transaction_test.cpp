// Transactions of the job database: an edit's own one commits or rolls back
// by itself, inside a bulk one it joins and leaves the ending to the bulk
// one; a bulk one holds the flag at 0 and gives it back however it ends.
#include <gtest/gtest.h>

#include <stdexcept>

#include "db/db_fixture.h"

namespace {

using kvtest::JobDbTest;

class JobTransaction : public JobDbTest {
protected:
    static int Rows() { return g_JobDb.queryScalar("select count(*) from Table_StakePoints"); }
    static void Insert(int n) {
        CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement("insert into Table_StakePoints (Db_Stk_PtNum) values (?)");
        stmt.bindInt(1, n);
        stmt.executeUpdate();
    }
};

TEST_F(JobTransaction, OwnCommitsOnlyWhenAsked) {
    {
        CJobTransaction txn(CJobTransaction::eOwn);
        EXPECT_TRUE(txn.bBegun());
        EXPECT_TRUE(g_JobDb.isInTransaction());
        Insert(1);
        txn.Commit();
        EXPECT_FALSE(g_JobDb.isInTransaction());
    }
    {
        CJobTransaction txn(CJobTransaction::eOwn);
        Insert(2);
    }  // left without a commit: rolled back
    EXPECT_FALSE(g_JobDb.isInTransaction());
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
}

TEST_F(JobTransaction, BulkHoldsTheFlagAndRollsBackOnAnException) {
    try {
        CJobTransaction bulk(CJobTransaction::eBulk);
        EXPECT_EQ(CJobDatabase::m_bTransaction, 0);
        Insert(1);
        throw std::runtime_error("power lost");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
    EXPECT_FALSE(g_JobDb.isInTransaction());
    EXPECT_EQ(Rows(), 0);
}

TEST_F(JobTransaction, OwnInsideBulkJoinsIt) {
    {
        CJobTransaction bulk(CJobTransaction::eBulk);
        {
            CJobTransaction own(CJobTransaction::eOwn);
            Insert(1);
            own.Commit();  // commits nothing: the bulk transaction is still open
            EXPECT_TRUE(bulk.bStillOpen());
        }
        {
            CJobTransaction own(CJobTransaction::eOwn);
            Insert(2);
        }  // nor does it roll back
        EXPECT_TRUE(bulk.bStillOpen());
        EXPECT_EQ(Rows(), 2);
    }  // the bulk one was not committed
    EXPECT_EQ(Rows(), 0);
    {
        CJobTransaction bulk(CJobTransaction::eBulk);
        Insert(3);
        bulk.Commit();
        EXPECT_EQ(CJobDatabase::m_bTransaction, 0);  // until the scope ends
    }
    EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
    EXPECT_EQ(Rows(), 1);
}

// A failed edit rolls the bulk transaction back; the bulk reader sees it and
// its own ending then does no harm.
TEST_F(JobTransaction, BulkNoticesARefusedRow) {
    CPointArray point;
    point.m_strName = L"P1";
    {
        CJobTransaction bulk(CJobTransaction::eBulk);
        ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(0, &point));
        EXPECT_TRUE(bulk.bStillOpen());
        g_JobDb.executeUpdate("drop table Table_GpsPtArray_Point_Array");
        EXPECT_FALSE(CPointTables::DB_Gps_AddOnePt(0, &point));
        EXPECT_FALSE(bulk.bStillOpen());
        bulk.Rollback();
    }
    EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
    EXPECT_TRUE(g_JobDb.hasTable("Table_GpsPtArray_Point_Array"));  // the drop was undone too
    EXPECT_EQ(g_JobDb.queryScalar("select count(*) from Table_GpsPtArray_Point_Array"), 0);
}

// A bulk transaction that cannot begin (one is open already) leaves that one
// to whoever opened it: neither committed nor rolled back.
TEST_F(JobTransaction, BulkThatCannotBeginLeavesTheOpenOneAlone) {
    ASSERT_EQ(g_JobDb.begin(), 0);
    Insert(1);
    {
        CJobTransaction bulk(CJobTransaction::eBulk);
        EXPECT_FALSE(bulk.bBegun());
        bulk.Commit();
    }
    EXPECT_TRUE(g_JobDb.isInTransaction());
    {
        CJobTransaction bulk(CJobTransaction::eBulk);
    }
    EXPECT_TRUE(g_JobDb.isInTransaction());
    ASSERT_EQ(g_JobDb.rollback(), 0);
    EXPECT_EQ(Rows(), 0);
}

// A bulk reader run inside a command's bulk transaction joins it: its rows
// are committed or rolled back with the command's, never on their own.
TEST_F(JobTransaction, BulkInsideBulkJoinsIt) {
    {
        CJobTransaction outer(CJobTransaction::eBulk);
        ASSERT_TRUE(outer.bBegun());
        {
            CJobTransaction inner(CJobTransaction::eBulk);
            EXPECT_TRUE(inner.bBegun());
            Insert(1);
            inner.Commit();
            EXPECT_TRUE(outer.bStillOpen());
        }
        EXPECT_EQ(CJobDatabase::m_bTransaction, 0);
        {
            CJobTransaction inner(CJobTransaction::eBulk);
            Insert(2);
            inner.Rollback();  // nor does it roll back
        }
        EXPECT_TRUE(outer.bStillOpen());
        EXPECT_EQ(Rows(), 2);
    }  // the outer one was not committed
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
}

// Before, BEGIN took no lock: a writer read under another program's write
// lock and then failed at its first row without waiting. Now the BEGIN waits
// the busy time-out for the lock and reports SQLITE_BUSY, and a database
// that can only be read is refused at the BEGIN with SQLITE_READONLY.
TEST_F(JobTransaction, BeginTakesTheWriteLockOrSaysWhyNot) {
    CppSQLite3Connection other;
    other.open(DbPath().c_str());
    ASSERT_EQ(other.executeUpdate("begin immediate"), 0);
    g_JobDb.setBusyTimeout(200);
    for (CJobTransaction::Kind kind : {CJobTransaction::eBulk, CJobTransaction::eOwn}) {
        CJobTransaction txn(kind);
        if (kind == CJobTransaction::eBulk) {
            EXPECT_FALSE(txn.bBegun());
            EXPECT_EQ(txn.nBeginResult(), 5);  // SQLITE_BUSY
        }
        EXPECT_FALSE(g_JobDb.isInTransaction());
    }
    ASSERT_EQ(other.rollback(), 0);
    {
        CJobTransaction txn(CJobTransaction::eBulk);
        EXPECT_TRUE(txn.bBegun());
    }
    CJobDatabase::DataBase_Close();
    g_JobDb.open(DbPath().c_str(), true);
    {
        CJobTransaction txn(CJobTransaction::eBulk);
        EXPECT_FALSE(txn.bBegun());
        EXPECT_EQ(txn.nBeginResult(), 8);  // SQLITE_READONLY
        EXPECT_FALSE(g_JobDb.isInTransaction());
    }
    EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
}

// The version row is written as a value like every other (a text "1.06"),
// both by a new database and by an upgrade.
TEST_F(JobTransaction, VersionRowIsTheCurrentText) {
    EXPECT_EQ(Sql("select typeof(Db_Vsr_Num) || ' ' || Db_Vsr_Num from Table_Db_Version;"), "text 1.06\n");
    ASSERT_TRUE(CJobDatabase::DataBase_Record_Version());
    EXPECT_EQ(Sql("select count(*), typeof(Db_Vsr_Num), Db_Vsr_Num from Table_Db_Version;"), "1|text|1.06\n");
}

}  // namespace
