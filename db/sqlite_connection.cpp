// The database connection of the SQL access layer.
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kvrtk/sqlite.h"

namespace {
constexpr int kDefaultBusyTimeoutMs = 60000;

// Where the text after a prepared statement holds more than blanks, comments
// and semicolons: the start of a second statement, or null when there is none.
const char* pSecondStatement(const char* tail) {
    const char* p = tail;
    while (p != nullptr && *p != '\0') {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p != '\0' && *p != '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            // An unclosed comment runs to the end of the text.
            const char* end = std::strstr(p + 2, "*/");
            p = end ? end + 2 : p + std::strlen(p);
        } else {
            return p;
        }
    }
    return nullptr;
}

}  // namespace


CppSQLite3Connection::CppSQLite3Connection() : m_pDB(nullptr), m_nBusyTimeoutMs(kDefaultBusyTimeoutMs) {}

CppSQLite3Connection::~CppSQLite3Connection() { close(); }

void CppSQLite3Connection::open(const char* file, bool readOnly) {
    const int rc = readOnly ? sqlite3_open_v2(file, &m_pDB, SQLITE_OPEN_READONLY, nullptr) : sqlite3_open(file, &m_pDB);
    if (rc != SQLITE_OK) {
        // The failed handle is of no further use; the message is taken first.
        CppSQLite3Exception failure(rc, m_pDB ? sqlite3_errmsg(m_pDB) : sqlite3_errstr(rc));
        sqlite3_close(m_pDB);
        m_pDB = nullptr;
        throw failure;
    }
    setBusyTimeout(m_nBusyTimeoutMs);
}

void CppSQLite3Connection::close() {
    // Statements kept for reuse must be finalized before the handle closes.
    m_cache.clear();
    if (m_pDB == nullptr) return;
    sqlite3_close(m_pDB);
    m_pDB = nullptr;
}

void CppSQLite3Connection::checkDB() const {
    if (m_pDB == nullptr) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
}

int CppSQLite3Connection::executeUpdate(const char* sql) {
    checkDB();
    char* errorText = nullptr;
    const int rc = sqlite3_exec(m_pDB, sql, nullptr, nullptr, &errorText);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, errorText, true);
    return sqlite3_changes(m_pDB);
}

CppSQLite3ResultSet CppSQLite3Connection::executeQuery(const char* sql) {
    checkDB();
    sqlite3_stmt* stmt = prepare(sql);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return CppSQLite3ResultSet(m_pDB, stmt, true);
    if (rc == SQLITE_ROW) return CppSQLite3ResultSet(m_pDB, stmt, false);
    const int frc = sqlite3_finalize(stmt);
    throw CppSQLite3Exception(frc != SQLITE_OK ? frc : rc, sqlite3_errmsg(m_pDB));
}

int CppSQLite3Connection::queryScalar(const char* sql) {
    CppSQLite3ResultSet rs = executeQuery(sql);
    if (rs.atEnd() || rs.fieldCount() < 1) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid scalar query");
    const char* text = rs.fieldText(0);
    return text ? std::atoi(text) : 0;
}

CppSQLite3ResultTable CppSQLite3Connection::queryTable(const char* sql) {
    checkDB();
    char** results = nullptr;
    int rows = 0;
    int cols = 0;
    char* errorText = nullptr;
    const int rc = sqlite3_get_table(m_pDB, sql, &results, &rows, &cols, &errorText);
    if (rc != SQLITE_OK) {
        if (results) sqlite3_free_table(results);
        throw CppSQLite3Exception(rc, errorText, true);
    }
    return CppSQLite3ResultTable(results, rows, cols);
}

bool CppSQLite3Connection::hasTable(const char* name) {
    // The name is bound, never spliced into the statement.
    CppSQLite3PreparedStmt stmt = prepareStatement("select count(*) from sqlite_master where type='table' and name=?");
    stmt.bindText(1, name ? name : "");
    CppSQLite3ResultSet rs = stmt.executeQuery();
    const bool found = !rs.atEnd() && rs.intField(0) > 0;
    stmt.reset();
    return found;
}

sqlite3_stmt* CppSQLite3Connection::prepare(const char* sql) {
    checkDB();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // The v2 interface re-prepares a kept statement after a schema change and
    // reports the real error code from sqlite3_step.
    const int rc = sqlite3_prepare_v2(m_pDB, sql, -1, &stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw CppSQLite3Exception(rc, nullptr);
    }
    if (stmt == nullptr) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    // A statement object runs one statement; a second one in the text would
    // silently never run, so the text is refused instead.
    if (const char* second = pSecondStatement(tail)) {
        sqlite3_finalize(stmt);
        const std::string rest(second, std::min<size_t>(std::strlen(second), 40));
        throw CppSQLite3Exception(CPPSQLITE_ERROR, ("only one statement can be prepared; text follows it: " + rest).c_str());
    }
    return stmt;
}

CppSQLite3PreparedStmt CppSQLite3Connection::prepareStatement(const char* sql) {
    return CppSQLite3PreparedStmt(m_pDB, prepare(sql));
}

CppSQLite3PreparedStmt& CppSQLite3Connection::cachedStatement(const char* sql) {
    checkDB();
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        auto stmt = std::make_unique<CppSQLite3PreparedStmt>(m_pDB, prepare(sql));
        it = m_cache.emplace(sql, std::move(stmt)).first;
    }
    return *it->second;
}

std::vector<std::string> CppSQLite3Connection::tableColumns(const char* table) {
    std::vector<std::string> names;
    CppSQLite3PreparedStmt stmt = prepareStatement("select name from pragma_table_info(?)");
    stmt.bindText(1, table ? table : "");
    for (CppSQLite3ResultSet rs = stmt.executeQuery(); !rs.atEnd(); rs.next()) names.emplace_back(rs.stringField(0));
    stmt.reset();
    return names;
}

std::int64_t CppSQLite3Connection::lastInsertRowId() const { return m_pDB ? sqlite3_last_insert_rowid(m_pDB) : 0; }

int CppSQLite3Connection::changes() const { return m_pDB ? sqlite3_changes(m_pDB) : 0; }

void CppSQLite3Connection::setBusyTimeout(int milliseconds) {
    m_nBusyTimeoutMs = milliseconds;
    if (m_pDB) sqlite3_busy_timeout(m_pDB, milliseconds);
}

int CppSQLite3Connection::begin() { return sqlite3_exec(m_pDB, "begin transaction", nullptr, nullptr, nullptr); }

int CppSQLite3Connection::commit() { return sqlite3_exec(m_pDB, "commit transaction", nullptr, nullptr, nullptr); }

int CppSQLite3Connection::rollback() { return sqlite3_exec(m_pDB, "rollback transaction", nullptr, nullptr, nullptr); }

bool CppSQLite3Connection::isInTransaction() const { return m_pDB != nullptr && sqlite3_get_autocommit(m_pDB) == 0; }
