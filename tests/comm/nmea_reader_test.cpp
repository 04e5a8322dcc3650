// NMEA reader: fixes of a 10 Hz RTK log checked epoch by epoch against the
// truth it was made from; single sentences that must be skipped; the file,
// pipe and serial sources.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <numbers>
#include <random>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kvrtk/platform/comm/gps_fix.h"
#include "comm/nmea_log.h"
#include "kvrtk/platform/comm/nmea_reader.h"
#include "common/temp_dir.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

std::vector<KvGpsFix> ReadAll(CNmeaReader& reader) {
    std::vector<KvGpsFix> fixes;
    KvGpsFix fix;
    while (reader.bPopFix(fix)) fixes.push_back(fix);
    return fixes;
}

std::vector<KvGpsFix> ParseText(const std::string& text, CNmeaReader* keep = nullptr) {
    CNmeaReader local;
    CNmeaReader& reader = keep ? *keep : local;
    reader.vFeed(text);
    reader.vEndOfInput();
    return ReadAll(reader);
}

void ExpectEpoch(const kvtest::LogEpoch& e, const KvGpsFix& f) {
    SCOPED_TRACE("epoch " + std::to_string(e.index));
    ASSERT_TRUE(f.bHas(KvGpsFix::kTimeOfDay));
    EXPECT_NEAR(f.dUtcSecondsOfDay, static_cast<double>(e.centis) / 100.0, 1e-9);
    ASSERT_TRUE(f.bHasGpsTime());
    EXPECT_EQ(f.nYear, e.year);
    EXPECT_EQ(f.nMonth, e.month);
    EXPECT_EQ(f.nDay, e.day);
    EXPECT_EQ(f.nWeek, e.week);
    EXPECT_NEAR(f.dSecondsOfWeek, e.sow, 1e-6);
    if (!e.fix) {
        EXPECT_EQ(f.quality, FixQuality::kNoFix);
        EXPECT_FALSE(f.bHasPosition());
        EXPECT_FALSE(f.bHas(KvGpsFix::kHeight));
        return;
    }
    EXPECT_EQ(f.quality, e.ggaQuality == 5 ? FixQuality::kRtkFloat : FixQuality::kRtkFixed);
    ASSERT_TRUE(f.bHasPosition());
    EXPECT_NEAR(f.dLat, e.lat, 1e-10);
    EXPECT_NEAR(f.dLon, e.lon, 1e-10);
    EXPECT_EQ(f.bHas(KvGpsFix::kHeight), e.ggaGood);
    if (e.ggaGood) {
        EXPECT_NEAR(f.dHeight, e.alt + e.sep, 1e-9);
        EXPECT_NEAR(f.dGeoidSep, e.sep, 1e-9);
        EXPECT_EQ(f.nSatellites, e.sats);
        EXPECT_TRUE(f.bHas(KvGpsFix::kDiffAge));
        EXPECT_EQ(f.nStationId, 31);
    }
    EXPECT_EQ(f.bHas(KvGpsFix::kPrecision), e.gstGood);
    if (e.gstGood) {
        EXPECT_DOUBLE_EQ(f.dSigmaLat, e.sigLat);
        EXPECT_DOUBLE_EQ(f.dSigmaLon, e.sigLon);
        EXPECT_DOUBLE_EQ(f.dSigmaAlt, e.sigAlt);
    }
    const bool velocity = (e.rmcSent && e.rmcGood) || e.index % 10 == 5;
    EXPECT_EQ(f.bHas(KvGpsFix::kSpeed | KvGpsFix::kCourse), velocity);
    if (velocity) {
        EXPECT_NEAR(f.dSpeed, e.speed, 3e-4);
        EXPECT_NEAR(f.dCourse, e.course * kDeg, 1e-6);
    }
    EXPECT_EQ(f.bHas(KvGpsFix::kDop), e.gsaSent);
    if (e.gsaSent) {
        EXPECT_DOUBLE_EQ(f.dPdop, e.pdop);
        EXPECT_DOUBLE_EQ(f.dVdop, e.vdop);
    }
}

TEST(NmeaReader, EveryEpochOfTheSurveyLogGivesItsFix) {
    const kvtest::NmeaLog log = kvtest::MakeSurveyLog();
    CNmeaReader reader;
    const std::vector<KvGpsFix> fixes = ParseText(log.text, &reader);
    std::vector<kvtest::LogEpoch> sent;
    for (const auto& e : log.epochs)
        if (e.sent) sent.push_back(e);
    ASSERT_EQ(fixes.size(), sent.size());
    for (std::size_t i = 0; i < fixes.size(); ++i) ExpectEpoch(sent[i], fixes[i]);

    const CNmeaReader::Counts& counts = reader.GetCounts();
    EXPECT_EQ(counts.uBadChecksum, static_cast<std::uint64_t>(log.badChecksums));
    EXPECT_EQ(counts.uBadField, static_cast<std::uint64_t>(log.badFields));
    EXPECT_EQ(counts.uIgnored, static_cast<std::uint64_t>(log.ignored));
    EXPECT_EQ(counts.uOverlong, 0u);
    EXPECT_EQ(counts.uFixes, fixes.size());
}

TEST(NmeaReader, PiecesOfAnySizeGiveTheSameFixes) {
    const kvtest::NmeaLog log = kvtest::MakeSurveyLog(22.3, 114.2, 40.0, 200);
    const std::vector<KvGpsFix> whole = ParseText(log.text);
    std::mt19937 rng(15);
    for (int maxPiece : {1, 3, 17, 200}) {
        SCOPED_TRACE(maxPiece);
        CNmeaReader reader;
        std::vector<KvGpsFix> fixes;
        for (std::size_t at = 0; at < log.text.size();) {
            const std::size_t n = std::min<std::size_t>(log.text.size() - at, 1 + rng() % maxPiece);
            reader.vFeed(log.text.data() + at, n);
            at += n;
            for (KvGpsFix f; reader.bPopFix(f);) fixes.push_back(f);
        }
        reader.vEndOfInput();
        for (KvGpsFix f; reader.bPopFix(f);) fixes.push_back(f);
        ASSERT_EQ(fixes.size(), whole.size());
        for (std::size_t i = 0; i < fixes.size(); ++i) {
            EXPECT_EQ(fixes[i].uHas, whole[i].uHas);
            EXPECT_EQ(fixes[i].dLat, whole[i].dLat);
            EXPECT_EQ(fixes[i].dSecondsOfWeek, whole[i].dSecondsOfWeek);
        }
    }
}

// One sentence each, with the counter it must land in.
TEST(NmeaReader, SingleSentencesAreCheckedField_by_field) {
    enum Bin { kAccepted, kIgnored, kChecksum, kField, kOverlong };
    struct Case {
        const char* name;
        std::string line;
        Bin bin;
    };
    const std::string good = "GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    const std::vector<Case> cases = {
        {"standard GGA", kvtest::NmeaLine(good), kAccepted},
        {"lower-case checksum digits", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a\r\n",
         kAccepted},
        {"no checksum at all", "$" + good + "\r\n", kAccepted},
        {"other talker", kvtest::NmeaLine("BDGGA" + good.substr(5)), kAccepted},
        {"NMEA 4.1 GSA with system id", kvtest::NmeaLine("GNGSA,A,3,01,02,,,,,,,,,,,1.5,0.8,1.2,1"), kAccepted},
        {"GSV", kvtest::NmeaLine("GPGSV,1,1,01,02,45,123,44"), kIgnored},
        {"proprietary", kvtest::NmeaLine("PUBX,00,123519.00"), kIgnored},
        {"wrong checksum", "$" + good + "*00\r\n", kChecksum},
        {"checksum of one digit", "$" + good + "*4\r\n", kChecksum},
        {"checksum not hex", "$" + good + "*G1\r\n", kChecksum},
        {"minutes of 60", kvtest::NmeaLine("GPGGA,123519,4860.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), kField},
        {"latitude beyond 90", kvtest::NmeaLine("GPGGA,123519,9100.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         kField},
        {"hemisphere letter wrong", kvtest::NmeaLine("GPGGA,123519,4807.038,E,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         kField},
        {"latitude without hemisphere", kvtest::NmeaLine("GPGGA,123519,4807.038,,01131.000,E,1,08,0.9,545.4,M,,M,,"),
         kField},
        {"number with letters", kvtest::NmeaLine("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,5x5.4,M,46.9,M,,"),
         kField},
        {"number of twenty digits",
         kvtest::NmeaLine("GPGGA,123519,4807.038,N,01131.000,E,1,08,.9,12345678901234567890.5,M,-0.0,M,,"), kAccepted},
        {"two decimal points", kvtest::NmeaLine("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4.1,M,46.9,M,,"),
         kField},
        {"a sign alone", kvtest::NmeaLine("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,-,M,46.9,M,,"), kField},
        {"hour 24", kvtest::NmeaLine("GPGGA,243519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), kField},
        {"quality of two digits", kvtest::NmeaLine("GPGGA,123519,4807.038,N,01131.000,E,14,08,0.9,545.4,M,46.9,M,,"),
         kField},
        {"GGA missing fields", kvtest::NmeaLine("GPGGA,123519,4807.038,N,01131.000,E,1"), kField},
        {"RMC date 31 February", kvtest::NmeaLine("GPRMC,123519,A,4807.038,N,01131.000,E,0.1,84.4,310226,,,A"),
         kField},
        {"RMC status letter wrong", kvtest::NmeaLine("GPRMC,123519,X,4807.038,N,01131.000,E,0.1,84.4,230394,,,A"),
         kField},
        {"course beyond 360", kvtest::NmeaLine("GPVTG,361.0,T,,M,0.1,N,0.2,K,A"), kField},
        {"negative speed", kvtest::NmeaLine("GPVTG,10.0,T,,M,-0.1,N,-0.2,K,A"), kField},
        {"GST sigma negative", kvtest::NmeaLine("GPGST,123519,0.9,1,1,0,-0.01,0.01,0.02"), kField},
        {"bad address", kvtest::NmeaLine("gpgga,123519"), kField},
        {"control character", kvtest::NmeaLine("GPGGA,1235\t19,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         kField},
        {"too many fields", kvtest::NmeaLine("GPGGA" + std::string(60, ',')), kField},
        {"field of 10,000 characters", kvtest::NmeaLine("GPGGA,123519," + std::string(10000, '1')), kOverlong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNmeaReader reader;
        const std::vector<KvGpsFix> fixes = ParseText(c.line, &reader);
        const CNmeaReader::Counts& n = reader.GetCounts();
        EXPECT_EQ(n.uSentences, c.bin == kAccepted ? 1u : 0u);
        EXPECT_EQ(n.uIgnored, c.bin == kIgnored ? 1u : 0u);
        EXPECT_EQ(n.uBadChecksum, c.bin == kChecksum ? 1u : 0u);
        EXPECT_EQ(n.uBadField, c.bin == kField ? 1u : 0u);
        EXPECT_EQ(n.uOverlong, c.bin == kOverlong ? 1u : 0u);
        EXPECT_EQ(fixes.size(), c.bin == kAccepted ? 1u : 0u);
    }
}

TEST(NmeaReader, WellKnownSentencesDecodeToTheirValues) {
    // The textbook examples of the sentence formats.
    const std::string text =
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
        "$GPGST,123519,0.006,0.023,0.020,273.6,0.023,0.020,0.031*70\r\n";
    CNmeaReader reader;
    const std::vector<KvGpsFix> fixes = ParseText(text, &reader);
    ASSERT_EQ(fixes.size(), 1u);
    const KvGpsFix& f = fixes[0];
    EXPECT_EQ(reader.GetCounts().uSentences, 3u);
    EXPECT_EQ(f.quality, FixQuality::kSingle);
    EXPECT_NEAR(f.dLat, (48 + 7.038 / 60) * kDeg, 1e-12);
    EXPECT_NEAR(f.dLon, (11 + 31.0 / 60) * kDeg, 1e-12);
    EXPECT_NEAR(f.dHeight, 545.4 + 46.9, 1e-9);
    EXPECT_EQ(f.nSatellites, 8);
    EXPECT_DOUBLE_EQ(f.dHdop, 0.9);
    EXPECT_NEAR(f.dSpeed, 22.4 * 1852.0 / 3600.0, 1e-9);
    EXPECT_NEAR(f.dCourse, 84.4 * kDeg, 1e-12);
    EXPECT_EQ(f.nYear * 10000 + f.nMonth * 100 + f.nDay, 19940323);
    // 1994-03-23 is a Wednesday of GPS week 741; GPS was UTC + 9 s then.
    reader.nSetLeapSeconds(9);
    const std::vector<KvGpsFix> again = ParseText(text, &reader);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].nWeek, 741);
    EXPECT_DOUBLE_EQ(again[0].dSecondsOfWeek, 3 * 86400.0 + 12 * 3600 + 35 * 60 + 19 + 9);
    EXPECT_DOUBLE_EQ(f.dSigmaLat, 0.023);
    EXPECT_DOUBLE_EQ(f.dSigmaAlt, 0.031);
    EXPECT_STREQ(strFixQualityName(FixQuality::kRtkFloat), "RTK float");
}

TEST(NmeaReader, RmcAloneGivesPositionAndQualityFromItsMode) {
    struct Case {
        const char* mode;
        FixQuality quality;
    };
    for (const Case& c : std::vector<Case>{{"A", FixQuality::kSingle},
                                           {"D", FixQuality::kDgps},
                                           {"F", FixQuality::kRtkFloat},
                                           {"R", FixQuality::kRtkFixed},
                                           {"E", FixQuality::kNoFix}}) {
        SCOPED_TRACE(c.mode);
        const std::vector<KvGpsFix> fixes = ParseText(kvtest::NmeaLine(
            std::string("GNRMC,101010.50,A,2219.158,N,11410.164,E,0.0,,121226,,,") + c.mode + ",V"));
        ASSERT_EQ(fixes.size(), 1u);
        EXPECT_EQ(fixes[0].quality, c.quality);
        EXPECT_EQ(fixes[0].bHasPosition(), c.quality != FixQuality::kNoFix);
        EXPECT_FALSE(fixes[0].bHas(KvGpsFix::kHeight));
        EXPECT_FALSE(fixes[0].bHas(KvGpsFix::kCourse));  // empty when standing still
    }
}

TEST(NmeaReader, UtcToGpsTimeAroundWeekAndYearEnds) {
    struct Case {
        int y, m, d;
        double tod;
        int leap;
        int week;
        double sow;
    };
    for (const Case& c : std::vector<Case>{
             {1980, 1, 6, 0.0, 0, 0, 0.0},
             {2026, 12, 12, 86400.0 - 18.0, 18, 2449, 0.0},
             {2026, 12, 12, 86400.0 - 18.5, 18, 2448, 604799.5},
             {2016, 12, 31, 86400.0, 17, 1930, 17.0},  // the leap second 23:59:60
             {2024, 2, 29, 3600.25, 18, 2303, 4 * 86400.0 + 3618.25},
         }) {
        int week = -1;
        double sow = -1.0;
        vUtcToGpsTime(c.y, c.m, c.d, c.tod, c.leap, week, sow);
        EXPECT_EQ(week, c.week) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_DOUBLE_EQ(sow, c.sow) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(NmeaSource, ReadsAFileToItsEnd) {
    kvtest::TempDir dir;
    const kvtest::NmeaLog log = kvtest::MakeSurveyLog(22.3, 114.2, 40.0, 40);
    kvtest::WriteFileBytes(dir.native("log.nmea"), log.text);
    CNmeaReader reader;
    ASSERT_TRUE(reader.bOpen(dir.native("log.nmea"))) << reader.strError();
    KvGpsFix fix;
    int n = 0;
    FixRead r;
    while ((r = reader.Next(fix, 1000)) == FixRead::kFix) ++n;
    EXPECT_EQ(r, FixRead::kEnd);
    EXPECT_EQ(n, 40);
    EXPECT_TRUE(reader.strError().empty());
}

TEST(NmeaSource, PathsThatCannotBeOpenedSayWhy) {
    kvtest::TempDir dir;
    struct Case {
        std::string path;
        int baud;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{{dir.native("missing.nmea"), 0, "No such file"},
                                           {dir.path(), 0, "folder"},
                                           {"/dev/null", 1234, "baud"}}) {
        CNmeaReader reader;
        EXPECT_FALSE(reader.bOpen(c.path, c.baud));
        EXPECT_NE(reader.strError().find(c.says), std::string::npos) << reader.strError();
        KvGpsFix fix;
        EXPECT_EQ(reader.Next(fix, 10), FixRead::kError);
    }
}

TEST(NmeaSource, PipeWaitsWithinItsTimeAndEndsWithItsWriter) {
    kvtest::TempDir dir;
    const std::string fifo = dir.native("rover.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CNmeaReader reader;
    ASSERT_TRUE(reader.bOpen(fifo)) << reader.strError();  // no writer yet: does not block
    KvGpsFix fix;
    EXPECT_EQ(reader.Next(fix, 50), FixRead::kTimeout);
    const kvtest::NmeaLog log = kvtest::MakeSurveyLog(22.3, 114.2, 40.0, 5);
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        // The first epoch in two writes, split inside a sentence.
        ASSERT_EQ(::write(fd, log.text.data(), 30), 30);
        ::usleep(20000);
        ASSERT_EQ(::write(fd, log.text.data() + 30, log.text.size() - 30), static_cast<ssize_t>(log.text.size() - 30));
        ::close(fd);
    });
    int n = 0;
    FixRead r;
    while ((r = reader.Next(fix, 5000)) == FixRead::kFix || r == FixRead::kTimeout) n += r == FixRead::kFix;
    writer.join();
    EXPECT_EQ(r, FixRead::kEnd);
    EXPECT_EQ(n, 5);
}

TEST(NmeaSource, SerialDeviceThatVanishesIsAnError) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    CNmeaReader reader;
    ASSERT_TRUE(reader.bOpen(name, 115200)) << reader.strError();
    ::close(slave);
    const kvtest::NmeaLog log = kvtest::MakeSurveyLog(22.3, 114.2, 40.0, 3);
    ASSERT_EQ(::write(master, log.text.data(), log.text.size()), static_cast<ssize_t>(log.text.size()));
    KvGpsFix fix;
    int n = 0;
    FixRead r;
    while ((r = reader.Next(fix, 2000)) == FixRead::kFix) ++n;
    EXPECT_EQ(r, FixRead::kTimeout);  // the third epoch waits for the next one
    EXPECT_EQ(n, 2);
    ::close(master);  // the device goes away
    while ((r = reader.Next(fix, 2000)) == FixRead::kFix) ++n;
    EXPECT_EQ(r, FixRead::kError);
    EXPECT_EQ(n, 3);  // what arrived is still delivered
    EXPECT_NE(reader.strError().find(name), std::string::npos) << reader.strError();
}

}  // namespace

namespace {

// python3-nmea2 reads the same log: every GGA it accepts with a position is
// the position, height and quality of our fix of that time.
TEST(NmeaReader, AgreesWithPynmea2OnTheSurveyLog) {
    kvtest::TempDir dir;
    const kvtest::NmeaLog log = kvtest::MakeSurveyLog(22.3193, 114.1694, 52.31, 400);
    kvtest::WriteFileBytes(dir.native("rover.nmea"), log.text);
    kvtest::WriteFileBytes(dir.native("oracle.py"),
                           "import sys, pynmea2\n"
                           "for line in open(sys.argv[1], encoding='ascii', errors='replace').read().splitlines():\n"
                           "    i = line.rfind('$')\n"
                           "    try:\n"
                           "        m = pynmea2.parse(line[i:], check=True)\n"
                           "    except Exception:\n"
                           "        continue\n"
                           "    if m.sentence_type == 'GGA' and m.latitude and m.gps_qual:\n"
                           "        t = m.timestamp\n"
                           "        tod = t.hour * 3600 + t.minute * 60 + t.second + t.microsecond / 1e6\n"
                           "        print('%.2f %.12f %.12f %.4f %d' % (tod, m.latitude, m.longitude,\n"
                           "              float(m.altitude) + float(m.geo_sep), int(m.gps_qual)))\n");
    int status = -1;
    const std::string out = kvtest::RunCommand(
        "/usr/bin/python3 " + dir.native("oracle.py") + " " + dir.native("rover.nmea") + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    std::map<long long, KvGpsFix> ours;
    for (const KvGpsFix& f : ParseText(log.text)) ours[std::llround(f.dUtcSecondsOfDay * 100)] = f;
    std::istringstream lines(out);
    double tod = 0, lat = 0, lon = 0, h = 0;
    int q = 0, n = 0;
    while (lines >> tod >> lat >> lon >> h >> q) {
        const auto it = ours.find(std::llround(tod * 100));
        ASSERT_NE(it, ours.end()) << tod;
        const KvGpsFix& f = it->second;
        EXPECT_NEAR(f.dLat, lat * kDeg, 1e-12) << tod;
        EXPECT_NEAR(f.dLon, lon * kDeg, 1e-12) << tod;
        EXPECT_NEAR(f.dHeight, h, 1e-9) << tod;
        EXPECT_EQ(f.quality, q == 4 ? FixQuality::kRtkFixed : FixQuality::kRtkFloat) << tod;
        ++n;
    }
    // Every epoch with a position but the one whose GGA has a bad checksum.
    EXPECT_EQ(n, 400 - 20 - 20 - 1);
}

}  // namespace
