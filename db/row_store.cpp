// The job database as the row store of the data model: the point groups,
// the point library and the stake library write their rows through it.
#include <string>
#include <vector>

#include "db/db_text.h"
#include "db/point_rows.h"
#include "kvrtk/model.h"
#include "kvrtk/job_database.h"

namespace {

using kvdb::PointTable;

// The columns of a point-row table that hold each part of a record.
std::vector<int> ColumnsOf(unsigned parts) {
    // Each part adds its columns in a fixed order. strSelect names the same list and vReadRows
    // reads it by position, so the two stay in step only through this one function. An empty mask
    // gives an empty list.
    std::vector<int> columns;
    if (parts & IPointRowStore::kRowName) columns.push_back(kvdb::kName);
    if (parts & IPointRowStore::kRowCode) columns.push_back(kvdb::kCode);
    // The six position columns must stay together and in this order, because the kCodType case in
    // vReadRows reads the next five by offset and then skips them.
    if (parts & IPointRowStore::kRowPosition)
        columns.insert(columns.end(), {kvdb::kCodType, kvdb::kX, kvdb::kY, kvdb::kH, kvdb::kWeek, kvdb::kMillisecs});
    if (parts & IPointRowStore::kRowShow) columns.push_back(kvdb::kShowOption);
    if (parts & IPointRowStore::kRowType) columns.push_back(kvdb::kPointType);
    return columns;
}

// Reads the rows that `sql` selects: every column ("select *") for
// kRowAll, else the columns of ColumnsOf(parts) in that order.
void vReadRows(CppSQLite3PreparedStmt& stmt, PointTable table, unsigned parts,
               const std::function<bool(CPointArray&)>& visit) {
    CppSQLite3ResultSet rs = stmt.executeQuery();
    // An empty result never calls visit.
    if (rs.atEnd()) return;
    // Each row gets a new record: assigning a new record over a used one
    // would keep the optional blocks (time, antenna, ...) of the row before.
    if (parts == IPointRowStore::kRowAll) {
        const double version = kvdb::dReadDbVersion();
        // With every column selected, positions are looked up by name for this table and database
        // version rather than assumed.
        const kvdb::PointColumnIndex index = kvdb::FindPointColumns(rs, table, version);
        for (; !rs.atEnd(); rs.next()) {
            CPointArray point;
            kvdb::vReadPointRow(rs, index, point, version);
            // A false from visit ends the reading, and the remaining rows are left unread.
            if (!visit(point)) return;
        }
        return;
    }
    const std::vector<int> columns = ColumnsOf(parts);
    for (; !rs.atEnd(); rs.next()) {
        CPointArray point;
        // at is the result column and i the index into columns, and they advance together, so the
        // select list and this loop must agree. For name, position and show, at runs 0, then 1 to
        // 6, then 7.
        int at = 0;
        for (size_t i = 0; i < columns.size(); ++i, ++at) {
            switch (columns[i]) {
            case kvdb::kName: point.m_strName = kvdb::strFromDb(rs.stringField(at, "")); break;
            case kvdb::kCode: point.m_strCode = kvdb::strFromDb(rs.stringField(at, "")); break;
            case kvdb::kCodType: {
                // The flags byte, the triple and the observation time (kCodType to kMillisecs in ColumnsOf).
                CGPSPoint& pos = point.m_GPSPoint;
                const BYTE flags = static_cast<BYTE>(rs.intField(at, 0) & 0xFF);
                pos.Set_X_Y_H(rs.floatField(at + 1, 0.0), rs.floatField(at + 2, 0.0), rs.floatField(at + 3, 0.0));
                pos.uSetCodType(flags);
                if (flags & CGPSPoint::kHasTime)
                    pos.vSetTime(static_cast<WORD>(rs.intField(at + 4, 0)), static_cast<DWORD>(rs.intField(at + 5, 0)));
                // Skipping five here plus the loop's own step moves past all six position columns.
                // Starting at 1, at ends the case at 6, and the show column is read at 7.
                at += 5;
                i += 5;
                break;
            }
            case kvdb::kShowOption:
                // Only kShowBit decides visibility; the other bits of the column are not passed
                // on.
                point.vSetShowPoint((rs.intField(at, 0) & CPointArray::kShowBit) ? TRUE : FALSE);
                break;
            // The only other column ColumnsOf can produce here is kPointType, and only its low
            // byte is stored.
            default: point.vSetPointType(static_cast<BYTE>(rs.intField(at, 0) & 0xFF)); break;
            }
        }
        if (!visit(point)) return;
    }
}

// "select COLUMNS from TABLE": every column for kRowAll.
std::string strSelect(PointTable table, unsigned parts) {
    std::string sql = "select ";
    if (parts == IPointRowStore::kRowAll) {
        sql += "*";
    } else {
        const auto& names = kvdb::PointColumnNames(table);
        const std::vector<int> columns = ColumnsOf(parts);
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) sql += ", ";
            sql += names[static_cast<size_t>(columns[i])];
        }
        // With no part asked for, select 1 keeps the statement valid. Each row still reaches
        // visit, as a record with nothing filled in.
        if (columns.empty()) sql += "1";
    }
    return sql + " from " + kvdb::PointTableName(table);
}

// Each write and count goes straight to the matching CPointTables function; only the two readers
// build their own queries.
class CJobDbRowStore : public IPointRowStore {
public:
    bool bAddPoint(int groupIndex, CPointArray& point) override {
        return CPointTables::DB_Gps_AddOnePt(groupIndex, &point);
    }
    bool bReplacePoint(int groupIndex, CPointArray& newPoint, CPointArray& oldPoint) override {
        return CPointTables::DB_Gps_ReplacePt(groupIndex, &newPoint, &oldPoint);
    }
    bool bUpdateShift(int groupIndex, const CRefPt& refPt) override {
        return CPointTables::Db_ComShiftPar(groupIndex, refPt);
    }

    bool bRemovePoint(int groupIndex, CPointArray& point, int rowsInGroup) override {
        // A negative count means the caller does not know the group's size, so the overload that
        // counts the rows with a query is used instead.
        if (rowsInGroup < 0) return CPointTables::Db_RemoveOnePoint(groupIndex, &point);
        return CPointTables::Db_RemoveOnePoint(groupIndex, &point, rowsInGroup);
    }
    bool bPointNameExists(const CString& name) override { return CPointTables::Db_bExistPoint(name); }
    int nGroupCount() override { return CPointTables::Db_GetBaseCount(); }
    bool bAddGroup(int groupIndex, CGPSPointArray& group) override {
        return CPointTables::Db_AddOneBasePt(groupIndex, &group);
    }
    int nRecycledCount() override { return CPointTables::Db_GetRecyclePt_Count(); }
    int nNewestRecycleIndex() override { return CPointTables::Db_GetRecycleIndex(); }
    int nRecycledBaseNumber(int recycleIndex) override { return CPointTables::Db_GetPtsRecycle_BaseNum(recycleIndex); }
    bool bDeleteRecycled(int recycleIndex) override { return CPointTables::Db_RecyclePt_Delete(recycleIndex); }
    bool bRestoreRecycled(int recycleIndex, int baseNumber, CPointArray& point) override {
        return CPointTables::Db_RecyclePt_To_GpsAry(recycleIndex, baseNumber, &point);
    }
    bool bClearRecycled() override { return CPointTables::Db_RecyclePt_Clear(); }

    bool bAddStakePoint(CPointArray& point, int stakeCount) override {
        return CPointTables::DB_StPt_AddOnePt(&point, stakeCount);
    }
    bool bReplaceStakePoint(CPointArray& newPoint, CPointArray& oldPoint, int stakeCount) override {
        return CPointTables::DB_StPt_ReplacePt(&newPoint, &oldPoint, stakeCount);
    }
    bool bRemoveStakePoint(const CString& name) override { return CPointTables::Db_RemoveOneStakePt_Name(name); }
    int nRunStatement(const char* sql) override { return CPointTables::RunexecDML(sql); }
    std::unique_ptr<IPointRowBatch> BeginBatch() override { return kvBeginJobDbBatch(); }

    bool bReadGroupRows(int baseNumber, unsigned parts, bool shownOnly,
                        const std::function<bool(CPointArray&)>& visit) override {
        const auto& names = kvdb::PointColumnNames(PointTable::Points);
        // Group rows are matched by base number, which is bound below as an integer.
        std::string sql = strSelect(PointTable::Points, parts) + " where " + names[kvdb::kBaseNum] + " = ?";
        // The visibility filter runs in SQL with the same bit that vReadRows tests, so hidden rows
        // never reach visit.
        if (shownOnly) sql += " and (" + names[kvdb::kShowOption] + " & " + std::to_string(CPointArray::kShowBit) + ") != 0";
        // Ordering by the autoincrement key returns the rows in the order they were inserted.
        sql += " order by " + names[kvdb::kAutoIndex];
        CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(sql.c_str());
        stmt.bindInt(1, baseNumber);
        vReadRows(stmt, PointTable::Points, parts, visit);
        // No exception is caught here, so a failed query leaves the function by exception, and
        // true is the only value returned.
        return true;
    }
    bool bReadStakeRows(unsigned parts, const std::function<bool(CPointArray&)>& visit) override {
        // Stake rows have no where or order by clause, so every row comes back in the order the
        // database returns them.
        CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(strSelect(PointTable::Stakes, parts).c_str());
        vReadRows(stmt, PointTable::Stakes, parts, visit);
        return true;
    }
};

}  // namespace

IPointRowStore* kvInstallJobDbRowStore(bool install) {
    // One store lives for the whole program. Passing false hands nullptr to kvSetPointRowStore,
    // and the result of that call is returned unchanged.
    static CJobDbRowStore s_store;
    return kvSetPointRowStore(install ? &s_store : nullptr);
}
