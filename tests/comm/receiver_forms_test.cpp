// Sentences as real receivers send them, read fix by fix: missing heights and
// separations, untimed sentences, short and quality-less GGA, GNS and GLL,
// leap seconds by date; sources that never stop sending and the last epoch
// before a time-out; gpsd reports off the globe.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "comm/gpsfake.h"
#include "comm/receiver_fixtures.h"
#include "common/temp_dir.h"
#include "kvrtk/platform/comm/gpsd_source.h"
#include "kvrtk/platform/comm/gpstime.h"
#include "kvrtk/platform/comm/nmea_reader.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

std::vector<KvGpsFix> Fixes(const std::string& text, CNmeaReader& reader) {
    reader.vFeed(text);
    reader.vEndOfInput();
    std::vector<KvGpsFix> out;
    KvGpsFix fix;
    while (reader.bPopFix(fix)) out.push_back(fix);
    return out;
}

TEST(ReceiverForms, EveryFixtureGivesItsFixesOneByOne) {
    for (const kvtest::ReceiverFixture& f : kvtest::ReceiverFixtures()) {
        SCOPED_TRACE(f.name);
        CNmeaReader reader;
        const std::vector<KvGpsFix> got = Fixes(kvtest::FixtureText(f), reader);
        ASSERT_EQ(got.size(), f.fixes.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("fix " + std::to_string(i));
            const kvtest::ExpectedFix& e = f.fixes[i];
            const KvGpsFix& g = got[i];
            EXPECT_EQ(g.bHas(KvGpsFix::kTimeOfDay), e.utcSeconds >= 0);
            if (e.utcSeconds >= 0) EXPECT_NEAR(g.dUtcSecondsOfDay, e.utcSeconds, 1e-9);
            EXPECT_EQ(g.quality, e.quality);
            EXPECT_EQ(g.bHas(KvGpsFix::kPosition), e.position);
            if (e.position) {
                EXPECT_NEAR(g.dLat / kDeg, e.latDeg, 1e-11);
                EXPECT_NEAR(g.dLon / kDeg, e.lonDeg, 1e-11);
            }
            EXPECT_EQ(g.bHas(KvGpsFix::kHeight), e.height == kvtest::ExpectedFix::kReceiver);
            EXPECT_EQ(g.bHas(KvGpsFix::kAltitude), e.height != kvtest::ExpectedFix::kNone);
            EXPECT_FALSE(g.bHas(KvGpsFix::kModelSeparation));
            if (e.height == kvtest::ExpectedFix::kReceiver) EXPECT_NEAR(g.dHeight, e.metres, 1e-9);
            if (e.height == kvtest::ExpectedFix::kAboveSeaOnly) EXPECT_NEAR(g.dAltitude, e.metres, 1e-9);
            if (e.week >= 0) {
                ASSERT_TRUE(g.bHasGpsTime());
                EXPECT_EQ(g.nWeek, e.week);
                EXPECT_NEAR(g.dSecondsOfWeek, e.sow, 1e-9);
            }
        }
        // Only the sentence sent with a wrong checksum is skipped.
        EXPECT_EQ(reader.GetCounts().uSkipped(), std::string(f.name) == "no height" ? 1u : 0u);
    }
}

TEST(ReceiverForms, PerConstellationGnsKeepsTheSolutionsSatellites) {
    const kvtest::ReceiverFixture& f = kvtest::ReceiverFixtures()[4];
    ASSERT_STREQ(f.name, "GNS and GLL");
    CNmeaReader reader;
    const std::vector<KvGpsFix> got = Fixes(kvtest::FixtureText(f), reader);
    ASSERT_GE(got.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].nSatellites, 22);
        EXPECT_DOUBLE_EQ(got[i].dHdop, 0.6);
        ASSERT_TRUE(got[i].bHas(KvGpsFix::kDiffAge));
        EXPECT_EQ(got[i].nStationId, 31);
    }
}

TEST(ReceiverForms, LeapSecondsByDateBothWays) {
    struct Case {
        int year, month, day, leap;
    };
    for (const Case& c : std::vector<Case>{{1980, 1, 6, 0},
                                           {1981, 6, 30, 0},
                                           {1981, 7, 1, 1},
                                           {1999, 1, 1, 13},
                                           {2005, 12, 31, 13},
                                           {2006, 1, 1, 14},
                                           {2009, 6, 1, 15},
                                           {2016, 12, 31, 17},
                                           {2017, 1, 1, 18},
                                           {2026, 12, 13, 18}}) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        EXPECT_EQ(nLeapSecondsAtUtc(c.year, c.month, c.day), c.leap);
        // Back from GPS time: the same count at noon of that day.
        int week = 0;
        double sow = 0.0;
        vUtcToGpsTime(c.year, c.month, c.day, 43200.0, -1, week, sow);
        EXPECT_EQ(nLeapSecondsAtGps(week, sow), c.leap);
        const KvCalendarTime t = gps_to_ymdhms(week, sow);
        EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, c.year * 10000 + c.month * 100 + c.day);
        EXPECT_EQ(t.hour, 12);
        EXPECT_DOUBLE_EQ(t.second, 0.0);
    }
    // The leap second at the end of 2016 reads back as 23:59:60.
    bool inLeap = false;
    EXPECT_EQ(nLeapSecondsAtGps(1930, 17.5, &inLeap), 17);
    EXPECT_TRUE(inLeap);
    const KvCalendarTime leap = gps_to_ymdhms(1930, 17.5);
    EXPECT_EQ(leap.day, 31);
    EXPECT_EQ(leap.hour, 23);
    EXPECT_EQ(leap.minute, 59);
    EXPECT_DOUBLE_EQ(leap.second, 60.5);
    // 13:39:01.50 UTC on 2020-03-18 in a +8 h zone is 21:39:01.50 local.
    const KvCalendarTime local = gps_to_ymdhms(2097, 308359.5 + 8 * 3600);
    EXPECT_EQ(local.hour, 21);
    EXPECT_EQ(local.minute, 39);
    EXPECT_DOUBLE_EQ(local.second, 1.5);
    // A count given to the reader still overrides the table.
    CNmeaReader reader;
    EXPECT_EQ(reader.nSetLeapSeconds(15), -1);
    const std::vector<KvGpsFix> got =
        Fixes(kvtest::NmeaLine("GPRMC,000000.00,A,2219.1580,N,11410.1640,E,0.0,,010117,,,A"), reader);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_DOUBLE_EQ(got[0].dSecondsOfWeek, 15.0);
}

// A source that never stops sending (here /dev/zero, and a pipe kept full
// of noise) still gives the caller back its time-out.
TEST(ReceiverForms, EndlessBytesStillEndTheWait) {
    CNmeaReader zero;
    ASSERT_TRUE(zero.bOpen("/dev/zero")) << zero.strError();
    KvGpsFix fix;
    EXPECT_EQ(zero.Next(fix, 100), FixRead::kTimeout);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The writer learns of the closed pipe from its write, not from a signal.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    std::atomic<bool> stop{false}, writing{true};
    std::thread writer([&] {
        const std::string noise(4096, 'x');
        while (!stop && ::write(fds[1], noise.data(), noise.size()) > 0) {
        }
        writing = false;
        ::close(fds[1]);
    });
    CNmeaReader pipe;
    ASSERT_TRUE(pipe.bOpen("/dev/fd/" + std::to_string(fds[0]))) << pipe.strError();
    EXPECT_EQ(pipe.Next(fix, 100), FixRead::kTimeout);
    EXPECT_TRUE(writing);  // the wait ended while the bytes were still coming
    stop = true;
    pipe.vClose();
    ::close(fds[0]);
    writer.join();
    std::signal(SIGPIPE, oldPipe);
}

// Three epochs into a pipe whose writer then stays silent: two come as the
// next epoch begins, and stopping the reading delivers the third.
TEST(ReceiverForms, StoppingAfterSilenceDeliversTheLastEpoch) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string text;
    for (int s = 0; s < 3; ++s)
        text += kvtest::NmeaLine("GPGGA,02000" + std::to_string(s) +
                                 ".00,2219.1580,N,11410.1640,E,4,22,0.6,52.31,M,-2.88,M,1.0,0031");
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    CNmeaReader reader;
    ASSERT_TRUE(reader.bOpen("/dev/fd/" + std::to_string(fds[0])));
    std::vector<double> times;
    KvGpsFix fix;
    FixRead r;
    while ((r = reader.Next(fix, 100)) == FixRead::kFix) times.push_back(fix.dUtcSecondsOfDay);
    EXPECT_EQ(r, FixRead::kTimeout);
    EXPECT_EQ(times, (std::vector<double>{7200, 7201}));
    reader.vStop();
    ASSERT_EQ(reader.Next(fix, 100), FixRead::kFix);
    EXPECT_DOUBLE_EQ(fix.dUtcSecondsOfDay, 7202);
    EXPECT_EQ(reader.Next(fix, 100), FixRead::kEnd);
    ::close(fds[0]);
    ::close(fds[1]);
}

// gpsd relays what a device says; positions off the globe are passed over
// and counted, the good reports around them still make fixes, and the last
// one comes when the reading stops.
TEST(ReceiverForms, GpsdReportsOffTheGlobeAreSkippedAndCounted) {
    CGpsdSource gpsd;
    kvtest::FakeGpsd server(gpsd);
    ASSERT_TRUE(server.connected) << gpsd.strError();
    auto tpv = [](const char* time, const char* lat, const char* lon, const char* hae) {
        return std::string("{\"class\":\"TPV\",\"device\":\"/dev/x\",\"mode\":3,\"time\":\"2026-03-12T") + time +
               "Z\",\"lat\":" + lat + ",\"lon\":" + lon + ",\"altHAE\":" + hae + "}\r\n";
    };
    const std::string reports = tpv("10:00:00.000", "22.3", "114.1", "52.3") + tpv("10:00:01.000", "91.0", "114.1", "52.3") +
                                tpv("10:00:02.000", "22.3", "361.0", "52.3") + tpv("10:00:03.000", "1e308", "114.1", "52.3") +
                                tpv("10:00:04.000", "22.3", "114.1", "1e308") + tpv("10:00:05.000", "22.3", "114.2", "52.4");
    ASSERT_TRUE(server.bSend(reports));
    std::vector<KvGpsFix> fixes;
    KvGpsFix fix;
    for (int i = 0; i < 40 && fixes.empty(); ++i)
        if (gpsd.Next(fix, 50) == FixRead::kFix) fixes.push_back(fix);
    while (gpsd.Next(fix, 200) == FixRead::kFix) fixes.push_back(fix);
    gpsd.vStop();
    while (gpsd.Next(fix, 100) == FixRead::kFix) fixes.push_back(fix);
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(fixes[0].dUtcSecondsOfDay, 36000.0);
    EXPECT_DOUBLE_EQ(fixes[1].dUtcSecondsOfDay, 36005.0);
    EXPECT_NEAR(fixes[1].dLon / kDeg, 114.2, 1e-9);
    EXPECT_EQ(gpsd.uSkipped(), 4u);
    EXPECT_EQ(gpsd.Next(fix, 10), FixRead::kEnd);
    server.vHangUp();
}

}  // namespace
