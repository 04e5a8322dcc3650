// The calibration fits of CPointCheck and the residuals of its pairs.
//
// The fitting mathematics lives in the datum library (CConvert); here the
// pairs are chosen, their coordinates prepared in the right system, and the
// results stored. Every step that needs a system made current installs it
// through a guard that gives the datum library back its previous system,
// base shift and geoid module when it goes out of scope, also on a throw.
#include <cmath>
#include <initializer_list>
#include <type_traits>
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


// The guard that makes a system of either form current.
template <class System>
using SystemScope = std::conditional_t<std::is_same_v<System, CDatum>, CClassicSystemScope, CNewSystemScope>;

// Plane pairs: the GPS point projected in the check system (no plane
// adjustment, no height fitting, no base shift) against the known grid point.
template <class System>
void vAddFourPairs(const CPointCheck& check, System& checkSystem, CConvert& fit) {
    for (int i = 0; i < check.nGetPairCount(); ++i) {
        const CPointPair* pair = check.pGetPointPair(i);
        if (!pair->bUsedHorizontally() || !bHasPositions(*pair)) continue;
        const XYH target = pair->m_GridPoint.m_GPSPoint.XYHGet();
        const XYH source = pair->m_GPSPoint.m_GPSPoint.XYHGetDefPar(checkSystem);
        fit.vAddFourPair(source.x, source.y, target.x, target.y);
    }
}

// Height surface of the result system: the GPS points converted with it (its
// plane adjustment in force, its height fitting cleared) against the known
// heights. The surface stays cleared when the fit fails.
template <class System>
void vFitHeightSurface(const CPointCheck& check, System& result) {
    struct Input {
        XYZ wgs84;
        double knownHeight;
    };
    std::vector<Input> inputs;
    for (int i = 0; i < check.nGetPairCount(); ++i) {
        const CPointPair* pair = check.pGetPointPair(i);
        if (!pair->bUsedVertically() || !bHasPositions(*pair)) continue;
        inputs.push_back({pair->m_GPSPoint.m_GPSPoint.XYZ84Get(), pair->m_GridPoint.m_GPSPoint.XYHGet().h});
    }
    result.vClearNihePar();
    if (inputs.empty()) return;
    CConvert fit;
    NIHEDATA surface;
    BOOL ok = FALSE;
    {
        SystemScope<System> scope(result);
        for (const Input& in : inputs) {
            XYH converted;
            if (!bWgs84ToGrid(in.wgs84, [](XYZ& v) { v.bConvert(); }, converted)) continue;
            fit.vAddNihePoint(converted.x, converted.y, converted.h, in.knownHeight);
        }
        ok = fit.nGetNihePoints() > 0 && fit.bCalnihe(surface);
    }
    if (ok && bUsableNihe(surface)) result.vSetNihePar(surface);
}

// Datum shift: with the check system current, the mean difference between the
// GPS points' WGS-84 Earth-centred positions and the grid points taken back to
// Earth-centred coordinates of the local datum. Stored as a three-parameter
// transformation in the result and the check system.
template <class System>
void vFitDatumShift(const CPointCheck& check, System& result, System& checkSystem) {
    CConvert fit;
    double dx = 0, dy = 0, dz = 0;
    BOOL ok = FALSE;
    {
        SystemScope<System> scope(checkSystem);
        for (int i = 0; i < check.nGetPairCount(); ++i) {
            const CPointPair* pair = check.pGetPointPair(i);
            if (!bHasPositions(*pair)) continue;
            fit.vAddThreePair(pair->m_GPSPoint.m_GPSPoint.XYZ84Get(), pair->m_GridPoint.m_GPSPoint.XYZ84Get());
        }
        ok = fit.CalThreeParameter(dx, dy, dz);
    }
    if (!ok || !bFinite({dx, dy, dz})) return;
    result.vSetSevenPar(1, dx, dy, dz, 0, 0, 0, 0);
    checkSystem.vSetSevenPar(1, dx, dy, dz, 0, 0, 0, 0);
}

// The GPS point converted with the result system against the known grid
// point: horizontal distance and height difference; -1.0 marks a direction
// in which the pair is not used, and both are -1.0 when the pair cannot be
// converted.
template <class System>
int bResidual(const CPointPair* pair, System& result, double& horizontal, double& vertical) {
    if (!pair) return FALSE;
    horizontal = vertical = -1.0;
    if (!bHasPositions(*pair)) return FALSE;
    const XYH grid = pair->m_GridPoint.m_GPSPoint.XYHGet();
    XYH converted;
    BOOL ok = FALSE;
    {
        SystemScope<System> scope(result);
        const System& system = result;
        ok = bWgs84ToGrid(pair->m_GPSPoint.m_GPSPoint.XYZ84Get(), [&system](XYZ& v) { v.bConvert(system); },
                          converted);
    }
    if (!ok) return FALSE;
    horizontal = std::hypot(grid.x - converted.x, grid.y - converted.y);
    vertical = std::fabs(grid.h - converted.h);
    const BYTE use = pair->m_uUseType;
    if (use == CPointPair::kUseNone || use == CPointPair::kUseHorizontal) vertical = -1.0;
    if (use == CPointPair::kUseNone || use == CPointPair::kUseVertical) horizontal = -1.0;
    return TRUE;
}

}  // namespace

// ---- horizontal check ----------------------------------------------------

void CPointCheck::vHorizontalCheck() {
    m_nComputed = 1;
    CConvert fit;
    vAddFourPairs(*this, m_CheckDatum, fit);
    double orgx = 0, orgy = 0, tx = 0, ty = 0, ca = 0, ck = 1.0;
    const BOOL ok = fit.nGetFourPairs() > 0 && fit.CalFourParameter(orgx, orgy, tx, ty, ca, ck);
    vStoreFour(m_Datum, ok, orgx, orgy, tx, ty, ca, ck);
}

// The same on the new-form systems; a result system that asks for it is
// fitted without a scale change.
void CPointCheck::vHorizontalCheckNew() {
    m_nComputed = 1;
    CConvert fit;
    vAddFourPairs(*this, m_CheckDatumNew, fit);
    double orgx = 0, orgy = 0, tx = 0, ty = 0, ca = 0, ck = 1.0;
    const BOOL ok = fit.nGetFourPairs() > 0 &&
                    (m_DatumNew.bWCMethod() ? fit.bCalFourParameterWC(orgx, orgy, tx, ty, ca, ck)
                                            : fit.CalFourParameter(orgx, orgy, tx, ty, ca, ck));
    vStoreFour(m_DatumNew, ok, orgx, orgy, tx, ty, ca, ck);
}

// ---- vertical check ------------------------------------------------------

void CPointCheck::vVerticalCheck() {
    m_nComputed = 1;
    vFitHeightSurface(*this, m_Datum);
}

void CPointCheck::vVerticalCheckNew() {
    m_nComputed = 1;
    vFitHeightSurface(*this, m_DatumNew);
}

// ---- transform check -----------------------------------------------------
//
// A result system that already has a datum transformation keeps it.

void CPointCheck::vTransformCheck() {
    if (m_Datum.uSevenPar != 0 || nGetPairCount() == 0) return;
    m_nComputed = 1;
    vFitDatumShift(*this, m_Datum, m_CheckDatum);
}

void CPointCheck::vTransformCheckNew() {
    if (m_DatumNew.uSevenPar != 0 || nGetPairCount() == 0) return;
    m_nComputed = 1;
    vFitDatumShift(*this, m_DatumNew, m_CheckDatumNew);
}

// ---- residuals -----------------------------------------------------------

int CPointCheck::bCalError(int position, double& horizontal, double& vertical) {
    return bResidual(pGetPointPair(position), m_Datum, horizontal, vertical);
}

int CPointCheck::bCalErrorNew(int position, double& horizontal, double& vertical) {
    return bResidual(pGetPointPair(position), m_DatumNew, horizontal, vertical);
}
