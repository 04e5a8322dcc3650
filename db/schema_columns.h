// Column names of the job database tables, shared by the schema and the row
// mapping.
#pragma once
#include <array>
#include <string>

namespace kvdb {

// The three tables that hold point rows (same 36 columns, other prefixes).
enum class PointTable { Points, Stakes, Recycle };

constexpr int kPointColumns = 36;
constexpr int kBaseColumns = 21;

// Names of the 36 point-row columns of a table, in column order.
const std::array<std::string, kPointColumns>& PointColumnNames(PointTable table);
// SQL types of the point-row columns (column 2 of the stake table carries
// four blanks before its type).
const std::array<std::string, kPointColumns>& PointColumnTypes(PointTable table);
const char* PointTableName(PointTable table);
// Names and types of the base-row columns.
const std::array<const char*, kBaseColumns>& BaseColumnNames();
const std::array<const char*, kBaseColumns>& BaseColumnTypes();

// Column indexes of the point row (0-based, column number - 1).
enum PointColumn {
    kAutoIndex = 0, kBaseNum, kName, kCode, kPointType, kStakeErrX, kStakeErrY, kStakeErrH, kCodType,
    kX, kY, kH, kPtErrX, kPtErrY, kPtErrH, kWeek, kMillisecs, kPDOP, kSat, kElev,
    kAntType, kAntSurveyTo, kAntHeigh, kAntH0, kAntH1, kAntH2, kHasDHProp, kDHBase, kDHType, kDHNote,
    kEchoHeight, kShowOption, kCount, kPosType, kDiff, kAntH3,
};

// The CREATE TABLE statement of a table, exactly as the schema declares it.
std::string strCreatePointTable(PointTable table);
std::string strCreateBaseTable();

}  // namespace kvdb
