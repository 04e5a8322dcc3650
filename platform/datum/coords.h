// Coordinate value types of the datum library.
//
//   BLH  geodetic latitude B and longitude L (radians), ellipsoidal height H (m)
//   XYZ  Earth-centred Cartesian X, Y, Z (m)
//   XYH  grid north x, grid east y, height h (m)
//   XYHPT a named grid point
//   DMS  degrees, minutes and seconds of an angle
//
// Assignments between the forms convert with the process-wide current
// coordinate system (see datumstate.h):
//   BLH = XYZ   Earth-centred to geodetic on the current system's ellipsoid
//   XYZ = BLH   geodetic to Earth-centred on the current system's ellipsoid
//   XYH = BLH   projection, geoid, plane adjustment, height fitting, base shift
//   BLH = XYH   the inverse of the above
// A conversion that cannot be done (bad parameters, non-finite input, a point
// outside the projection) leaves the target unchanged; bGetLastConvertOk()
// then returns FALSE. The b* member forms return the same result directly.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

struct XYZ;
struct XYH;
class CDatum;
class CDatumNew;

struct BLH {
    double B = 0.0;  // latitude, radians
    double L = 0.0;  // longitude, radians
    double H = 0.0;  // ellipsoidal height, metres

    BLH() = default;
    BLH(double b, double l, double h) : B(b), L(l), H(h) {}

    BLH& operator=(const XYZ& xyz);  // Earth-centred to geodetic (current ellipsoid)
    BLH& operator=(const XYH& xyh);  // grid to geodetic (current system, minus the base shift)
    BOOL bFromXYZ(const XYZ& xyz);
    BOOL bFromXYH(const XYH& xyh);
    void vXYH2BLH(const XYH& xyh) { bFromXYH(xyh); }

    BOOL operator==(const BLH& o) const { return B == o.B && L == o.L && H == o.H; }
    BOOL operator!=(const BLH& o) const { return !(*this == o); }
};

struct XYZ {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;

    XYZ() = default;
    XYZ(double x, double y, double z) : X(x), Y(y), Z(z) {}

    XYZ& operator=(const BLH& blh);  // geodetic to Earth-centred (current ellipsoid)
    BOOL bFromBLH(const BLH& blh);

    // WGS-84 Earth-centred to the local datum of the current system, in place.
    // Non-zero on success; on failure the value is unchanged. While the
    // direction flag (bGetDir) is set the receiver already delivers local
    // coordinates: nothing is transformed and the result is FALSE.
    BOOL bConvert();
    BOOL bConvert(const CDatum& system);     // with the given classic system's transformation
    BOOL bConvert(const CDatumNew& system);  // with the given new-form system's transformation
    // Local datum back to WGS-84 Earth-centred, in place (inverse of bConvert).
    BOOL InConvert();
    BOOL InConvert(const CDatum& system);
    BOOL InConvert(const CDatumNew& system);

    double dis() const;                // distance from the Earth's centre
    double dis(const XYZ& o) const;    // distance between two points
    XYZ operator-(const XYZ& o) const { return XYZ(X - o.X, Y - o.Y, Z - o.Z); }
    XYZ operator+(const XYZ& o) const { return XYZ(X + o.X, Y + o.Y, Z + o.Z); }
    BOOL operator==(const XYZ& o) const { return X == o.X && Y == o.Y && Z == o.Z; }
    BOOL operator!=(const XYZ& o) const { return !(*this == o); }
};

struct XYH {
    double x = 0.0;  // grid north, metres
    double y = 0.0;  // grid east, metres
    double h = 0.0;  // height, metres

    XYH() = default;
    XYH(double x_, double y_, double h_) : x(x_), y(y_), h(h_) {}

    XYH& operator=(const BLH& blh);  // geodetic to grid (current system, plus the base shift)
    BOOL bFromBLH(const BLH& blh);
    void vBLH2XYH(const BLH& blh) { bFromBLH(blh); }

    XYH operator-(const XYH& o) const { return XYH(x - o.x, y - o.y, h - o.h); }
    XYH operator+(const XYH& o) const { return XYH(x + o.x, y + o.y, h + o.h); }
    double dis() const;                   // horizontal length of (x, y)
    double dis(const XYH& o) const;       // horizontal distance between two grid points
    BOOL operator==(const XYH& o) const { return x == o.x && y == o.y && h == o.h; }
    BOOL operator!=(const XYH& o) const { return !(*this == o); }
};

// A named grid point.
struct XYHPT : public XYH {
    CString strName;

    XYHPT() = default;
    XYHPT(const CString& name, double x_, double y_, double h_) : XYH(x_, y_, h_), strName(name) {}
    XYHPT& operator=(const XYH& v) { x = v.x; y = v.y; h = v.h; return *this; }
};

// Degrees, minutes and seconds of an angle. Assigned from radians: the
// absolute value is split (whole degrees, whole minutes, seconds) and for a
// negative angle all three parts are negated.
struct DMS {
    int nDeg = 0;
    int nMin = 0;
    double dSec = 0.0;

    DMS() = default;
    explicit DMS(double radians) { *this = radians; }
    DMS& operator=(double radians);
    double dGetRadian() const;  // back to radians
};

// Coefficients of the height-fitting surface
// dh = a0 + a1 (x - x0) + a2 (y - y0), added to the grid height.
struct NIHEDATA {
    double a0 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double x0 = 0.0;
    double y0 = 0.0;
};

// Result of the last assignment conversion (TRUE when it succeeded).
BOOL bGetLastConvertOk();
// Number of conversions that could not be done since the process started
// (assignments, b* forms and the datum transformations of XYZ). A caller that
// runs a chain of conversions through code that cannot report failure takes
// the count before and compares after: an unchanged count means every step
// succeeded.
unsigned long nGetConvertFailures();

KVRTK_API_END
