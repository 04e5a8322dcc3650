// Whole-job record and import of the point, stake and recycle tables.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "kvrtk/platform/base/myobarray.h"
#include "db/db_text.h"
#include "db/point_rows.h"
#include "kvrtk/model.h"
#include "kvrtk/job_database.h"
#include "kvrtk/support/progress.h"

namespace {

using kvdb::PointTable;

// The point-row table of a table name; the name is checked against the
// schema because it becomes part of the statement.
PointTable TableOfName(const char* name) {
    for (PointTable t : {PointTable::Points, PointTable::Stakes, PointTable::Recycle}) {
        if (std::strcmp(name, kvdb::PointTableName(t)) == 0) return t;
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, (std::string("no such point table: ") + name).c_str());
}

int nInsertPointRow(PointTable table, const std::string& baseNumber, const kvdb::PointValues& values) {
    CppSQLite3PreparedStmt& stmt = g_JobDb.cachedStatement(kvdb::strInsertPointRow(table).c_str());
    kvdb::vBindPointRow(stmt, 1, baseNumber, values);
    stmt.executeUpdate();
    // The record keeps the low 32 bits of the row number.
    return static_cast<int>(static_cast<std::uint32_t>(g_JobDb.lastInsertRowId()));
}

void vAppendJoined(std::string& text, const kvdb::DbValue* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (i) text += "', '";
        const std::string value = values[i].strText();
        std::string quoted(value.size() * 2 + 1, '\0');
        CJobDatabase::Deal_Single_Quotes(quoted.data(), value.c_str());
        text += quoted.c_str();
    }
}

// Reads every row of a point-row query into new records.
template <class Sink>
void vReadPointRows(const char* sql, PointTable table, double version, Sink sink) {
    CppSQLite3ResultSet rs = g_JobDb.executeQuery(sql);
    if (rs.atEnd()) return;
    const kvdb::PointColumnIndex index = kvdb::FindPointColumns(rs, table, version);
    const int baseColumn = rs.fieldIndex(kvdb::PointColumnNames(table)[kvdb::kBaseNum].c_str());
    CProgressCounter progress(kvprogress::kOpeningJob);
    for (; !rs.atEnd(); rs.next(), progress.vStep()) {
        auto point = std::make_unique<CPointArray>();
        kvdb::vReadPointRow(rs, index, *point, version);
        sink(rs, baseColumn, std::move(point));
    }
}

}  // namespace

void CJobDatabase::vDbAddRecycled(int, CPointArray* point) { delete point; }

bool CJobDatabase::DataBase_Record_GPSPointArray(CGPSPointArray* group, int index, const char* table) {
    if (group == nullptr || table == nullptr || index < 0) return false;
    if (std::strcmp(table, kTable_GpsPtArray_Base) != 0) {
        throw CppSQLite3Exception(CPPSQLITE_ERROR, (std::string("no such base table: ") + table).c_str());
    }
    kvdb::BaseValues base;
    kvdb::vBaseValues(*group, index, base);
    CppSQLite3PreparedStmt& stmt = g_JobDb.cachedStatement(kvdb::strInsertBaseRow().c_str());
    kvdb::vBindBaseRow(stmt, base);
    stmt.executeUpdate();

    const std::string baseNumber = base[0].strText();
    kvdb::PointValues values;
    for (INT_PTR i = 0; i < group->GetSize(); ++i) {
        CPointArray* point = group->GetAt(i);
        if (point == nullptr) continue;
        kvdb::vPointValues(*point, values);
        point->vSetDbIndex(nInsertPointRow(PointTable::Points, baseNumber, values));
    }
    return true;
}

bool CJobDatabase::DataBase_Record_StakePointsArray(CPointArray* point, int index, const char* table) {
    if (point == nullptr || table == nullptr) return false;
    const PointTable t = TableOfName(table);
    kvdb::PointValues values;
    kvdb::vPointValues(*point, values);
    point->vSetDbIndex(nInsertPointRow(t, kvdb::strInt(static_cast<long long>(index) + 1), values));
    return true;
}

void CJobDatabase::DataBase_Get_GPSPointArray(std::string& text, CGPSPointArray* group) {
    if (group == nullptr) return;
    kvdb::BaseValues base;
    kvdb::vBaseValues(*group, 0, base);
    // Without the leading base number, as the row text follows it.
    vAppendJoined(text, base.data() + 1, base.size() - 1);
}

void CJobDatabase::DataBase_Get_CPointArray(std::string& text, CPointArray* point) {
    if (point == nullptr) return;
    kvdb::PointValues values;
    kvdb::vPointValues(*point, values);
    vAppendJoined(text, values.data(), values.size());
}

void CJobDatabase::DataBase_Get_CGPSPoint(std::string& text, CPointArray* point) {
    if (point == nullptr) return;
    kvdb::PointValues values;
    kvdb::vPointValues(*point, values);
    // Columns 9 to 20: flags, triple and the quality blocks.
    vAppendJoined(text, values.data() + (kvdb::kCodType - 2), kvdb::kElev - kvdb::kCodType + 1);
}

namespace {

using Groups = std::vector<std::unique_ptr<CGPSPointArray>>;
using Points = std::vector<std::unique_ptr<CPointArray>>;

// The groups of the base rows, in table order, without their points.
Groups ReadBaseRows(double version, std::multimap<long long, size_t>& groupOfBase) {
    Groups fresh;
    CppSQLite3ResultSet rs = g_JobDb.executeQuery("select * from Table_GpsPtArray_Base");
    for (; !rs.atEnd(); rs.next()) {
        auto group = std::make_unique<CGPSPointArray>();
        kvdb::vReadBaseRow(rs, *group, version);
        groupOfBase.emplace(rs.intField("Db_Base_BaseNum", 0), fresh.size());
        fresh.push_back(std::move(group));
    }
    return fresh;
}

[[noreturn]] void vThrowOrphans(long long orphans, const std::string& firstBase) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, (std::to_string(orphans) +
                                                " point row(s) of Table_GpsPtArray_Point_Array name base number " +
                                                firstBase + ", which has no point group in Table_GpsPtArray_Base")
                                                   .c_str());
}

// A statement of the raw interface, finalized on every way out.
struct RawStatement {
    sqlite3_stmt* stmt = nullptr;
    explicit RawStatement(const char* sql) {
        const int rc = sqlite3_prepare_v2(g_JobDb.handle(), sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(g_JobDb.handle()));
    }
    ~RawStatement() { sqlite3_finalize(stmt); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;
    // Steps once: true with a row, false when done; throws on failure.
    bool bStep() {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw CppSQLite3Exception(rc, sqlite3_errmsg(g_JobDb.handle()));
        return false;
    }
};

// Whether some point row names a base number that no base row has. The
// distinct base numbers of the point rows are visited one index seek each
// (the least one above the last), so that the check costs in proportion to
// the point groups, not to the points.
bool bHasOrphans() {
    RawStatement next("select min(Db_GpsPt_BaseNum) from Table_GpsPtArray_Point_Array where Db_GpsPt_BaseNum > ?");
    RawStatement first("select min(Db_GpsPt_BaseNum) from Table_GpsPtArray_Point_Array");
    RawStatement known("select ? in (select Db_Base_BaseNum from Table_GpsPtArray_Base)");
    sqlite3_value* value = nullptr;
    bool orphans = false;
    try {
        if (first.bStep() && sqlite3_column_type(first.stmt, 0) != SQLITE_NULL)
            value = sqlite3_value_dup(sqlite3_column_value(first.stmt, 0));
        while (value != nullptr && !orphans) {
            sqlite3_reset(known.stmt);
            sqlite3_bind_value(known.stmt, 1, value);
            orphans = known.bStep() && sqlite3_column_int(known.stmt, 0) == 0;
            sqlite3_reset(next.stmt);
            sqlite3_bind_value(next.stmt, 1, value);
            sqlite3_value_free(value);
            value = nullptr;
            if (next.bStep() && sqlite3_column_type(next.stmt, 0) != SQLITE_NULL)
                value = sqlite3_value_dup(sqlite3_column_value(next.stmt, 0));
        }
    } catch (...) {
        sqlite3_value_free(value);
        throw;
    }
    sqlite3_value_free(value);
    return orphans;
}

// The same check as the import makes, for an import that leaves the rows in
// the database; the rows are counted for the message only when there are
// orphans.
void vCheckOrphansInDatabase() {
    if (!bHasOrphans()) return;
    CppSQLite3ResultSet rs = g_JobDb.executeQuery(
        "select count(*), min(Db_GpsPt_BaseNum) from Table_GpsPtArray_Point_Array where Db_GpsPt_BaseNum not in "
        "(select Db_Base_BaseNum from Table_GpsPtArray_Base)");
    if (!rs.atEnd() && rs.intField(0, 0) > 0) vThrowOrphans(rs.intField(0, 0), rs.stringField(1, ""));
}

// Reads the groups with their points: base rows first, in table order, each
// making a new group; then the point rows in one pass, each to the group(s)
// of its base number, in the order a scan of the table gives.
Groups ReadGroups(double version) {
    std::multimap<long long, size_t> groupOfBase;
    Groups fresh = ReadBaseRows(version, groupOfBase);
    long long orphans = 0;
    std::string firstOrphan;
    vReadPointRows("select * from Table_GpsPtArray_Point_Array", PointTable::Points, version,
                   [&](const CppSQLite3ResultSet& rs, int baseColumn, std::unique_ptr<CPointArray> point) {
                       auto [first, last] = groupOfBase.equal_range(rs.intField(baseColumn, 0));
                       if (first == last || std::strtoll(rs.stringField(baseColumn, "0"), nullptr, 10) != rs.intField(baseColumn, 0)) {
                           if (orphans++ == 0) firstOrphan = rs.stringField(baseColumn, "");
                           return;
                       }
                       for (auto it = std::next(first); it != last; ++it) {
                           fresh[it->second]->m_PointArray.Add(new CPointArray(*point));
                       }
                       fresh[first->second]->m_PointArray.Add(point.release());
                   });
    // A point row must belong to a point group; one that does not would
    // vanish from the job without a word.
    if (orphans) vThrowOrphans(orphans, firstOrphan);
    return fresh;
}

Points ReadPointTable(const char* sql, PointTable table, double version) {
    Points fresh;
    vReadPointRows(sql, table, version, [&](const CppSQLite3ResultSet&, int, std::unique_ptr<CPointArray> point) {
        fresh.push_back(std::move(point));
    });
    return fresh;
}

template <class Owned>
void vReplaceAll(CMyObArray& target, std::vector<Owned>& fresh) {
    target.vRemoveAll();
    for (auto& item : fresh) target.Add(item.release());
}

}  // namespace

// Each import reads its whole table before it changes the document, so a
// damaged table leaves the document as it was.
bool CJobDatabase::DataBase_Import_GPSPointArray_Table() {
    CMyObArray* groups = pDbPointGroups();
    if (groups == nullptr) return false;
    Groups fresh = ReadGroups(m_dDbVersion);
    vReplaceAll(*groups, fresh);
    return true;
}

bool CJobDatabase::DataBase_Import_StakePoints_Table() {
    CMyObArray* stakes = pDbStakeList();
    if (stakes == nullptr) return false;
    Points fresh = ReadPointTable("select * from Table_StakePoints", PointTable::Stakes, m_dDbVersion);
    vReplaceAll(*stakes, fresh);
    return true;
}

bool CJobDatabase::DataBase_Import_Point_Recycle() {
    Points fresh = ReadPointTable("select * from Table_Point_Recycle", PointTable::Recycle, m_dDbVersion);
    for (auto& point : fresh) {
        const int index = point->nGetDbIndex();
        vDbAddRecycled(index, point.release());
    }
    return true;
}

bool CJobDatabase::DataBase_Import_Tables() {
    // The version row is rewritten only when it is not the current text
    // already: opening a current database writes nothing.
    const bool current = kvdb::strReadDbVersionText() == kDbCurrentVersion;
    if (DataBase_Import_Version() && !current) DataBase_Record_Version();
    m_dDbVersion = kvdb::dReadDbVersion();
    if (m_dDbVersion < 1.06) return false;
    // Every table is read before the document changes: a damaged one fails
    // the import with the document as it was.
    Groups groups;
    Points stakes, recycled;
    if (m_bImportRows) {
        groups = ReadGroups(m_dDbVersion);
        stakes = ReadPointTable("select * from Table_StakePoints", PointTable::Stakes, m_dDbVersion);
        recycled = ReadPointTable("select * from Table_Point_Recycle", PointTable::Recycle, m_dDbVersion);
    } else {
        std::multimap<long long, size_t> groupOfBase;
        groups = ReadBaseRows(m_dDbVersion, groupOfBase);
    }
    if (CMyObArray* target = pDbPointGroups()) vReplaceAll(*target, groups);
    if (CMyObArray* target = pDbStakeList()) vReplaceAll(*target, stakes);
    bDbImportDatums();
    for (auto& point : recycled) {
        const int index = point->nGetDbIndex();
        vDbAddRecycled(index, point.release());
    }
    return true;
}

bool CJobDatabase::DataBase_Record_FromFile(CMyObArray* groups, CMyObArray* stakes) {
    if (groups == nullptr || stakes == nullptr) return false;
    // The old rows are deleted in the same transaction as the new ones are
    // written: a failure or a kill in between leaves the database as it was.
    try {
        CJobTransaction txn(CJobTransaction::eBulk);
        vDeleteAllRows();
        DataBase_Record_Version();
        for (INT_PTR i = 0; i < groups->GetSize(); ++i) {
            auto* group = dynamic_cast<CGPSPointArray*>(groups->GetAt(i));
            DataBase_Record_GPSPointArray(group, static_cast<int>(i), kTable_GpsPtArray_Base);
        }
        for (INT_PTR i = 0; i < stakes->GetSize(); ++i) {
            auto* point = dynamic_cast<CPointArray*>(stakes->GetAt(i));
            DataBase_Record_StakePointsArray(point, static_cast<int>(i), kTable_StakePoints);
        }
        if (!bDbRecordDatums()) throw CppSQLite3Exception(CPPSQLITE_ERROR, "coordinate systems not recorded");
        txn.Commit();
        return true;
    } catch (CppSQLite3Exception& e) {
        // The transaction has been rolled back and the flag set back.
        kvdb::vLogFailure(L"DataBase_Record_FromFile : %s", e.TerrorMessage());
        return false;
    }
}

bool CJobDatabase::m_bImportRows = true;

bool CJobDatabase::DataBase_SetImportRows(bool importRows) {
    const bool old = m_bImportRows;
    m_bImportRows = importRows;
    return old;
}

CJobDatabase::DbRowCounts CJobDatabase::DataBase_Count_Rows() {
    DbRowCounts counts;
    counts.groups = g_JobDb.queryScalar("select count(*) from Table_GpsPtArray_Base");
    // A point is listed when its show option has the show bit (4).
    counts.shownPoints = g_JobDb.queryScalar(
        "select count(*) from Table_GpsPtArray_Point_Array where (Db_GpsPt_uShowPtOption & 4) != 0");
    counts.stakePoints = g_JobDb.queryScalar("select count(*) from Table_StakePoints");
    return counts;
}

void CJobDatabase::DataBase_Stream_GroupPoints(int baseNumber, const std::function<void(CPointArray&)>& visit) {
    CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(
        "select * from Table_GpsPtArray_Point_Array where Db_GpsPt_BaseNum = ? order by Db_GpsPt_AutoIndex");
    stmt.bindInt(1, baseNumber);
    CppSQLite3ResultSet rs = stmt.executeQuery();
    if (rs.atEnd()) return;
    const kvdb::PointColumnIndex index = kvdb::FindPointColumns(rs, PointTable::Points, m_dDbVersion);
    CPointArray point;
    for (; !rs.atEnd(); rs.next()) {
        point = CPointArray();
        kvdb::vReadPointRow(rs, index, point, m_dDbVersion);
        visit(point);
    }
}

void CJobDatabase::DataBase_Stream_StakePoints(const std::function<void(CPointArray&)>& visit) {
    CppSQLite3ResultSet rs = g_JobDb.executeQuery("select * from Table_StakePoints");
    if (rs.atEnd()) return;
    const kvdb::PointColumnIndex index = kvdb::FindPointColumns(rs, PointTable::Stakes, m_dDbVersion);
    CPointArray point;
    for (; !rs.atEnd(); rs.next()) {
        point = CPointArray();
        kvdb::vReadPointRow(rs, index, point, m_dDbVersion);
        visit(point);
    }
}

std::vector<int> CJobDatabase::DataBase_Base_Numbers() {
    std::vector<int> numbers;
    CppSQLite3ResultSet rs = g_JobDb.executeQuery("select Db_Base_BaseNum from Table_GpsPtArray_Base");
    for (; !rs.atEnd(); rs.next()) numbers.push_back(rs.intField(0, 0));
    return numbers;
}

void CJobDatabase::DataBase_Check_Rows() { vCheckOrphansInDatabase(); }
