// SYSTEM_PARAMETERS: the complete parameter set of a classic coordinate system,
// by value. A classic system is a transverse Mercator (Gauss) grid on its own
// ellipsoid, reached from WGS-84 by an optional Bursa-Wolf transformation, with
// an optional four-parameter plane adjustment and height-fitting surface.
//
// The record holds numbers only and has no padding, so two records compare
// bitwise (memcmp) exactly when every parameter is the same.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/datum/coords.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

struct SYSTEM_PARAMETERS {
    // Ellipsoid.
    double dA = 6378137.0;         // semi-major axis, metres
    double dF = 298.257223563;     // inverse flattening (0 for a sphere)
    // Projection (transverse Mercator).
    double dN0 = 0.0;              // false northing, metres
    double dE0 = 500000.0;         // false easting, metres
    double dM = 1.0;               // scale factor on the central meridian
    double dMapHigh = 0.0;         // height of the projection surface, metres
    double dBm = 0.0;              // mean latitude of the projection surface, radians
    double dB0 = 0.0;              // latitude of origin, radians
    double dL0 = 0.0;              // central meridian, radians
    // Datum transformation WGS-84 -> local: 0 none, 1 three-parameter, 2 seven-parameter.
    int uSevenPar = 0;
    int bHorAdj = 0;               // four-parameter plane adjustment in use
    double dDx = 0.0, dDy = 0.0, dDz = 0.0;  // shifts, metres
    double dEx = 0.0, dEy = 0.0, dEz = 0.0;  // rotations, arc-seconds (position vector)
    double dK = 0.0;                          // scale, ppm
    // Four-parameter plane adjustment: origin, translation, rotation (radians), scale.
    double dOrgx = 0.0, dOrgy = 0.0, dTransx = 0.0, dTransy = 0.0, dCa = 0.0, dCk = 1.0;
    int bVerAdj = 0;               // height fitting in use
    int bSthAziSys = 0;            // azimuths counted from south
    NIHEDATA NiheData;             // height-fitting surface
    int bNorth = 1;                // x axis positive to the north
    int bEast = 1;                 // y axis positive to the east
};

static_assert(sizeof(SYSTEM_PARAMETERS) == 30 * sizeof(double), "no padding in SYSTEM_PARAMETERS");

KVRTK_API_END
