// Prepared statements with bound parameters.
#include <sqlite3.h>

#include <utility>

#include "kvrtk/sqlite.h"

// Without a statement, every bind and execute throws.
CppSQLite3PreparedStmt::CppSQLite3PreparedStmt() : m_pDB(nullptr), m_pStmt(nullptr) {}

// Takes over the prepared statement and finalizes it on destruction. db is used only for error
// messages and change counts.
CppSQLite3PreparedStmt::CppSQLite3PreparedStmt(sqlite3* db, sqlite3_stmt* stmt) : m_pDB(db), m_pStmt(stmt) {}

CppSQLite3PreparedStmt::CppSQLite3PreparedStmt(CppSQLite3PreparedStmt&& other) noexcept
    : m_pDB(other.m_pDB), m_pStmt(std::exchange(other.m_pStmt, nullptr)) {}

CppSQLite3PreparedStmt& CppSQLite3PreparedStmt::operator=(CppSQLite3PreparedStmt&& other) {
    if (this == &other) return *this;
    finalize();
    m_pDB = other.m_pDB;
    m_pStmt = std::exchange(other.m_pStmt, nullptr);
    return *this;
}

CppSQLite3PreparedStmt::~CppSQLite3PreparedStmt() {
    try {
        finalize();
    } catch (const CppSQLite3Exception&) {
        // Released either way; a destructor reports nothing.
    }
}

void CppSQLite3PreparedStmt::checkDB() const {
    if (m_pDB == nullptr) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
}

void CppSQLite3PreparedStmt::checkStmt() const {
    if (m_pStmt == nullptr) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

int CppSQLite3PreparedStmt::executeUpdate() {
    checkDB();
    checkStmt();
    // Steps only once, so it suits statements that return no rows.
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_DONE) {
        // The change count is read before the reset, right after the step that made the changes.
        const int changed = sqlite3_changes(m_pDB);
        const int rrc = sqlite3_reset(m_pStmt);
        if (rrc != SQLITE_OK) throw CppSQLite3Exception(rrc, sqlite3_errmsg(m_pDB));
        return changed;
    }
    // Reports the reset's code when the reset fails, otherwise the step's code. A statement that
    // returns a row lands here with SQLITE_ROW after a clean reset.
    const int rrc = sqlite3_reset(m_pStmt);
    throw CppSQLite3Exception(rrc != SQLITE_OK ? rrc : rc, sqlite3_errmsg(m_pDB));
}

CppSQLite3ResultSet CppSQLite3PreparedStmt::executeQuery() {
    checkDB();
    checkStmt();
    const int rc = sqlite3_step(m_pStmt);
    // The result set shares the statement without owning it. This object must outlive the set, and
    // it must be reset before the statement is bound and run again.
    if (rc == SQLITE_DONE) return CppSQLite3ResultSet(m_pDB, m_pStmt, true, false);
    if (rc == SQLITE_ROW) return CppSQLite3ResultSet(m_pDB, m_pStmt, false, false);
    const int rrc = sqlite3_reset(m_pStmt);
    throw CppSQLite3Exception(rrc != SQLITE_OK ? rrc : rc, sqlite3_errmsg(m_pDB));
}

void CppSQLite3PreparedStmt::bindText(int index, const char* text) {
    checkStmt();
    // Length -1 reads up to the terminator. SQLITE_TRANSIENT makes SQLite copy the text now, so
    // the caller's buffer may be freed right after. Parameter indexes start at 1.
    const int rc = sqlite3_bind_text(m_pStmt, index, text, -1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding string param");
}

void CppSQLite3PreparedStmt::bindText(int index, const char* text, int length) {
    checkStmt();
    const int rc = sqlite3_bind_text(m_pStmt, index, text, length, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding string param");
}

void CppSQLite3PreparedStmt::bindTextStatic(int index, const char* text, int length) {
    checkStmt();
    // SQLITE_STATIC makes SQLite keep the caller's pointer. The text must stay alive and unchanged
    // until the parameter is rebound or the statement is finalized.
    const int rc = sqlite3_bind_text(m_pStmt, index, text, length, SQLITE_STATIC);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding string param");
}

void CppSQLite3PreparedStmt::bindInt(int index, int value) {
    checkStmt();
    const int rc = sqlite3_bind_int(m_pStmt, index, value);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding int param");
}

void CppSQLite3PreparedStmt::bindInt64(int index, long long value) {
    checkStmt();
    const int rc = sqlite3_bind_int64(m_pStmt, index, static_cast<sqlite3_int64>(value));
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding int param");
}

void CppSQLite3PreparedStmt::bindDouble(int index, double value) {
    checkStmt();
    const int rc = sqlite3_bind_double(m_pStmt, index, value);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding double param");
}

void CppSQLite3PreparedStmt::bindBlob(int index, const unsigned char* data, int length) {
    checkStmt();
    // SQLITE_TRANSIENT makes SQLite copy the bytes too.
    const int rc = sqlite3_bind_blob(m_pStmt, index, data, length, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding blob param");
}

void CppSQLite3PreparedStmt::bindNull(int index) {
    checkStmt();
    const int rc = sqlite3_bind_null(m_pStmt, index);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding NULL param");
}

void CppSQLite3PreparedStmt::reset() {
    if (m_pStmt == nullptr) return;
    // A reset keeps the bound values, so a reused statement runs again with them unless they are
    // rebound.
    const int rc = sqlite3_reset(m_pStmt);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
}

void CppSQLite3PreparedStmt::finalize() {
    if (m_pStmt == nullptr) return;
    const int rc = sqlite3_finalize(m_pStmt);
    // The pointer is cleared before the error is thrown, so a later call or the destructor does
    // not finalize twice.
    m_pStmt = nullptr;
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
}
