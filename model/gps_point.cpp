// CGPSPoint: stored position, quality blocks, conversions and stored forms.
#include "kvrtk/model/gps_point.h"

#include <optional>

#include "kvrtk/platform/base/kvbase.h"
#include "model/point_draw_cache.h"
#include "model/text_form.h"

IMPLEMENT_SERIAL(CGPSPoint, CObject, VERSIONABLE_SCHEMA | 2)

namespace {

constexpr int kRecordVersion = 1;

// WGS-84 geodetic to WGS-84 Earth-centred.
XYZ Wgs84Ecef(double b, double l, double h, bool flag) {
    XYZ xyz;
    CConvert convert;
    convert.BLHtoXYZ(b, l, h, &xyz.X, &xyz.Y, &xyz.Z, flag);
    return xyz;
}

// WGS-84 Earth-centred to WGS-84 geodetic.
BLH Wgs84Geodetic(const XYZ& xyz) {
    BLH blh;
    CConvert convert;
    convert.XYZtoBLH(xyz.X, xyz.Y, xyz.Z, &blh.B, &blh.L, &blh.H);
    return blh;
}

// WGS-84 Earth-centred into the local datum, then onto its ellipsoid.
BLH LocalGeodeticFromWgs84Ecef(XYZ xyz) {
    xyz.bConvert();
    BLH blh;
    blh = xyz;
    return blh;
}

// Local geodetic back to WGS-84 Earth-centred.
XYZ Wgs84EcefFromLocalGeodetic(const BLH& blh) {
    XYZ xyz;
    xyz = blh;
    xyz.InConvert();
    return xyz;
}

BLH LocalGeodeticFromGrid(const XYH& xyh) {
    BLH blh;
    blh = xyh;
    return blh;
}

XYH GridFromLocalGeodetic(const BLH& blh) {
    XYH xyh;
    xyh = blh;
    return xyh;
}

}  // namespace

CGPSPoint::CGPSPoint() = default;

CGPSPoint::CGPSPoint(const CGPSPoint& other) : CObject() { *this = other; }

CGPSPoint::~CGPSPoint() = default;

CGPSPoint::Quality& CGPSPoint::Blocks() {
    if (!m_pQuality) m_pQuality = std::make_unique<Quality>();
    return *m_pQuality;
}

BYTE CGPSPoint::uWrittenFlags() const {
    // The flags byte written announces only the blocks that are there.
    const BYTE blocks = kHasError | kHasTime | kHasPDOP | kHasSatElev;
    const BYTE present = m_pQuality ? m_pQuality->present : 0;
    return static_cast<BYTE>(m_uCodType & (static_cast<BYTE>(~blocks) | present));
}

void CGPSPoint::vPutError(const XYH& error) {
    Blocks().error = error;
    m_pQuality->present |= kHasError;
}

void CGPSPoint::vPutTime(const PointTime& time) {
    Blocks().time = time;
    m_pQuality->present |= kHasTime;
}

void CGPSPoint::vPutPDOP(float pdop) {
    Blocks().pdop = pdop;
    m_pQuality->present |= kHasPDOP;
}

void CGPSPoint::vPutSatElev(const SatElev& sat) {
    Blocks().satElev = sat;
    m_pQuality->present |= kHasSatElev;
}

void CGPSPoint::vEdited() const {
    if (m_bCountEdits) kvrtk::vNotePointEdit();
}

CGPSPoint& CGPSPoint::operator=(const CGPSPoint& other) {
    if (this == &other) return *this;
    vEdited();
    m_nCount = other.m_nCount;
    m_uCodType = other.m_uCodType;
    m_dX = other.m_dX;
    m_dY = other.m_dY;
    m_dH = other.m_dH;
    m_nPos_type = other.m_nPos_type;
    m_fDiff = other.m_fDiff;
    const BYTE copied = static_cast<BYTE>(other.m_uCodType & (other.m_pQuality ? other.m_pQuality->present : 0));
    if (copied & kHasError) Blocks().error = other.m_pQuality->error;
    if (copied & kHasTime) Blocks().time = other.m_pQuality->time;
    if (copied & kHasPDOP) Blocks().pdop = other.m_pQuality->pdop;
    if (copied & kHasSatElev) Blocks().satElev = other.m_pQuality->satElev;
    if (copied) m_pQuality->present |= copied;
    return *this;
}

// ---- coordinates ---------------------------------------------------------

void CGPSPoint::BLH84Set(const BLH& blh) {
    Set_X_Y_H(blh.B, blh.L, blh.H);
    m_uCodType = kWgs84Geodetic;
}

void CGPSPoint::BLHSet(const BLH& blh) {
    Set_X_Y_H(blh.B, blh.L, blh.H);
    m_uCodType = kLocalGeodetic;
}

void CGPSPoint::XYHSet(const XYH& xyh) {
    Set_X_Y_H(xyh.x, xyh.y, xyh.h);
    m_uCodType = kGrid;
}

void CGPSPoint::XYZ84Set(const XYZ& xyz) {
    Set_X_Y_H(xyz.X, xyz.Y, xyz.Z);
    m_uCodType = kWgs84Ecef;
}

void CGPSPoint::Set_X_Y_H(double x, double y, double h) {
    vEdited();
    m_dX = x;
    m_dY = y;
    m_dH = h;
}

void CGPSPoint::Get_X_Y_H(double* x, double* y, double* h) const {
    if (x) *x = m_dX;
    if (y) *y = m_dY;
    if (h) *h = m_dH;
}

BYTE CGPSPoint::uSetCodType(BYTE flags) {
    vEdited();
    BYTE old = m_uCodType;
    m_uCodType = flags;
    return old;
}

// ---- quality blocks ------------------------------------------------------

void CGPSPoint::vSetError(double dx, double dy, double dh) {
    vPutError(XYH(dx, dy, dh));
    m_uCodType |= kHasError;
}

void CGPSPoint::vSetTime(WORD week, DWORD millisecs) {
    PointTime t;
    t.usGPSWeek = week;
    t.ulMillisecs = millisecs;
    vPutTime(t);
    m_uCodType |= kHasTime;
}

void CGPSPoint::vSetPDOP(float pdop) {
    vPutPDOP(pdop);
    m_uCodType |= kHasPDOP;
}

void CGPSPoint::vSetSatElev(BYTE sats, float elevMask) {
    SatElev sat;
    sat.uSat = sats;
    sat.fElev = elevMask;
    vPutSatElev(sat);
    m_uCodType |= kHasSatElev;
}

BOOL CGPSPoint::bGetError(XYH& error) const {
    if (!bHas(kHasError)) return FALSE;
    error = m_pQuality->error;
    return TRUE;
}

BOOL CGPSPoint::bGetTime(PointTime& time) const {
    if (!bHas(kHasTime)) return FALSE;
    time = m_pQuality->time;
    return TRUE;
}

BOOL CGPSPoint::bGetPDOP(float& pdop) const {
    if (!bHas(kHasPDOP)) return FALSE;
    pdop = m_pQuality->pdop;
    return TRUE;
}

BOOL CGPSPoint::bGetSatElev(SatElev& satElev) const {
    if (!bHas(kHasSatElev)) return FALSE;
    satElev = m_pQuality->satElev;
    return TRUE;
}

// ---- conversions ---------------------------------------------------------

namespace {
// A position that carries its GPS time is converted at its own epoch: a
// datum shift with rates (ITRF to a plate-fixed datum) moves it by the
// plate's drift since the frame's epoch. The previous epoch comes back after.
class OwnEpoch {
public:
    explicit OwnEpoch(const CGPSPoint& p) : m_old(dGetObservationEpoch()) {
        PointTime t;
        if (p.bGetTime(t)) SetObservationEpoch(dGpsTimeAsYear(t.usGPSWeek, t.ulMillisecs / 1000.0));
    }
    ~OwnEpoch() { SetObservationEpoch(m_old); }
    OwnEpoch(const OwnEpoch&) = delete;
    OwnEpoch& operator=(const OwnEpoch&) = delete;

private:
    double m_old;
};
}  // namespace

XYH CGPSPoint::XYHConvert(bool plainWgs84) const {
    const OwnEpoch epoch(*this);
    switch (uGetCoordType()) {
    case kGrid:
        return XYH(m_dX, m_dY, m_dH);
    case kLocalGeodetic:
        return GridFromLocalGeodetic(BLH(m_dX, m_dY, m_dH));
    case kWgs84Ecef:
        return GridFromLocalGeodetic(LocalGeodeticFromWgs84Ecef(XYZ(m_dX, m_dY, m_dH)));
    default: {  // WGS-84 geodetic
        const bool dir = !plainWgs84 && bGetDir() != 0;
        XYZ xyz = Wgs84Ecef(m_dX, m_dY, m_dH, dir);
        const bool converted = xyz.bConvert() != 0;
        BLH blh = BLH(m_dX, m_dY, m_dH);
        // On the second path a failed datum step falls back to projecting the
        // WGS-84 coordinates themselves.
        if (!dir || converted) blh = xyz;
        return GridFromLocalGeodetic(blh);
    }
    }
}

XYH CGPSPoint::XYHGet() const { return XYHConvert(false); }

BLH CGPSPoint::BLHGet() const {
    const OwnEpoch epoch(*this);
    switch (uGetCoordType()) {
    case kLocalGeodetic:
        return BLH(m_dX, m_dY, m_dH);
    case kGrid:
        return LocalGeodeticFromGrid(XYH(m_dX, m_dY, m_dH));
    case kWgs84Ecef:
        return LocalGeodeticFromWgs84Ecef(XYZ(m_dX, m_dY, m_dH));
    default:
        return LocalGeodeticFromWgs84Ecef(Wgs84Ecef(m_dX, m_dY, m_dH, false));
    }
}

BLH CGPSPoint::BLH84Get() const {
    const OwnEpoch epoch(*this);
    switch (uGetCoordType()) {
    case kWgs84Geodetic:
        return BLH(m_dX, m_dY, m_dH);
    case kLocalGeodetic:
        return Wgs84Geodetic(Wgs84EcefFromLocalGeodetic(BLH(m_dX, m_dY, m_dH)));
    case kGrid:
        return Wgs84Geodetic(Wgs84EcefFromLocalGeodetic(LocalGeodeticFromGrid(XYH(m_dX, m_dY, m_dH))));
    default:
        return Wgs84Geodetic(XYZ(m_dX, m_dY, m_dH));
    }
}

XYZ CGPSPoint::XYZ84Get() const {
    const OwnEpoch epoch(*this);
    switch (uGetCoordType()) {
    case kWgs84Ecef:
        return XYZ(m_dX, m_dY, m_dH);
    case kWgs84Geodetic:
        return Wgs84Ecef(m_dX, m_dY, m_dH, false);
    case kLocalGeodetic:
        return Wgs84EcefFromLocalGeodetic(BLH(m_dX, m_dY, m_dH));
    default:
        return Wgs84EcefFromLocalGeodetic(LocalGeodeticFromGrid(XYH(m_dX, m_dY, m_dH)));
    }
}

XYH CGPSPoint::XYHGetDefPar(CDatumNew& datum) const {
    const XYH oldShift = SetShiftPar(0.0, 0.0, 0.0);
    CDatumNew* oldDatum = pSetNewDatum(&datum);
    XYH result;
    try {
        result = XYHConvert(true);
    } catch (...) {
        SetShiftPar(oldShift);
        pSetNewDatum(oldDatum);
        throw;
    }
    SetShiftPar(oldShift);
    pSetNewDatum(oldDatum);
    return result;
}

XYH CGPSPoint::XYHGetDefPar(CDatum& datum) const {
    const XYH oldShift = SetShiftPar(0.0, 0.0, 0.0);
    const SYSTEM_PARAMETERS oldSystem = SetSystem(datum.GetSystemParameters(1));
    datum.InitGGFFile();
    CEgmModule* oldEgm = SetEgm(datum.pGetEgm());
    XYH result;
    try {
        result = XYHConvert(true);
    } catch (...) {
        SetShiftPar(oldShift);
        SetSystem(oldSystem);
        SetEgm(oldEgm);
        throw;
    }
    SetShiftPar(oldShift);
    SetSystem(oldSystem);
    SetEgm(oldEgm);
    return result;
}

// ---- archive form --------------------------------------------------------
//
// int version 1, flags byte, triple, then the announced blocks (precision
// x y h doubles; week WORD + milliseconds DWORD; PDOP float; satellites BYTE
// + mask float), position type int, differential delay float. The flags byte
// written announces only the blocks that are written, so the form always
// reads back.

void CGPSPoint::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        const BYTE flags = uWrittenFlags();
        ar << kRecordVersion << flags << m_dX << m_dY << m_dH;
        if (flags & kHasError) ar << m_pQuality->error.x << m_pQuality->error.y << m_pQuality->error.h;
        if (flags & kHasTime)
            ar << m_pQuality->time.usGPSWeek << static_cast<unsigned int>(m_pQuality->time.ulMillisecs);
        if (flags & kHasPDOP) ar << m_pQuality->pdop;
        if (flags & kHasSatElev) ar << m_pQuality->satElev.uSat << m_pQuality->satElev.fElev;
        ar << m_nPos_type << m_fDiff;
        return;
    }
    // Everything is read before anything is changed: a short archive throws
    // and leaves the record as it was.
    int version = 0;
    BYTE flags = 0;
    double x = 0, y = 0, h = 0;
    ar >> version >> flags >> x >> y >> h;
    std::optional<XYH> error;
    std::optional<PointTime> time;
    std::optional<float> pdop;
    std::optional<SatElev> sat;
    if (flags & kHasError) {
        XYH e;
        ar >> e.x >> e.y >> e.h;
        error = e;
    }
    if (flags & kHasTime) {
        PointTime t;
        unsigned int ms = 0;
        ar >> t.usGPSWeek >> ms;
        t.ulMillisecs = ms;
        time = t;
    }
    if (flags & kHasPDOP) {
        float p = 0;
        ar >> p;
        pdop = p;
    }
    if (flags & kHasSatElev) {
        SatElev s;
        ar >> s.uSat >> s.fElev;
        sat = s;
    }
    int posType = 0;
    float diff = 0;
    ar >> posType >> diff;

    m_uCodType = flags;
    Set_X_Y_H(x, y, h);
    if (error) vPutError(*error);
    if (time) vPutTime(*time);
    if (pdop) vPutPDOP(*pdop);
    if (sat) vPutSatElev(*sat);
    m_nPos_type = posType;
    m_fDiff = diff;
}

// ---- text form -----------------------------------------------------------

void CGPSPoint::vWriteFile(CStdioFileCe& file) const {
    using namespace kvmodel;
    const BYTE flags = uWrittenFlags();

    WriteLabel(file, L"Point coordinate version:", L"点的坐标版本:", L"點的坐標版本:");
    WriteValue(file, L"%d", kRecordVersion);
    WriteLabel(file, L"Point type:", L"点的类型:", L"點的類型:");
    WriteValue(file, L"%d", static_cast<int>(flags));
    WriteValue(file, L"%.20f", m_dX);
    WriteValue(file, L"%.20f", m_dY);
    WriteValue(file, L"%.20f", m_dH);
    if (flags & kHasError) {
        WriteLabel(file, L"Point precision:", L"点的精度:", L"點的精度:");
        WriteValue(file, L"%.3f", m_pQuality->error.x);
        WriteValue(file, L"%.3f", m_pQuality->error.y);
        WriteValue(file, L"%.3f", m_pQuality->error.h);
    }
    if (flags & kHasTime) {
        WriteLabel(file, L"Save time:", L"保存时间:", L"保存時間:");
        WriteLabel(file, L"GPS week:", L"GPS周:", L"GPS週:");
        WriteValue(file, L"%d", static_cast<int>(m_pQuality->time.usGPSWeek));
        WriteLabel(file, L"GPS time(ms):", L"GPS时间(毫秒):", L"GPS時間(毫秒):");
        WriteValue(file, L"%d", static_cast<int>(m_pQuality->time.ulMillisecs));
    }
    if (flags & kHasPDOP) {
        WriteLabel(file, L"PDOP value:", L"PDOP值:", L"PDOP值:");
        WriteValue(file, L"%.3f", static_cast<double>(m_pQuality->pdop));
    }
    if (flags & kHasSatElev) {
        WriteLabel(file, L"SVs", L"卫星数", L"衛星數");
        WriteValue(file, L"%d", static_cast<int>(m_pQuality->satElev.uSat));
        WriteLabel(file, L"Elevation mask", L"高度截止角", L"高度截止角");
        WriteValue(file, L"%.3f", static_cast<double>(m_pQuality->satElev.fElev));
    }
    WriteLabel(file, L"Pos_Type", L"解类型", L"解類型");
    WriteValue(file, L"%d", m_nPos_type);
    WriteLabel(file, L"Diff delay", L"差分延迟", L"差分延遲");
    WriteValue(file, L"%.3f", static_cast<double>(m_fDiff));
}

BOOL CGPSPoint::bReadFile(CStdioFileCe& file) {
    kvmodel::TextReader in(file);
    const int version = in.Skip().Int();
    if (!in.ok() || version != kRecordVersion) return FALSE;
    const BYTE flags = static_cast<BYTE>(in.Skip().Int() & 0xFF);
    const double x = in.Double();
    const double y = in.Double();
    const double h = in.Double();
    XYH error;
    PointTime time;
    float pdop = 0;
    SatElev sat;
    if (flags & kHasError) {
        in.Skip();
        error.x = in.Double();
        error.y = in.Double();
        error.h = in.Double();
    }
    if (flags & kHasTime) {
        time.usGPSWeek = static_cast<WORD>(in.Skip(2).Int());
        time.ulMillisecs = static_cast<DWORD>(in.Skip().Int());
    }
    if (flags & kHasPDOP) pdop = static_cast<float>(in.Skip().Double());
    if (flags & kHasSatElev) {
        sat.uSat = static_cast<BYTE>(in.Skip().Int());
        sat.fElev = static_cast<float>(in.Skip().Double());
    }
    const int posType = in.Skip().Int();
    const float diff = static_cast<float>(in.Skip().Double());
    if (!in.ok()) return FALSE;

    m_uCodType = flags;
    Set_X_Y_H(x, y, h);
    if (flags & kHasError) vPutError(error);
    if (flags & kHasTime) vPutTime(time);
    if (flags & kHasPDOP) vPutPDOP(pdop);
    if (flags & kHasSatElev) vPutSatElev(sat);
    m_nPos_type = posType;
    m_fDiff = diff;
    return TRUE;
}
