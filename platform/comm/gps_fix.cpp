// Quality names and the UTC-to-GPS time conversion shared by the fix sources.
#include "kvrtk/platform/comm/gps_fix.h"

#include <cmath>
#include <cstddef>
#include <iterator>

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

// UTC dates from which GPS time runs one more second ahead of UTC: the day
// after each inserted leap second. The count after the last row stays until
// a new leap second is announced.
struct LeapStep {
    int year, month;  // the first day of that month
};
constexpr LeapStep kLeapSteps[] = {
    {1981, 7}, {1982, 7}, {1983, 7}, {1985, 7}, {1988, 1}, {1990, 1}, {1991, 1}, {1992, 7}, {1993, 7},
    {1994, 7}, {1996, 1}, {1997, 7}, {1999, 1}, {2006, 1}, {2009, 1}, {2012, 7}, {2015, 7}, {2017, 1},
};

// GPS seconds (from the GPS epoch) at which the count of `step` + 1 begins.
long long GpsSecondsOfStep(std::size_t step) {
    const LeapStep& s = kLeapSteps[step];
    return (DaysFromCivil(s.year, s.month, 1) - DaysFromCivil(1980, 1, 6)) * 86400 + static_cast<long long>(step) + 1;
}

}  // namespace

int nLeapSecondsAtUtc(int year, int month, int day) {
    (void)day;  // every step begins on the first of a month
    int count = 0;
    for (const LeapStep& s : kLeapSteps)
        if (year > s.year || (year == s.year && month >= s.month)) ++count;
    return count;
}

int nLeapSecondsAtGps(int week, double secondsOfWeek, bool* inLeapSecond) {
    if (inLeapSecond) *inLeapSecond = false;
    if (!std::isfinite(secondsOfWeek)) return 0;
    const double t = static_cast<double>(week) * static_cast<double>(kSecondsPerWeek) + std::floor(secondsOfWeek);
    int count = 0;
    for (std::size_t i = 0; i < std::size(kLeapSteps); ++i) {
        const double begins = static_cast<double>(GpsSecondsOfStep(i));
        if (t >= begins) {
            count = static_cast<int>(i) + 1;
        } else {
            // The second just before the new count is the inserted one.
            if (inLeapSecond && t >= begins - 1.0) *inLeapSecond = true;
            break;
        }
    }
    return count;
}

void vUtcToGpsTime(int year, int month, int day, double utcSecondsOfDay, int leapSeconds, int& week,
                   double& secondsOfWeek) {
    // Whole seconds apart from the fraction of the time of day, so that the
    // seconds of week keep the receiver's decimals.
    const long long gpsEpochDays = DaysFromCivil(1980, 1, 6);
    if (leapSeconds < 0) leapSeconds = nLeapSecondsAtUtc(year, month, day);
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
