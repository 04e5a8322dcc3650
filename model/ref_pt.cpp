// CRefPt: reference station, base shift and its stored forms.
#include "kvrtk/model/ref_pt.h"

#include <cmath>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/model/point_row_store.h"
#include "model/text_form.h"

IMPLEMENT_SERIAL(CRefPt, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr int kRecordVersion = 1;
// Shift components smaller than this are noise of the set-up and become 0.
constexpr double kShiftNoise = 0.005;
// Two broadcast station positions within this distance per axis are one station.
constexpr double kSameStation = 0.005;

double Denoise(double v) { return std::fabs(v) < kShiftNoise ? 0.0 : v; }

XYH Denoise(const XYH& v) { return XYH(Denoise(v.x), Denoise(v.y), Denoise(v.h)); }

// Grid of a WGS-84 Earth-centred position with the current system and shift.
XYH GridOfWgs84Ecef(XYZ xyz) {
    xyz.bConvert();
    BLH blh;
    blh = xyz;
    XYH xyh;
    xyh = blh;
    return xyh;
}

}  // namespace

CRefPt::CRefPt() { vInit(); }

CRefPt::CRefPt(const CRefPt& other) : CObject() {
    vInit();
    *this = other;
}

// A station record destroyed while its shift is the current one stops being
// the datum library's reference point.
CRefPt::~CRefPt() {
    if (pGetRefPt() == this) vSetRefPt(nullptr);
}

void CRefPt::vInit() {
    m_uRefStationType = 8;
    m_strBaseID.Empty();
    m_AntType.vInit();
    m_xyhBase = XYH();
    m_xyzGPSBase = XYZ();
    m_uRefPtType = kShiftGiven;
    m_Shiftxyh = XYH();
}

void CRefPt::vSetGPSOnUnKnown() {
    m_uRefPtType = kShiftGiven;
    m_Shiftxyh = XYH();
}

CRefPt& CRefPt::operator=(const CRefPt& other) {
    if (this == &other) return *this;
    m_AntType = other.m_AntType;
    m_xyhBase = other.m_xyhBase;
    m_Shiftxyh = other.m_Shiftxyh;
    m_xyzGPSBase = other.m_xyzGPSBase;
    m_uRefPtType = other.m_uRefPtType;
    m_uRefStationType = other.m_uRefStationType;
    m_strBaseID = other.m_strBaseID;
    return *this;
}

CRefPt& CRefPt::operator=(const CRefPt* other) {
    if (other) *this = *other;
    return *this;
}

CRefPt& CRefPt::operator=(const XYZ& stationEcef) {
    vInit();
    m_xyzGPSBase = stationEcef;
    return *this;
}

bool CRefPt::operator==(const CRefPt& other) const { return !(m_xyzGPSBase != other.m_xyzGPSBase); }

bool CRefPt::operator==(const XYZ& stationEcef) const { return m_xyzGPSBase == stationEcef; }

bool CRefPt::operator==(const CRefPt* other) const {
    if (!other) return false;
    return std::fabs(m_xyzGPSBase.X - other->m_xyzGPSBase.X) <= kSameStation &&
           std::fabs(m_xyzGPSBase.Y - other->m_xyzGPSBase.Y) <= kSameStation &&
           std::fabs(m_xyzGPSBase.Z - other->m_xyzGPSBase.Z) <= kSameStation &&
           !(m_AntType != other->m_AntType);
}

bool CRefPt::operator!=(const CRefPt& other) const {
    return m_xyzGPSBase != other.m_xyzGPSBase || m_strBaseID != other.m_strBaseID ||
           m_AntType != other.m_AntType || m_uRefPtType != other.m_uRefPtType ||
           m_uRefStationType != other.m_uRefStationType || m_xyhBase != other.m_xyhBase ||
           m_Shiftxyh != other.m_Shiftxyh;
}

bool CRefPt::operator!=(const CRefPt* other) const { return other ? *this != *other : true; }

BOOL CRefPt::bComShiftPar(XYH* previous) {
    const XYH kept = SetShiftPar(0.0, 0.0, 0.0);
    if (previous) *previous = kept;
    switch (m_uRefPtType) {
    case kNoShift:
        SetShiftPar(kept);
        return FALSE;
    case kKnownPoint: {
        // The station mark's grid as the broadcast position gives it (no shift
        // in force), lowered by the antenna height, against its known grid.
        XYH computed = GridOfWgs84Ecef(m_xyzGPSBase);
        computed.h -= static_cast<double>(m_AntType.fHeight);
        m_Shiftxyh = Denoise(m_xyhBase - computed);
        SetShiftPar(m_Shiftxyh);
        vSetRefPt(this);
        return TRUE;
    }
    case kShiftGiven:
        SetShiftPar(m_Shiftxyh);
        vSetRefPt(this);
        return TRUE;
    default:
        SetShiftPar(kept);
        return TRUE;
    }
}

void CRefPt::vComShiftPar(const XYH& known, BLH measured) {
    const XYH kept = SetShiftPar(0.0, 0.0, 0.0);
    if (bGetDir() == 0) {
        // The measured point is WGS-84: carry it into the local datum first.
        XYZ xyz;
        CConvert convert;
        convert.BLHtoXYZ(measured.B, measured.L, measured.H, &xyz.X, &xyz.Y, &xyz.Z, false);
        xyz.bConvert();
        measured = xyz;
    }
    XYH projected;
    projected = measured;
    m_Shiftxyh = Denoise(known - projected);
    m_uRefPtType = kShiftGiven;
    SetShiftPar(kept);
    // The station grid follows from the broadcast position under the restored
    // shift, at the antenna's phase-centre height.
    XYH station = GridOfWgs84Ecef(m_xyzGPSBase);
    station.h -= m_AntType.dGetAntHeight();
    m_xyhBase = station;
}

BOOL CRefPt::Db_ComShiftPar(int index) {
    if (index < 0) return FALSE;
    IPointRowStore* store = kvGetPointRowStore();
    return store && store->bUpdateShift(index, *this) ? TRUE : FALSE;
}

// ---- archive form --------------------------------------------------------
//
// int version 1, station type byte, station ID, station position X Y Z,
// station grid x y h, shift dx dy dh (doubles), reference type byte, then
// the antenna's own archive form.

void CRefPt::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kRecordVersion << m_uRefStationType << m_strBaseID;
        ar << m_xyzGPSBase.X << m_xyzGPSBase.Y << m_xyzGPSBase.Z;
        ar << m_xyhBase.x << m_xyhBase.y << m_xyhBase.h;
        ar << m_Shiftxyh.x << m_Shiftxyh.y << m_Shiftxyh.h;
        ar << m_uRefPtType;
        m_AntType.Serialize(ar);
        return;
    }
    // Read everything first: a short archive throws and changes nothing.
    int version = 0;
    BYTE stationType = 0, refType = 0;
    CString id;
    XYZ position;
    XYH grid, shift;
    CAntType antenna;
    ar >> version >> stationType >> id;
    ar >> position.X >> position.Y >> position.Z;
    ar >> grid.x >> grid.y >> grid.h;
    ar >> shift.x >> shift.y >> shift.h;
    ar >> refType;
    antenna.Serialize(ar);

    m_uRefStationType = stationType;
    m_strBaseID = id;
    m_xyzGPSBase = position;
    m_xyhBase = grid;
    m_Shiftxyh = shift;
    m_uRefPtType = refType;
    m_AntType = antenna;
}

// ---- text form -----------------------------------------------------------

void CRefPt::vWriteFile(CStdioFileCe& file) const {
    using namespace kvmodel;
    WriteLabel(file, L"Reference point version:", L"基准点的版本:", L"基準點的版本:");
    WriteValue(file, L"%d", kRecordVersion);
    WriteLabel(file, L"Reference point parameter:", L"基准点参数:", L"基準點參數:");
    WriteLabel(file, L"Reference point antenna parameter:", L"基准点天线参数:", L"基準點天線參數:");
    m_AntType.vWriteFile(file, nGetLang());
    WriteLabel(file, L"Reference point broadcast type:", L"基准点播发类型:", L"基準點播發類型:");
    WriteValue(file, L"%d", static_cast<int>(m_uRefPtType));
    WriteLabel(file, L"Reference point index:", L"基准点编号:", L"基準點編號:");
    WriteLine(file, m_strBaseID);
    WriteLabel(file, L"Reference point ECEF:", L"基准点地心坐标:", L"基準點地心坐標:");
    WriteLine(file, L"X:");
    WriteValue(file, L"%.3f", m_xyzGPSBase.X);
    WriteLine(file, L"Y:");
    WriteValue(file, L"%.3f", m_xyzGPSBase.Y);
    WriteLine(file, L"Z:");
    WriteValue(file, L"%.3f", m_xyzGPSBase.Z);
    WriteLabel(file, L"Reference point type:", L"基准点类型:", L"基準點類型:");
    WriteValue(file, L"%d", static_cast<int>(m_uRefPtType));
    WriteLabel(file, L"Reference point grid:", L"基准点平面坐标:", L"基準點平面坐標:");
    WriteLine(file, L"x:");
    WriteValue(file, L"%.3f", m_xyhBase.x);
    WriteLine(file, L"y:");
    WriteValue(file, L"%.3f", m_xyhBase.y);
    WriteLine(file, L"h:");
    WriteValue(file, L"%.3f", m_xyhBase.h);
    WriteLabel(file, L"Shift parameter:", L"平移参数:", L"平移參數:");
    WriteLine(file, L"x:");
    WriteValue(file, L"%.3f", m_Shiftxyh.x);
    WriteLine(file, L"y:");
    WriteValue(file, L"%.3f", m_Shiftxyh.y);
    WriteLine(file, L"h:");
    WriteValue(file, L"%.3f", m_Shiftxyh.h);
}

BOOL CRefPt::bReadFile(CStdioFileCe& file) {
    kvmodel::TextReader in(file);
    const int version = in.Skip().Int();
    if (!in.ok() || version != kRecordVersion) return FALSE;
    in.Skip(2);
    if (!in.ok()) return FALSE;
    CAntType antenna;
    if (!antenna.bReadFile(file)) return FALSE;
    BYTE refType = static_cast<BYTE>(in.Skip().Int() & 0xFF);
    const CString id = in.Skip().Line();
    XYZ position;
    position.X = in.Skip(2).Double();
    position.Y = in.Skip().Double();
    position.Z = in.Skip().Double();
    refType = static_cast<BYTE>(in.Skip().Int() & 0xFF);
    XYH grid, shift;
    grid.x = in.Skip(2).Double();
    grid.y = in.Skip().Double();
    grid.h = in.Skip().Double();
    shift.x = in.Skip(2).Double();
    shift.y = in.Skip().Double();
    shift.h = in.Skip().Double();
    if (!in.ok()) return FALSE;

    m_AntType = antenna;
    m_uRefPtType = refType;
    m_strBaseID = id;
    m_xyzGPSBase = position;
    m_xyhBase = grid;
    m_Shiftxyh = shift;
    return TRUE;
}
