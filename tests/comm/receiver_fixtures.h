// Receiver logs in the forms real receivers send, each built from a few
// single sentences (the checksums are computed here), with the fix expected
// for every epoch. One log per kind of sentence that used to be misread:
//   no height        RMC alone, GGA without altitude, a GGA refused for its
//                    checksum: fixes without a height, never a height of 0
//   no separation    GGA with the geoid separation left empty: a height above
//                    sea level only (the geoid model supplies the rest)
//   untimed          sentences with an empty time field between timed epochs
//   GGA forms        13 fields; an empty quality taken from RMC or GNS, or
//                    single when nothing in the epoch states one
//   GNS and GLL      GNS every epoch with GGA once; per-constellation GNS;
//                    GLL with and without its mode
//   leap seconds     2009 (15 s), 2020 (18 s) and the leap second of 2016
#pragma once
#include <string>
#include <vector>

#include "comm/nmea_log.h"
#include "kvrtk/platform/comm/gps_fix.h"

namespace kvtest {

struct ExpectedFix {
    double utcSeconds;  // of the day; negative for an untimed fix
    FixQuality quality;
    bool position;
    double latDeg, lonDeg;
    enum Height { kNone, kReceiver, kAboveSeaOnly } height;
    double metres;  // ellipsoidal height (kReceiver) or above sea level (kAboveSeaOnly)
    int week = -1;  // GPS week and seconds when the test checks them
    double sow = 0.0;
};

struct ReceiverFixture {
    const char* name;
    // Sentence bodies between "$" and "*"; a leading "!" sends the sentence
    // with a wrong checksum.
    std::vector<std::string> sentences;
    std::vector<ExpectedFix> fixes;
    bool gpsdCompares = true;  // gpsd's decoder reads it as a receiver log
};

inline std::string FixtureText(const ReceiverFixture& f) {
    std::string text;
    for (const std::string& s : f.sentences) {
        if (s[0] != '!') {
            text += NmeaLine(s);
            continue;
        }
        std::string line = NmeaLine(s.substr(1));
        line[line.size() - 3] = line[line.size() - 3] == '0' ? '1' : '0';  // a wrong last checksum digit
        text += line;
    }
    return text;
}

inline const std::vector<ReceiverFixture>& ReceiverFixtures() {
    using F = FixQuality;
    using H = ExpectedFix;
    static const std::vector<ReceiverFixture> fixtures = [] {
        std::vector<ReceiverFixture> all;
        const double latA = 35 + 19.9048 / 60, lonA = 136 + 40.2631 / 60;
        all.push_back({"no height",
                       {"GPRMC,045849.000,A,3519.9048,N,13640.2631,E,0.10,92.17,270705,,",
                        "GPGGA,045850.000,3519.9048,N,13640.2631,E,1,05,1.2,,M,,M,,",
                        "GPRMC,045850.000,A,3519.9048,N,13640.2631,E,0.10,92.17,270705,,",
                        "!GPGGA,045851.000,3519.9048,N,13640.2631,E,1,05,1.2,52.0,M,37.0,M,,",
                        "GPRMC,045851.000,A,3519.9048,N,13640.2631,E,0.10,92.17,270705,,",
                        "GPGGA,045852.000,3519.9048,N,13640.2631,E,1,05,1.2,52.0,M,37.0,M,,",
                        "GPRMC,045852.000,A,3519.9048,N,13640.2631,E,0.10,92.17,270705,,"},
                       {{17929, F::kSingle, true, latA, lonA, H::kNone, 0},
                        {17930, F::kSingle, true, latA, lonA, H::kNone, 0},
                        {17931, F::kSingle, true, latA, lonA, H::kNone, 0},
                        {17932, F::kSingle, true, latA, lonA, H::kReceiver, 89.0}}});
        const double latB = 50 + 50.4122 / 60, lonB = 4 + 20.8266 / 60;
        all.push_back({"no separation",
                       {"GPGGA,105153.71,5050.4122,N,00420.8266,E,1,04,2.25,109.44,M,,M,,",
                        "GPRMC,105153.71,A,5050.4122,N,00420.8266,E,0.10,92.17,120326,,",
                        "GPGGA,105154.71,5050.4122,N,00420.8266,E,1,04,2.25,109.44,M,,M,,",
                        "GPRMC,105154.71,A,5050.4122,N,00420.8266,E,0.10,92.17,120326,,",
                        "GPGGA,105155.71,5050.4122,N,00420.8266,E,1,04,2.25,109.44,M,,M,,",
                        "GPRMC,105155.71,A,5050.4122,N,00420.8266,E,0.10,92.17,120326,,"},
                       {{39113.71, F::kSingle, true, latB, lonB, H::kAboveSeaOnly, 109.44},
                        {39114.71, F::kSingle, true, latB, lonB, H::kAboveSeaOnly, 109.44},
                        {39115.71, F::kSingle, true, latB, lonB, H::kAboveSeaOnly, 109.44}}});
        all.push_back({"untimed",
                       {"GPGGA,101500.00,5050.4122,N,00420.8266,E,1,08,1.0,109.44,M,45.30,M,,",
                        "GPRMC,101500.00,A,5050.4122,N,00420.8266,E,0.10,92.17,120326,,",
                        "GPGGA,,,,,,0,,,,,,,,",
                        "GPGGA,101501.00,5050.4122,N,00420.8266,E,1,08,1.0,109.44,M,45.30,M,,",
                        "GPRMC,101501.00,A,5050.4122,N,00420.8266,E,0.10,92.17,120326,,",
                        "GPRMC,,V,,,,,,,,,,N",
                        "GPGGA,101502.00,5050.4122,N,00420.8266,E,1,08,1.0,109.44,M,45.30,M,,",
                        "GPRMC,101502.00,A,5050.4122,N,00420.8266,E,0.10,92.17,120326,,",
                        "GPGGA,101503.00,5050.4122,N,00420.8266,E,1,08,1.0,109.44,M,45.30,M,,",
                        "GPRMC,101503.00,A,5050.4122,N,00420.8266,E,0.10,92.17,120326,,"},
                       {{36900, F::kSingle, true, latB, lonB, H::kReceiver, 154.74},
                        {-1, F::kNoFix, false, 0, 0, H::kNone, 0},
                        {36901, F::kSingle, true, latB, lonB, H::kReceiver, 154.74},
                        {-1, F::kNoFix, false, 0, 0, H::kNone, 0},
                        {36902, F::kSingle, true, latB, lonB, H::kReceiver, 154.74},
                        {36903, F::kSingle, true, latB, lonB, H::kReceiver, 154.74}}});
        const double latC = 50 + 12.7908 / 60, lonC = -(8 + 6.8796 / 60);
        all.push_back({"GGA forms",
                       {"GPGGA,130711,5012.790800,N,00806.879600,W,2,,,,,,,",
                        "GPRMC,130711,A,5012.790800,N,00806.879600,W,0.0,,120326,,,D",
                        "GPGGA,130712,5012.790800,N,00806.879600,W,,08,1.0,100.00,M,52.00,M,,",
                        "GPRMC,130712,A,5012.790800,N,00806.879600,W,0.0,,120326,,,D",
                        "GPGGA,130713,5012.790800,N,00806.879600,W,,16,0.7,100.00,M,52.00,M,,",
                        "GNGNS,130713,5012.790800,N,00806.879600,W,RR,16,0.7,100.00,52.00,,",
                        "GPGGA,130714,5012.790800,N,00806.879600,W,,16,0.7,100.00,M,52.00,M,,",
                        "GPRMC,130714,A,5012.790800,N,00806.879600,W,0.0,,120326,,,F",
                        "GPGGA,130715,5012.790800,N,00806.879600,W,,16,0.7,100.00,M,52.00,M,,",
                        "GPGGA,130716,5012.790800,N,00806.879600,W,4,16,0.7,100.00,M,52.00,M,,",
                        "GPRMC,130716,A,5012.790800,N,00806.879600,W,0.0,,120326,,,R"},
                       {{47231, F::kDgps, true, latC, lonC, H::kNone, 0},
                        {47232, F::kDgps, true, latC, lonC, H::kReceiver, 152.0},
                        {47233, F::kRtkFixed, true, latC, lonC, H::kReceiver, 152.0},
                        {47234, F::kRtkFloat, true, latC, lonC, H::kReceiver, 152.0},
                        // A GGA that states no quality, and nothing else in its
                        // epoch that does: its position is an autonomous one.
                        {47235, F::kSingle, true, latC, lonC, H::kReceiver, 152.0},
                        {47236, F::kRtkFixed, true, latC, lonC, H::kReceiver, 152.0}}});
        {
            ReceiverFixture f{"GNS and GLL", {}, {}};
            const double lat = 22 + 19.158 / 60, lon = 114 + 10.164 / 60;
            f.sentences.push_back("GPGGA,120000.00,2219.1580,N,11410.1640,E,4,22,0.6,52.31,M,-2.88,M,1.0,0031");
            f.sentences.push_back("GNRMC,120000.00,A,2219.1580,N,11410.1640,E,0.0,,120326,,,R");
            f.fixes.push_back({43200, F::kRtkFixed, true, lat, lon, H::kReceiver, 49.43});
            for (int s = 0; s < 10; ++s) {
                char gns[160], own[96];
                std::snprintf(gns, sizeof gns, "GNGNS,1200%02d.00,2219.1580,N,11410.1640,E,%s,22,0.6,52.31,-2.88,,",
                              s, s % 3 == 2 ? "FFNN" : "RRNN");
                std::snprintf(own, sizeof own, "GPGNS,1200%02d.00,,,,,,12,,,,1.0,0031", s);
                f.sentences.push_back(gns);
                f.sentences.push_back(own);
                if (s > 0)
                    f.fixes.push_back({43200.0 + s, s % 3 == 2 ? F::kRtkFloat : F::kRtkFixed, true, lat, lon,
                                       H::kReceiver, 49.43});
            }
            const double latG = 22 + 19.159 / 60, lonG = 114 + 10.165 / 60;
            f.sentences.push_back("GPGLL,2219.1590,N,11410.1650,E,120010.00,A,A");
            f.sentences.push_back("GPGLL,2219.1590,N,11410.1650,E,120011.00,A,D");
            f.sentences.push_back("GPGLL,2219.1590,N,11410.1650,E,120012.00,V,N");
            f.sentences.push_back("GPGLL,2219.1590,N,11410.1650,E,120013.00,A");
            f.fixes.push_back({43210, F::kSingle, true, latG, lonG, H::kNone, 0});
            f.fixes.push_back({43211, F::kDgps, true, latG, lonG, H::kNone, 0});
            f.fixes.push_back({43212, F::kNoFix, false, 0, 0, H::kNone, 0});
            f.fixes.push_back({43213, F::kSingle, true, latG, lonG, H::kNone, 0});
            all.push_back(f);
        }
        {
            // GPS week and seconds worked out from the calendar by hand:
            // 2009-06-01 is day 10739 after 1980-01-06, 2020-03-18 day 14682.
            ReceiverFixture f{"leap seconds", {}, {}};
            f.sentences = {"GPRMC,120000.00,A,2219.1580,N,11410.1640,E,0.0,,010609,,,A",
                           "GPRMC,133901.50,A,2219.1580,N,11410.1640,E,0.0,,180320,,,A",
                           "GPRMC,235959.00,A,2219.1580,N,11410.1640,E,0.0,,311216,,,A",
                           "GPRMC,235960.00,A,2219.1580,N,11410.1640,E,0.0,,311216,,,A",
                           "GPRMC,000000.00,A,2219.1580,N,11410.1640,E,0.0,,010117,,,A"};
            const double lat = 22 + 19.158 / 60, lon = 114 + 10.164 / 60;
            f.fixes = {{43200, F::kSingle, true, lat, lon, H::kNone, 0, 1534, 129615.0},
                       {49141.5, F::kSingle, true, lat, lon, H::kNone, 0, 2097, 308359.5},
                       {86399, F::kSingle, true, lat, lon, H::kNone, 0, 1930, 16.0},
                       {86400, F::kSingle, true, lat, lon, H::kNone, 0, 1930, 17.0},
                       {0, F::kSingle, true, lat, lon, H::kNone, 0, 1930, 18.0}};
            f.gpsdCompares = false;  // dates years apart, and a second 60
            all.push_back(f);
        }
        return all;
    }();
    return fixtures;
}

}  // namespace kvtest
