// Exact reversal of a 7-parameter transformation (see helmert_reverse.h).
#include "kvrtk/platform/datum/helmert_reverse.h"

#include <cmath>

#include "kvrtk/platform/datum/datum_internal.h"

BOOL bReverseHelmert(const double in[7], double out[7]) {
    for (int i = 0; i < 7; ++i)
        if (!std::isfinite(in[i])) return FALSE;
    const double s = 1.0 + in[6] * 1e-6;
    if (!(s > 0)) return FALSE;
    const double rx = in[3] * kvdatum::kArcSec, ry = in[4] * kvdatum::kArcSec, rz = in[5] * kvdatum::kArcSec;
    // R^T of R = [[1, -rz, ry], [rz, 1, -rx], [-ry, rx, 1]].
    const double rt[3][3] = {{1, rz, -ry}, {-rz, 1, rx}, {ry, -rx, 1}};
    const double t[3] = {in[0], in[1], in[2]};
    double r[7];
    for (int i = 0; i < 3; ++i) r[i] = (0.0 - (rt[i][0] * t[0] + rt[i][1] * t[1] + rt[i][2] * t[2])) / s;
    r[3] = 0.0 - in[3];  // 0.0 - 0.0 stays +0
    r[4] = 0.0 - in[4];
    r[5] = 0.0 - in[5];
    // 1 / s - 1 without the cancellation of forming 1 / s first.
    r[6] = (0.0 - in[6]) / s;
    for (int i = 0; i < 7; ++i) {
        if (!std::isfinite(r[i])) return FALSE;
        out[i] = r[i];
    }
    return TRUE;
}
