// Column names and types of the job database tables.
#include "db/schema_columns.h"

namespace kvdb {

namespace {

// Column suffixes after the prefix, and SQL types, of the point-row tables.
constexpr std::array<const char*, kPointColumns> kPointSuffix = {
    "AutoIndex", "BaseNum", "strName", "strCode", "nPointType", "pStakeErrorX", "pStakeErrorY", "pStakeErrorH",
    "uCodType", "dX", "dY", "dH", "pPtErrorX", "pPtErrorY", "pPtErrorH", "usGPSWeek", "ulMillisecs", "pfPDOP",
    "uSat", "fElev", "AntTypeType", "AntTypeSurveyTo", "AntTypeHeigh", "AntTypeH0", "AntTypeH1", "AntTypeH2",
    "bHasDHProp", "fBase", "nType", "strNote", "pfEchoHeight", "uShowPtOption", "nCount", "nPos_type", "fDiff",
    "AntTypeH3",
};
// Types run parallel to kPointSuffix by index. Column 0 is the autoincrement key, so a point row's
// insert passes NULL for it.
constexpr std::array<const char*, kPointColumns> kPointType = {
    "integer primary key autoincrement", "integer", "char(255)", "char(255)", "integer", "Real", "Real", "Real",
    "integer", "Real", "Real", "Real", "Real", "Real", "Real", "integer", "integer", "Real",
    "integer", "Real", "char(251)", "integer", "Real", "Real", "Real", "Real",
    "Real", "Real", "integer", "char(251)", "Real", "integer", "integer", "integer", "Real",
    "Real",
};

std::array<std::string, kPointColumns> MakeNames(PointTable table) {
    std::array<std::string, kPointColumns> names;
    // Any table other than Points and Stakes gets the recycle prefix. For Points, index 2 becomes
    // Db_GpsPt_strName.
    const char* prefix = table == PointTable::Points ? "Db_GpsPt_" : table == PointTable::Stakes ? "Db_Stk_" : "Db_PtsRecycle_";
    for (size_t i = 0; i < kPointColumns; ++i) names[i] = std::string(prefix) + kPointSuffix[i];
    // The stake table alone departs from prefix plus suffix, in three columns, so callers must
    // look names up here rather than build them. For example, it uses Db_Stk_PtNum where
    // Db_Stk_BaseNum would be expected.
    if (table == PointTable::Stakes) {
        names[kBaseNum] = "Db_Stk_PtNum";
        names[kPDOP] = "Db_Stk_m_pfPDOP";
        names[kShowOption] = "Db_Stk_ShowPtOption";
    }
    return names;
}

std::array<std::string, kPointColumns> MakeTypes(PointTable table) {
    std::array<std::string, kPointColumns> types;
    for (size_t i = 0; i < kPointColumns; ++i) types[i] = kPointType[i];
    // Only the stake table's type list differs, in this one entry. The text is copied into its
    // create statement as written, leading spaces included.
    if (table == PointTable::Stakes) types[kBaseNum] = "   integer";
    return types;
}

}  // namespace

// Each list is built on the first call and kept, so the returned reference stays valid for the
// rest of the program.
const std::array<std::string, kPointColumns>& PointColumnNames(PointTable table) {
    static const std::array<std::string, kPointColumns> points = MakeNames(PointTable::Points);
    static const std::array<std::string, kPointColumns> stakes = MakeNames(PointTable::Stakes);
    static const std::array<std::string, kPointColumns> recycle = MakeNames(PointTable::Recycle);
    return table == PointTable::Points ? points : table == PointTable::Stakes ? stakes : recycle;
}

const std::array<std::string, kPointColumns>& PointColumnTypes(PointTable table) {
    static const std::array<std::string, kPointColumns> plain = MakeTypes(PointTable::Points);
    static const std::array<std::string, kPointColumns> stakes = MakeTypes(PointTable::Stakes);
    // The recycle table shares the point table's types; only stakes have their own list.
    return table == PointTable::Stakes ? stakes : plain;
}

const char* PointTableName(PointTable table) {
    return table == PointTable::Points ? "Table_GpsPtArray_Point_Array"
           : table == PointTable::Stakes ? "Table_StakePoints"
                                         : "Table_Point_Recycle";
}

// The order here is the base table's column order in strCreateBaseTable. Each name pairs with the
// type at the same index in BaseColumnTypes.
const std::array<const char*, kBaseColumns>& BaseColumnNames() {
    static const std::array<const char*, kBaseColumns> names = {
        "Db_Base_BaseNum", "Db_Base_ptSize", "Db_Base_uRefStationType", "Db_Base_strBaseID",
        "Db_Base_xyzGPSBaseX", "Db_Base_xyzGPSBaseY", "Db_Base_xyzGPSBaseZ",
        "Db_Base_xyhBaseX", "Db_Base_xyhBaseY", "Db_Base_xyhBaseH",
        "Db_Base_ShiftxyhX", "Db_Base_ShiftxyhY", "Db_Base_ShiftxyhH",
        "Db_Base_RefPtType", "Db_Base_AntTypeType", "Db_Base_AntTypeSurveyTo",
        "Db_Base_AntTypeHeigh", "Db_Base_AntTypeH0", "Db_Base_AntTypeH1", "Db_Base_AntTypeH2", "Db_Base_AntTypeH3",
    };
    return names;
}

const std::array<const char*, kBaseColumns>& BaseColumnTypes() {
    static const std::array<const char*, kBaseColumns> types = {
        "integer", "integer", "integer", "char(251)", "Real", "Real", "Real", "Real", "Real", "Real",
        "Real", "Real", "Real", "integer", "char(251)", "integer", "Real", "Real", "Real", "Real", "Real",
    };
    return types;
}

// Joins "name type" pairs with commas in column order. For stakes the text begins "create table
// Table_StakePoints (Db_Stk_AutoIndex integer primary key autoincrement,Db_Stk_PtNum    integer".
std::string strCreatePointTable(PointTable table) {
    const auto& names = PointColumnNames(table);
    const auto& types = PointColumnTypes(table);
    std::string sql = std::string("create table ") + PointTableName(table) + " (";
    for (size_t i = 0; i < kPointColumns; ++i) {
        if (i) sql += ",";
        sql += names[i] + " " + types[i];
    }
    return sql + ")";
}

std::string strCreateBaseTable() {
    // Unlike the point tables, the base table has no autoincrement key; Db_Base_BaseNum is a plain
    // integer column.
    std::string sql = "create table Table_GpsPtArray_Base (";
    for (size_t i = 0; i < kBaseColumns; ++i) {
        if (i) sql += ",";
        sql += std::string(BaseColumnNames()[i]) + " " + BaseColumnTypes()[i];
    }
    return sql + ")";
}

}  // namespace kvdb
