// GPS week and seconds of week to UTC calendar time, against the system's date
// program with the leap-second aware "right/UTC" zone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "kvrtk/platform/comm/kvcomm.h"
#include "common/temp_dir.h"

namespace {

constexpr long long kGpsEpochUnix = 315964800;  // 1980-01-06 00:00:00 UTC
// The "right/" zones count every second, leap seconds included; at the GPS
// epoch they were 9 s ahead of the plain Unix count (the leap seconds of
// 1972 to 1979).
constexpr long long kRightAtGpsEpoch = kGpsEpochUnix + 9;

struct Case {
    const char* name;
    int week;
    double sow;
};

TEST(GpsTime, AgreesWithTheDateProgram) {
    const std::vector<Case> cases = {
        {"the epoch", 0, 0.0},
        {"end of the first week", 0, 604799.0},
        {"last second of 1999", 1042, 518399.0},
        {"first second of 2000", 1042, 518400.0},
        {"end of week 1023", 1023, 604799.5},
        {"first 1024-week boundary", 1024, 0.0},
        {"second 1024-week boundary", 2048, 0.0},
        {"just before it", 2047, 604799.999},
        {"leap day 2024", 2303, 4 * 86400.0 + 3600.0},
        {"year end 2026", 2399, 345599.0},
        {"seconds past the week", 2100, 604800.0 + 7200.0},
        {"negative seconds: the week before", 2100, -1.0},
        {"time zone west across the week start", 2000, -8 * 3600.0 + 12.25},
        {"time zone east", 2000, 604800.0 - 1.0 + 8 * 3600.0},
        {"the leap second of 2016", 1930, 17.25},
        {"the first second after it", 1930, 18.0},
        {"the leap second of 2008", 1512, 345614.0},
        {"before the first leap second", 77, 259200.0},
    };
    if (std::system("test -f /usr/share/zoneinfo/right/UTC") != 0)
        GTEST_SKIP() << "the right/UTC zone (Debian package tzdata) is not installed";
    // One run of date(1) for all cases: whole seconds of the right/ count in, calendar fields out.
    std::string script = "for s in";
    for (const Case& c : cases) {
        long long right = kRightAtGpsEpoch + static_cast<long long>(c.week) * 604800 +
                          static_cast<long long>(std::floor(c.sow));
        script += " " + std::to_string(right);
    }
    script += "; do TZ=right/UTC date -d @$s '+%Y %m %d %H %M %S'; done";
    int status = -1;
    std::istringstream out(kvtest::RunCommand(script, &status));
    ASSERT_EQ(status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int y, mo, d, h, mi, s;
        ASSERT_TRUE(out >> y >> mo >> d >> h >> mi >> s);
        KvCalendarTime t = gps_to_ymdhms(c.week, c.sow);
        EXPECT_EQ(t.year, y);
        EXPECT_EQ(t.month, mo);
        EXPECT_EQ(t.day, d);
        EXPECT_EQ(t.hour, h);
        EXPECT_EQ(t.minute, mi);
        EXPECT_NEAR(t.second, s + (c.sow - std::floor(c.sow)), 1e-9);
    }
}

TEST(GpsTime, KnownDatesAndCallForms) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = -1.0;
    gps_to_ymdhms(1024, 13.0, y, mo, d, h, mi, s);  // the first roll-over, 13 leap seconds in: 1999-08-22
    EXPECT_EQ(y, 1999);
    EXPECT_EQ(mo, 8);
    EXPECT_EQ(d, 22);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0.0);
    gps_to_ymdhms(2048, 3723.5 + 18, &y, &mo, &d, &h, &mi, &s);  // 2019-04-07 01:02:03.5 UTC
    EXPECT_EQ(y, 2019);
    EXPECT_EQ(mo, 4);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(mi, 2);
    EXPECT_DOUBLE_EQ(s, 3.5);
    gps_to_ymdhms(2048, 0.0, nullptr, nullptr, &d, nullptr, nullptr, nullptr);
    EXPECT_EQ(d, 6);  // the week starts 18 s before midnight UTC
    // Inputs that are not times give a date, never a crash.
    KvCalendarTime nan = gps_to_ymdhms(2000, NAN);
    EXPECT_EQ(nan.year, 2018);  // read as the week's start: 2018-05-05 23:59:42 UTC
    EXPECT_EQ(nan.hour, 23);
    KvCalendarTime huge = gps_to_ymdhms(65535, 1e300);
    EXPECT_GT(huge.year, 2000);
}

}  // namespace
