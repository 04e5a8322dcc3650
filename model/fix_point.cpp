// Receiver fixes to survey positions.
#include "kvrtk/model/fix_point.h"

#include <algorithm>
#include <cmath>

#include "kvrtk/platform/datum/egm.h"

int nPosTypeFromFix(const KvGpsFix& fix) {
    switch (fix.quality) {
        case FixQuality::kSingle: return 1;
        case FixQuality::kDgps: return 2;
        case FixQuality::kRtkFixed: return 4;
        case FixQuality::kRtkFloat: return 5;
        case FixQuality::kNoFix: break;
    }
    return 0;
}

CGPSPoint GpsPointFromFix(const KvGpsFix& fix, float elevMask) {
    CGPSPoint pos;
    // The coordinate setter comes first: it resets the flags byte.
    pos.BLH84Set(BLH(fix.dLat, fix.dLon, fix.bHas(KvGpsFix::kHeight) ? fix.dHeight : 0.0));
    if (fix.bHas(KvGpsFix::kPrecision)) pos.vSetError(fix.dSigmaLat, fix.dSigmaLon, fix.dSigmaAlt);
    if (fix.bHasGpsTime() && fix.nWeek >= 0 && fix.nWeek <= 0xFFFF) {
        // Milliseconds of week, kept below the week's end after rounding.
        const double ms = std::min(std::round(fix.dSecondsOfWeek * 1000.0), 604799999.0);
        pos.vSetTime(static_cast<WORD>(fix.nWeek), static_cast<DWORD>(ms));
    }
    if (fix.bHas(KvGpsFix::kDop)) pos.vSetPDOP(static_cast<float>(fix.dPdop));
    if (fix.bHas(KvGpsFix::kSatellites))
        pos.vSetSatElev(static_cast<BYTE>(std::min(fix.nSatellites, 255)), elevMask);
    pos.vSetPosType(nPosTypeFromFix(fix));
    if (fix.bHas(KvGpsFix::kDiffAge)) pos.vSetDiffDelay(static_cast<float>(fix.dDiffAge));
    return pos;
}

XYH XYHFromFix(const KvGpsFix& fix) {
    if (!fix.bHas(KvGpsFix::kPosition)) return XYH();
    return GpsPointFromFix(fix).XYHGet();
}

BOOL bFillGeoidSeparation(KvGpsFix& fix) {
    if (!fix.bHas(KvGpsFix::kPosition | KvGpsFix::kAltitude) || fix.bHas(KvGpsFix::kHeight)) return FALSE;
    // Loaded once and kept to the end of the process (never destroyed, so
    // that no exit-time order matters).
    static const CEgmModule* const egm96 = [] {
        auto* m = new CEgmModule;
        m->bLoad(CEgmModule::strDefaultFile());
        return m;
    }();
    double n = 0.0;
    if (!egm96->bGetUndulation(fix.dLat, fix.dLon, n) || !std::isfinite(n)) return FALSE;
    fix.dGeoidSep = n;
    fix.dHeight = fix.dAltitude + n;
    fix.uHas |= KvGpsFix::kHeight | KvGpsFix::kModelSeparation;
    return TRUE;
}
