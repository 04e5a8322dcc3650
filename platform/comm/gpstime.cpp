#include "kvrtk/platform/comm/gpstime.h"
#include "kvrtk/platform/comm/gps_fix.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerWeek = 7 * kSecondsPerDay;
// Days from 1970-01-01 to the GPS epoch 1980-01-06.
constexpr std::int64_t kGpsEpochDays = 3657;
// Seconds beyond this distance from the epoch (about 27,000 years) are held
// there, so that absurd inputs cannot overflow the calendar arithmetic.
constexpr double kLimitSeconds = 1e7 * 86400.0;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Civil date from days since 1970-01-01 in the proleptic Gregorian calendar:
// H. Hinnant, "chrono-Compatible Low-Level Date Algorithms", civil_from_days.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;                                 // [0, 146096]
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);          // [0, 365]
    const std::int64_t mp = (5 * doy + 2) / 153;                               // [0, 11]
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

}  // namespace

KvCalendarTime gps_to_ymdhms(int week, double secondsOfWeek) {
    if (!std::isfinite(secondsOfWeek)) secondsOfWeek = 0.0;
    double whole = std::floor(secondsOfWeek);
    double frac = secondsOfWeek - whole;  // [0, 1)
    if (whole > kLimitSeconds) whole = kLimitSeconds;
    if (whole < -kLimitSeconds) whole = -kLimitSeconds;
    // GPS time runs ahead of UTC by the leap seconds in force; an instant in
    // an inserted second reads as 23:59:60.
    bool inLeapSecond = false;
    const int leap = nLeapSecondsAtGps(week, whole, &inLeapSecond);
    whole -= leap + (inLeapSecond ? 1 : 0);
    std::int64_t total = static_cast<std::int64_t>(week) * kSecondsPerWeek + static_cast<std::int64_t>(whole);
    std::int64_t days = FloorDiv(total, kSecondsPerDay);
    std::int64_t sod = total - days * kSecondsPerDay;
    KvCalendarTime t{};
    CivilFromDays(days + kGpsEpochDays, t.year, t.month, t.day);
    t.hour = static_cast<int>(sod / 3600);
    t.minute = static_cast<int>((sod % 3600) / 60);
    t.second = static_cast<double>(sod % 60) + frac + (inLeapSecond ? 1.0 : 0.0);
    return t;
}

void gps_to_ymdhms(int week, double secondsOfWeek, int& year, int& month, int& day, int& hour, int& minute,
                   double& second) {
    KvCalendarTime t = gps_to_ymdhms(week, secondsOfWeek);
    year = t.year;
    month = t.month;
    day = t.day;
    hour = t.hour;
    minute = t.minute;
    second = t.second;
}

void gps_to_ymdhms(int week, double secondsOfWeek, int* year, int* month, int* day, int* hour, int* minute,
                   double* second) {
    KvCalendarTime t = gps_to_ymdhms(week, secondsOfWeek);
    if (year) *year = t.year;
    if (month) *month = t.month;
    if (day) *day = t.day;
    if (hour) *hour = t.hour;
    if (minute) *minute = t.minute;
    if (second) *second = t.second;
}
