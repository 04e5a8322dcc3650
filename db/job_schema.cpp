// The job database file, its tables, its schema version and the
// whole-database operations of the job document.
//
// The job database lies beside the job's archive (same folder, same base
// name, ".db") and holds what changes while the crew measures, so that a
// point is kept the moment it is taken:
//   Table_GpsPtArray_Base         one row per point group (reference station
//                                 set-up): base number (index + 1), point
//                                 count, station, grid, shift, antenna;
//   Table_GpsPtArray_Point_Array  the measured points, each row naming its
//                                 group by base number; row numbers
//                                 (AutoIndex) identify a point's row;
//   Table_StakePoints             the design points to stake out;
//   Table_Point_Recycle           deleted points, with their group's number;
//   Table_Datum_Cur               the current system in the classic form;
//   Table_Datum_New               the current new-form system (one row);
//   Table_Db_Version              one row: the schema version as text.
// The three point tables share the 36 columns of schema_columns.h under
// their own prefixes. The archive (.rpb) of version 3012 and later holds
// everything else; older archives carry the points themselves, and opening
// one writes them into a fresh database.
//
// Column history. 1.0 and 1.01: the tables as first made. 1.02: ellipsoid
// name, south azimuth and north/east axis settings of both coordinate-system
// tables. 1.03: the averaging count (nCount) of the point tables. 1.04:
// position type and difference (nPos_type, fDiff) of the point tables.
// 1.05: the fourth antenna offset (AntTypeH3) of the base and point tables.
// 1.06 (written now): the projection subtype (nType) of the new-form system.
// Opening an older database adds the missing columns (kUpgrades) and writes
// the current version; a current one is opened without a single write, so a
// job on read-only media still opens.
//
// Values reach SQLite as bound parameters, never as text spliced into a
// statement; each value is bound as the text its quoted literal would carry
// (db_text.h), so the column affinities store what the job's text form
// stores. Table and column names are the fixed ones above.
//
// Transactions (CJobTransaction). CJobDatabase::m_bTransaction is 1 normally.
// A single-row edit that runs more than one statement, or that must read the
// new row number, runs in a transaction of its own while the flag is 1, and
// plainly while it is 0: then a bulk operation (the record of a whole job,
// the read of a point file or of the library's text form, moving a recycled
// point back) holds one transaction around all its rows, with the flag at 0
// until it ends, however it ends. A single-row edit that fails rolls back
// whatever transaction is open, the bulk one included; the bulk operation
// notices, stops and takes its changes in memory back. Creating, dropping
// and clearing the tables each run in one transaction; the first failure
// undoes the rest. SQLite's rollback journal and full sync stay as they are.
#include <algorithm>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "db/db_text.h"
#include "db/schema_columns.h"
#include "kvrtk/job_database.h"

CppSQLite3Connection g_JobDb;

const char* const kTable_GpsPtArray_Base = "Table_GpsPtArray_Base";
const char* const kTable_GpsPtArray_Point_Array = "Table_GpsPtArray_Point_Array";
const char* const kTable_StakePoints = "Table_StakePoints";
const char* const kTable_Db_Version = "Table_Db_Version";
const char* const kTable_Point_Recycle = "Table_Point_Recycle";
const char* const kTable_Datum_New = "Table_Datum_New";
const char* const kTable_Datum_Cur = "Table_Datum_Cur";
const char* const kDbCurrentVersion = "1.06";

int CJobDatabase::m_bTransaction = 1;

namespace {

const char* const kCreateNewDatum =
    "create table Table_Datum_New (Db_NewDatum_Encrypt integer,Db_NewDatum_uSevenPar int,"
    "Db_NewDatum_dDx Real,Db_NewDatum_dDy Real,Db_NewDatum_dDz Real,Db_NewDatum_dEx Real,Db_NewDatum_dEy Real,"
    "Db_NewDatum_dEz Real,Db_NewDatum_dK Real,Db_NewDatum_bHorAdj integer,Db_NewDatum_dOrgx Real,"
    "Db_NewDatum_dOrgy Real,Db_NewDatum_dTransx Real,Db_NewDatum_dTransy Real,Db_NewDatum_dCa Real,"
    "Db_NewDatum_dCk Real,Db_NewDatum_bVerAdj integer,Db_NewDatum_NiheData_a0 Real,Db_NewDatum_NiheData_a1 Real,"
    "Db_NewDatum_NiheData_a2 Real,Db_NewDatum_NiheData_x0 Real,Db_NewDatum_NiheData_y0 Real,"
    "Db_NewDatum_DatumType integer,Db_NewDatum_strName char(250),Db_NewDatum_dA Real,Db_NewDatum_dF Real,"
    "Db_NewDatum_dMapHigh Real,Db_NewDatum_dE0 Real,Db_NewDatum_dN0 Real,Db_NewDatum_dH0 Real,"
    "Db_NewDatum_dOLat Real,Db_NewDatum_dOLon Real,Db_NewDatum_dParallel Real,Db_NewDatum_dParallel_One Real,"
    "Db_NewDatum_dParallel_Two Real,Db_NewDatum_dScale Real,Db_NewDatum_dLat1 Real,Db_NewDatum_dLat2 Real,"
    "Db_NewDatum_dLon1 Real,Db_NewDatum_dLon2 Real,Db_NewDatum_Hemisphere char,Db_NewDatum_Utm_Override integer,"
    "Db_NewDatum_Utm_Zone integer,Db_NewDatum_dAzimuth Real,Db_NewDatum_uEquator integer,"
    "Db_NewDatum_strEgmFile char(250),Db_NewDatum_strElipName char(250),Db_NewDatum_bSthAziSys integer,"
    "Db_NewDatum_bNorth integer,Db_NewDatum_bEast integer,Db_NewDatum_nType integer)";

const char* const kCreateCurDatum =
    "create table Table_Datum_Cur (Db_CurDatum_Encrypt integer,Db_CurDatum_strName char(250),"
    "Db_CurDatum_dA Real,Db_CurDatum_dF Real,Db_CurDatum_dN0 Real,Db_CurDatum_dE0 Real,Db_CurDatum_dM Real,"
    "Db_CurDatum_dMapHigh Real,Db_CurDatum_strBm char(250),Db_CurDatum_strB0 char(250),"
    "Db_CurDatum_strL0 char(250),Db_CurDatum_uSevenPar int,Db_CurDatum_dDx Real,Db_CurDatum_dDy Real,"
    "Db_CurDatum_dDz Real,Db_CurDatum_dEx Real,Db_CurDatum_dEy Real,Db_CurDatum_dEz Real,Db_CurDatum_dK Real,"
    "Db_CurDatum_bHorAdj integer,Db_CurDatum_dOrgx Real,Db_CurDatum_dOrgy Real,Db_CurDatum_dTransx Real,"
    "Db_CurDatum_dTransy Real,Db_CurDatum_dCa Real,Db_CurDatum_dCk Real,Db_CurDatum_bVerAdj integer,"
    "Db_CurDatum_NiheData_a0 Real,Db_CurDatum_NiheData_a1 Real,Db_CurDatum_NiheData_a2 Real,"
    "Db_CurDatum_NiheData_x0 Real,Db_CurDatum_NiheData_y0 Real,Db_CurDatum_strEgmFile char(250),"
    "Db_CurDatum_strElipName char(250),Db_CurDatum_bSthAziSys integer,Db_CurDatum_bNorth integer,"
    "Db_CurDatum_bEast integer)";

// Upgrade statements: a column is added when the stored version is below the
// version that introduced it.
struct Upgrade {
    double below;
    const char* table;
    const char* clause;
};
const Upgrade kUpgrades[] = {
    {1.02, "Table_Datum_New", " add column Db_NewDatum_strElipName char(250)"},
    {1.02, "Table_Datum_New", " add column Db_NewDatum_bSthAziSys  integer"},
    {1.02, "Table_Datum_New", " add column Db_NewDatum_bNorth  integer"},
    {1.02, "Table_Datum_New", " add column Db_NewDatum_bEast  integer"},
    {1.06, "Table_Datum_New", " add column Db_NewDatum_nType integer"},
    {1.02, "Table_Datum_Cur", " add column Db_CurDatum_strElipName char(250)"},
    {1.02, "Table_Datum_Cur", " add column Db_CurDatum_bSthAziSys  integer"},
    {1.02, "Table_Datum_Cur", " add column Db_CurDatum_bNorth  integer"},
    {1.02, "Table_Datum_Cur", " add column Db_CurDatum_bEast  integer"},
    {1.05, "Table_GpsPtArray_Base", " add column Db_Base_AntTypeH3 Real"},
    {1.03, "Table_GpsPtArray_Point_Array", " add column Db_GpsPt_nCount  integer"},
    {1.04, "Table_GpsPtArray_Point_Array", " add column Db_GpsPt_nPos_type  integer"},
    {1.04, "Table_GpsPtArray_Point_Array", " add column Db_GpsPt_fDiff Real"},
    {1.05, "Table_GpsPtArray_Point_Array", " add column Db_GpsPt_AntTypeH3 Real"},
    {1.03, "Table_StakePoints", " add column Db_Stk_nCount  integer"},
    {1.04, "Table_StakePoints", " add column Db_Stk_nPos_type  integer"},
    {1.04, "Table_StakePoints", " add column Db_Stk_fDiff Real"},
    {1.05, "Table_StakePoints", " add column Db_Stk_AntTypeH3 Real"},
    {1.03, "Table_Point_Recycle", " add column Db_PtsRecycle_nCount  integer"},
    {1.04, "Table_Point_Recycle", " add column Db_PtsRecycle_nPos_type  integer"},
    {1.04, "Table_Point_Recycle", " add column Db_PtsRecycle_fDiff Real"},
    {1.05, "Table_Point_Recycle", " add column Db_PtsRecycle_AntTypeH3 Real"},
};

const char* TableOfSelector(int table) {
    switch (table) {
        case CJobDatabase::eTable_GpsPtArray_Base: return kTable_GpsPtArray_Base;
        case CJobDatabase::eTable_GpsPtArray_Point_Array: return kTable_GpsPtArray_Point_Array;
        case CJobDatabase::eTable_StakePoints: return kTable_StakePoints;
        case CJobDatabase::eTable_Datum_Cur: return kTable_Datum_Cur;
        case CJobDatabase::eTable_Datum_New: return kTable_Datum_New;
        case CJobDatabase::eTable_Point_Recycle: return kTable_Point_Recycle;
        default: return nullptr;
    }
}

// Runs `body` in one transaction; a database failure (a failed commit
// included) is logged with `logFormat`, rolled back and reported as false.
bool bInTransaction(const wchar_t* logFormat, const std::function<void()>& body) {
    return CJobTransaction::bRunOwn(logFormat, body);
}

// The version row of a fresh or upgraded database, the value bound.
void vInsertVersionRow() {
    CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement("insert into Table_Db_Version values (?)");
    stmt.bindText(1, kDbCurrentVersion);
    stmt.executeUpdate();
}

}  // namespace

std::string kvdb::strReadDbVersionText() {
    CppSQLite3ResultSet rs = g_JobDb.executeQuery("select Db_Vsr_Num from Table_Db_Version");
    if (rs.atEnd()) return "";
    return rs.stringField(0, "");
}

double kvdb::dReadDbVersion() { return std::atof(strReadDbVersionText().c_str()); }

CString CJobDatabase::strDataBasePath(const CString& jobPath) {
    const int slash = std::max(jobPath.ReverseFind(L'\\'), jobPath.ReverseFind(L'/'));
    const CString folder = slash >= 0 ? jobPath.Left(slash + 1) : CString();
    CString name = slash >= 0 ? jobPath.Mid(slash + 1) : jobPath;
    // A name whose only dot is its first character, or that has none, is the
    // base name as it stands.
    const int dot = name.ReverseFind(L'.');
    if (dot > 0) name = name.Left(dot);
    return folder + name + L".db";
}

bool CJobDatabase::m_bOpenReadOnly = false;

bool CJobDatabase::DataBase_SetOpenReadOnly(bool readOnly) {
    const bool old = m_bOpenReadOnly;
    m_bOpenReadOnly = readOnly;
    return old;
}

// Indexes beside the tables for the statements that run per point: the
// removal of a point asks whether its group has rows, a listing reads the
// rows of one group in row order (the index keeps them so), the stake
// replacement finds the rows of one name. Programs
// that do not know them ignore them, and the tables' own statements stay as
// they are; dropping a table drops its index with it.
const char* const kIndexes[] = {
    "create index if not exists Index_GpsPt_BaseNum on Table_GpsPtArray_Point_Array (Db_GpsPt_BaseNum)",
    "create index if not exists Index_Stk_strName on Table_StakePoints (Db_Stk_strName)",
    // Adding a point finds a same-named record of its group, or a same-named
    // stake point, by name ignoring (ASCII) case.
    "create index if not exists Index_GpsPt_BaseNum_Name on Table_GpsPtArray_Point_Array (Db_GpsPt_BaseNum, Db_GpsPt_strName collate nocase)",
    "create index if not exists Index_Stk_strName_NoCase on Table_StakePoints (Db_Stk_strName collate nocase)",
};

void CJobDatabase::vCreateIndexes() {
    if (!g_JobDb.hasTable(kTable_GpsPtArray_Point_Array) || !g_JobDb.hasTable(kTable_StakePoints)) return;
    for (const char* sql : kIndexes) g_JobDb.executeUpdate(sql);
}

bool CJobDatabase::DataBase_Open(const CString& jobPath) {
    const std::string path = strDataBasePath(jobPath).ToUtf8();
    g_JobDb.close();
    g_JobDb.open(path.c_str(), m_bOpenReadOnly);
    if (!m_bOpenReadOnly) {
        // A database of an older program gets the indexes the first time it
        // is opened for writing; without them everything still works, slower.
        try {
            vCreateIndexes();
        } catch (CppSQLite3Exception&) {
        }
    }
    return true;
}

bool CJobDatabase::DataBase_Has_Tables() { return g_JobDb.hasTable(kTable_Db_Version); }

bool CJobDatabase::DataBase_Close() {
    g_JobDb.close();
    return true;
}

void CJobDatabase::DataBase_BeginTransaction() { g_JobDb.begin(); }

bool CJobDatabase::DataBase_CommitTransaction() { return g_JobDb.commit() == 0; }

void CJobDatabase::DataBase_RollbackTransaction() { CJobTransaction::RollbackOpen(); }

void CJobDatabase::DataBase_Creat_GPSPointArray_Table() {
    g_JobDb.executeUpdate(kvdb::strCreateBaseTable().c_str());
    g_JobDb.executeUpdate(kvdb::strCreatePointTable(kvdb::PointTable::Points).c_str());
}

void CJobDatabase::DataBase_Creat_StakePoints_Table() {
    g_JobDb.executeUpdate(kvdb::strCreatePointTable(kvdb::PointTable::Stakes).c_str());
}

void CJobDatabase::DataBase_Creat_Version() {
    g_JobDb.executeUpdate("create table Table_Db_Version (Db_Vsr_Num char(20))");
    vInsertVersionRow();
}

void CJobDatabase::DataBase_Creat_Point_Recycle() {
    g_JobDb.executeUpdate(kvdb::strCreatePointTable(kvdb::PointTable::Recycle).c_str());
}

void CJobDatabase::DataBase_Creat_NewDatum() { g_JobDb.executeUpdate(kCreateNewDatum); }

void CJobDatabase::DataBase_Creat_CurDatum() { g_JobDb.executeUpdate(kCreateCurDatum); }

bool CJobDatabase::DataBase_Creat_Tables() {
    return bInTransaction(L"DataBase_Creat_Tables : %s", [] {
        DataBase_Creat_GPSPointArray_Table();
        DataBase_Creat_StakePoints_Table();
        DataBase_Creat_Version();
        DataBase_Creat_Point_Recycle();
        DataBase_Creat_NewDatum();
        DataBase_Creat_CurDatum();
        vCreateIndexes();
    });
}

bool CJobDatabase::DataBase_Drop_Tables() {
    return bInTransaction(L"DataBase_Drop_Tables : %s", [] {
        for (const char* table : {kTable_GpsPtArray_Base, kTable_GpsPtArray_Point_Array, kTable_Db_Version,
                                  kTable_Point_Recycle, kTable_Datum_Cur, kTable_Datum_New, kTable_StakePoints}) {
            g_JobDb.executeUpdate((std::string(" drop table ") + table).c_str());
        }
    });
}

void CJobDatabase::vDeleteAllRows() {
    for (const char* table : {kTable_StakePoints, kTable_GpsPtArray_Base, kTable_GpsPtArray_Point_Array,
                              kTable_Db_Version, kTable_Datum_Cur, kTable_Datum_New, kTable_Point_Recycle}) {
        g_JobDb.executeUpdate((std::string("delete from  ") + table).c_str());
    }
}

bool CJobDatabase::DataBase_Clear() { return bInTransaction(L"DataBase_Clear : %s", [] { vDeleteAllRows(); }); }

bool CJobDatabase::DataBase_Import_Version() {
    m_dDbVersion = 0.0;
    m_dDbVersion = kvdb::dReadDbVersion();
    const double v = m_dDbVersion;
    // A database of the current version needs no statement: opening it
    // writes nothing, so a job on read-only media or opened read-only reads.
    for (const Upgrade& u : kUpgrades) {
        if (v < u.below) g_JobDb.executeUpdate((std::string("alter table ") + u.table + u.clause).c_str());
    }
    return true;
}

bool CJobDatabase::DataBase_Record_Version() {
    g_JobDb.executeUpdate("delete from  Table_Db_Version");
    vInsertVersionRow();
    return true;
}

bool CJobDatabase::DataBase_Update_Field_Value(int table, const char* field, const char* value,
                                               const char* condition) {
    if (field == nullptr || value == nullptr || condition == nullptr) return false;
    const char* name = TableOfSelector(table);
    if (name == nullptr) return false;
    try {
        // The field is spliced into the statement, so it must name a column
        // of the table; the value is bound.
        bool known = false;
        for (const std::string& column : g_JobDb.tableColumns(name)) {
            known = known || strcasecmp(column.c_str(), field) == 0;
        }
        if (!known) {
            throw CppSQLite3Exception(CPPSQLITE_ERROR,
                                      (std::string("no such column: ") + field).c_str());
        }
        const std::string sql = std::string("UPDATE  ") + name + " SET  " + field + "  = ?1 " + condition;
        CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(sql.c_str());
        stmt.bindText(1, value);
        stmt.executeUpdate();
        return true;
    } catch (CppSQLite3Exception& e) {
        kvdb::vLogFailure(L"DataBase_Update_Field_Value : %s", e.TerrorMessage());
        return false;
    }
}

char* CJobDatabase::Deal_Single_Quotes(char* dest, const char* source) {
    if (dest == nullptr) return dest;
    char* out = dest;
    for (const char* p = source ? source : ""; *p; ++p) {
        *out++ = *p;
        if (*p == '\'') *out++ = '\'';
    }
    *out = '\0';
    return dest;
}
