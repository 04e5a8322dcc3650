// The rows of the coordinate-system tables of the job database: the
// classic-form system in Table_Datum_Cur and the current new-form system in
// Table_Datum_New, one row each; beside them Table_Datum_Frame, which older
// programs do not know and leave alone, holds the new-form system's
// receiver frame and PROJ's operation from it (at most one row; none for a
// receiver in WGS 84 with the system's own parameters). Every value is bound, never spliced into the statement. Rows are read
// with the typed column readers of a stepped query: a whole-table text result
// would round every real to 15 digits, and a protected parameter would then
// not come back bit for bit.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kvrtk/job_database.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/win/win.h"

namespace {

// One value of a row. Reals are bound as the double itself: the 20 (seven
// transformation parameters: 30) significant digits of the text form name
// that same double, and binding it spares SQLite's text-to-real conversion,
// which can miss the last bit of a long digit string (a protected parameter
// would then not read back).
struct Value {
    enum Kind { kReal, kInteger, kText } kind;
    double real = 0.0;
    long long integer = 0;
    std::string text;
};

Value real(double v) { return Value{Value::kReal, v, 0, {}}; }
Value integer(long long v) { return Value{Value::kInteger, 0.0, v, {}}; }
Value text(const CString& s) { return Value{Value::kText, 0.0, 0, kvUtf8Prefix(s, 250)}; }
Value zero() { return Value{Value::kText, 0.0, 0, "0"}; }
Value fullText(const std::string& s) { return Value{Value::kText, 0.0, 0, s}; }

// What the numbered columns of Table_Datum_New cannot say about the current
// new-form system lives in a table of its own, one row, so that a program
// that knows only those columns reads the job as before and ignores it: the
// projection kept as PROJ's definition (its type number is one such a
// program makes no projection for, so it converts nothing with it rather
// than something wrong), the grid's linear unit and the height system.
constexpr const char* kTable_Datum_Definition = "Table_Datum_Definition";

bool hasDefinitionRow(const CDatumNew& s) {
    const CDatumBase* proj = s.pGetDatumBase();
    return (proj && !proj->strDefinition.empty()) || s.dUnitFactor != 1.0 || !s.strUnitName.IsEmpty() ||
           !s.strVertName.IsEmpty();
}

// One projection parameter: its column and its place in CDatumBase.
struct ProjParam {
    const char* column;
    std::function<Value(const CDatumBase&)> get;
    std::function<void(CDatumBase&, CppSQLite3ResultSet&, const char*)> set;
};

ProjParam realParam(const char* column, double CDatumBase::*member) {
    return {column, [member](const CDatumBase& d) { return real(d.*member); },
            [member](CDatumBase& d, CppSQLite3ResultSet& t, const char* c) { d.*member = t.floatField(c, 0.0); }};
}

const std::vector<ProjParam>& projParams() {
    static const std::vector<ProjParam> params = {
        realParam("Db_NewDatum_dE0", &CDatumBase::dE0),
        realParam("Db_NewDatum_dN0", &CDatumBase::dN0),
        realParam("Db_NewDatum_dH0", &CDatumBase::dH0),
        realParam("Db_NewDatum_dOLat", &CDatumBase::dOLat),
        realParam("Db_NewDatum_dOLon", &CDatumBase::dOLon),
        realParam("Db_NewDatum_dParallel", &CDatumBase::dParallel),
        realParam("Db_NewDatum_dParallel_One", &CDatumBase::dParallel_One),
        realParam("Db_NewDatum_dParallel_Two", &CDatumBase::dParallel_Two),
        realParam("Db_NewDatum_dScale", &CDatumBase::dScale),
        realParam("Db_NewDatum_dLat1", &CDatumBase::dLat1),
        realParam("Db_NewDatum_dLat2", &CDatumBase::dLat2),
        realParam("Db_NewDatum_dLon1", &CDatumBase::dLon1),
        realParam("Db_NewDatum_dLon2", &CDatumBase::dLon2),
        {"Db_NewDatum_Hemisphere", [](const CDatumBase& d) { return Value{Value::kText, 0.0, 0, std::string(1, d.Hemisphere)}; },
         [](CDatumBase& d, CppSQLite3ResultSet& t, const char* c) {
             const char* s = t.stringField(c, "");
             d.Hemisphere = *s ? *s : 'N';
         }},
        {"Db_NewDatum_Utm_Override", [](const CDatumBase& d) { return integer(d.Utm_Override); },
         [](CDatumBase& d, CppSQLite3ResultSet& t, const char* c) { d.Utm_Override = t.intField(c, 0); }},
        {"Db_NewDatum_Utm_Zone", [](const CDatumBase& d) { return integer(d.Utm_Zone); },
         [](CDatumBase& d, CppSQLite3ResultSet& t, const char* c) { d.Utm_Zone = t.intField(c, 0); }},
        realParam("Db_NewDatum_dAzimuth", &CDatumBase::dAzimuth),
        {"Db_NewDatum_uEquator", [](const CDatumBase& d) { return integer(d.uEquator); },
         [](CDatumBase& d, CppSQLite3ResultSet& t, const char* c) {
             d.uEquator = static_cast<UINT>(t.intField(c, 0));
         }},
        {"Db_NewDatum_nType", [](const CDatumBase& d) { return integer(d.nType); },
         [](CDatumBase& d, CppSQLite3ResultSet& t, const char* c) { d.nType = t.intField(c, 0); }},
    };
    return params;
}

// The projection columns that each projection type uses.
std::vector<const char*> columnsOfType(int type) {
    auto cols = [](std::initializer_list<const char*> l) {
        std::vector<const char*> v;
        for (const char* c : l) v.push_back(c);
        return v;
    };
    switch (type) {
        case 1: return cols({"dE0", "dN0", "dOLat", "dOLon", "dParallel_One", "dParallel_Two"});
        case 2: case 4: case 5: case 6: case 10: case 18: case 21: case 22:
            return cols({"dE0", "dN0", "dOLat", "dOLon"});
        case 7: case 8: case 11: case 15: case 16: case 23: return cols({"dE0", "dN0", "dOLon"});
        case 9: return cols({"dE0", "dN0", "dOLon", "dParallel"});
        case 12: case 14: case 25: case 26: case 29: return cols({"dE0", "dN0", "dOLat", "dOLon", "dScale"});
        case 13: case 17:
            return cols({"dE0", "dN0", "dOLat", "dOLon", "dScale", "dParallel_One", "dParallel_Two"});
        case 19: return cols({"dE0", "dN0", "dLat1", "dLon1", "dLat2", "dLon2", "dOLat", "dScale"});
        case 20: return cols({"dE0", "dN0", "dH0", "dOLat", "dOLon"});
        case 24: return cols({"dE0", "dN0", "dOLat", "dOLon", "dScale", "nType"});
        case 27: return cols({"dE0", "dN0", "dOLat", "dOLon", "Hemisphere"});
        case 28:
            return cols({"dE0", "dN0", "dOLat", "dOLon", "dScale", "Hemisphere", "Utm_Override", "Utm_Zone"});
        case 30: return cols({"dE0", "dN0", "dOLat", "dOLon", "dScale", "dAzimuth", "uEquator"});
        default: return {};  // type 3 and unknown types carry no projection parameters
    }
}

const ProjParam& paramOf(const char* shortName) {
    std::string full = std::string("Db_NewDatum_") + shortName;
    for (const auto& p : projParams()) {
        if (full == p.column) return p;
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "unknown projection column");
}

// The seven transformation parameters, in the order of their protection numbers.
std::vector<double*> sevenParams(CDatumCommon& s) { return {&s.dDx, &s.dDy, &s.dDz, &s.dEx, &s.dEy, &s.dEz, &s.dK}; }

// Runs one statement with every value bound as text.
void runBound(const std::string& sql, const std::vector<Value>& values) {
    CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(sql.c_str());
    for (size_t i = 0; i < values.size(); ++i) {
        const int n = static_cast<int>(i + 1);
        const Value& v = values[i];
        switch (v.kind) {
            case Value::kReal: stmt.bindDouble(n, v.real); break;
            case Value::kInteger: stmt.bindInt(n, static_cast<int>(v.integer)); break;
            case Value::kText: stmt.bindText(n, v.text.c_str()); break;
        }
    }
    stmt.executeUpdate();
}

// Columns that later schema versions added are read only where the table has them.
bool hasColumn(const char* table, const char* column) {
    for (const auto& c : g_JobDb.tableColumns(table)) {
        if (c == column) return true;
    }
    return false;
}

std::string insertSql(const char* table, size_t count) {
    std::string sql = std::string("insert into ") + table + " values (";
    for (size_t i = 0; i < count; ++i) sql += i ? ", ?" : "?";
    return sql + ")";
}

// Values of the shared members, in column order, from the protection value
// through the height fitting.
void appendCommonHead(std::vector<Value>& v, CDatumCommon& s) {
    v.push_back(integer(s.uSevenPar));
    int which = 1;
    for (double* p : sevenParams(s)) {
        double value = s.Encrypt == 2 ? CDatum::Encrypt_Data(*p, which) : *p;
        v.push_back(real(value));
        ++which;
    }
    v.push_back(integer(s.bHorAdj));
    for (double d : {s.dOrgx, s.dOrgy, s.dTransx, s.dTransy, s.dCa, s.dCk}) v.push_back(real(d));
    v.push_back(integer(s.bVerAdj));
    for (double d : {s.NiheData.a0, s.NiheData.a1, s.NiheData.a2, s.NiheData.x0, s.NiheData.y0}) v.push_back(real(d));
}

void readCommonHead(CDatumCommon& s, CppSQLite3ResultSet& t, const char* prefix) {
    auto col = [&](const char* name) { return std::string(prefix) + name; };
    s.Encrypt = t.intField(col("Encrypt").c_str(), 0);
    s.uSevenPar = static_cast<UINT>(t.intField(col("uSevenPar").c_str(), 0));
    const char* seven[] = {"dDx", "dDy", "dDz", "dEx", "dEy", "dEz", "dK"};
    int which = 1;
    for (double* p : sevenParams(s)) {
        double stored = t.floatField(col(seven[which - 1]).c_str(), 0.0);
        *p = s.Encrypt == 2 ? CDatum::InEncrypt_Data(stored, which) : stored;
        ++which;
    }
    s.bHorAdj = t.intField(col("bHorAdj").c_str(), 0);
    s.dOrgx = t.floatField(col("dOrgx").c_str(), 0.0);
    s.dOrgy = t.floatField(col("dOrgy").c_str(), 0.0);
    s.dTransx = t.floatField(col("dTransx").c_str(), 0.0);
    s.dTransy = t.floatField(col("dTransy").c_str(), 0.0);
    s.dCa = t.floatField(col("dCa").c_str(), 0.0);
    s.dCk = t.floatField(col("dCk").c_str(), 0.0);
    s.bVerAdj = t.intField(col("bVerAdj").c_str(), 0);
    s.NiheData.a0 = t.floatField(col("NiheData_a0").c_str(), 0.0);
    s.NiheData.a1 = t.floatField(col("NiheData_a1").c_str(), 0.0);
    s.NiheData.a2 = t.floatField(col("NiheData_a2").c_str(), 0.0);
    s.NiheData.x0 = t.floatField(col("NiheData_x0").c_str(), 0.0);
    s.NiheData.y0 = t.floatField(col("NiheData_y0").c_str(), 0.0);
}

// The columns added by schema 1.02: ellipsoid name and the axis settings.
void readConventions(CDatumCommon& s, CppSQLite3ResultSet& t, const char* prefix) {
    auto col = [&](const char* name) { return std::string(prefix) + name; };
    s.strElipName = CString::FromUtf8(t.stringField(col("strElipName").c_str(), ""));
    s.bSthAziSys = t.intField(col("bSthAziSys").c_str(), 0);
    s.bNorth = t.intField(col("bNorth").c_str(), 0);
    s.bEast = t.intField(col("bEast").c_str(), 0);
}

// The receiver's frame of the new-form system, in its own table.
constexpr const char* kTable_Datum_Frame = "Table_Datum_Frame";

Value longText(const std::string& s) { return Value{Value::kText, 0.0, 0, s}; }

void writeFrame(const CFrameShift& f) {
    const bool plain = f.strFrame == CFrameShift().strFrame && f.dEpoch == 0 && f.strOperation.empty();
    const bool exists = !g_JobDb.tableColumns(kTable_Datum_Frame).empty();
    if (exists) g_JobDb.executeUpdate("delete from Table_Datum_Frame");
    if (plain) return;  // a job without a frame of its own keeps the tables older programs know
    if (!exists)
        g_JobDb.executeUpdate(
            "create table Table_Datum_Frame (Db_Frame_Code text, Db_Frame_Name text, Db_Frame_Epoch real, "
            "Db_Frame_Operation text, Db_Frame_Grids text, Db_Frame_Description text)");
    runBound(insertSql(kTable_Datum_Frame, 6), {longText(f.strFrame), longText(f.strFrameName), real(f.dEpoch),
                                                longText(f.strOperation), longText(f.strGrids),
                                                longText(f.strDescription)});
}

void readFrame(CFrameShift& f) {
    f = CFrameShift();
    if (g_JobDb.tableColumns(kTable_Datum_Frame).empty()) return;
    CppSQLite3ResultSet t = g_JobDb.executeQuery("select * from Table_Datum_Frame");
    if (t.atEnd()) return;
    f.strFrame = t.stringField("Db_Frame_Code", "");
    f.strFrameName = t.stringField("Db_Frame_Name", "");
    f.dEpoch = t.floatField("Db_Frame_Epoch", 0.0);
    f.strOperation = t.stringField("Db_Frame_Operation", "");
    f.strGrids = t.stringField("Db_Frame_Grids", "");
    f.strDescription = t.stringField("Db_Frame_Description", "");
}

}  // namespace

void CJobDatabase::DataBase_Write_CurDatum(CDatum& s) {
    g_JobDb.executeUpdate("delete from  Table_Datum_Cur");
    std::vector<Value> v;
    v.push_back(integer(s.Encrypt));
    v.push_back(text(s.strName));
    for (double d : {s.dA, s.dF, s.dN0, s.dE0, s.dM, s.dMapHigh}) v.push_back(real(d));
    v.push_back(text(s.strBm));
    v.push_back(text(s.strB0));
    v.push_back(text(s.strL0));
    appendCommonHead(v, s);
    v.push_back(text(s.strEgmFile));
    v.push_back(text(s.strElipName));
    v.push_back(integer(s.bSthAziSys));
    v.push_back(integer(s.bNorth));
    v.push_back(integer(s.bEast));
    runBound(insertSql(kTable_Datum_Cur, v.size()), v);
}

void CJobDatabase::DataBase_Clear_NewDatum() {
    g_JobDb.executeUpdate("delete from  Table_Datum_New");
    if (!g_JobDb.tableColumns(kTable_Datum_Definition).empty())
        g_JobDb.executeUpdate("delete from Table_Datum_Definition");
}

void CJobDatabase::DataBase_Insert_NewDatum(CDatumNew& s) {
    std::vector<Value> v;
    v.push_back(integer(s.Encrypt));
    appendCommonHead(v, s);
    v.push_back(integer(s.DatumType));
    v.push_back(text(s.strName));
    for (double d : {s.dA, s.dF, s.dMapHigh}) v.push_back(real(d));
    // Projection parameters start at 0 and are set below for the type.
    for (int i = 0; i < 13; ++i) v.push_back(zero());  // dE0 .. dLon2
    v.push_back(zero());                                 // Hemisphere
    v.push_back(zero());                                 // Utm_Override
    v.push_back(zero());                                 // Utm_Zone
    v.push_back(zero());                                 // dAzimuth
    v.push_back(zero());                                 // uEquator
    v.push_back(text(s.strEgmFile));
    v.push_back(text(s.strElipName));
    v.push_back(integer(s.bSthAziSys));
    v.push_back(integer(s.bNorth));
    v.push_back(integer(s.bEast));
    v.push_back(integer(0));  // nType
    runBound(insertSql(kTable_Datum_New, v.size()), v);
    writeFrame(s.Frame);

    if (hasDefinitionRow(s)) {
        g_JobDb.executeUpdate(
            "create table if not exists Table_Datum_Definition (Db_Def_Projection TEXT, Db_Def_UnitName TEXT, "
            "Db_Def_UnitFactor REAL, Db_Def_VertName TEXT)");
        g_JobDb.executeUpdate("delete from Table_Datum_Definition");
        const CDatumBase* p = s.pGetDatumBase();
        runBound(insertSql(kTable_Datum_Definition, 4),
                 {fullText(p ? p->strDefinition : std::string()), text(s.strUnitName), real(s.dUnitFactor),
                  text(s.strVertName)});
    }

    // The single row takes the parameters of its projection type.
    const CDatumBase* proj = s.pGetDatumBase();
    std::vector<const char*> cols = columnsOfType(s.DatumType);
    if (!proj || cols.empty()) return;
    std::string sql = "UPDATE  Table_Datum_New SET  ";
    std::vector<Value> values;
    for (size_t i = 0; i < cols.size(); ++i) {
        const ProjParam& p = paramOf(cols[i]);
        sql += (i ? ",  " : "") + std::string(p.column) + " = ?";
        values.push_back(p.get(*proj));
    }
    runBound(sql, values);
}

bool CJobDatabase::DataBase_Read_CurDatum(CDatum& s) {
    CppSQLite3ResultSet t = g_JobDb.executeQuery("select * from Table_Datum_Cur");
    if (t.atEnd()) return false;
    readCommonHead(s, t, "Db_CurDatum_");
    s.strName = CString::FromUtf8(t.stringField("Db_CurDatum_strName", ""));
    s.dA = t.floatField("Db_CurDatum_dA", 0.0);
    s.dF = t.floatField("Db_CurDatum_dF", 0.0);
    s.dN0 = t.floatField("Db_CurDatum_dN0", 0.0);
    s.dE0 = t.floatField("Db_CurDatum_dE0", 0.0);
    s.dM = t.floatField("Db_CurDatum_dM", 0.0);
    s.dMapHigh = t.floatField("Db_CurDatum_dMapHigh", 0.0);
    s.strBm = CString::FromUtf8(t.stringField("Db_CurDatum_strBm", ""));
    s.strB0 = CString::FromUtf8(t.stringField("Db_CurDatum_strB0", ""));
    s.strL0 = CString::FromUtf8(t.stringField("Db_CurDatum_strL0", ""));
    s.strEgmFile = CString::FromUtf8(t.stringField("Db_CurDatum_strEgmFile", ""));
    if (hasColumn(kTable_Datum_Cur, "Db_CurDatum_bEast")) readConventions(s, t, "Db_CurDatum_");
    return true;
}

bool CJobDatabase::DataBase_Read_NewDatum(CDatumNew& s) {
    CppSQLite3ResultSet t = g_JobDb.executeQuery("select * from Table_Datum_New");
    if (t.atEnd()) return false;
    readCommonHead(s, t, "Db_NewDatum_");
    int type = t.intField("Db_NewDatum_DatumType", 0);
    s.strName = CString::FromUtf8(t.stringField("Db_NewDatum_strName", ""));
    s.dA = t.floatField("Db_NewDatum_dA", 0.0);
    s.dF = t.floatField("Db_NewDatum_dF", 0.0);
    s.dMapHigh = t.floatField("Db_NewDatum_dMapHigh", 0.0);
    s.strEgmFile = CString::FromUtf8(t.stringField("Db_NewDatum_strEgmFile", ""));
    if (hasColumn(kTable_Datum_New, "Db_NewDatum_bEast")) readConventions(s, t, "Db_NewDatum_");
    readFrame(s.Frame);

    // The projection object is made anew for the stored type.
    CDatumBase* proj = CDatumBase::pCreate(type);
    s.vSetDatumBase(proj);
    s.DatumType = type;
    if (proj) {
        for (const char* c : columnsOfType(type)) {
            if (std::strcmp(c, "nType") == 0 && !hasColumn(kTable_Datum_New, "Db_NewDatum_nType")) continue;
            const ProjParam& p = paramOf(c);
            p.set(*proj, t, p.column);
        }
    }
    s.strUnitName = CString();
    s.dUnitFactor = 1.0;
    s.strVertName = CString();
    if (!g_JobDb.tableColumns(kTable_Datum_Definition).empty()) {
        CppSQLite3ResultSet d = g_JobDb.executeQuery("select * from Table_Datum_Definition");
        if (!d.atEnd()) {
            if (proj) proj->strDefinition = d.stringField("Db_Def_Projection", "");
            s.strUnitName = CString::FromUtf8(d.stringField("Db_Def_UnitName", ""));
            const double factor = d.floatField("Db_Def_UnitFactor", 1.0);
            s.dUnitFactor = std::isfinite(factor) && factor > 0 ? factor : 1.0;
            s.strVertName = CString::FromUtf8(d.stringField("Db_Def_VertName", ""));
        }
    }
    if (proj) {
        proj->vComputeEllipse(s.dA, s.dF, s.dMapHigh);
        proj->vComputeParameter();
    }
    return true;
}

int CJobDatabase::DataBase_Count_NewDatum() { return g_JobDb.queryScalar("select count(*) from Table_Datum_New"); }
