// gpsd client: the test log through gpsd's own gpsfake on 127.0.0.1 gives the
// fixes that the NMEA reader gives, to the precision gpsd keeps; a refused, a
// silent and a dropped connection end in a message or a time-out, never a hang.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kvrtk/platform/comm/gpsd_source.h"
#include "comm/gpsfake.h"
#include "comm/nmea_log.h"
#include "kvrtk/platform/comm/nmea_reader.h"
#include "common/temp_dir.h"

namespace {

TEST(GpsdSource, AddressesSplitIntoHostAndPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        const char* port;
    };
    for (const Case& c : std::vector<Case>{{"", true, "127.0.0.1", "2947"},
                                           {"localhost", true, "localhost", "2947"},
                                           {"127.0.0.1:3000", true, "127.0.0.1", "3000"},
                                           {":3000", true, "127.0.0.1", "3000"},
                                           {"[::1]:2948", true, "::1", "2948"},
                                           {"::1", true, "::1", "2947"},
                                           {"host:0", false, "", ""},
                                           {"host:70000", false, "", ""},
                                           {"host:12a", false, "", ""},
                                           {"host:", false, "", ""},
                                           {"[::1", false, "", ""}}) {
        SCOPED_TRACE(c.text);
        std::string host, port;
        EXPECT_EQ(CGpsdSource::bParseAddress(c.text, host, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(GpsdSource, RefusedConnectionSaysWhere) {
    const std::string port = std::to_string(kvtest::FreePort());
    CGpsdSource gpsd;
    EXPECT_FALSE(gpsd.bOpen("127.0.0.1", port));
    EXPECT_NE(gpsd.strError().find("127.0.0.1:" + port), std::string::npos) << gpsd.strError();
    KvGpsFix fix;
    EXPECT_EQ(gpsd.Next(fix, 10), FixRead::kError);
}

TEST(GpsdSource, SilentServerTimesOutAndDroppedOneIsAnError) {
    CGpsdSource gpsd;
    kvtest::FakeGpsd server(gpsd);
    ASSERT_TRUE(server.connected) << gpsd.strError();
    KvGpsFix fix;
    EXPECT_EQ(gpsd.Next(fix, 100), FixRead::kTimeout);
    const std::string version = "{\"class\":\"VERSION\",\"release\":\"3.22\",\"proto_major\":3,\"proto_minor\":14}\r\n";
    ASSERT_TRUE(server.bSend(version));
    EXPECT_EQ(gpsd.Next(fix, 100), FixRead::kTimeout);
    server.vHangUp();
    EXPECT_EQ(gpsd.Next(fix, 2000), FixRead::kError);
    EXPECT_NE(gpsd.strError().find("closed"), std::string::npos) << gpsd.strError();
}

// A station's RTCM 3 antenna reference point (1005, or 1006 with its
// antenna height) rides with the fixes corrected by that station; a
// position that is not on the Earth's surface is passed over.
TEST(GpsdSource, StationPositionComesWithItsCorrectedFixes) {
    CGpsdSource gpsd;
    kvtest::FakeGpsd server(gpsd);
    ASSERT_TRUE(server.connected) << gpsd.strError();
    auto tpv = [](int second, int station) {
        return "{\"class\":\"TPV\",\"mode\":3,\"status\":2,\"time\":\"2026-12-13T10:00:0" + std::to_string(second) +
               ".000Z\",\"lat\":22.3,\"lon\":114.1,\"altHAE\":20.0,\"dgpsAge\":1.0,\"dgpsSta\":" +
               std::to_string(station) + "}\r\n";
    };
    const std::string reports =
        "{\"class\":\"VERSION\",\"release\":\"3.22\",\"proto_major\":3,\"proto_minor\":14}\r\n"
        "{\"class\":\"RTCM3\",\"type\":1005,\"length\":19,\"station_id\":31,\"system\":[\"GPS\"],"
        "\"refstation\":true,\"sro\":false,\"x\":-2418000.1234,\"y\":5386000.5678,\"z\":2405000.9}\r\n"
        "{\"class\":\"RTCM3\",\"type\":1006,\"length\":21,\"station_id\":47,\"system\":[\"GPS\"],"
        "\"refstation\":true,\"sro\":false,\"x\":1.0,\"y\":2.0,\"z\":3.0,\"h\":1.5}\r\n" +
        tpv(1, 31) + tpv(2, 47) + tpv(3, 12);
    ASSERT_TRUE(server.bSend(reports));
    server.vHangUp();
    std::vector<KvGpsFix> fixes;
    KvGpsFix fix;
    while (gpsd.Next(fix, 2000) == FixRead::kFix) fixes.push_back(fix);
    ASSERT_EQ(fixes.size(), 3u);
    EXPECT_EQ(fixes[0].nStationId, 31);
    ASSERT_TRUE(fixes[0].bHas(KvGpsFix::kStationPosition));
    EXPECT_NEAR(fixes[0].dStationX, -2418000.1234, 1e-6);
    EXPECT_NEAR(fixes[0].dStationY, 5386000.5678, 1e-6);
    EXPECT_NEAR(fixes[0].dStationZ, 2405000.9, 1e-6);
    EXPECT_FALSE(fixes[1].bHas(KvGpsFix::kStationPosition));  // at the Earth's centre
    EXPECT_FALSE(fixes[2].bHas(KvGpsFix::kStationPosition));  // never heard
}

TEST(GpsdSource, GpsfakeGivesTheFixesOfTheNmeaReader) {
    if (!kvtest::HaveGpsfake()) GTEST_SKIP() << "gpsfake or gpsd is not installed (Debian packages gpsd, gpsd-clients)";
    kvtest::TempDir dir;
    // Thirty seconds of lead-in while gpsd identifies the receiver.
    const kvtest::NmeaLog log = kvtest::MakeSurveyLog(22.3193, 114.1694, 52.31, 320, -300);
    kvtest::WriteFileBytes(dir.native("rover.nmea"), log.text);
    CNmeaReader reader;
    reader.vFeed(log.text);
    reader.vEndOfInput();
    std::map<long long, KvGpsFix> expected;  // by GPS time in milliseconds
    for (KvGpsFix f; reader.bPopFix(f);)
        expected[f.nWeek * 604800000LL + std::llround(f.dSecondsOfWeek * 1000)] = f;

    const int port = kvtest::FreePort();
    kvtest::GpsFake fake(dir.native("rover.nmea"), port, dir.native("gpsfake.out"));
    CGpsdSource gpsd;
    for (int attempt = 0; attempt < 100 && !gpsd.bOpen("127.0.0.1", std::to_string(port)); ++attempt) ::usleep(100000);
    ASSERT_TRUE(gpsd.strError().empty()) << gpsd.strError() << "\n" << kvtest::ReadFileBytes(dir.native("gpsfake.out"));

    std::size_t matched = 0, timed = 0, afterLeadIn = 0;
    KvGpsFix g;
    FixRead r;
    int quiet = 0;
    while ((r = gpsd.Next(g, 1000)) != FixRead::kEnd && r != FixRead::kError && quiet < 2) {
        if (r == FixRead::kTimeout) {
            ++quiet;
            continue;
        }
        quiet = 0;
        if (!g.bHasGpsTime()) continue;
        ++timed;
        const auto it = expected.find(g.nWeek * 604800000LL + std::llround(g.dSecondsOfWeek * 1000));
        ASSERT_NE(it, expected.end()) << "week " << g.nWeek << " s " << g.dSecondsOfWeek;
        const KvGpsFix& e = it->second;
        SCOPED_TRACE(e.dSecondsOfWeek);
        EXPECT_EQ(g.quality, e.quality);
        EXPECT_EQ(g.bHasPosition(), e.bHasPosition());
        if (e.bHasPosition() && g.bHasPosition()) {
            EXPECT_NEAR(g.dLat, e.dLat, 5e-11);
            EXPECT_NEAR(g.dLon, e.dLon, 5e-11);
        }
        if (e.bHas(KvGpsFix::kHeight) && g.bHas(KvGpsFix::kHeight)) {
            EXPECT_NEAR(g.dHeight, e.dHeight, 2e-4);
        }
        if (e.bHas(KvGpsFix::kPrecision) && g.bHas(KvGpsFix::kPrecision)) {
            EXPECT_NEAR(g.dSigmaLat, e.dSigmaLat, 1e-3);
            EXPECT_NEAR(g.dSigmaAlt, e.dSigmaAlt, 1e-3);
        }
        if (e.bHas(KvGpsFix::kSpeed) && g.bHas(KvGpsFix::kSpeed)) {
            EXPECT_NEAR(g.dSpeed, e.dSpeed, 2e-3);
        }
        EXPECT_EQ(g.nYear * 10000 + g.nMonth * 100 + g.nDay, e.nYear * 10000 + e.nMonth * 100 + e.nDay);
        ++matched;
        if (g.nWeek == 2449 || g.dSecondsOfWeek >= 604788.0) ++afterLeadIn;
    }
    // Every timed fix of gpsd is one of the reader's; after the lead-in only
    // two may be missing: the epoch whose RMC is damaged (gpsd gives it no
    // time) and the last one (gpsd reports an epoch when the next begins).
    EXPECT_EQ(matched, timed);
    std::size_t sent = 0;
    for (const auto& e : log.epochs) sent += e.sent && e.index >= 0;
    EXPECT_GE(afterLeadIn + 2, sent) << "gpsd delivered " << afterLeadIn << " of " << sent;
}

}  // namespace
