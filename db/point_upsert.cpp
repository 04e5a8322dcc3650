// Adding a keyed-in point or stake point straight to the tables, for a
// program that does not hold the job's points in memory: the same rows as the
// point and stake libraries write, found and replaced through the indexes.
#include <string>
#include <vector>

#include "db/db_text.h"
#include "db/point_rows.h"
#include "kvrtk/model.h"
#include "kvrtk/job_database.h"
#include "model/name_key.h"

namespace {

using kvdb::PointTable;

// The name indexes fold ASCII letters only. A name whose other characters
// have no second case is found through them; one with a cased letter beyond
// ASCII (é, Ω, Ж) is looked for among all the rows in question instead.
bool bIndexable(const CString& name) {
    for (wchar_t c : name.str())
        if (static_cast<unsigned>(c) >= 0x80 && (kvToUpper(c) != c || kvToLower(c) != c)) return false;
    return true;
}

// The first row of the query's result (in row order) whose name matches.
bool bFirstMatch(CppSQLite3PreparedStmt& stmt, PointTable table, const CString& name, CPointArray& found) {
    const double version = kvdb::dReadDbVersion();
    CppSQLite3ResultSet rs = stmt.executeQuery();
    if (rs.atEnd()) return false;
    const kvdb::PointColumnIndex index = kvdb::FindPointColumns(rs, table, version);
    for (; !rs.atEnd(); rs.next()) {
        if (!kvrtk::bSameName(kvdb::strFromDb(rs.stringField(index.at[kvdb::kName], "")), name)) continue;
        found = CPointArray();
        kvdb::vReadPointRow(rs, index, found, version);
        return true;
    }
    return false;
}

bool bFail(const wchar_t* format, CppSQLite3Exception& e) {
    kvdb::vLogFailure(format, e.TerrorMessage());
    CJobTransaction::RollbackOpen();
    return false;
}

}  // namespace

bool CPointTables::Db_FindGroupPt(int baseNumber, const CString& name, CPointArray& found) {
    const std::string text = name.ToUtf8();
    if (bIndexable(name)) {
        CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(
            "select * from Table_GpsPtArray_Point_Array where Db_GpsPt_BaseNum = ? and Db_GpsPt_strName = ? collate "
            "nocase order by Db_GpsPt_AutoIndex");
        stmt.bindInt(1, baseNumber);
        stmt.bindText(2, text.data(), static_cast<int>(text.size()));
        return bFirstMatch(stmt, PointTable::Points, name, found);
    }
    CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(
        "select * from Table_GpsPtArray_Point_Array where Db_GpsPt_BaseNum = ? order by Db_GpsPt_AutoIndex");
    stmt.bindInt(1, baseNumber);
    return bFirstMatch(stmt, PointTable::Points, name, found);
}

bool CPointTables::Db_FindStakePt(const CString& name, CPointArray& found) {
    const std::string text = name.ToUtf8();
    if (bIndexable(name)) {
        CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(
            "select * from Table_StakePoints where Db_Stk_strName = ? collate nocase order by Db_Stk_AutoIndex");
        stmt.bindText(1, text.data(), static_cast<int>(text.size()));
        return bFirstMatch(stmt, PointTable::Stakes, name, found);
    }
    CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement("select * from Table_StakePoints order by Db_Stk_AutoIndex");
    return bFirstMatch(stmt, PointTable::Stakes, name, found);
}

bool CPointTables::Db_AddOrReplaceGroupPt(CPointArray& point, bool& replaced) {
    replaced = false;
    try {
        // Group 0 holds the rows of the first base row's number (as a load
        // makes the groups); a job without any base row gets the row of an
        // empty group 0 first, as the point library gives it.
        const std::vector<int> bases = CJobDatabase::DataBase_Base_Numbers();
        CPointArray existing;
        if (bases.empty()) {
            CGPSPointArray group;
            if (Db_GetBaseCount() == 0 && !Db_AddOneBasePt(0, &group)) return false;
        } else if (Db_FindGroupPt(bases.front(), point.m_strName, existing)) {
            // The existing record's own row goes, by its row number.
            CPointArray replacement(point);
            if (replacement.nGetDbIndex() == 0 && existing.nGetDbIndex() != 0)
                replacement.vSetDbIndex(existing.nGetDbIndex());
            replaced = true;
            return DB_Gps_ReplacePt(0, &replacement, &existing);
        }
        CPointArray copy(point);
        return DB_Gps_AddOnePt(0, &copy);
    } catch (CppSQLite3Exception& e) {
        return bFail(L"Db_AddOrReplaceGroupPt : %s", e);
    }
}

bool CPointTables::Db_AddOrReplaceStakePt(CPointArray& point, bool& replaced) {
    replaced = false;
    try {
        // The stake library numbers its rows by its point count.
        const int count = static_cast<int>(g_JobDb.queryScalar("select count(*) from Table_StakePoints"));
        CPointArray existing;
        if (Db_FindStakePt(point.m_strName, existing)) {
            CPointArray replacement(point);
            if (replacement.nGetDbIndex() == 0 && existing.nGetDbIndex() != 0)
                replacement.vSetDbIndex(existing.nGetDbIndex());
            replaced = true;
            return DB_StPt_ReplacePt(&replacement, &existing, count);
        }
        CPointArray copy(point);
        return DB_StPt_AddOnePt(&copy, count);
    } catch (CppSQLite3Exception& e) {
        return bFail(L"Db_AddOrReplaceStakePt : %s", e);
    }
}
