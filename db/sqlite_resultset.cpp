// A statement stepped row by row.
#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "kvrtk/sqlite.h"

// A default set has no statement, so every accessor throws.
CppSQLite3ResultSet::CppSQLite3ResultSet()
    : m_pDB(nullptr), m_pStmt(nullptr), m_bAtEnd(true), m_nCols(0), m_bOwnStmt(false) {}

// The caller has already stepped once, and atEnd says whether that step found no row; a fresh set
// therefore sits on its first row. The column count is read once here. With ownStatement false,
// the statement belongs to a CppSQLite3PreparedStmt and is never finalized by this set.
CppSQLite3ResultSet::CppSQLite3ResultSet(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownStatement)
    : m_pDB(db),
      m_pStmt(stmt),
      m_bAtEnd(atEnd),
      m_nCols(stmt ? sqlite3_column_count(stmt) : 0),
      m_bOwnStmt(ownStatement) {}

// The source loses its statement pointer, so its destructor and finalize do nothing.
CppSQLite3ResultSet::CppSQLite3ResultSet(CppSQLite3ResultSet&& other) noexcept
    : m_pDB(other.m_pDB),
      m_pStmt(std::exchange(other.m_pStmt, nullptr)),
      m_bAtEnd(other.m_bAtEnd),
      m_nCols(other.m_nCols),
      m_bOwnStmt(other.m_bOwnStmt) {}

CppSQLite3ResultSet& CppSQLite3ResultSet::operator=(CppSQLite3ResultSet&& other) {
    if (this == &other) return *this;
    // Releases the statement this set owns before taking over the other's.
    finalize();
    m_pDB = other.m_pDB;
    m_pStmt = std::exchange(other.m_pStmt, nullptr);
    m_bAtEnd = other.m_bAtEnd;
    m_nCols = other.m_nCols;
    m_bOwnStmt = other.m_bOwnStmt;
    return *this;
}

CppSQLite3ResultSet::~CppSQLite3ResultSet() {
    try {
        finalize();
    } catch (const CppSQLite3Exception&) {
        // A destructor reports nothing; the statement is released either way.
    }
}

void CppSQLite3ResultSet::checkStmt() const {
    if (m_pStmt == nullptr) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

// Valid indexes run from 0 to fieldCount() - 1.
void CppSQLite3ResultSet::checkIndex(int index) const {
    checkStmt();
    if (index < 0 || index > m_nCols - 1) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
}

int CppSQLite3ResultSet::fieldCount() const {
    checkStmt();
    return m_nCols;
}

// Names are compared exactly and case-sensitively. With duplicate names the first column wins, and
// a null or unknown name throws.
int CppSQLite3ResultSet::fieldIndex(const char* name) const {
    checkStmt();
    if (name != nullptr) {
        for (int i = 0; i < m_nCols; ++i) {
            const char* column = sqlite3_column_name(m_pStmt, i);
            if (column != nullptr && std::strcmp(name, column) == 0) return i;
        }
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

const char* CppSQLite3ResultSet::fieldName(int index) const {
    checkIndex(index);
    return sqlite3_column_name(m_pStmt, index);
}

const char* CppSQLite3ResultSet::fieldDeclType(int index) const {
    checkIndex(index);
    return sqlite3_column_decltype(m_pStmt, index);
}

int CppSQLite3ResultSet::fieldType(int index) const {
    checkIndex(index);
    return sqlite3_column_type(m_pStmt, index);
}

// For an SQL NULL the pointer is null. The text stays valid only until the next step, reset or
// finalize of the statement.
const char* CppSQLite3ResultSet::fieldText(int index) const {
    checkIndex(index);
    return reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, index));
}

const char* CppSQLite3ResultSet::fieldText(const char* name) const { return fieldText(fieldIndex(name)); }

// nullValue is returned only for SQL NULL. Other values are converted by SQLite, so a text such as
// "abc" reads as 0.
int CppSQLite3ResultSet::intField(int index, int nullValue) const {
    if (fieldType(index) == SQLITE_NULL) return nullValue;
    return sqlite3_column_int(m_pStmt, index);
}

int CppSQLite3ResultSet::intField(const char* name, int nullValue) const { return intField(fieldIndex(name), nullValue); }

double CppSQLite3ResultSet::floatField(int index, double nullValue) const {
    if (fieldType(index) == SQLITE_NULL) return nullValue;
    return sqlite3_column_double(m_pStmt, index);
}

double CppSQLite3ResultSet::floatField(const char* name, double nullValue) const {
    return floatField(fieldIndex(name), nullValue);
}

const char* CppSQLite3ResultSet::stringField(int index, const char* nullValue) const {
    if (fieldType(index) == SQLITE_NULL) return nullValue;
    return reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, index));
}

const char* CppSQLite3ResultSet::stringField(const char* name, const char* nullValue) const {
    return stringField(fieldIndex(name), nullValue);
}

// length is set for every column type. A zero-length or NULL value gives 0 and a null pointer.
const unsigned char* CppSQLite3ResultSet::blobField(int index, int& length) const {
    checkIndex(index);
    length = sqlite3_column_bytes(m_pStmt, index);
    return static_cast<const unsigned char*>(sqlite3_column_blob(m_pStmt, index));
}

const unsigned char* CppSQLite3ResultSet::blobField(const char* name, int& length) const {
    return blobField(fieldIndex(name), length);
}

bool CppSQLite3ResultSet::nullField(int index) const { return fieldType(index) == SQLITE_NULL; }

bool CppSQLite3ResultSet::nullField(const char* name) const { return nullField(fieldIndex(name)); }

// Throws once the statement is gone: after a failed next(), after a move, or after finalize().
bool CppSQLite3ResultSet::atEnd() const {
    checkStmt();
    return m_bAtEnd;
}

void CppSQLite3ResultSet::next() {
    checkStmt();
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_DONE) {
        m_bAtEnd = true;
    } else if (rc == SQLITE_ROW) {
        m_bAtEnd = false;
    } else {
        // A statement that this set does not own is only reset: its owner
        // finalizes it.
        const int frc = m_bOwnStmt ? sqlite3_finalize(m_pStmt) : sqlite3_reset(m_pStmt);
        // After an error the set has no statement, so further calls throw instead of reading it.
        m_pStmt = nullptr;
        throw CppSQLite3Exception(frc != SQLITE_OK ? frc : rc, sqlite3_errmsg(m_pDB));
    }
}

void CppSQLite3ResultSet::finalize() {
    // A set that does not own its statement leaves it untouched, still positioned where the last
    // step left it.
    if (m_pStmt == nullptr || !m_bOwnStmt) return;
    const int rc = sqlite3_finalize(m_pStmt);
    // The pointer is cleared before the error is thrown, so a second call never finalizes twice.
    m_pStmt = nullptr;
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
}
