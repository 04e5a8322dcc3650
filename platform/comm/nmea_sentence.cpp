// Field decoding of GGA, RMC, GNS, GLL, GST, GSA and VTG. Field numbers below count the
// address field as 0. Empty fields are allowed where receivers leave them
// empty (no position without a fix, no course when standing still); a field
// that holds text is decoded in full or the sentence is broken.
#include "kvrtk/platform/comm/nmea_sentence.h"
#include "kvrtk/platform/comm/textform.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <numbers>

namespace {

constexpr std::size_t kMaxFields = kMaxNmeaFields;
constexpr double kKnot = 1852.0 / 3600.0;  // m/s
constexpr double kDegree = std::numbers::pi / 180.0;

// The fields of a sentence as cuts in its body: field i runs from cut[i] + 1
// up to cut[i + 1], with cut[0] = -1 and cut[n] the body's length. Only the
// first n + 1 cuts are set (nothing is cleared beforehand: this runs for
// every sentence).
struct Fields {
    const char* text = nullptr;
    std::size_t n = 0;
    std::int64_t cut[kMaxFields + 1];
    std::string_view operator[](std::size_t i) const {
        if (i >= n) return {};
        return std::string_view(text + cut[i] + 1, static_cast<std::size_t>(cut[i + 1] - cut[i] - 1));
    }
};

bool bFields(std::string_view body, const std::uint32_t* commas, std::size_t count, Fields& out) {
    if (count >= kMaxFields) return false;
    out.text = body.data();
    out.n = count + 1;
    out.cut[0] = -1;
    for (std::size_t i = 0; i < count; ++i) out.cut[i + 1] = commas[i];
    out.cut[count + 1] = static_cast<std::int64_t>(body.size());
    return true;
}

bool bInteger(std::string_view s, int& value) {
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool bDigits(std::string_view s, std::size_t count, int& value) {
    if (s.size() < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// "hhmmss" or "hhmmss.sss" to milliseconds of the day (a leap second allowed).
bool bTime(std::string_view s, long long& ms) {
    int hh = 0, mm = 0, ss = 0;
    if (s.size() < 6 || !bDigits(s, 2, hh) || !bDigits(s.substr(2), 2, mm) || !bDigits(s.substr(4), 2, ss))
        return false;
    if (hh > 23 || mm > 59 || ss > 60) return false;
    double fracMs = 0.0;  // the decimals of the second, in milliseconds
    if (s.size() > 6) {
        if (s[6] != '.') return false;
        double scale = 100.0;
        for (char c : s.substr(7)) {
            if (c < '0' || c > '9') return false;
            fracMs += (c - '0') * scale;
            scale /= 10.0;
        }
    }
    ms = ((hh * 60LL + mm) * 60LL + ss) * 1000LL + std::llround(fracMs);
    return true;
}

int nDaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

// "ddmmyy"; two-digit years 80-99 are 1980-1999, the others 2000-2079.
bool bDate(std::string_view s, KvGpsFix& fix) {
    int dd = 0, mo = 0, yy = 0;
    if (s.size() != 6 || !bDigits(s, 2, dd) || !bDigits(s.substr(2), 2, mo) || !bDigits(s.substr(4), 2, yy))
        return false;
    const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
    if (mo < 1 || mo > 12 || dd < 1 || dd > nDaysInMonth(year, mo)) return false;
    fix.nYear = year;
    fix.nMonth = mo;
    fix.nDay = dd;
    fix.uHas |= KvGpsFix::kDate;
    return true;
}

// "ddmm.mmmm" (latitude, 2 degree digits) or "dddmm.mmmm" (longitude, 3) with
// its hemisphere letter, to radians.
bool bAngle(std::string_view s, std::string_view hemi, int degreeDigits, double& radians) {
    int deg = 0;
    if (!bDigits(s, static_cast<std::size_t>(degreeDigits), deg)) return false;
    const std::string_view rest = s.substr(static_cast<std::size_t>(degreeDigits));
    double minutes = 0.0;
    if (rest.empty() || rest[0] == '-' || rest[0] == '+' || !kvcomm::ParseDecimal(rest, minutes)) return false;
    if (minutes >= 60.0) return false;
    const double degrees = deg + minutes / 60.0;
    const double limit = degreeDigits == 2 ? 90.0 : 180.0;
    if (degrees > limit) return false;
    if (hemi.size() != 1) return false;
    const char h = hemi[0];
    const bool negative = h == (degreeDigits == 2 ? 'S' : 'W');
    if (!negative && h != (degreeDigits == 2 ? 'N' : 'E')) return false;
    radians = (negative ? -degrees : degrees) * kDegree;
    return true;
}

bool bPosition(const Fields& f, std::size_t at, KvGpsFix& fix) {
    if (f[at].empty() && f[at + 1].empty() && f[at + 2].empty() && f[at + 3].empty()) return true;
    if (!bAngle(f[at], f[at + 1], 2, fix.dLat) || !bAngle(f[at + 2], f[at + 3], 3, fix.dLon)) return false;
    fix.uHas |= KvGpsFix::kPosition;
    return true;
}

// An optional non-negative number: empty leaves `bit` clear.
bool bOptional(std::string_view s, double& value, unsigned bit, KvGpsFix& fix) {
    if (s.empty()) return true;
    if (!kvcomm::ParseDecimal(s, value) || value < 0.0) return false;
    fix.uHas |= bit;
    return true;
}

bool bCourse(std::string_view s, KvGpsFix& fix) {
    double degrees = 0.0;
    if (s.empty()) return true;
    if (!kvcomm::ParseDecimal(s, degrees) || degrees < 0.0 || degrees > 360.0) return false;
    fix.dCourse = degrees >= 360.0 ? 0.0 : degrees * kDegree;
    fix.uHas |= KvGpsFix::kCourse;
    return true;
}

bool bTimeField(std::string_view s, NmeaPart& part) {
    if (s.empty()) return true;
    if (!bTime(s, part.timeMs)) return false;
    part.fix.dUtcSecondsOfDay = static_cast<double>(part.timeMs) / 1000.0;
    part.fix.uHas |= KvGpsFix::kTimeOfDay;
    return true;
}

FixQuality GgaQuality(int code) {
    switch (code) {
        case 1: return FixQuality::kSingle;
        case 2: return FixQuality::kDgps;
        case 3: return FixQuality::kSingle;  // PPS mode
        case 4: return FixQuality::kRtkFixed;
        case 5: return FixQuality::kRtkFloat;
        default: return FixQuality::kNoFix;  // 0 invalid, 6 estimated, 7 manual, 8 simulated
    }
}

// Height above sea level (field `at`, its unit `at` + 1) and geoid
// separation (`sepAt`, its unit `sepAt` + 1 when `units`); the ellipsoidal
// height only when the receiver gives both.
bool bHeights(const Fields& f, std::size_t at, std::size_t sepAt, bool units, KvGpsFix& fix) {
    if (f[at].empty()) return true;
    if (!kvcomm::ParseDecimal(f[at], fix.dAltitude) || (units && f[at + 1] != "M" && !f[at + 1].empty())) return false;
    fix.uHas |= KvGpsFix::kAltitude;
    if (f[sepAt].empty()) return true;
    if (!kvcomm::ParseDecimal(f[sepAt], fix.dGeoidSep) || (units && f[sepAt + 1] != "M" && !f[sepAt + 1].empty()))
        return false;
    fix.dHeight = fix.dAltitude + fix.dGeoidSep;
    fix.uHas |= KvGpsFix::kHeight;
    return true;
}

bool bDiffAge(std::string_view age, std::string_view station, KvGpsFix& fix) {
    if (age.empty()) return true;
    if (!kvcomm::ParseDecimal(age, fix.dDiffAge) || fix.dDiffAge < 0.0) return false;
    fix.nStationId = 0;
    if (!station.empty() && !bInteger(station, fix.nStationId)) return false;
    fix.uHas |= KvGpsFix::kDiffAge;
    return true;
}

// Quality of a mode indicator letter (RMC, GNS, GLL); false for a letter
// that is none of them.
bool bModeQuality(char mode, FixQuality& quality) {
    switch (mode) {
        case 'A': case 'P': quality = FixQuality::kSingle; return true;
        case 'D': quality = FixQuality::kDgps; return true;
        case 'F': quality = FixQuality::kRtkFloat; return true;
        case 'R': quality = FixQuality::kRtkFixed; return true;
        case 'N': case 'E': case 'S': case 'M': quality = FixQuality::kNoFix; return true;
        default: return false;
    }
}

// $--GGA,time,lat,N,lon,E,quality,sats,hdop,alt,M,sep,M,age,station
// Some receivers leave out the station field (13 fields after the address)
// or the quality; a missing quality is the epoch's to find elsewhere.
bool bGga(const Fields& f, NmeaPart& part) {
    KvGpsFix& fix = part.fix;
    if (f.n < 14 || !bTimeField(f[1], part) || !bPosition(f, 2, fix)) return false;
    if (!f[6].empty()) {
        int q = 0;
        if (f[6].size() != 1 || !bInteger(f[6], q)) return false;
        fix.quality = GgaQuality(q);
        part.qualityKnown = true;
    }
    if (!f[7].empty()) {
        if (!bInteger(f[7], fix.nSatellites) || fix.nSatellites < 0) return false;
        fix.uHas |= KvGpsFix::kSatellites;
    }
    if (!bOptional(f[8], fix.dHdop, KvGpsFix::kHdop, fix)) return false;
    if (!bHeights(f, 9, 11, true, fix)) return false;
    return bDiffAge(f[13], f[14], fix);
}

// $--GNS,time,lat,N,lon,E,mode,sats,hdop,alt,sep,age,station[,navstatus]
// The mode holds one letter per constellation; the best of them is the
// quality. Receivers that use several constellations may follow a GN
// sentence with one per constellation that carries no position: those give
// only their differential age.
bool bGns(const Fields& f, NmeaPart& part) {
    KvGpsFix& fix = part.fix;
    if (f.n < 13 || !bTimeField(f[1], part)) return false;
    KvGpsFix pos;
    if (!bPosition(f, 2, pos)) return false;
    FixQuality best = FixQuality::kNoFix;
    for (char c : f[6]) {
        FixQuality q = FixQuality::kNoFix;
        if (!bModeQuality(c, q)) return false;
        if (static_cast<int>(q) > static_cast<int>(best)) best = q;
    }
    int sats = 0;
    if (!f[7].empty() && (!bInteger(f[7], sats) || sats < 0)) return false;
    double hdop = 0.0;
    KvGpsFix scratch;
    if (!bOptional(f[8], hdop, KvGpsFix::kHdop, scratch)) return false;
    KvGpsFix heights;
    if (!bHeights(f, 9, 10, false, heights)) return false;
    if (!bDiffAge(f[11], f[12], fix)) return false;
    if (f.n > 13 && f[13].size() > 1) return false;
    if (f[6].empty()) return true;  // a constellation's own sentence: no solution of its own
    fix.quality = best;
    part.qualityKnown = true;
    if (!f[7].empty()) {
        fix.nSatellites = sats;
        fix.uHas |= KvGpsFix::kSatellites;
    }
    if (scratch.bHas(KvGpsFix::kHdop)) {
        fix.dHdop = hdop;
        fix.uHas |= KvGpsFix::kHdop;
    }
    if (pos.bHas(KvGpsFix::kPosition)) {
        fix.dLat = pos.dLat;
        fix.dLon = pos.dLon;
        fix.uHas |= KvGpsFix::kPosition;
    }
    fix.dAltitude = heights.dAltitude;
    fix.dGeoidSep = heights.dGeoidSep;
    fix.dHeight = heights.dHeight;
    fix.uHas |= heights.uHas & (KvGpsFix::kAltitude | KvGpsFix::kHeight);
    return true;
}

// The status field (A valid, V void) and the optional mode indicator that
// follows it in RMC and GLL give the fix's quality; a void status is no fix
// whatever the mode says. The position read from the sentence counts only
// with a fix.
bool bStatusQuality(const Fields& f, std::size_t status, std::size_t modeAt, const KvGpsFix& pos, NmeaPart& part) {
    KvGpsFix& fix = part.fix;
    char mode = f[status] == "A" ? 'A' : 'N';
    if (f.n > modeAt && !f[modeAt].empty()) {
        if (f[modeAt].size() != 1) return false;
        mode = f[modeAt][0];
    }
    if (f[status] == "V") mode = 'N';
    if (!bModeQuality(mode, fix.quality)) return false;
    part.qualityKnown = true;
    if (fix.quality != FixQuality::kNoFix && pos.bHas(KvGpsFix::kPosition)) {
        fix.dLat = pos.dLat;
        fix.dLon = pos.dLon;
        fix.uHas |= KvGpsFix::kPosition;
    }
    return true;
}

// $--GLL,lat,N,lon,E,time,status[,mode]
bool bGll(const Fields& f, NmeaPart& part) {
    if (f.n < 7 || !bTimeField(f[5], part)) return false;
    if (f[6] != "A" && f[6] != "V") return false;
    KvGpsFix pos;
    if (!bPosition(f, 1, pos)) return false;
    return bStatusQuality(f, 6, 7, pos, part);
}

// $--RMC,time,status,lat,N,lon,E,speed(knots),course,date,magvar,E[,mode[,navstatus]]
bool bRmc(const Fields& f, NmeaPart& part) {
    KvGpsFix& fix = part.fix;
    if (f.n < 10 || !bTimeField(f[1], part)) return false;
    if (f[2] != "A" && f[2] != "V") return false;
    KvGpsFix pos;
    if (!bPosition(f, 3, pos)) return false;
    if (!bOptional(f[7], fix.dSpeed, KvGpsFix::kSpeed, fix) || !bCourse(f[8], fix)) return false;
    fix.dSpeed *= kKnot;
    if (!f[9].empty() && !bDate(f[9], fix)) return false;
    return bStatusQuality(f, 2, 12, pos, part);
}

// $--GST,time,rms,major,minor,orientation,sigmaLat,sigmaLon,sigmaAlt
bool bGst(const Fields& f, NmeaPart& part) {
    KvGpsFix& fix = part.fix;
    if (f.n < 9 || !bTimeField(f[1], part)) return false;
    double v[7] = {};
    for (std::size_t i = 2; i < 9; ++i) {
        // Orientation (field 5) is an angle; the others are lengths.
        if (!f[i].empty() && (!kvcomm::ParseDecimal(f[i], v[i - 2]) || (i != 5 && v[i - 2] < 0.0))) return false;
    }
    fix.dRms = v[0];
    // Receivers without a precision estimate leave the sigmas empty.
    if (f[6].empty() || f[7].empty() || f[8].empty()) return true;
    fix.dSigmaLat = v[4];
    fix.dSigmaLon = v[5];
    fix.dSigmaAlt = v[6];
    fix.uHas |= KvGpsFix::kPrecision;
    return true;
}

// $--GSA,mode,fixtype,prn x 12,pdop,hdop,vdop[,system]
bool bGsa(const Fields& f, NmeaPart& part) {
    KvGpsFix& fix = part.fix;
    if (f.n < 18) return false;
    if (f[1] != "A" && f[1] != "M") return false;
    int fixType = 0;
    if (!bInteger(f[2], fixType) || fixType < 1 || fixType > 3) return false;
    for (std::size_t i = 3; i < 15; ++i) {
        int prn = 0;
        if (!f[i].empty() && (!bInteger(f[i], prn) || prn < 0)) return false;
    }
    double dop[3] = {};
    for (std::size_t i = 15; i < 18; ++i)
        if (!f[i].empty() && (!kvcomm::ParseDecimal(f[i], dop[i - 15]) || dop[i - 15] < 0.0)) return false;
    // Without a solution the receiver leaves the DOPs empty.
    if (f[15].empty() || f[16].empty() || f[17].empty()) return true;
    fix.dPdop = dop[0];
    fix.dHdop = dop[1];
    fix.dVdop = dop[2];
    fix.uHas |= KvGpsFix::kDop | KvGpsFix::kHdop;
    return true;
}

// $--VTG,course,T,magcourse,M,knots,N,kmh,K[,mode]
bool bVtg(const Fields& f, NmeaPart& part) {
    KvGpsFix& fix = part.fix;
    if (f.n < 9) return false;
    if ((!f[2].empty() && f[2] != "T") || (!f[4].empty() && f[4] != "M") || (!f[6].empty() && f[6] != "N") ||
        (!f[8].empty() && f[8] != "K"))
        return false;
    double magnetic = 0.0;
    if (!f[3].empty() && !kvcomm::ParseDecimal(f[3], magnetic)) return false;
    if (!bCourse(f[1], fix)) return false;
    double knots = 0.0, kmh = 0.0;
    KvGpsFix scratch;
    if (!bOptional(f[5], knots, KvGpsFix::kSpeed, scratch) || !bOptional(f[7], kmh, KvGpsFix::kSpeed, fix))
        return false;
    if (fix.bHas(KvGpsFix::kSpeed)) {
        fix.dSpeed = kmh / 3.6;
    } else if (scratch.bHas(KvGpsFix::kSpeed)) {
        fix.dSpeed = knots * kKnot;
        fix.uHas |= KvGpsFix::kSpeed;
    }
    return true;
}

bool bAddress(std::string_view a) {
    if (a.size() < 3 || a.size() > 8) return false;
    for (char c : a)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

NmeaKind DecodeNmeaSentence(std::string_view body, NmeaPart& part) {
    std::uint32_t commas[kMaxFields];
    std::size_t count = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != ',') continue;
        if (count == kMaxFields) break;  // too many already: broken
        commas[count++] = static_cast<std::uint32_t>(i);
    }
    return DecodeNmeaSentence(body, commas, count, part);
}

NmeaKind DecodeNmeaSentence(std::string_view body, const std::uint32_t* commas, std::size_t count, NmeaPart& part) {
    Fields f;
    if (!bFields(body, commas, count, f) || !bAddress(f[0])) return NmeaKind::kBroken;
    const std::string_view address = f[0];
    // Proprietary sentences ("$P...") and short addresses carry no standard type.
    if (address[0] == 'P' || address.size() != 5) return NmeaKind::kOther;
    const std::string_view type = address.substr(2);
    if (type == "GGA") return bGga(f, part) ? NmeaKind::kGga : NmeaKind::kBroken;
    if (type == "RMC") return bRmc(f, part) ? NmeaKind::kRmc : NmeaKind::kBroken;
    if (type == "GST") return bGst(f, part) ? NmeaKind::kGst : NmeaKind::kBroken;
    if (type == "GSA") return bGsa(f, part) ? NmeaKind::kGsa : NmeaKind::kBroken;
    if (type == "VTG") return bVtg(f, part) ? NmeaKind::kVtg : NmeaKind::kBroken;
    if (type == "GNS") return bGns(f, part) ? NmeaKind::kGns : NmeaKind::kBroken;
    if (type == "GLL") return bGll(f, part) ? NmeaKind::kGll : NmeaKind::kBroken;
    return NmeaKind::kOther;
}
