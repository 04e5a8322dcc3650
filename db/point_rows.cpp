// Row mapping of point groups and point records.
#include "db/point_rows.h"

#include <charconv>
#include <cmath>

#include "db/db_text.h"
#include "kvrtk/model.h"
#include "kvrtk/job_database.h"

namespace kvdb {

namespace {

// Values are set in the row's slots in place, so that a row reused for many
// points allocates nothing once its texts have grown.
void vSetReal(DbValue& out, double value) { out.vSetReal(value); }
void vSetInt(DbValue& out, long long value) { out.vSetInt(value); }
void vSetText(DbValue& out, const CString& text) { out.vSetText(text); }

// Index into PointValues of a point-row column.
constexpr size_t V(int column) { return static_cast<size_t>(column - 2); }

// Fills the seven antenna slots from one antenna record; a point's own antenna and the default
// antenna both go through here, so either case writes the same columns, the fourth offset (fH3)
// included.
void vAntennaValues(const CAntType& ant, PointValues& v) {
    vSetText(v[V(kAntType)], ant.strType);
    vSetInt(v[V(kAntSurveyTo)], ant.nSurveyTo);
    vSetReal(v[V(kAntHeigh)], ant.fHeight);
    vSetReal(v[V(kAntH0)], ant.fH0);
    vSetReal(v[V(kAntH1)], ant.fH1);
    vSetReal(v[V(kAntH2)], ant.fH2);
    vSetReal(v[V(kAntH3)], ant.fH3);
}

}  // namespace

// Sets every slot of v, so a row reused from the previous point keeps none of its values. An
// optional part goes in only when its flag is set and its getter succeeds; otherwise its slots get
// zero or empty text. The point is not const because a missing stake error is attached here.
void vPointValues(CPointArray& point, PointValues& v) {
    const BYTE type = point.uDataGetPtType();
    vSetText(v[V(kName)], point.m_strName);
    vSetText(v[V(kCode)], point.m_strCode);
    vSetInt(v[V(kPointType)], type);

    // With the stake-error flag set but no error attached, a zero error is attached first, so the
    // flag and the stored columns agree.
    if (type & CPointArray::kHasStakeError) {
        if (point.pGetStakeError() == nullptr) point.vSetStakeError(0.0, 0.0, 0.0);
        const XYH& e = *point.pGetStakeError();
        vSetReal(v[V(kStakeErrX)], e.x);
        vSetReal(v[V(kStakeErrY)], e.y);
        vSetReal(v[V(kStakeErrH)], e.h);
    } else {
        for (int c : {kStakeErrX, kStakeErrY, kStakeErrH}) v[V(c)].vSetZeroReal();
    }

    const CGPSPoint& pos = point.m_GPSPoint;
    // These position flags decide the error, time, PDOP and satellite parts below, and they are
    // stored as they are, so reading a row tests the same bits.
    const BYTE flags = pos.GetCodType();
    vSetInt(v[V(kCodType)], flags);
    double x = 0, y = 0, h = 0;
    pos.Get_X_Y_H(&x, &y, &h);
    vSetReal(v[V(kX)], x);
    vSetReal(v[V(kY)], y);
    vSetReal(v[V(kH)], h);

    XYH err;
    if ((flags & CGPSPoint::kHasError) && pos.bGetError(err)) {
        vSetReal(v[V(kPtErrX)], err.x);
        vSetReal(v[V(kPtErrY)], err.y);
        vSetReal(v[V(kPtErrH)], err.h);
    } else {
        for (int c : {kPtErrX, kPtErrY, kPtErrH}) v[V(c)].vSetZeroReal();
    }
    PointTime time;
    if ((flags & CGPSPoint::kHasTime) && pos.bGetTime(time)) {
        vSetInt(v[V(kWeek)], time.usGPSWeek);
        vSetInt(v[V(kMillisecs)], time.ulMillisecs);
    } else {
        vSetInt(v[V(kWeek)], 0);
        vSetInt(v[V(kMillisecs)], 0);
    }
    float pdop = 0.0f;
    if ((flags & CGPSPoint::kHasPDOP) && pos.bGetPDOP(pdop)) {
        vSetReal(v[V(kPDOP)], pdop);
    } else {
        v[V(kPDOP)].vSetZeroReal();
    }
    SatElev sat;
    if ((flags & CGPSPoint::kHasSatElev) && pos.bGetSatElev(sat)) {
        vSetInt(v[V(kSat)], sat.uSat);
        vSetReal(v[V(kElev)], sat.fElev);
    } else {
        vSetInt(v[V(kSat)], 0);
        v[V(kElev)].vSetZeroReal();
    }

    // A point without an antenna carries the values of a new antenna record.
    if ((type & CPointArray::kHasAntenna) && point.pGetPtAntenna() != nullptr) {
        // The antenna flag alone is not enough; a flagged point whose antenna pointer is null also
        // gets the default values.
        vAntennaValues(*point.pGetPtAntenna(), v);
    } else {
        // Built once on first use; its values are whatever CAntType's default constructor gives.
        static const CAntType kDefaultAntenna;
        vAntennaValues(kDefaultAntenna, v);
    }

    // Stored as a real 1.0 or 0.0; reading treats exactly 1 as present.
    vSetReal(v[V(kHasDHProp)], point.bHasDHProp() ? 1.0 : 0.0);
    if (const stDHProp* prop = point.pGetDHProp()) {
        vSetReal(v[V(kDHBase)], prop->fBase);
        vSetInt(v[V(kDHType)], prop->nType);
        vSetText(v[V(kDHNote)], prop->strNote);
    } else {
        v[V(kDHBase)].vSetZeroReal();
        vSetInt(v[V(kDHType)], 0);
        v[V(kDHNote)].vSetRawText("");
    }
    // Zero marks "no echo height", which is how reading tells the two apart.
    double echo = 0.0;
    if (point.bGetEchoHeight(echo)) {
        vSetReal(v[V(kEchoHeight)], echo);
    } else {
        v[V(kEchoHeight)].vSetZeroReal();
    }
    vSetInt(v[V(kShowOption)], point.uGetShowPtOption());
    // The averaging count, position type and difference columns are written on every insert,
    // whatever the database's version.
    vSetInt(v[V(kCount)], pos.GetCount());
    vSetInt(v[V(kPosType)], pos.nGetPosType());
    vSetReal(v[V(kDiff)], pos.fGetDiffDelay());
}

// Slot 0 is the group's base number, its index plus one: the group at index 0 becomes base 1,
// which its point rows name. Slot 1 is the group's point count.
void vBaseValues(const CGPSPointArray& group, int index, BaseValues& v) {
    const CRefPt& ref = group.m_RefPt;
    vSetInt(v[0], static_cast<long long>(index) + 1);
    vSetInt(v[1], group.GetSize());
    vSetInt(v[2], ref.m_uRefStationType);
    vSetText(v[3], ref.m_strBaseID);
    vSetReal(v[4], ref.m_xyzGPSBase.X);
    vSetReal(v[5], ref.m_xyzGPSBase.Y);
    vSetReal(v[6], ref.m_xyzGPSBase.Z);
    vSetReal(v[7], ref.m_xyhBase.x);
    vSetReal(v[8], ref.m_xyhBase.y);
    vSetReal(v[9], ref.m_xyhBase.h);
    vSetReal(v[10], ref.m_Shiftxyh.x);
    vSetReal(v[11], ref.m_Shiftxyh.y);
    vSetReal(v[12], ref.m_Shiftxyh.h);
    vSetInt(v[13], ref.m_uRefPtType);
    vSetText(v[14], ref.m_AntType.strType);
    vSetInt(v[15], ref.m_AntType.nSurveyTo);
    vSetReal(v[16], ref.m_AntType.fHeight);
    vSetReal(v[17], ref.m_AntType.fH0);
    vSetReal(v[18], ref.m_AntType.fH1);
    vSetReal(v[19], ref.m_AntType.fH2);
    // The row text closes with " ')", so the last value carries a blank.
    v[20].vSetRawText((strReal(ref.m_AntType.fH3) + " ").c_str());
}

// Parameter `first` takes the base number and the values follow from first + 1. For example "12"
// and "-3" bind as the integers 12 and -3; "", " 5", "+5" and "12a" do not parse to their end and
// bind as text.
void vBindPointRow(CppSQLite3PreparedStmt& stmt, int first, const std::string& baseNumber, const PointValues& values) {
    // The base number goes to an integer column: a whole decimal is bound as
    // the integer it stores as, anything else as the text it is.
    long long number = 0;
    const char* end = baseNumber.data() + baseNumber.size();
    const auto parsed = std::from_chars(baseNumber.data(), end, number);
    if (!baseNumber.empty() && parsed.ec == std::errc() && parsed.ptr == end) {
        stmt.bindInt64(first, number);
    } else {
        stmt.bindTextStatic(first, baseNumber.data(), static_cast<int>(baseNumber.size()));
    }
    // The values outlive the statement's run, so SQLite need not copy them.
    for (size_t i = 0; i < values.size(); ++i) vBindValue(stmt, first + 1 + static_cast<int>(i), values[i]);
}

// Binds the slots in order to parameters 1 onward, matching the placeholders of strInsertBaseRow.
void vBindBaseRow(CppSQLite3PreparedStmt& stmt, const BaseValues& values) {
    for (size_t i = 0; i < values.size(); ++i) vBindValue(stmt, 1 + static_cast<int>(i), values[i]);
}

// The first column gets NULL and each other column a placeholder. With 36 columns that is 35
// placeholders: the base number at parameter 1 and the 34 PointValues at 2 to 35, as vBindPointRow
// binds them.
std::string strInsertPointRow(PointTable table) {
    std::string sql = std::string("insert into ") + PointTableName(table) + " values (NULL";
    for (int i = 1; i < kPointColumns; ++i) sql += ", ?";
    return sql + ")";
}

// One placeholder per base column, all bound by vBindBaseRow, so BaseValues must hold exactly
// kBaseColumns slots.
std::string strInsertBaseRow() {
    std::string sql = "insert into Table_GpsPtArray_Base values (?";
    for (int i = 1; i < kBaseColumns; ++i) sql += ", ?";
    return sql + ")";
}

// Resolves each column's position once per result set, so that reading a row indexes rather than
// looks up names. A column the version lacks, and the base number, get -1. For example, at version
// 1.04 nCount, position type and difference are read and AntTypeH3 is not.
PointColumnIndex FindPointColumns(const CppSQLite3ResultSet& rs, PointTable table, double version) {
    const auto& names = PointColumnNames(table);
    PointColumnIndex index;
    for (int i = 0; i < kPointColumns; ++i) {
        // Columns that a database of this version does not have yet stay unread.
        const bool present = (i != kCount || version > 1.02) && ((i != kPosType && i != kDiff) || version > 1.03) &&
                             (i != kAntH3 || version >= 1.05) && i != kBaseNum;
        const size_t at = static_cast<size_t>(i);
        index.at[at] = present ? rs.fieldIndex(names[at].c_str()) : -1;
    }
    return index;
}

// The version argument is unused; the -1 positions from FindPointColumns already mark the absent
// columns.
void vReadPointRow(const CppSQLite3ResultSet& rs, const PointColumnIndex& index, CPointArray& point, double) {
    const auto& at = index.at;
    auto num = [&](int column) { return rs.floatField(at[static_cast<size_t>(column)], 0.0); };
    auto integer = [&](int column) { return rs.intField(at[static_cast<size_t>(column)], 0); };
    auto text = [&](int column) { return strFromDb(rs.stringField(at[static_cast<size_t>(column)], "")); };

    point.vSetDbIndex(integer(kAutoIndex));
    point.m_strName = text(kName);
    point.m_strCode = text(kCode);
    // Only the low byte of the stored type is used, as is the case for the position flags below.
    const BYTE type = static_cast<BYTE>(integer(kPointType) & 0xFF);
    point.vSetPointType(type);
    // The stake error is set only when the type carries its flag, mirroring how vPointValues
    // writes it.
    if (type & CPointArray::kHasStakeError) point.vSetStakeError(num(kStakeErrX), num(kStakeErrY), num(kStakeErrH));

    CGPSPoint& pos = point.m_GPSPoint;
    const BYTE flags = static_cast<BYTE>(integer(kCodType) & 0xFF);
    const double h = num(kH);
    const double y = num(kY);
    const double x = num(kX);
    pos.Set_X_Y_H(x, y, h);
    pos.uSetCodType(flags);
    if (flags & CGPSPoint::kHasError) pos.vSetError(num(kPtErrX), num(kPtErrY), num(kPtErrH));
    if (flags & CGPSPoint::kHasTime) {
        pos.vSetTime(static_cast<WORD>(integer(kWeek)), static_cast<DWORD>(integer(kMillisecs)));
    }
    if (flags & CGPSPoint::kHasPDOP) pos.vSetPDOP(static_cast<float>(num(kPDOP)));
    if (flags & CGPSPoint::kHasSatElev) {
        pos.vSetSatElev(static_cast<BYTE>(integer(kSat)), static_cast<float>(num(kElev)));
    }

    if (type & CPointArray::kHasAntenna) {
        CAntType ant;
        ant.strType = text(kAntType);
        ant.nSurveyTo = integer(kAntSurveyTo);
        ant.fHeight = static_cast<float>(num(kAntHeigh));
        ant.fH0 = static_cast<float>(num(kAntH0));
        ant.fH1 = static_cast<float>(num(kAntH1));
        ant.fH2 = static_cast<float>(num(kAntH2));
        // Before 1.05 the fourth offset keeps the value CAntType's constructor gives.
        if (at[kAntH3] >= 0) ant.fH3 = static_cast<float>(num(kAntH3));
        point.vSetPtAntenna(ant);
    }
    // Compared with 1, so the stored 1.0 reads as present and 0.0 as absent.
    if (integer(kHasDHProp) == 1) {
        stDHProp prop;
        prop.fBase = static_cast<float>(num(kDHBase));
        prop.nType = static_cast<BYTE>(integer(kDHType));
        prop.strNote = text(kDHNote);
        point.vSetDHProp(&prop);
    }
    // Zero stands for "no echo height"; any other value, negative ones
    // included, is a stored height.
    const double echo = num(kEchoHeight);
    // The 1e-15 bound makes zero, and anything closer to it than that, count as no echo height.
    if (std::fabs(echo) > 1e-15) point.vSetEchoHeight(echo);
    // Of the stored show option, only the show bit is kept.
    point.vSetShowPoint((integer(kShowOption) & CPointArray::kShowBit) ? TRUE : FALSE);
    // These three are set only when the version has their columns; otherwise the position keeps
    // what it already holds.
    if (at[kCount] >= 0) pos.vSetCount(static_cast<unsigned>(integer(kCount)));
    if (at[kPosType] >= 0) pos.vSetPosType(integer(kPosType));
    if (at[kDiff] >= 0) pos.vSetDiffDelay(static_cast<float>(num(kDiff)));
}

// Reads by column name rather than by position, and reads neither the base number nor the point
// count.
void vReadBaseRow(const CppSQLite3ResultSet& rs, CGPSPointArray& group, double version) {
    CRefPt& ref = group.m_RefPt;
    auto num = [&](const char* name) { return rs.floatField(name, 0.0); };
    ref.m_uRefStationType = static_cast<BYTE>(rs.intField("Db_Base_uRefStationType", 0));
    ref.m_strBaseID = strFromDb(rs.stringField("Db_Base_strBaseID", ""));
    ref.m_xyzGPSBase = XYZ(num("Db_Base_xyzGPSBaseX"), num("Db_Base_xyzGPSBaseY"), num("Db_Base_xyzGPSBaseZ"));
    ref.m_xyhBase = XYH(num("Db_Base_xyhBaseX"), num("Db_Base_xyhBaseY"), num("Db_Base_xyhBaseH"));
    ref.m_Shiftxyh = XYH(num("Db_Base_ShiftxyhX"), num("Db_Base_ShiftxyhY"), num("Db_Base_ShiftxyhH"));
    ref.m_uRefPtType = static_cast<BYTE>(rs.intField("Db_Base_RefPtType", 0));
    ref.m_AntType.strType = strFromDb(rs.stringField("Db_Base_AntTypeType", ""));
    ref.m_AntType.nSurveyTo = rs.intField("Db_Base_AntTypeSurveyTo", 0);
    ref.m_AntType.fHeight = static_cast<float>(num("Db_Base_AntTypeHeigh"));
    ref.m_AntType.fH0 = static_cast<float>(num("Db_Base_AntTypeH0"));
    ref.m_AntType.fH1 = static_cast<float>(num("Db_Base_AntTypeH1"));
    ref.m_AntType.fH2 = static_cast<float>(num("Db_Base_AntTypeH2"));
    // Before 1.05 the fourth antenna offset is not read, and the group keeps whatever fH3 it
    // already had.
    if (version >= 1.05) ref.m_AntType.fH3 = static_cast<float>(num("Db_Base_AntTypeH3"));
}

}  // namespace kvdb
