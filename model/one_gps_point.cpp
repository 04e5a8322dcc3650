// COneGPSPoint: a point paired with its group's reference point.
#include "kvrtk/model/one_gps_point.h"

#include "kvrtk/model/point_array.h"
#include "kvrtk/model/ref_pt.h"

namespace {

// WGS84 forms one family that covers both its geodetic and its ECEF forms.
enum class Family { Grid, LocalGeodetic, Wgs84 };

// A point stored as kWgs84Ecef answers a Wgs84Geodetic request, while a grid point answers only a
// grid request.
bool Answers(BYTE form, Family family) {
    switch (family) {
    case Family::Grid:
        return form == CGPSPoint::kGrid;
    case Family::LocalGeodetic:
        return form == CGPSPoint::kLocalGeodetic;
    default:
        return form == CGPSPoint::kWgs84Geodetic || form == CGPSPoint::kWgs84Ecef;
    }
}

// Any request past 1 maps to Wgs84, so the two WGS84 requests share one family.
Family FamilyOf(int request) {
    // Request order follows COneGPSPoint::Request.
    return request == 0 ? Family::Grid : request == 1 ? Family::LocalGeodetic : Family::Wgs84;
}

}  // namespace

COneGPSPoint::COneGPSPoint() = default;

COneGPSPoint::COneGPSPoint(CRefPt& refPt, CPointArray& point) : m_pRefPt(&refPt), m_pPointArray(&point) {}

COneGPSPoint::COneGPSPoint(const COneGPSPoint& other) { *this = other; }

COneGPSPoint::~COneGPSPoint() { vInit(); }

// An owning source is copied deeply, so two handles never delete the same objects; a linking
// source's pointers are shared. vInit clears m_bAlone and the standalone position is not copied,
// so the result is never alone.
COneGPSPoint& COneGPSPoint::operator=(const COneGPSPoint& other) {
    if (this == &other) return *this;
    vInit();
    if (other.m_bOwn && other.m_pRefPt && other.m_pPointArray)
        vOwnCopies(*other.m_pRefPt, *other.m_pPointArray);
    else
        vLink(other.m_pRefPt, other.m_pPointArray);
    return *this;
}

// Deletes only what this handle owns; linked objects stay with their owner.
void COneGPSPoint::vInit() {
    if (m_bOwn) {
        delete m_pRefPt;
        delete m_pPointArray;
    }
    m_bAlone = FALSE;
    m_bOwn = FALSE;
    m_pRefPt = nullptr;
    m_pPointArray = nullptr;
}

void COneGPSPoint::vLink(CRefPt* refPt, CPointArray* point) {
    vInit();
    m_pRefPt = refPt;
    m_pPointArray = point;
}

void COneGPSPoint::vOwnCopies(const CRefPt& refPt, const CPointArray& point) {
    // Copies are made before the old objects go, so a handle may be given
    // copies of what it already owns.
    auto ref = std::make_unique<CRefPt>(refPt);
    auto pt = std::make_unique<CPointArray>(point);
    vInit();
    m_pRefPt = ref.release();
    m_pPointArray = pt.release();
    m_bOwn = TRUE;
}

// bGet then reads this position instead of the linked record; any linked pointers are kept.
void COneGPSPoint::vSetAlone(const CGPSPoint& position) {
    m_GPSPoint = position;
    m_bAlone = TRUE;
}

// SetShiftPar returns the shift it replaces. Every path that changes the shift therefore puts the
// earlier one back after its single conversion.
template <class T, class Convert>
BOOL COneGPSPoint::bGet(Request request, bool noShift, T& out, Convert convert) {
    const Family family = FamilyOf(static_cast<int>(request));
    const CGPSPoint* position = &m_GPSPoint;
    if (!m_bAlone) {
        if (!m_pRefPt || !m_pPointArray) return FALSE;
        position = &m_pPointArray->m_GPSPoint;
        if (m_pRefPt->m_uRefPtType == CRefPt::kNoShift) {
            // Without a usable shift only a stored form of the request's
            // family can answer.
            if (!Answers(position->uGetCoordType(), family)) return FALSE;
            if (noShift) {
                const XYH kept = SetShiftPar(0.0, 0.0, 0.0);
                out = convert(*position);
                SetShiftPar(kept);
            } else {
                out = convert(*position);
            }
            return TRUE;
        }
    }
    if (noShift) {
        const XYH kept = SetShiftPar(0.0, 0.0, 0.0);
        out = convert(*position);
        SetShiftPar(kept);
        return TRUE;
    }
    if (!m_pRefPt) {  // standalone without a reference point
        out = convert(*position);
        return TRUE;
    }
    XYH previous;
    // bComShiftPar installs the reference point's shift and hands back the one it replaced. A
    // linked handle fails when this does not succeed; a standalone one converts anyway, and both
    // restore the earlier shift.
    const BOOL shifted = m_pRefPt->bComShiftPar(&previous);
    if (!m_bAlone && !shifted) return FALSE;
    out = convert(*position);
    SetShiftPar(previous);
    return TRUE;
}

BOOL COneGPSPoint::bXYHGet(XYH& xyh) {
    return bGet(Request::Grid, false, xyh, [](const CGPSPoint& p) { return p.XYHGet(); });
}

BOOL COneGPSPoint::bBLHGet(BLH& blh) {
    return bGet(Request::LocalGeodetic, false, blh, [](const CGPSPoint& p) { return p.BLHGet(); });
}

BOOL COneGPSPoint::bBLH84Get(BLH& blh) {
    return bGet(Request::Wgs84Geodetic, false, blh, [](const CGPSPoint& p) { return p.BLH84Get(); });
}

BOOL COneGPSPoint::bXYZ84Get(XYZ& xyz) {
    return bGet(Request::Wgs84Ecef, false, xyz, [](const CGPSPoint& p) { return p.XYZ84Get(); });
}

// The same WGS84 geodetic read, with a zero shift in force during the conversion.
BOOL COneGPSPoint::bBLH84GetNNoOffset(BLH& blh) {
    return bGet(Request::Wgs84Geodetic, true, blh, [](const CGPSPoint& p) { return p.BLH84Get(); });
}
