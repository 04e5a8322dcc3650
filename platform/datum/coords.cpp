// Conversions between the coordinate value types on the current system.
#include "kvrtk/platform/datum/coords.h"

#include <cmath>

#include "kvrtk/platform/datum/datum.h"
#include "kvrtk/platform/datum/datum_internal.h"
#include "kvrtk/platform/datum/datumnew.h"
#include "kvrtk/platform/datum/datumstate.h"
#include "kvrtk/platform/datum/frame_shift.h"

using namespace kvdatum;

namespace {
BOOL Done(bool ok) {
    SetLastOk(ok);
    return ok ? TRUE : FALSE;
}
}  // namespace

BOOL BLH::bFromXYZ(const XYZ& xyz) {
    double a, f, b, l, h;
    CurrentEllipsoid(a, f);
    if (!EcefToGeod(a, f, xyz.X, xyz.Y, xyz.Z, b, l, h)) return Done(false);
    B = b; L = l; H = h;
    return Done(true);
}

BOOL BLH::bFromXYH(const XYH& xyh) {
    BLH r;
    if (!XyhToBlh(xyh, r)) return Done(false);
    *this = r;
    return Done(true);
}

BLH& BLH::operator=(const XYZ& xyz) {
    bFromXYZ(xyz);
    return *this;
}

BLH& BLH::operator=(const XYH& xyh) {
    bFromXYH(xyh);
    return *this;
}

BOOL XYZ::bFromBLH(const BLH& blh) {
    double a, f, x, y, z;
    CurrentEllipsoid(a, f);
    if (!GeodToEcef(a, f, blh.B, blh.L, blh.H, x, y, z)) return Done(false);
    X = x; Y = y; Z = z;
    return Done(true);
}

XYZ& XYZ::operator=(const BLH& blh) {
    bFromBLH(blh);
    return *this;
}

namespace {
BOOL Forward(XYZ& v, const Helmert& p) {
    double x = v.X, y = v.Y, z = v.Z;
    if (!HelmertForward(p, x, y, z)) return Done(false);
    v = XYZ(x, y, z);
    return TRUE;
}
BOOL Inverse(XYZ& v, const Helmert& p) {
    double x = v.X, y = v.Y, z = v.Z;
    if (!HelmertInverse(p, x, y, z)) return Done(false);
    v = XYZ(x, y, z);
    return TRUE;
}

// The receiver's frame to the system's datum (and back) through PROJ's
// operation: the Earth-centred position of the frame, formed on the WGS-84
// ellipsoid like every receiver position here, gives back the frame's
// geodetic position exactly; the operation yields the position on the
// system's datum, made Earth-centred on the system's ellipsoid.
BOOL FrameShift(XYZ& v, const CDatumNew& system, bool toSystem) {
    const double wgsF = 1.0 / kWgs84InvF, sysF = FlatteningOf(system.dF);
    double b, l, h, x, y, z;
    const double fromA = toSystem ? kWgs84A : system.dA, fromF = toSystem ? wgsF : sysF;
    const double toA = toSystem ? system.dA : kWgs84A, toF = toSystem ? sysF : wgsF;
    if (!EcefToGeod(fromA, fromF, v.X, v.Y, v.Z, b, l, h)) return Done(false);
    const double epoch = dGetObservationEpoch();
    const BOOL ok = toSystem ? system.Frame.bToSystem(b, l, h, epoch) : system.Frame.bFromSystem(b, l, h, epoch);
    if (!ok || !GeodToEcef(toA, toF, b, l, h, x, y, z)) return Done(false);
    v = XYZ(x, y, z);
    return TRUE;
}

const CDatumNew* InstalledFrameSystem() {
    const CDatumNew* d = pGetNewDatum();
    return d && d->Frame.bUsesOperation() ? d : nullptr;
}
}  // namespace

BOOL XYZ::bConvert() {
    if (bGetDir()) return FALSE;
    if (const CDatumNew* d = InstalledFrameSystem()) return FrameShift(*this, *d, true);
    return Forward(*this, CurrentHelmert());
}
BOOL XYZ::bConvert(const CDatum& system) { return Forward(*this, HelmertOf(system)); }
BOOL XYZ::bConvert(const CDatumNew& system) {
    if (system.Frame.bUsesOperation()) return FrameShift(*this, system, true);
    return Forward(*this, HelmertOf(system));
}

BOOL XYZ::InConvert() {
    if (bGetDir()) {
        // Positions are local already: only re-express the point on WGS-84
        // so that WGS-84 geodetic coordinates give back the same numbers.
        double a, f, b, l, h, x, y, z;
        CurrentEllipsoid(a, f);
        if (!EcefToGeod(a, f, X, Y, Z, b, l, h)) return Done(false);
        if (!GeodToEcef(kWgs84A, 1.0 / kWgs84InvF, b, l, h, x, y, z)) return Done(false);
        *this = XYZ(x, y, z);
        return TRUE;
    }
    if (const CDatumNew* d = InstalledFrameSystem()) return FrameShift(*this, *d, false);
    return Inverse(*this, CurrentHelmert());
}
BOOL XYZ::InConvert(const CDatum& system) { return Inverse(*this, HelmertOf(system)); }
BOOL XYZ::InConvert(const CDatumNew& system) {
    if (system.Frame.bUsesOperation()) return FrameShift(*this, system, false);
    return Inverse(*this, HelmertOf(system));
}

double XYZ::dis() const { return std::sqrt(X * X + Y * Y + Z * Z); }
double XYZ::dis(const XYZ& o) const { return (*this - o).dis(); }

BOOL XYH::bFromBLH(const BLH& blh) {
    XYH r;
    if (!BlhToXyh(blh, r)) return Done(false);
    *this = r;
    return Done(true);
}

XYH& XYH::operator=(const BLH& blh) {
    bFromBLH(blh);
    return *this;
}

double XYH::dis() const { return std::hypot(x, y); }
double XYH::dis(const XYH& o) const { return std::hypot(x - o.x, y - o.y); }

DMS& DMS::operator=(double radians) {
    if (!std::isfinite(radians)) {
        nDeg = 0; nMin = 0; dSec = 0;
        return *this;
    }
    const double g = std::fabs(radians) / kDeg;
    double d = std::floor(g + 1e-10);
    double rest = (g - d) * 60.0;
    if (rest < 0) rest = 0;
    double m = std::floor(rest + 1e-8);
    double s = (rest - m) * 60.0;
    if (s < 0) s = 0;
    if (m >= 60) { m -= 60; d += 1; }
    const int sign = radians < 0 ? -1 : 1;
    nDeg = sign * static_cast<int>(d);
    nMin = sign * static_cast<int>(m);
    dSec = sign * s;
    return *this;
}

double DMS::dGetRadian() const { return (nDeg + nMin / 60.0 + dSec / 3600.0) * kDeg; }
