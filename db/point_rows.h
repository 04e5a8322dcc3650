// How a point group and a point record become a row of the job database and
// come back from one.
#pragma once
#include <array>
#include <string>

#include "db/db_text.h"
#include "db/schema_columns.h"

class CGPSPointArray;
class CPointArray;
class CppSQLite3ResultSet;
class CppSQLite3PreparedStmt;

namespace kvdb {

// The 34 values after the two leading columns of a point row.
using PointValues = std::array<DbValue, kPointColumns - 2>;
// The 21 values of a base row (the last one with its trailing blank).
using BaseValues = std::array<DbValue, kBaseColumns>;

// Values of a point row. A record whose type byte announces a stake error
// but holds none gains a zero one.
void vPointValues(CPointArray& point, PointValues& values);
// Values of the base row of group `index`.
void vBaseValues(const CGPSPointArray& group, int index, BaseValues& values);

// Binds (base number, point values) from parameter `first` on.
void vBindPointRow(CppSQLite3PreparedStmt& stmt, int first, const std::string& baseNumber, const PointValues& values);
void vBindBaseRow(CppSQLite3PreparedStmt& stmt, const BaseValues& values);

// The insert statement of a point-row table (first column NULL, then 35
// parameters) and of the base table (21 parameters).
std::string strInsertPointRow(PointTable table);
std::string strInsertBaseRow();

// Column positions of a query over a point-row table, found by name once.
struct PointColumnIndex {
    std::array<int, kPointColumns> at{};
};
PointColumnIndex FindPointColumns(const CppSQLite3ResultSet& rs, PointTable table, double version);

// Fills a new record from the current row.
void vReadPointRow(const CppSQLite3ResultSet& rs, const PointColumnIndex& index, CPointArray& point,
                   double version);
// Fills a new group's reference point from the current row of a base query.
void vReadBaseRow(const CppSQLite3ResultSet& rs, CGPSPointArray& group, double version);

}  // namespace kvdb
