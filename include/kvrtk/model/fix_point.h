// A receiver fix as a survey position: the CGPSPoint that a host application
// builds from each fix (WGS-84 latitude, longitude and ellipsoidal height with
// the fix's precision, GPS time, PDOP and satellites), and its grid position
// in the job's coordinate system.
//
// Usage:
//     KvGpsFix fix;                              // from a CFixSource (comm/gps_fix.h)
//     XYH grid = XYHFromFix(fix);                // x north, y east, h (m)
//     CGPSPoint pos = GpsPointFromFix(fix);      // store it in a CPointArray
//
// The grid value comes from the datum library's current coordinate system and
// base shift: the job installs its system when it is opened or created, and
// the host installs the shift of the base in use; nothing else is assumed.
// A fix without a position gives (0, 0, 0): test fix.bHasPosition() first.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/comm/gps_fix.h"
#include "kvrtk/model/gps_point.h"

KVRTK_API_BEGIN

// Solution type code stored with a position: the GGA quality digit (0 no fix,
// 1 single, 2 DGPS, 4 RTK fixed, 5 RTK float).
int nPosTypeFromFix(const KvGpsFix& fix);

// WGS-84 form (code 0); precision block from the GST sigmas (north, east,
// height), time block from the GPS time, PDOP block from the DOPs, satellite
// block from the satellite count (elevation mask `elevMask` degrees), position
// type and differential delay from the fix. Blocks the fix lacks stay absent.
CGPSPoint GpsPointFromFix(const KvGpsFix& fix, float elevMask = 0.0f);

// Grid position with the current coordinate system and base shift.
XYH XYHFromFix(const KvGpsFix& fix);

// A fix with a position and a height above sea level but no geoid separation
// gets the separation of the EGM96 geoid (egm96_15.gtx, found as the datum
// library finds its geoid grids) and so its ellipsoidal height; the fix is
// marked kModelSeparation. TRUE when it was completed so; FALSE (fix
// unchanged) when it needs nothing or the grid cannot be found.
BOOL bFillGeoidSeparation(KvGpsFix& fix);

KVRTK_API_END
