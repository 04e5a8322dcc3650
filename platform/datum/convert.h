// CConvert: ellipsoid conversions on a chosen ellipsoid (WGS-84 unless
// SetTuoQiu names another) and the least-squares fits of a site calibration.
//
// Fits take their pairs through the vAdd* members and give back their results
// through reference arguments. A fit returns FALSE (results untouched) when it
// has no pair or the pairs cannot determine it; degenerate but usable pair
// sets give a defined reduced result (see each member); results are never NaN.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <vector>

#include "kvrtk/platform/datum/coords.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CConvert {
public:
    CConvert();

    // Ellipsoid: semi-major axis in metres and the flattening, given either as
    // the flattening itself (f < 1) or as the inverse flattening (f >= 1);
    // 0 is a sphere.
    void SetTuoQiu(double a, double f);
    double dGetA() const { return m_a; }
    double dGetF() const { return m_f; }  // flattening

    // Geodetic (radians, metres) to Earth-centred. With bCurrent set the
    // ellipsoid of the current coordinate system is used instead of this
    // converter's. FALSE on non-finite input or a latitude beyond the poles.
    BOOL BLHtoXYZ(double B, double L, double H, double* X, double* Y, double* Z, bool bCurrent = false) const;
    // Earth-centred (metres) to geodetic (radians, metres), closed form after
    // Vermeille (2002), valid everywhere including the centre of the Earth:
    // 1e-9 degrees and 0.1 mm against GeographicLib (tests/datum/geodesy_test.cpp).
    // FALSE on non-finite input.
    BOOL XYZtoBLH(double X, double Y, double Z, double* B, double* L, double* H) const;

    // --- Pairs for the fits ---
    void vClearPairs();
    // Plane pair: source grid (x, y) and its target grid (x, y).
    void vAddFourPair(double sx, double sy, double tx, double ty);
    // Height pair: grid position, height computed from GPS, known height.
    void vAddNihePoint(double x, double y, double hComputed, double hKnown);
    // Earth-centred pair: WGS-84 source and local target.
    void vAddThreePair(const XYZ& source, const XYZ& target);
    int nGetFourPairs() const { return static_cast<int>(m_four.size()); }
    int nGetNihePoints() const { return static_cast<int>(m_nihe.size()); }
    int nGetThreePairs() const { return static_cast<int>(m_three.size()); }

    // Four-parameter similarity x' = Org + T + k R(a) (x - Org), the origin
    // being the centroid of the source points. One pair, or source points that
    // all coincide, give a translation only (a = 0, k = 1). FALSE when there
    // is no pair or the fitted scale is not positive.
    BOOL CalFourParameter(double& orgx, double& orgy, double& transx, double& transy,
                          double& ca, double& ck);
    // The same fit with the scale held at 1 (rotation and translation only).
    BOOL bCalFourParameterWC(double& orgx, double& orgy, double& transx, double& transy,
                             double& ca, double& ck);
    // Three-parameter shift: mean of target - source. FALSE without pairs.
    BOOL CalThreeParameter(double& dx, double& dy, double& dz);
    // Height-fitting surface through (known - computed): a0 + a1 (x - x0) +
    // a2 (y - y0) with (x0, y0) the centroid. One point gives a0 only;
    // collinear points give the slope along their line and none across it.
    // FALSE without points.
    BOOL bCalnihe(NIHEDATA& data);
    BOOL bCalnihe(double& a0, double& a1, double& a2, double& x0, double& y0);

private:
    struct FourPair { double sx, sy, tx, ty; };
    struct NihePoint { double x, y, d; };
    struct ThreePair { XYZ s, t; };
    BOOL bFitFour(bool fixScale, double& orgx, double& orgy, double& transx, double& transy,
                  double& ca, double& ck) const;

    double m_a;
    double m_f;
    std::vector<FourPair> m_four;
    std::vector<NihePoint> m_nihe;
    std::vector<ThreePair> m_three;
};

KVRTK_API_END
