// Single-row edits of the point, stake and recycle tables.
#include <cstdint>
#include <string>

#include "db/db_text.h"
#include "db/point_rows.h"
#include "kvrtk/model.h"
#include "kvrtk/job_database.h"

namespace {

using kvdb::PointTable;

// Logs a failed edit under the operation's name and rolls back, whether or
// not the edit began the transaction.
bool bFail(const wchar_t* format, CppSQLite3Exception& e, bool rollback = true) {
    kvdb::vLogFailure(format, e.TerrorMessage());
    if (rollback) CJobTransaction::RollbackOpen();
    return false;
}

// The insert text of each point-row table, built once rather than per row.
const char* InsertSql(PointTable table) {
    static const std::string kSql[] = {kvdb::strInsertPointRow(PointTable::Points),
                                       kvdb::strInsertPointRow(PointTable::Stakes),
                                       kvdb::strInsertPointRow(PointTable::Recycle)};
    return kSql[static_cast<int>(table)].c_str();
}

int nInsert(PointTable table, const std::string& leading, CPointArray& point) {
    kvdb::PointValues values;
    kvdb::vPointValues(point, values);
    CppSQLite3PreparedStmt& stmt = g_JobDb.cachedStatement(InsertSql(table));
    kvdb::vBindPointRow(stmt, 1, leading, values);
    stmt.executeUpdate();
    return static_cast<int>(static_cast<std::uint32_t>(g_JobDb.lastInsertRowId()));
}

// Runs a statement with text parameters.
int nRun(const char* sql, std::initializer_list<std::string> params) {
    CppSQLite3PreparedStmt& stmt = g_JobDb.cachedStatement(sql);
    int i = 1;
    for (const std::string& p : params) {
        stmt.bindText(i++, p.data(), static_cast<int>(p.size()));
    }
    return stmt.executeUpdate();
}

// The first column of the first row as an integer (0 when there is no row
// or the value is NULL).
int nScalar(const char* sql, std::initializer_list<std::string> params) {
    CppSQLite3PreparedStmt& stmt = g_JobDb.cachedStatement(sql);
    stmt.reset();
    int i = 1;
    for (const std::string& p : params) {
        stmt.bindText(i++, p.data(), static_cast<int>(p.size()));
    }
    int value = 0;
    {
        CppSQLite3ResultSet rs = stmt.executeQuery();
        if (!rs.atEnd()) value = rs.intField(0, 0);
    }
    stmt.reset();
    return value;
}

std::string strNum(int index) { return kvdb::strInt(index); }

}  // namespace

bool CPointTables::DB_Gps_AddOnePt(int index, CPointArray* point) {
    if (index < 0 || point == nullptr) return false;
    try {
        CJobTransaction txn(CJobTransaction::eOwn);
        const int row = nInsert(PointTable::Points, strNum(index + 1), *point);
        txn.Commit();
        point->vSetDbIndex(row);
        return true;
    } catch (CppSQLite3Exception& e) {
        return bFail(L"DB_Gps_AddOnePt : %s", e);
    }
}

bool CPointTables::DB_Gps_ReplacePt(int index, CPointArray* newPoint, CPointArray* oldPoint) {
    if (index < 0 || newPoint == nullptr || oldPoint == nullptr) return false;
    try {
        CJobTransaction txn(CJobTransaction::eOwn);
        if (newPoint->nGetDbIndex() != 0) {
            // The row number is compared as the quoted text "n ".
            nRun("delete from Table_GpsPtArray_Point_Array where Db_GpsPt_AutoIndex = ?",
                 {strNum(oldPoint->nGetDbIndex()) + " "});
        } else {
            nRun("delete from Table_GpsPtArray_Point_Array where Db_GpsPt_strName = ? AND Db_GpsPt_BaseNum = ?",
                 {kvdb::strText(oldPoint->m_strName), strNum(index + 1)});
        }
        const int row = nInsert(PointTable::Points, strNum(index + 1), *newPoint);
        txn.Commit();
        newPoint->vSetDbIndex(row);
        return true;
    } catch (CppSQLite3Exception& e) {
        return bFail(L"DB_Gps_ReplacePt : %s", e);
    }
}

bool CPointTables::Db_ComShiftPar(int index, const CRefPt& ref) {
    if (index < 0) return true;
    try {
        nRun("UPDATE Table_GpsPtArray_Base SET Db_Base_xyhBaseX = ?, Db_Base_xyhBaseY = ?, Db_Base_xyhBaseH = ?, "
             "Db_Base_ShiftxyhX = ?, Db_Base_ShiftxyhY = ?, Db_Base_ShiftxyhH = ?, Db_Base_RefPtType = ? "
             "where Db_Base_BaseNum = ?",
             {kvdb::strReal(ref.m_xyhBase.x), kvdb::strReal(ref.m_xyhBase.y), kvdb::strReal(ref.m_xyhBase.h),
              kvdb::strReal(ref.m_Shiftxyh.x), kvdb::strReal(ref.m_Shiftxyh.y), kvdb::strReal(ref.m_Shiftxyh.h),
              strNum(ref.m_uRefPtType), strNum(index + 1)});
        return true;
    } catch (CppSQLite3Exception& e) {
        return bFail(L"Db_ComShiftPar : %s", e, false);
    }
}

bool CPointTables::Db_RemoveOnePoint(int groupIndex, CPointArray* point) {
    if (groupIndex < 0 || point == nullptr) return false;
    int n = 0;
    try {
        n = nScalar("select count(1) from Table_GpsPtArray_Point_Array where Db_GpsPt_BaseNum = ?", {strNum(groupIndex + 1)});
    } catch (CppSQLite3Exception& e) {
        return bFail(L"Db_RemoveOnePoint : %s", e);
    }
    return Db_RemoveOnePoint(groupIndex, point, n);
}

// The group's row count comes from the caller (the point library knows how
// many records the group holds, one row each): counting the rows of a group
// costs time in proportion to its size, which made clearing points from a
// large job take minutes. Whether the group has any row at all is asked of
// the index.
bool CPointTables::Db_RemoveOnePoint(int groupIndex, CPointArray* point, int rowsInGroup) {
    if (groupIndex < 0 || point == nullptr) return false;
    try {
        const std::string base = strNum(groupIndex + 1);
        const int n = rowsInGroup;
        if (n <= 0 ||
            nScalar("select exists (select 1 from Table_GpsPtArray_Point_Array where Db_GpsPt_BaseNum = ?)", {base}) == 0)
            return false;
        CJobTransaction txn(CJobTransaction::eOwn);
        // The record's own row goes. Deleting by name would also take the other
        // records of that name in the group (stored with the always flag), which
        // stay in memory and would be lost when the job is opened again; the name
        // is used only for a record that does not know its row.
        if (point->nGetDbIndex() > 0) {
            nRun("delete from Table_GpsPtArray_Point_Array where Db_GpsPt_AutoIndex = ? AND Db_GpsPt_BaseNum = ?",
                 {strNum(point->nGetDbIndex()), base});
        } else {
            nRun("delete from Table_GpsPtArray_Point_Array where Db_GpsPt_strName = ? AND Db_GpsPt_BaseNum = ?",
                 {kvdb::strText(point->m_strName), base});
        }
        nRun("update Table_GpsPtArray_Base set Db_Base_ptSize = ? where Db_Base_BaseNum = ?", {strNum(n - 1), base});
        nInsert(PointTable::Recycle, base, *point);
        txn.Commit();
        return true;
    } catch (CppSQLite3Exception& e) {
        return bFail(L"Db_RemoveOnePoint : %s", e);
    }
}

bool CPointTables::Db_bExistPoint(const CString& name) {
    return nScalar("select count(1) from Table_GpsPtArray_Point_Array where Db_GpsPt_strName = ?",
                   {kvdb::strText(name)}) != 0;
}

int CPointTables::Db_GetPtsRecycle_BaseNum(int recycleIndex) {
    return nScalar("select Db_PtsRecycle_BaseNum from Table_Point_Recycle where Db_PtsRecycle_AutoIndex = ?",
                   {strNum(recycleIndex)});
}

bool CPointTables::Db_RecyclePt_Delete(int recycleIndex) {
    if (recycleIndex < 0) return false;
    try {
        nRun("delete from Table_Point_Recycle where Db_PtsRecycle_AutoIndex = ?", {strNum(recycleIndex)});
        return true;
    } catch (CppSQLite3Exception& e) {
        return bFail(L"Db_RecyclePt_Delete : %s", e);
    }
}

bool CPointTables::Db_RecyclePt_To_GpsAry(int recycleIndex, int baseNumber, CPointArray* point) {
    if (point == nullptr || baseNumber < 1) return false;
    try {
        CJobTransaction txn(CJobTransaction::eBulk);
        nRun("delete from Table_Point_Recycle where Db_PtsRecycle_AutoIndex = ?", {strNum(recycleIndex)});
        // The point row goes into the group of that base number; a failure of
        // either statement undoes both and is reported as this operation's.
        const int row = nInsert(PointTable::Points, strNum(baseNumber), *point);
        txn.Commit();
        point->vSetDbIndex(row);
        return true;
    } catch (CppSQLite3Exception& e) {
        return bFail(L"Db_RecyclePt_To_GpsAry : %s", e);
    }
}

int CPointTables::Db_GetBaseCount() { return nScalar("select count(1) from Table_GpsPtArray_Base", {}); }

bool CPointTables::Db_AddOneBasePt(int index, CGPSPointArray* group) {
    if (index < 0 || group == nullptr) return false;
    try {
        kvdb::BaseValues base;
        kvdb::vBaseValues(*group, index, base);
        CppSQLite3PreparedStmt& stmt = g_JobDb.cachedStatement(kvdb::strInsertBaseRow().c_str());
        kvdb::vBindBaseRow(stmt, base);
        stmt.executeUpdate();
        return true;
    } catch (CppSQLite3Exception& e) {
        return bFail(L"Db_AddOneBasePt : %s", e, false);
    }
}

int CPointTables::Db_GetRecyclePt_Count() { return nScalar("select count(1) from Table_Point_Recycle", {}); }

int CPointTables::Db_GetRecycleIndex() {
    return nScalar("select max(Db_PtsRecycle_AutoIndex) from Table_Point_Recycle", {});
}

bool CPointTables::Db_RecyclePt_Clear() {
    try {
        nRun("delete from Table_Point_Recycle", {});
        return true;
    } catch (CppSQLite3Exception& e) {
        return bFail(L"Db_RecyclePt_Clear : %s", e);
    }
}

bool CPointTables::DB_StPt_AddOnePt(CPointArray* point, int stakeCount) {
    if (point == nullptr) return false;
    try {
        const int row = nInsert(PointTable::Stakes, strNum(stakeCount + 1), *point);
        point->vSetDbIndex(row);
        return true;
    } catch (CppSQLite3Exception& e) {
        return bFail(L"DB_StPt_AddOnePt : %s", e);
    }
}

bool CPointTables::DB_StPt_ReplacePt(CPointArray* newPoint, CPointArray* oldPoint, int stakeCount) {
    if (newPoint == nullptr || oldPoint == nullptr) return false;
    try {
        CJobTransaction txn(CJobTransaction::eOwn);
        if (newPoint->nGetDbIndex() != 0) {
            nRun("delete from Table_StakePoints where Db_Stk_AutoIndex = ?", {strNum(oldPoint->nGetDbIndex()) + " "});
        } else {
            nRun("delete from Table_StakePoints where Db_Stk_strName = ?", {kvdb::strText(newPoint->m_strName)});
        }
        const int row = nInsert(PointTable::Stakes, strNum(stakeCount), *newPoint);
        txn.Commit();
        newPoint->vSetDbIndex(row);
        return true;
    } catch (CppSQLite3Exception& e) {
        return bFail(L"DB_StPt_ReplacePt : %s", e);
    }
}

bool CPointTables::Db_RemoveOneStakePt(CPointArray* point) {
    if (point == nullptr) return false;
    return Db_RemoveOneStakePt_Name(point->m_strName);
}

bool CPointTables::Db_RemoveOneStakePt_Name(const CString& name) {
    try {
        nRun("delete from Table_StakePoints where Db_Stk_strName = ?", {kvdb::strText(name)});
        return true;
    } catch (CppSQLite3Exception& e) {
        return bFail(L"Db_RemoveOneStakePt : %s", e, false);
    }
}

int CPointTables::RunexecDML(const char* sql) {
    g_JobDb.executeUpdate(sql);
    return 0;
}
