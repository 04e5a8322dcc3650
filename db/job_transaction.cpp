// Transactions of the job database: an edit's own one, or a bulk one that the
// edits inside it join (the rules are at the top of job_schema.cpp).
#include <sqlite3.h>

#include <cassert>

#include "db/db_text.h"
#include "kvrtk/job_database.h"
#include "kvrtk/model/point_row_store.h"

namespace {

// BEGIN IMMEDIATE takes the write lock now, waiting for the busy time-out
// when another connection holds it. A deferred BEGIN would take it at the
// first write, and SQLite does not wait there for a connection that has
// already read inside the transaction: the write would fail at once.
//
// A database that can only be read (read-only media, a file that may not be
// written) would take the lock and then refuse the first row; it is
// refused here instead, before anything has been tried.
int nBeginWriting() {
    if (!g_JobDb.isOpen()) return SQLITE_MISUSE;
    if (sqlite3_db_readonly(g_JobDb.handle(), "main") == 1) return SQLITE_READONLY;
    return sqlite3_exec(g_JobDb.handle(), "begin immediate transaction", nullptr, nullptr, nullptr);
}

}  // namespace

CJobTransaction::CJobTransaction(Kind kind)
    : m_kind(kind), m_bHolds(false), m_nBeginResult(0), m_nSavedFlag(CJobDatabase::m_bTransaction) {
    assert(CJobDatabase::m_bTransaction == 0 || CJobDatabase::m_bTransaction == 1);
    if (kind == eBulk) {
        // Inside an open bulk transaction this one joins it, and the outer
        // one decides how it ends.
        if (CJobDatabase::m_bTransaction == 0 && g_JobDb.isInTransaction()) return;
        CJobDatabase::m_bTransaction = 0;
        // A BEGIN that fails (a transaction is already open) leaves the
        // ending of that transaction to whoever opened it.
        m_nBeginResult = nBeginWriting();
        m_bHolds = m_nBeginResult == 0;
    } else if (CJobDatabase::m_bTransaction == 1) {
        // An edit on its own goes ahead whether or not BEGIN succeeded; its
        // statements then commit one by one.
        nBeginWriting();
        m_bHolds = true;
    }
}

CJobTransaction::~CJobTransaction() {
    if (m_bHolds) g_JobDb.rollback();
    if (m_kind == eBulk) CJobDatabase::m_bTransaction = m_nSavedFlag;
    assert(CJobDatabase::m_bTransaction == 0 || CJobDatabase::m_bTransaction == 1);
}

bool CJobTransaction::bStillOpen() const { return g_JobDb.isInTransaction(); }

void CJobTransaction::Commit() {
    if (!m_bHolds) return;
    const int rc = g_JobDb.commit();
    if (rc != 0) throw CppSQLite3Exception(rc, "commit transaction");
    m_bHolds = false;
}

void CJobTransaction::Rollback() {
    if (!m_bHolds) return;
    g_JobDb.rollback();
    m_bHolds = false;
}

void CJobTransaction::WriteAhead() {
    if (!m_bHolds || !g_JobDb.isInTransaction()) return;
    sqlite3_db_cacheflush(g_JobDb.handle());
}

void CJobTransaction::RollbackOpen() { g_JobDb.rollback(); }

bool CJobTransaction::bRunOwn(const wchar_t* logFormat, const std::function<void()>& body) {
    try {
        CJobTransaction txn(eOwn);
        body();
        txn.Commit();
        return true;
    } catch (CppSQLite3Exception& e) {
        kvdb::vLogFailure(logFormat, e.TerrorMessage());
        RollbackOpen();
        return false;
    }
}

namespace {

// The job database's bulk write: a bulk transaction around the rows. Its
// own failures (a refused statement, a failed commit) end it as false.
class CJobDbBatch : public IPointRowBatch {
public:
    bool bBegun() const override { return m_txn.bBegun(); }
    bool bStillOpen() const override { return m_txn.bStillOpen(); }
    bool bRunAndCommit(const std::function<bool()>& body) override {
        try {
            if (!body()) {
                m_txn.Rollback();
                return false;
            }
            m_txn.Commit();
            return true;
        } catch (CppSQLite3Exception&) {
            m_txn.Rollback();
            return false;
        }
    }

private:
    CJobTransaction m_txn{CJobTransaction::eBulk};
};

}  // namespace

std::unique_ptr<IPointRowBatch> kvBeginJobDbBatch() { return std::make_unique<CJobDbBatch>(); }
