// The job database: a thin object layer over the SQLite 3 C library (one
// exception type, owners of connection, statement, result table, formatted
// text and blob coding), the process-wide job database connection and the
// own-transaction flag shared by the database code and the data model.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <cstdint>
#include <map>
#include <memory>
#include <functional>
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

    // Runs one or more statements; returns the rows changed by the last one.
    int executeUpdate(const char* sql);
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
    int commit();
    int rollback();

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

// The process-wide job database connection.
extern CppSQLite3Connection g_JobDb;

// ---- job database ----------------------------------------------------------
class CGPSPointArray;
class CPointArray;
class CRefPt;
class CMyObArray;

// Table names of the job database.
extern const char* const kTable_GpsPtArray_Base;
extern const char* const kTable_GpsPtArray_Point_Array;
extern const char* const kTable_StakePoints;
extern const char* const kTable_Db_Version;
extern const char* const kTable_Point_Recycle;
extern const char* const kTable_Datum_New;
extern const char* const kTable_Datum_Cur;
// The schema version that this library writes.
extern const char* const kDbCurrentVersion;

// The whole-database operations of the job document. The document derives
// from this class (or forwards to it); the hooks below are how the database
// reaches the document's libraries. Operations that catch database failures
// log them and return false; the others let CppSQLite3Exception through.
class CJobDatabase {
public:
    enum DataBase_Tables {
        eTable_GpsPtArray_Base = 1,
        eTable_GpsPtArray_Point_Array = 2,
        eTable_StakePoints = 3,
        eTable_Datum_Cur = 4,
        eTable_Datum_New = 5,
        eTable_Point_Recycle = 6,
    };

    // 1 normally; 0 while a bulk operation holds its own transaction, so that
    // single-row edits do not open one of their own.
    static int m_bTransaction;

    CJobDatabase() = default;
    virtual ~CJobDatabase() = default;

    // The database file of a job file: same folder, same base name, ".db".
    static CString strDataBasePath(const CString& jobPath);

    bool DataBase_Open(const CString& jobPath);
    // Whether DataBase_Open opens read-only (for a program that only reads
    // jobs); returns the setting it replaces. Off by default.
    static bool DataBase_SetOpenReadOnly(bool readOnly);
    static bool DataBase_Close();
    static void DataBase_BeginTransaction();
    static void DataBase_CommitTransaction();
    static void DataBase_RollbackTransaction();

    static bool DataBase_Creat_Tables();
    static void DataBase_Creat_GPSPointArray_Table();
    static void DataBase_Creat_StakePoints_Table();
    static void DataBase_Creat_Version();
    static void DataBase_Creat_Point_Recycle();
    static void DataBase_Creat_NewDatum();
    static void DataBase_Creat_CurDatum();
    static bool DataBase_Drop_Tables();
    static bool DataBase_Clear();
    // Deletes the rows of every table inside the caller's transaction.
    static void vDeleteAllRows();
    // Creates the indexes of the per-point statements where they are missing
    // (nothing when the tables are not there yet).
    static void vCreateIndexes();

    bool DataBase_Import_Version();
    static bool DataBase_Record_Version();
    bool DataBase_Import_Tables();
    // Writes the point groups (CGPSPointArray members) and the stake points
    // (CPointArray members) into the emptied database.
    bool DataBase_Record_FromFile(CMyObArray* groups, CMyObArray* stakes);

    // Sets one column of the rows that `condition` (the caller's own SQL text,
    // e.g. "where Db_GpsPt_AutoIndex = 5") selects. The value is bound; the
    // field must be a column of the chosen table.
    static bool DataBase_Update_Field_Value(int table, const char* field, const char* value, const char* condition);
    // Copies source to dest with every single quote doubled; dest must hold
    // twice the source length plus one.
    static char* Deal_Single_Quotes(char* dest, const char* source);

    // Rows of one point group and of one stake point.
    static bool DataBase_Record_GPSPointArray(CGPSPointArray* group, int index, const char* table);
    static bool DataBase_Record_StakePointsArray(CPointArray* point, int index, const char* table);
    // The value texts of a row, quote-doubled, joined by "', '" without the
    // outer quotes (the text that a spliced statement would carry).
    static void DataBase_Get_GPSPointArray(std::string& text, CGPSPointArray* group);
    static void DataBase_Get_CPointArray(std::string& text, CPointArray* point);
    static void DataBase_Get_CGPSPoint(std::string& text, CPointArray* point);

    bool DataBase_Import_GPSPointArray_Table();
    bool DataBase_Import_StakePoints_Table();
    bool DataBase_Import_Point_Recycle();

    // Whether DataBase_Import_Tables reads the point, stake and recycle rows
    // (the default) or only the point groups, leaving the rows in the
    // database for a program that counts or streams them (DataBase_Count_Rows,
    // DataBase_Stream_*, after DataBase_Check_Rows); returns the setting it
    // replaces.
    static bool DataBase_SetImportRows(bool importRows);
    struct DbRowCounts {
        long long groups = 0;       // point groups (base rows)
        long long shownPoints = 0;  // point rows with the show bit
        long long stakePoints = 0;
    };
    static DbRowCounts DataBase_Count_Rows();
    // For a program that uses rows left in the database: throws
    // CppSQLite3Exception naming the damage when point rows belong to no
    // point group (the check a loading import makes). One pass over an index.
    static void DataBase_Check_Rows();
    // Base numbers of the point groups in the order the import makes the groups.
    static std::vector<int> DataBase_Base_Numbers();
    // Reads the point rows of the group with the given base number in row
    // order, one at a time, into one record handed to `visit`.
    void DataBase_Stream_GroupPoints(int baseNumber, const std::function<void(CPointArray&)>& visit);
    void DataBase_Stream_StakePoints(const std::function<void(CPointArray&)>& visit);

    // Version read from the file (0 until read).
    double m_dDbVersion = 0.0;
    // What was wrong with the database when the last import failed, in words
    // that name the table and the value ("" after a good import).
    std::string m_strDbProblem;

private:
    static bool m_bOpenReadOnly;
    static bool m_bImportRows;

protected:
    // The point library's groups (CGPSPointArray members), filled by the import.
    virtual CMyObArray* pDbPointGroups() { return nullptr; }
    // The stake library's list (CPointArray members), filled by the import.
    virtual CMyObArray* pDbStakeList() { return nullptr; }
    // Takes a recycled point read from the database (ownership passes).
    virtual void vDbAddRecycled(int recycleIndex, CPointArray* point);
    // The coordinate-system tables: written inside the record transaction and
    // read after the points. The default writes and reads nothing.
    virtual bool bDbRecordDatums() { return true; }
    virtual bool bDbImportDatums() { return true; }
};

// The single-row operations of the point, stake and recycle tables, as the
// point library, the point groups, the reference points and the stake library
// call them. Failures of the edits are logged and give false; the queries let
// CppSQLite3Exception through.
class CPointTables {
public:
    // Point groups (CGPSPointArray)
    static bool DB_Gps_AddOnePt(int index, CPointArray* point);
    static bool DB_Gps_ReplacePt(int index, CPointArray* newPoint, CPointArray* oldPoint);
    // Reference point (CRefPt): station grid, shift and reference type.
    static bool Db_ComShiftPar(int index, const CRefPt& refPt);

    // Point library (CGPSPoints)
    static bool Db_RemoveOnePoint(int groupIndex, CPointArray* point);
    // The same with the group's row count known to the caller (its records,
    // one row each), so that nothing in proportion to the group is counted.
    static bool Db_RemoveOnePoint(int groupIndex, CPointArray* point, int rowsInGroup);
    static bool Db_bExistPoint(const CString& name);
    static int Db_GetPtsRecycle_BaseNum(int recycleIndex);
    static bool Db_RecyclePt_Delete(int recycleIndex);
    static bool Db_RecyclePt_To_GpsAry(int recycleIndex, int baseNumber, CPointArray* point);
    static int Db_GetBaseCount();
    static bool Db_AddOneBasePt(int index, CGPSPointArray* group);
    static int Db_GetRecyclePt_Count();
    static int Db_GetRecycleIndex();
    static bool Db_RecyclePt_Clear();

    // Stake library (CStakePoints); `stakeCount` is the library's point count.
    static bool DB_StPt_AddOnePt(CPointArray* point, int stakeCount);
    static bool DB_StPt_ReplacePt(CPointArray* newPoint, CPointArray* oldPoint, int stakeCount);
    static bool Db_RemoveOneStakePt(CPointArray* point);
    static bool Db_RemoveOneStakePt_Name(const CString& name);
    static int RunexecDML(const char* sql);

    // Adding a keyed-in point without the libraries in memory: the rows are
    // found through the indexes and written exactly as the point library
    // (group 0, a same-named record of the group replaced) or the stake
    // library (a same-named stake point replaced) would write them. Names
    // compare as the libraries compare them, ignoring case. `replaced` tells
    // whether a record was replaced. Failures are logged and give false
    // (the edit's statements undone with the caller's transaction).
    static bool Db_AddOrReplaceGroupPt(CPointArray& point, bool& replaced);
    static bool Db_AddOrReplaceStakePt(CPointArray& point, bool& replaced);
    // The first record of the group with the given base number (in the order
    // the library loads them) or the first stake point whose name equals
    // `name` ignoring case; false when there is none. Queries throw
    // CppSQLite3Exception.
    static bool Db_FindGroupPt(int baseNumber, const CString& name, CPointArray& found);
    static bool Db_FindStakePt(const CString& name, CPointArray& found);
};

// Installs the job database as the row store of the data model (the point
// groups and reference points write their rows through it); returns the
// store it replaces. Null uninstalls.
class IPointRowStore;
IPointRowStore* kvInstallJobDbRowStore(bool install = true);

KVRTK_API_END
