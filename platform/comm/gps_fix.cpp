// Quality names and the UTC-to-GPS time conversion shared by the fix sources.
#include "kvrtk/platform/comm/gps_fix.h"

#include <cmath>

const char* strFixQualityName(FixQuality quality) {
    switch (quality) {
        case FixQuality::kNoFix: return "no fix";
        case FixQuality::kSingle: return "single";
        case FixQuality::kDgps: return "DGPS";
        case FixQuality::kRtkFloat: return "RTK float";
        case FixQuality::kRtkFixed: return "RTK fixed";
    }
    return "unknown";
}

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil
// calendar algorithm).
long long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153u * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2u) / 5u + static_cast<unsigned>(d) - 1u;
    const unsigned doe = yoe * 365u + yoe / 4u - yoe / 100u + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

constexpr long long kSecondsPerWeek = 604800;

}  // namespace

void vUtcToGpsTime(int year, int month, int day, double utcSecondsOfDay, int leapSeconds, int& week,
                   double& secondsOfWeek) {
    // Whole seconds apart from the fraction of the time of day, so that the
    // seconds of week keep the receiver's decimals.
    const long long gpsEpochDays = DaysFromCivil(1980, 1, 6);
    const double wholeTod = std::floor(utcSecondsOfDay);
    const long long whole = (DaysFromCivil(year, month, day) - gpsEpochDays) * 86400 +
                            static_cast<long long>(wholeTod) + leapSeconds;
    long long w = whole / kSecondsPerWeek;
    long long s = whole % kSecondsPerWeek;
    if (s < 0) {
        s += kSecondsPerWeek;
        --w;
    }
    week = static_cast<int>(w);
    secondsOfWeek = static_cast<double>(s) + (utcSecondsOfDay - wholeTod);
}
