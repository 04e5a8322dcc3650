// A thin object layer over the SQLite 3 C library: one exception type and
// the owners of a connection, a statement, a result table, a formatted text
// and a blob coding. Nothing here knows the job's tables (kvrtk/job_database.h
// does).
//
// Raw SQL text: the calls that take a `sql` argument (executeUpdate,
// executeQuery, queryScalar, queryTable, prepareStatement, cachedStatement)
// run the caller's text as it stands. Callers pass fixed statements of
// their own and bind every value; a text from outside (a name, a code, a
// file) never becomes part of one.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

struct sqlite3;
struct sqlite3_stmt;

// Code of the failures that this layer raises itself.
constexpr int CPPSQLITE_ERROR = 1000;

// The one exception type of the layer: a SQLite result code (or 1000) and the
// message "NAME[code]: detail".
class CppSQLite3Exception {
public:
    // `detail` may be null (empty detail). With deleteDetail set the detail was
    // allocated by SQLite and is released here.
    CppSQLite3Exception(int errorCode, const char* detail, bool deleteDetail = false);
    CppSQLite3Exception(const CppSQLite3Exception& other);
    CppSQLite3Exception& operator=(const CppSQLite3Exception& other);
    virtual ~CppSQLite3Exception();

    int errorCode() const { return m_nErrCode; }
    const char* errorMessage() const { return m_pszErrMess ? m_pszErrMess : ""; }
    // The message as wide text; valid as long as this exception lives.
    const wchar_t* TerrorMessage();

    static const char* errorCodeAsString(int errorCode);
    // Whether another connection held the database (busy or locked) so that
    // the statement could not run; trying again later may succeed.
    bool isLocked() const;

private:
    int m_nErrCode;
    char* m_pszErrMess;
    std::wstring m_strWide;
};

class CppSQLite3ResultSet;
class CppSQLite3ResultTable;
class CppSQLite3PreparedStmt;

// A database connection. It is not copyable: one object owns one handle.
class CppSQLite3Connection {
public:
    CppSQLite3Connection();
    virtual ~CppSQLite3Connection();
    CppSQLite3Connection(const CppSQLite3Connection&) = delete;
    CppSQLite3Connection& operator=(const CppSQLite3Connection&) = delete;

    // `file` is a UTF-8 path. The caller closes a previous connection first.
    // Read-only: nothing can be written through the connection, and a file
    // on read-only media or without write permission opens; a missing file
    // is not created then.
    void open(const char* file, bool readOnly = false);
    void close();
    bool isOpen() const { return m_pDB != nullptr; }

    // Runs one or more statements of raw SQL text; returns the rows changed
    // by the last one.
    int executeUpdate(const char* sql);
    // The statements below take exactly one statement: text after it other
    // than blanks, comments and semicolons is refused with an exception
    // rather than left unrun.
    CppSQLite3ResultSet executeQuery(const char* sql);
    // The first column of the first row as an integer; NULL reads as 0.
    int queryScalar(const char* sql);
    CppSQLite3ResultTable queryTable(const char* sql);
    bool hasTable(const char* name);
    CppSQLite3PreparedStmt prepareStatement(const char* sql);
    // A statement prepared once on this connection and kept until close();
    // used for the statements that run once per point.
    CppSQLite3PreparedStmt& cachedStatement(const char* sql);
    // Column names of a table in column order (empty when there is no such table).
    std::vector<std::string> tableColumns(const char* table);

    std::int64_t lastInsertRowId() const;
    int changes() const;
    void setBusyTimeout(int milliseconds);

    // Transaction control; results are returned, nothing is thrown.
    int begin();
    [[nodiscard]] int commit();
    int rollback();
    // Whether a transaction is open (the connection is not in autocommit).
    bool isInTransaction() const;

    sqlite3* handle() const { return m_pDB; }

private:
    void checkDB() const;
    sqlite3_stmt* prepare(const char* sql);

    sqlite3* m_pDB;
    int m_nBusyTimeoutMs;
    std::map<std::string, std::unique_ptr<CppSQLite3PreparedStmt>> m_cache;
};

// A statement being stepped row by row. Moving transfers the statement.
class CppSQLite3ResultSet {
public:
    CppSQLite3ResultSet();
    CppSQLite3ResultSet(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownStatement = true);
    CppSQLite3ResultSet(CppSQLite3ResultSet&& other) noexcept;
    CppSQLite3ResultSet& operator=(CppSQLite3ResultSet&& other);
    CppSQLite3ResultSet(const CppSQLite3ResultSet&) = delete;
    CppSQLite3ResultSet& operator=(const CppSQLite3ResultSet&) = delete;
    virtual ~CppSQLite3ResultSet();

    int fieldCount() const;
    int fieldIndex(const char* name) const;
    const char* fieldName(int index) const;
    const char* fieldDeclType(int index) const;
    int fieldType(int index) const;

    const char* fieldText(int index) const;
    const char* fieldText(const char* name) const;
    int intField(int index, int nullValue = 0) const;
    int intField(const char* name, int nullValue = 0) const;
    double floatField(int index, double nullValue = 0.0) const;
    double floatField(const char* name, double nullValue = 0.0) const;
    const char* stringField(int index, const char* nullValue = "") const;
    const char* stringField(const char* name, const char* nullValue = "") const;
    const unsigned char* blobField(int index, int& length) const;
    const unsigned char* blobField(const char* name, int& length) const;
    bool nullField(int index) const;
    bool nullField(const char* name) const;

    bool atEnd() const;
    void next();
    void finalize();

private:
    void checkStmt() const;
    void checkIndex(int index) const;

    sqlite3* m_pDB;
    sqlite3_stmt* m_pStmt;
    bool m_bAtEnd;
    int m_nCols;
    bool m_bOwnStmt;
};

// A whole result held in memory as texts, as sqlite3_get_table makes it.
class CppSQLite3ResultTable {
public:
    CppSQLite3ResultTable();
    CppSQLite3ResultTable(char** results, int rows, int cols);
    CppSQLite3ResultTable(CppSQLite3ResultTable&& other) noexcept;
    CppSQLite3ResultTable& operator=(CppSQLite3ResultTable&& other);
    CppSQLite3ResultTable(const CppSQLite3ResultTable&) = delete;
    CppSQLite3ResultTable& operator=(const CppSQLite3ResultTable&) = delete;
    virtual ~CppSQLite3ResultTable();

    int fieldCount() const;
    int rowCount() const;
    const char* fieldText(int index) const;
    const char* fieldText(const char* name) const;
    int intField(int index, int nullValue = 0) const;
    int intField(const char* name, int nullValue = 0) const;
    double floatField(int index, double nullValue = 0.0) const;
    double floatField(const char* name, double nullValue = 0.0) const;
    const char* stringField(int index, const char* nullValue = "") const;
    const char* stringField(const char* name, const char* nullValue = "") const;
    bool nullField(int index) const;
    bool nullField(const char* name) const;
    const char* fieldName(int index) const;
    void setRow(int row);
    void release();

private:
    void checkResults() const;
    int columnOf(const char* name) const;

    int m_nCols;
    int m_nRows;
    int m_nCurrentRow;
    char** m_paszResults;
};

// A prepared statement with bound parameters (1-based indexes).
class CppSQLite3PreparedStmt {
public:
    CppSQLite3PreparedStmt();
    CppSQLite3PreparedStmt(sqlite3* db, sqlite3_stmt* stmt);
    CppSQLite3PreparedStmt(CppSQLite3PreparedStmt&& other) noexcept;
    CppSQLite3PreparedStmt& operator=(CppSQLite3PreparedStmt&& other);
    CppSQLite3PreparedStmt(const CppSQLite3PreparedStmt&) = delete;
    CppSQLite3PreparedStmt& operator=(const CppSQLite3PreparedStmt&) = delete;
    virtual ~CppSQLite3PreparedStmt();

    int executeUpdate();
    // The result set does not own the statement; reset() before running again.
    CppSQLite3ResultSet executeQuery();

    void bindText(int index, const char* text);
    // Text of a given byte length (no terminator needed).
    void bindText(int index, const char* text, int length);
    // The same without a copy: the text must stay unchanged until the
    // statement has run or is bound again.
    void bindTextStatic(int index, const char* text, int length);
    void bindInt(int index, int value);
    void bindInt64(int index, long long value);
    void bindDouble(int index, double value);
    void bindBlob(int index, const unsigned char* data, int length);
    void bindNull(int index);
    void reset();
    void finalize();

private:
    void checkDB() const;
    void checkStmt() const;

    sqlite3* m_pDB;
    sqlite3_stmt* m_pStmt;
};

// printf-style text made by sqlite3_vmprintf (%q and %Q quote for SQL).
class CppSQLite3FormatBuffer {
public:
    CppSQLite3FormatBuffer();
    virtual ~CppSQLite3FormatBuffer();
    CppSQLite3FormatBuffer(const CppSQLite3FormatBuffer&) = delete;
    CppSQLite3FormatBuffer& operator=(const CppSQLite3FormatBuffer&) = delete;

    const char* format(const char* fmt, ...);
    void clear();
    operator const char*() const { return m_pBuf; }

private:
    char* m_pBuf;
};

// Binary data as a zero-free text: an offset byte, then every byte shifted by
// it, with 0, 1 and the single quote escaped as 1,1 / 1,2 / 1,3.
class CppSQLite3BlobCodec {
public:
    CppSQLite3BlobCodec();
    virtual ~CppSQLite3BlobCodec();
    CppSQLite3BlobCodec(const CppSQLite3BlobCodec&) = delete;
    CppSQLite3BlobCodec& operator=(const CppSQLite3BlobCodec&) = delete;

    void setBinary(const unsigned char* data, int length);
    void setEncoded(const unsigned char* text);
    const unsigned char* encoded();
    const unsigned char* decoded();
    int decodedLength();
    int encodedLength();
    void allocate(int length);
    void clear();

private:
    unsigned char* m_pBuf;
    int m_nBinaryLen;
    int m_nBufferLen;
    int m_nEncodedLen;
    bool m_bEncoded;
};

KVRTK_API_END
