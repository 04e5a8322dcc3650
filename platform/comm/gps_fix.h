// KvGpsFix: one position fix of the receiver, gathered from all the sentences
// of one epoch; CFixSource: anything that delivers fixes one after another.
//
// Usage:
//     CNmeaReader reader;                       // or CGpsdSource (comm/gpsd_source.h)
//     if (!reader.bOpen("/dev/ttyUSB0")) Fail(reader.strError());
//     KvGpsFix fix;
//     while (reader.Next(fix, 1000) == FixRead::kFix)
//         if (fix.bHasPosition()) Use(fix.dLat, fix.dLon, fix.dHeight);
//
// Units: latitude and longitude in radians on WGS-84 (north and east
// positive), heights in metres, speed in metres per second, course in radians
// clockwise from true north in [0, 2π), precisions in metres (one sigma). GPS
// time is the full week number (not modulo 1024) and seconds of the week; it
// is derived from the receiver's UTC time and date with the leap seconds in
// force on that date (nLeapSecondsAtUtc), unless the source is told a count.
//
// The fields a fix carries depend on the sentences the receiver sent in that
// epoch; each group has its presence bit in `uHas`, and a value whose bit is
// clear is zero and must not be used. A fix without kHeight has no height at
// all (it is not a height of 0). A receiver that gives the height above sea
// level but leaves the geoid separation empty gives kAltitude without
// kHeight; bFillGeoidSeparation (support/fix_point.h) completes such a fix
// from the geoid model and sets kModelSeparation.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <cstdint>
#include <string>

KVRTK_API_BEGIN

// Solution quality, from worst to best.
enum class FixQuality : int {
    kNoFix = 0,
    kSingle = 1,    // autonomous position (also the receiver's PPS and estimated modes)
    kDgps = 2,      // code differential, SBAS included
    kRtkFloat = 3,  // carrier phase, ambiguities float
    kRtkFixed = 4,  // carrier phase, ambiguities fixed
};

// Short English name of a quality: "no fix", "single", "DGPS", "RTK float", "RTK fixed".
const char* strFixQualityName(FixQuality quality);

struct KvGpsFix {
    // Presence bits of `uHas`.
    enum : unsigned {
        kPosition = 0x001,   // dLat, dLon
        kHeight = 0x002,     // dAltitude, dGeoidSep, dHeight
        kSatellites = 0x004, // nSatellites
        kHdop = 0x008,       // dHdop
        kDop = 0x010,        // dPdop, dVdop (and dHdop)
        kPrecision = 0x020,  // dSigmaLat, dSigmaLon, dSigmaAlt, dRms
        kSpeed = 0x040,      // dSpeed
        kCourse = 0x080,     // dCourse
        kTimeOfDay = 0x100,  // dUtcSecondsOfDay
        kDate = 0x200,       // nYear, nMonth, nDay; with kTimeOfDay also nWeek and dSecondsOfWeek
        kDiffAge = 0x400,    // dDiffAge, nStationId
        kAltitude = 0x800,   // dAltitude (height above mean sea level)
        kModelSeparation = 0x1000,  // dGeoidSep came from the geoid model, not the receiver
        kStationPosition = 0x2000,  // dStationX/Y/Z of the station nStationId (with kDiffAge)
    };
    unsigned uHas = 0;

    FixQuality quality = FixQuality::kNoFix;
    double dLat = 0.0;        // radians, WGS-84
    double dLon = 0.0;        // radians, WGS-84
    double dHeight = 0.0;     // ellipsoidal height: dAltitude + dGeoidSep (m); with kHeight only
    double dAltitude = 0.0;   // height above mean sea level as the receiver gives it (m)
    double dGeoidSep = 0.0;   // geoid separation (m); with kHeight only
    int nSatellites = 0;      // satellites used
    double dHdop = 0.0;
    double dPdop = 0.0;
    double dVdop = 0.0;
    double dSigmaLat = 0.0;   // one-sigma precision north (m)
    double dSigmaLon = 0.0;   // one-sigma precision east (m)
    double dSigmaAlt = 0.0;   // one-sigma precision of the height (m)
    double dRms = 0.0;        // RMS of the range residuals (m)
    double dSpeed = 0.0;      // over ground (m/s)
    double dCourse = 0.0;     // over ground, radians clockwise from true north
    double dDiffAge = 0.0;    // age of the differential corrections (s)
    int nStationId = 0;       // reference station of the corrections
    // Earth-centred position of that station's antenna reference point as the
    // station broadcasts it (RTCM 3 messages 1005/1006), metres.
    double dStationX = 0.0;
    double dStationY = 0.0;
    double dStationZ = 0.0;

    double dUtcSecondsOfDay = 0.0;  // [0, 86401)
    int nYear = 0;                  // UTC date of the epoch
    int nMonth = 0;
    int nDay = 0;
    int nWeek = 0;                  // GPS week, full count
    double dSecondsOfWeek = 0.0;    // GPS seconds of week [0, 604800)

    bool bHas(unsigned bits) const { return (uHas & bits) == bits; }
    // A usable horizontal position: present and the quality is not "no fix".
    bool bHasPosition() const { return bHas(kPosition) && quality != FixQuality::kNoFix; }
    bool bHasGpsTime() const { return bHas(kTimeOfDay | kDate); }
};

// Result of asking a source for the next fix.
enum class FixRead {
    kFix,      // a fix was delivered
    kTimeout,  // nothing complete arrived within the time allowed; ask again
    kEnd,      // the source ended (end of file, writer closed, gpsd closed)
    kError,    // the source failed (device vanished, connection refused); see strError()
};

// A stream of fixes. Sources never block longer than the time they are given
// and never throw.
class CFixSource {
public:
    virtual ~CFixSource() = default;
    // Waits at most `timeoutMs` milliseconds (negative: as long as it takes)
    // for the next complete fix.
    virtual FixRead Next(KvGpsFix& fix, int timeoutMs) = 0;
    // Why the source could not be opened or failed; empty while all is well.
    virtual const std::string& strError() const = 0;
    // The caller stops reading (its time is up): the source is closed and the
    // epoch still being gathered becomes a fix, as at the end of a file. Next
    // then hands out the fixes still waiting and reports kEnd.
    virtual void vStop() = 0;
    // Reports or sentences passed over because they could not be used
    // (broken, or a position off the globe).
    virtual std::uint64_t uSkipped() const = 0;
};

// Leap seconds between GPS time and UTC (GPS = UTC + leap seconds) in force
// on a UTC date: 0 before 1981-07-01, 18 from 2017-01-01 on (the last one
// announced). Dates before 1980 give 0.
int nLeapSecondsAtUtc(int year, int month, int day);
// The same for an instant of GPS time. During an inserted second (23:59:60
// UTC) the count before it is given and `inLeapSecond` (when given) is set.
int nLeapSecondsAtGps(int week, double secondsOfWeek, bool* inLeapSecond = nullptr);

// Calendar date to GPS week and seconds of week, with `leapSeconds` between
// GPS time and UTC (GPS = UTC + leap seconds); a negative `leapSeconds` takes
// the count in force on that date. `utcSecondsOfDay` may be up to 86401 (a
// leap second).
void vUtcToGpsTime(int year, int month, int day, double utcSecondsOfDay, int leapSeconds, int& week,
                   double& secondsOfWeek);

KVRTK_API_END
