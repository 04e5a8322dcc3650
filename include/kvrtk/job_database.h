// The job database: the SQLite database beside each job file that holds its
// point groups, points, stake points, recycle bin and coordinate systems, the
// process-wide connection to it, the transactions of its edits and the
// single-row operations that the point and stake libraries call.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kvrtk/sqlite.h"

KVRTK_API_BEGIN

// The process-wide job database connection.
extern CppSQLite3Connection g_JobDb;

// ---- job database ----------------------------------------------------------
class CGPSPointArray;
class CPointArray;
class CRefPt;
class CMyObArray;
class CDatum;
class CDatumNew;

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

// Raw SQL text from the caller is taken only where a comment below says
// "RAW SQL" (and by the generic calls of kvrtk/sqlite.h); every other call
// builds its statements itself and binds every value.
//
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
    // single-row edits do not open one of their own. CJobTransaction sets
    // and restores it; code that sets it by hand restores 1 itself.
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
    // False when the commit failed (the transaction is then still open).
    [[nodiscard]] static bool DataBase_CommitTransaction();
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

    // Whether the open database has the job's tables (its version table).
    static bool DataBase_Has_Tables();

    // The coordinate-system rows, inside the caller's transaction if there is
    // one. The classic-form system replaces the row of Table_Datum_Cur; a
    // new-form system is added to Table_Datum_New (cleared first by
    // DataBase_Clear_NewDatum), with the parameters of its projection type.
    // Reading fills the system from the first row and gives false, leaving it
    // as it was, when the table has none. Failures throw CppSQLite3Exception.
    static void DataBase_Write_CurDatum(CDatum& system);
    static void DataBase_Clear_NewDatum();
    static void DataBase_Insert_NewDatum(CDatumNew& system);
    static bool DataBase_Read_CurDatum(CDatum& system);
    static bool DataBase_Read_NewDatum(CDatumNew& system);
    static int DataBase_Count_NewDatum();

    bool DataBase_Import_Version();
    static bool DataBase_Record_Version();
    bool DataBase_Import_Tables();
    // Writes the point groups (CGPSPointArray members) and the stake points
    // (CPointArray members) into the emptied database.
    bool DataBase_Record_FromFile(CMyObArray* groups, CMyObArray* stakes);

    // Sets one column of the rows that `condition` selects. RAW SQL: the
    // condition is the caller's own SQL text (e.g. "where Db_GpsPt_AutoIndex
    // = 5") and runs as written, so it must never carry text from outside.
    // The value is bound; the field must be a column of the chosen table.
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

// One transaction of the job database, ended however its scope is left.
//
// An own transaction (eOwn) is the transaction of a single-row edit: it
// begins one unless a bulk transaction is open (CJobDatabase::m_bTransaction
// is 0), in which case it does nothing at all and the edit's statements
// belong to the bulk transaction. A bulk transaction (eBulk) holds a whole
// operation (a file of points, the record of a whole job): it sets
// m_bTransaction to 0 for its lifetime, so that the single-row edits inside
// it open none of their own, and gives it back the value it had.
//
// A bulk transaction begun while another bulk one is open joins it, as an
// own one does: a command that keeps a whole change (a file of points, a
// project file) open until the job's archive has been replaced runs the
// library's bulk readers inside its own transaction, and the outer one
// alone commits or rolls back.
//
// Every transaction that this object begins takes the database's write lock
// at once (BEGIN IMMEDIATE), so that a writer waits for another program's
// lock for the connection's busy time-out before it has changed anything,
// instead of failing half way through when its first read turns into a write.
//
// Either kind commits only through Commit(); what the object began and did
// not commit is rolled back when it goes out of scope, also when an exception
// passes. A single-row edit that fails rolls back the bulk transaction it ran
// in (the bulk reader asks bStillOpen() after each row and stops).
class CJobTransaction {
public:
    enum Kind { eOwn, eBulk };
    explicit CJobTransaction(Kind kind);
    ~CJobTransaction();
    CJobTransaction(const CJobTransaction&) = delete;
    CJobTransaction& operator=(const CJobTransaction&) = delete;

    // Whether the BEGIN of a bulk transaction succeeded (a bulk reader gives
    // up at once when it did not). An own transaction, and a bulk one that
    // joined an open bulk transaction, report true.
    [[nodiscard]] bool bBegun() const { return m_nBeginResult == 0; }
    // SQLite's result of the BEGIN (0 when it succeeded or none was needed):
    // SQLITE_BUSY when another program holds the database's write lock,
    // SQLITE_READONLY when the database cannot be written.
    [[nodiscard]] int nBeginResult() const { return m_nBeginResult; }
    // Whether the connection still holds a transaction: false once a refused
    // row has rolled the bulk transaction back.
    [[nodiscard]] bool bStillOpen() const;
    // Commits what this object began (nothing for an own transaction inside
    // a bulk one). A failed commit throws CppSQLite3Exception and leaves the
    // transaction to be rolled back.
    void Commit();
    // Rolls back now instead of at the end of the scope.
    void Rollback();
    // What a single-row edit does when it fails: rolls back whatever
    // transaction is open, a bulk one included (the bulk operation notices
    // through bStillOpen() and stops).
    static void RollbackOpen();
    // Runs `body` in an own transaction and commits; a database failure (a
    // failed commit included) is logged with `logFormat` ("What : %s"),
    // rolled back as RollbackOpen does and reported as false.
    [[nodiscard]] static bool bRunOwn(const wchar_t* logFormat, const std::function<void()>& body);
    // Writes the changed pages into the database file now (the journal
    // first), so that the Commit that follows has almost nothing left to do:
    // a change that must be committed right after another file has been
    // replaced is then exposed to a kill for as short a time as possible.
    // Nothing for a transaction this object does not hold; a failure here
    // is left to the Commit to report.
    void WriteAhead();

private:
    Kind m_kind;
    bool m_bHolds;       // this object ends the transaction (commit or rollback)
    int m_nBeginResult;  // SQLite's result of BEGIN (0 when none was needed)
    int m_nSavedFlag;    // m_bTransaction before a bulk transaction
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
    // RAW SQL: runs the caller's own statement text as written (a script of
    // several statements runs whole); never text from outside. Failures throw
    // CppSQLite3Exception.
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

// The row store's bulk write on the job database: a bulk CJobTransaction
// (joining one that is open) around the rows.
class IPointRowBatch;
std::unique_ptr<IPointRowBatch> kvBeginJobDbBatch();

KVRTK_API_END
