// The calibration fits of CPointCheck and the residuals of its pairs.
//
// The fitting mathematics lives in the datum library (CConvert); here the
// pairs are chosen, their coordinates prepared in the right system, and the
// results stored. Every step that needs a system made current installs it
// through a guard that gives the datum library back its previous system,
// base shift and geoid module when it goes out of scope, also on a throw.
#include <cmath>
#include <initializer_list>
#include <vector>

#include "kvrtk/geometry/point_check.h"

namespace {

// Makes a classic system current with a zero base shift: its parameters
// (with adjustment and height fitting), its geoid file and geoid module.
class CClassicSystemScope {
public:
    explicit CClassicSystemScope(CDatum& system) {
        m_oldShift = SetShiftPar(0.0, 0.0, 0.0);
        m_oldSystem = SetSystem(system.GetSystemParameters(1));
        system.InitGGFFile();
        m_oldEgm = SetEgm(system.pGetEgm());
    }
    ~CClassicSystemScope() {
        SetShiftPar(m_oldShift);
        SetSystem(m_oldSystem);
        SetEgm(m_oldEgm);
    }
    CClassicSystemScope(const CClassicSystemScope&) = delete;
    CClassicSystemScope& operator=(const CClassicSystemScope&) = delete;

private:
    XYH m_oldShift;
    SYSTEM_PARAMETERS m_oldSystem;
    CEgmModule* m_oldEgm = nullptr;
};

// Installs a new-form system with a zero base shift.
class CNewSystemScope {
public:
    explicit CNewSystemScope(CDatumNew& system) {
        m_oldShift = SetShiftPar(0.0, 0.0, 0.0);
        m_oldSystem = pSetNewDatum(&system);
    }
    ~CNewSystemScope() {
        SetShiftPar(m_oldShift);
        pSetNewDatum(m_oldSystem);
    }
    CNewSystemScope(const CNewSystemScope&) = delete;
    CNewSystemScope& operator=(const CNewSystemScope&) = delete;

private:
    XYH m_oldShift;
    CDatumNew* m_oldSystem = nullptr;
};

bool bFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Grid value of a WGS-84 Earth-centred position in the current system:
// datum transformation (`convert` does it with the system it was given),
// geodetic on the system's ellipsoid, projection. FALSE when a step that
// cannot give a value fails.
template <class Convert>
BOOL bWgs84ToGrid(const XYZ& wgs84, Convert convert, XYH& grid) {
    XYZ local = wgs84;
    convert(local);  // a transformation that is not done leaves the value as it was
    BLH geodetic;
    if (!geodetic.bFromXYZ(local)) return FALSE;
    return grid.bFromBLH(geodetic);
}

// Four-parameter result: enabled with the fitted values, or disabled (no
// translation, rotation 0, scale 1) when the fit failed or gave no usable value.
void vStoreFour(CDatumCommon& system, BOOL ok, double orgx, double orgy, double tx, double ty,
                double ca, double ck) {
    if (ok && bFinite({orgx, orgy, tx, ty, ca, ck}))
        system.vSetFourParamter1(1, orgx, orgy, tx, ty, ca, ck);
    else
        system.vSetFourParamter1(0, 0, 0, 0, 0, 0, 1.0);
}

bool bUsableNihe(const NIHEDATA& d) { return bFinite({d.a0, d.a1, d.a2, d.x0, d.y0}); }

// A pair whose stored positions are not numbers takes no part in a fit: its
// conversion would give no value, or the default origin, and pull the fit
// away from the real points.
bool bHasPositions(const CPointPair& pair) {
    double gx, gy, gh, kx, ky, kh;
    pair.m_GPSPoint.m_GPSPoint.Get_X_Y_H(&gx, &gy, &gh);
    pair.m_GridPoint.m_GPSPoint.Get_X_Y_H(&kx, &ky, &kh);
    return bFinite({gx, gy, gh, kx, ky, kh});
}

}  // namespace

// ---- horizontal check ----------------------------------------------------
//
// Source: the GPS point projected in the check system (no plane adjustment,
// no height fitting, no base shift); target: the known grid coordinate.

void CPointCheck::vHorizontalCheck() {
    m_nComputed = 1;
    CConvert fit;
    const int count = nGetPairCount();
    for (int i = 0; i < count; ++i) {
        CPointPair* pair = pGetPointPair(i);
        if (!pair->bUsedHorizontally() || !bHasPositions(*pair)) continue;
        const XYH target = pair->m_GridPoint.m_GPSPoint.XYHGet();
        const XYH source = pair->m_GPSPoint.m_GPSPoint.XYHGetDefPar(m_CheckDatum);
        fit.vAddFourPair(source.x, source.y, target.x, target.y);
    }
    if (fit.nGetFourPairs() == 0) {
        vStoreFour(m_Datum, FALSE, 0, 0, 0, 0, 0, 1.0);
        return;
    }
    double orgx = 0, orgy = 0, tx = 0, ty = 0, ca = 0, ck = 1.0;
    const BOOL ok = fit.CalFourParameter(orgx, orgy, tx, ty, ca, ck);
    vStoreFour(m_Datum, ok, orgx, orgy, tx, ty, ca, ck);
}

// The same on the new-form systems; a result system that asks for it is
// fitted without a scale change.
void CPointCheck::vHorizontalCheckNew() {
    m_nComputed = 1;
    CConvert fit;
    const int count = nGetPairCount();
    for (int i = 0; i < count; ++i) {
        CPointPair* pair = pGetPointPair(i);
        if (!pair->bUsedHorizontally() || !bHasPositions(*pair)) continue;
        const XYH target = pair->m_GridPoint.m_GPSPoint.XYHGet();
        const XYH source = pair->m_GPSPoint.m_GPSPoint.XYHGetDefPar(m_CheckDatumNew);
        fit.vAddFourPair(source.x, source.y, target.x, target.y);
    }
    if (fit.nGetFourPairs() == 0) {
        vStoreFour(m_DatumNew, FALSE, 0, 0, 0, 0, 0, 1.0);
        return;
    }
    double orgx = 0, orgy = 0, tx = 0, ty = 0, ca = 0, ck = 1.0;
    const BOOL ok = m_DatumNew.bWCMethod() ? fit.bCalFourParameterWC(orgx, orgy, tx, ty, ca, ck)
                                           : fit.CalFourParameter(orgx, orgy, tx, ty, ca, ck);
    vStoreFour(m_DatumNew, ok, orgx, orgy, tx, ty, ca, ck);
}

// ---- vertical check ------------------------------------------------------
//
// The GPS points are converted with the result system (its plane adjustment
// in force, its height fitting cleared); the surface is fitted to the known
// heights minus the converted ones at the converted positions.

namespace {

struct VerticalInput {
    XYZ wgs84;
    double knownHeight;
};

}  // namespace

void CPointCheck::vVerticalCheck() {
    m_nComputed = 1;
    std::vector<VerticalInput> inputs;
    const int count = nGetPairCount();
    for (int i = 0; i < count; ++i) {
        CPointPair* pair = pGetPointPair(i);
        if (!pair->bUsedVertically() || !bHasPositions(*pair)) continue;
        inputs.push_back({pair->m_GPSPoint.m_GPSPoint.XYZ84Get(), pair->m_GridPoint.m_GPSPoint.XYHGet().h});
    }
    m_Datum.vClearNihePar();
    if (inputs.empty()) return;
    CConvert fit;
    NIHEDATA surface;
    BOOL ok = FALSE;
    {
        CClassicSystemScope scope(m_Datum);
        for (const VerticalInput& in : inputs) {
            XYH converted;
            if (!bWgs84ToGrid(in.wgs84, [](XYZ& v) { v.bConvert(); }, converted)) continue;
            fit.vAddNihePoint(converted.x, converted.y, converted.h, in.knownHeight);
        }
        ok = fit.nGetNihePoints() > 0 && fit.bCalnihe(surface);
    }
    if (ok && bUsableNihe(surface)) m_Datum.vSetNihePar(surface);
}

void CPointCheck::vVerticalCheckNew() {
    m_nComputed = 1;
    std::vector<VerticalInput> inputs;
    const int count = nGetPairCount();
    for (int i = 0; i < count; ++i) {
        CPointPair* pair = pGetPointPair(i);
        if (!pair->bUsedVertically() || !bHasPositions(*pair)) continue;
        inputs.push_back({pair->m_GPSPoint.m_GPSPoint.XYZ84Get(), pair->m_GridPoint.m_GPSPoint.XYHGet().h});
    }
    m_DatumNew.vClearNihePar();
    if (inputs.empty()) return;
    CConvert fit;
    NIHEDATA surface;
    BOOL ok = FALSE;
    {
        CNewSystemScope scope(m_DatumNew);
        for (const VerticalInput& in : inputs) {
            XYH converted;
            if (!bWgs84ToGrid(in.wgs84, [](XYZ& v) { v.bConvert(); }, converted)) continue;
            fit.vAddNihePoint(converted.x, converted.y, converted.h, in.knownHeight);
        }
        ok = fit.nGetNihePoints() > 0 && fit.bCalnihe(surface);
    }
    if (ok && bUsableNihe(surface)) m_DatumNew.vSetNihePar(surface);
}

// ---- transform check -----------------------------------------------------
//
// With the check system current, every pair gives its GPS point's WGS-84
// Earth-centred position and its grid point taken back to Earth-centred
// coordinates of the local datum; the mean difference is the datum shift.
// A result system that already has a datum transformation keeps it.

void CPointCheck::vTransformCheck() {
    if (m_Datum.uSevenPar != 0 || nGetPairCount() == 0) return;
    m_nComputed = 1;
    CConvert fit;
    double dx = 0, dy = 0, dz = 0;
    BOOL ok = FALSE;
    {
        CClassicSystemScope scope(m_CheckDatum);
        const int count = nGetPairCount();
        for (int i = 0; i < count; ++i) {
            CPointPair* pair = pGetPointPair(i);
            if (!bHasPositions(*pair)) continue;
            fit.vAddThreePair(pair->m_GPSPoint.m_GPSPoint.XYZ84Get(), pair->m_GridPoint.m_GPSPoint.XYZ84Get());
        }
        ok = fit.CalThreeParameter(dx, dy, dz);
    }
    if (!ok || !bFinite({dx, dy, dz})) return;
    m_Datum.vSetSevenPar(1, dx, dy, dz, 0, 0, 0, 0);
    m_CheckDatum.vSetSevenPar(1, dx, dy, dz, 0, 0, 0, 0);
}

void CPointCheck::vTransformCheckNew() {
    if (m_DatumNew.uSevenPar != 0 || nGetPairCount() == 0) return;
    m_nComputed = 1;
    CConvert fit;
    double dx = 0, dy = 0, dz = 0;
    BOOL ok = FALSE;
    {
        CNewSystemScope scope(m_CheckDatumNew);
        const int count = nGetPairCount();
        for (int i = 0; i < count; ++i) {
            CPointPair* pair = pGetPointPair(i);
            if (!bHasPositions(*pair)) continue;
            fit.vAddThreePair(pair->m_GPSPoint.m_GPSPoint.XYZ84Get(), pair->m_GridPoint.m_GPSPoint.XYZ84Get());
        }
        ok = fit.CalThreeParameter(dx, dy, dz);
    }
    if (!ok || !bFinite({dx, dy, dz})) return;
    m_DatumNew.vSetSevenPar(1, dx, dy, dz, 0, 0, 0, 0);
    m_CheckDatumNew.vSetSevenPar(1, dx, dy, dz, 0, 0, 0, 0);
}

// ---- residuals -----------------------------------------------------------
//
// The GPS point converted with the result system against the known grid
// point: horizontal distance and height difference; -1.0 marks a direction
// in which the pair is not used.

namespace {

void vResidual(const CPointPair& pair, const XYH& grid, const XYH& converted, double& horizontal,
               double& vertical) {
    horizontal = std::hypot(grid.x - converted.x, grid.y - converted.y);
    vertical = std::fabs(grid.h - converted.h);
    const BYTE use = pair.m_uUseType;
    if (use == CPointPair::kUseNone || use == CPointPair::kUseHorizontal) vertical = -1.0;
    if (use == CPointPair::kUseNone || use == CPointPair::kUseVertical) horizontal = -1.0;
}

}  // namespace

int CPointCheck::bCalError(int position, double& horizontal, double& vertical) {
    CPointPair* pair = pGetPointPair(position);
    if (!pair) return FALSE;
    if (!bHasPositions(*pair)) {
        horizontal = vertical = -1.0;
        return FALSE;
    }
    const XYH grid = pair->m_GridPoint.m_GPSPoint.XYHGet();
    XYH converted;
    BOOL ok = FALSE;
    {
        CClassicSystemScope scope(m_Datum);
        const CDatum& system = m_Datum;
        ok = bWgs84ToGrid(pair->m_GPSPoint.m_GPSPoint.XYZ84Get(), [&system](XYZ& v) { v.bConvert(system); },
                          converted);
    }
    if (!ok) {
        horizontal = vertical = -1.0;
        return FALSE;
    }
    vResidual(*pair, grid, converted, horizontal, vertical);
    return TRUE;
}

int CPointCheck::bCalErrorNew(int position, double& horizontal, double& vertical) {
    CPointPair* pair = pGetPointPair(position);
    if (!pair) return FALSE;
    if (!bHasPositions(*pair)) {
        horizontal = vertical = -1.0;
        return FALSE;
    }
    const XYH grid = pair->m_GridPoint.m_GPSPoint.XYHGet();
    XYH converted;
    BOOL ok = FALSE;
    {
        CNewSystemScope scope(m_DatumNew);
        const CDatumNew& system = m_DatumNew;
        ok = bWgs84ToGrid(pair->m_GPSPoint.m_GPSPoint.XYZ84Get(), [&system](XYZ& v) { v.bConvert(system); },
                          converted);
    }
    if (!ok) {
        horizontal = vertical = -1.0;
        return FALSE;
    }
    vResidual(*pair, grid, converted, horizontal, vertical);
    return TRUE;
}
