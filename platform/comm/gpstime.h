// GPS time to calendar date and time.
//
// GPS time counts weeks from the GPS epoch, 1980-01-06 00:00:00, and seconds
// within the week. The calendar time is UTC: GPS time less the leap seconds in
// force at that instant (a table by date, gps_fix.h), and an instant inside
// an inserted leap second reads as second 60. The callers add their own
// time-zone offset to the seconds of week, which gives UTC plus the zone.
// The week is the full week number, not taken modulo 1024; seconds outside
// [0, 604800), negative ones included, roll over into the neighbouring weeks.
#pragma once
#include "kvrtk/platform/mfc/export.h"

KVRTK_API_BEGIN

struct KvCalendarTime {
    int year;
    int month;   // 1..12
    int day;     // 1..31
    int hour;    // 0..23
    int minute;  // 0..59
    double second;  // [0, 60), or [60, 61) inside a leap second
};

KvCalendarTime gps_to_ymdhms(int week, double secondsOfWeek);
void gps_to_ymdhms(int week, double secondsOfWeek, int& year, int& month, int& day, int& hour, int& minute,
                   double& second);
// Pointer form; a null pointer skips that part.
void gps_to_ymdhms(int week, double secondsOfWeek, int* year, int* month, int* day, int* hour, int* minute,
                   double* second);

KVRTK_API_END
