// COneGPSPoint: a light handle pairing one point with the reference point of
// its group, so that its coordinates come out with that station's shift.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/model/gps_point.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CRefPt;
class CPointArray;

class COneGPSPoint {
public:
    COneGPSPoint();
    // Links the two objects without owning them.
    COneGPSPoint(CRefPt& refPt, CPointArray& point);
    COneGPSPoint(const COneGPSPoint& other);
    ~COneGPSPoint();
    // An owning source gives this handle copies of its own; otherwise the
    // links are copied. The embedded position and the standalone flag are not.
    COneGPSPoint& operator=(const COneGPSPoint& other);

    // Deletes owned objects, clears the links and both flags.
    void vInit();
    // Links (not owned) after vInit.
    void vLink(CRefPt* refPt, CPointArray* point);
    // Owns copies of the two objects after vInit.
    void vOwnCopies(const CRefPt& refPt, const CPointArray& point);
    // Answers from this position instead of the linked point's; the
    // reference point link (may be null) stays.
    void vSetAlone(const CGPSPoint& position);

    BOOL bXYHGet(XYH& xyh);
    BOOL bBLHGet(BLH& blh);
    BOOL bBLH84Get(BLH& blh);
    BOOL bXYZ84Get(XYZ& xyz);
    // WGS-84 geodetic with no base shift in force.
    BOOL bBLH84GetNNoOffset(BLH& blh);

    CRefPt* pGetRefPt() const { return m_pRefPt; }
    CPointArray* pGetPointArray() const { return m_pPointArray; }
    BOOL bOwns() const { return m_bOwn; }
    BOOL bAlone() const { return m_bAlone; }

private:
    enum class Request { Grid, LocalGeodetic, Wgs84Geodetic, Wgs84Ecef };
    template <class T, class Convert>
    BOOL bGet(Request request, bool noShift, T& out, Convert convert);

    BOOL m_bOwn = FALSE;
    CRefPt* m_pRefPt = nullptr;
    CPointArray* m_pPointArray = nullptr;
    CGPSPoint m_GPSPoint;
    BOOL m_bAlone = FALSE;
};

KVRTK_API_END
