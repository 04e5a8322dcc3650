// Reversal of a Bursa-Wolf transformation given in the other direction.
//
// Published transformations (the EPSG dataset, PROJ) go from the local datum
// to WGS 84; a coordinate system of this library keeps the one from WGS 84 to
// the local datum. PROJ applies such a transformation backwards as
//     X_local = (1 + k 1e-6)^-1 R^T (X_wgs84 - T)
// with R the small-angle rotation matrix of the parameters. Written in this
// library's forward form X' = T' + (1 + k' 1e-6) R' X, that is exactly
//     R' = R^T (rotations negated), 1 + k' 1e-6 = 1 / (1 + k 1e-6),
//     T' = -(1 + k 1e-6)^-1 R^T T,
// so the job converts like PROJ to the last bits (0.1 mm and far better over
// any area of use). Only negating the seven values, the common shortcut,
// leaves (k + R^T - I) T, several millimetres for shifts of a few hundred
// metres and rotations of a few arc-seconds.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

// in: dx dy dz (metres), ex ey ez (arc-seconds, position vector), k (ppm) of
// a transformation local -> WGS 84; out: the same transformation as
// WGS 84 -> local in the same units and convention. FALSE (out untouched)
// when a value is not finite or the scale is -1e6 ppm or below.
BOOL bReverseHelmert(const double in[7], double out[7]);

KVRTK_API_END
