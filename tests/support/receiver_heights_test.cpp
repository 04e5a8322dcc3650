// Heights of receiver fixes: a separation the receiver leaves out comes from
// the EGM96 grid as PROJ's cct evaluates it; and the fixes of the receiver
// fixtures agree with gpsd's own decoder, gpsdecode, epoch by epoch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "comm/receiver_fixtures.h"
#include "common/temp_dir.h"
#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/model/fix_point.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

bool Have(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

TEST(ReceiverHeights, MissingSeparationComesFromEgm96AsCctGivesIt) {
    if (!Have("cct")) GTEST_SKIP() << "PROJ's cct is not installed (Debian package proj-bin)";
    struct Place {
        const char* name;
        double lat, lon, aboveSea;
    };
    const std::vector<Place> places = {{"Brussels", 50.840203333, 4.34711, 109.44},
                                       {"Hong Kong", 22.3193, 114.1694, 52.31},
                                       {"Tokai", 35.331746667, 136.671051667, 12.0},
                                       {"south of India (geoid low)", 5.0, 78.0, 3.0},
                                       {"across the date line", -17.8, -179.99, 1.5},
                                       {"beside a pole", 89.9, 10.0, 0.0}};
    std::string input;
    for (const Place& p : places) input += std::to_string(p.lon) + " " + std::to_string(p.lat) + " " + std::to_string(p.aboveSea) + " 0\n";
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("in.txt"), input);
    int status = -1;
    // The inverse vertical grid shift adds the geoid undulation to a height
    // above the geoid.
    std::istringstream out(kvtest::RunCommand(
        "cct -d 6 -I +proj=vgridshift +grids=egm96_15.gtx < '" + dir.native("in.txt") + "'", &status));
    ASSERT_EQ(status, 0);
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        double lon = 0, lat = 0, h = 0, t = 0;
        ASSERT_TRUE(out >> lon >> lat >> h >> t);
        KvGpsFix fix;
        fix.uHas = KvGpsFix::kPosition | KvGpsFix::kAltitude;
        fix.quality = FixQuality::kSingle;
        fix.dLat = p.lat * kDeg;
        fix.dLon = p.lon * kDeg;
        fix.dAltitude = p.aboveSea;
        ASSERT_TRUE(bFillGeoidSeparation(fix));
        EXPECT_TRUE(fix.bHas(KvGpsFix::kHeight | KvGpsFix::kModelSeparation));
        EXPECT_NEAR(fix.dHeight, h, 1e-3);
        EXPECT_NEAR(fix.dGeoidSep, h - p.aboveSea, 1e-3);
    }
}

TEST(ReceiverHeights, OnlyAFixThatLacksTheSeparationIsCompleted) {
    KvGpsFix given;
    given.uHas = KvGpsFix::kPosition | KvGpsFix::kAltitude | KvGpsFix::kHeight;
    given.dLat = 50 * kDeg;
    given.dAltitude = 100.0;
    given.dGeoidSep = 47.0;
    given.dHeight = 147.0;
    KvGpsFix none;  // no height at all
    none.uHas = KvGpsFix::kPosition;
    KvGpsFix nowhere;  // a height above sea level without a position
    nowhere.uHas = KvGpsFix::kAltitude;
    for (KvGpsFix* f : {&given, &none, &nowhere}) {
        const KvGpsFix before = *f;
        EXPECT_FALSE(bFillGeoidSeparation(*f));
        EXPECT_EQ(f->uHas, before.uHas);
        EXPECT_EQ(f->dHeight, before.dHeight);
    }
}

// One TPV report of gpsdecode: time of day in milliseconds, position and
// ellipsoidal height when it gives them.
struct Tpv {
    long long ms = -1;
    bool position = false;
    double lat = 0, lon = 0;
    bool height = false;
    double hae = 0;
};

std::vector<Tpv> GpsdecodeReports(const std::string& path) {
    int status = -1;
    std::istringstream out(kvtest::RunCommand("gpsdecode -j < '" + path + "'", &status));
    std::vector<Tpv> reports;
    for (std::string line; std::getline(out, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("class", "") != "TPV" || !j.contains("time")) continue;
        Tpv t;
        // "YYYY-MM-DDThh:mm:ss.sssZ": the time of day only (gpsd guesses the
        // century of old dates its own way).
        const std::string time = j["time"];
        int hh = 0, mm = 0;
        double ss = 0;
        if (std::sscanf(time.c_str() + 11, "%d:%d:%lf", &hh, &mm, &ss) != 3) continue;
        t.ms = std::llround(((hh * 60 + mm) * 60 + ss) * 1000.0);
        if (j.value("mode", 0) >= 2 && j.contains("lat") && j.contains("lon")) {
            t.position = true;
            t.lat = j["lat"];
            t.lon = j["lon"];
        }
        if (j.contains("altHAE")) {
            t.height = true;
            t.hae = j["altHAE"];
        }
        reports.push_back(t);
    }
    return reports;
}

TEST(ReceiverHeights, FixesAgreeWithGpsdecodeEpochByEpoch) {
    if (!Have("gpsdecode")) GTEST_SKIP() << "gpsd's gpsdecode is not installed (Debian package gpsd-clients)";
    kvtest::TempDir dir;
    for (const kvtest::ReceiverFixture& f : kvtest::ReceiverFixtures()) {
        if (!f.gpsdCompares) continue;
        SCOPED_TRACE(f.name);
        const std::string text = kvtest::FixtureText(f);
        kvtest::WriteFileBytes(dir.native("log.nmea"), text);
        // Our fixes with a position, by time of day, heights completed as the
        // commands complete them.
        std::map<long long, KvGpsFix> ours;
        CNmeaReader reader;
        reader.vFeed(text);
        reader.vEndOfInput();
        for (KvGpsFix fix; reader.bPopFix(fix);) {
            if (!fix.bHas(KvGpsFix::kTimeOfDay) || !fix.bHasPosition()) continue;
            bFillGeoidSeparation(fix);
            ours[std::llround(fix.dUtcSecondsOfDay * 1000.0)] = fix;
        }
        // gpsd may report an epoch more than once as its sentences come in:
        // its last word on each counts.
        std::map<long long, Tpv> theirs;
        for (const Tpv& t : GpsdecodeReports(dir.native("log.nmea")))
            if (t.position) theirs[t.ms] = t;
        for (const auto& [ms, t] : theirs) {
            SCOPED_TRACE("time of day " + std::to_string(ms) + " ms");
            const auto it = ours.find(t.ms);
            ASSERT_NE(it, ours.end()) << "an epoch gpsd reports and we do not";
            const KvGpsFix& g = it->second;
            EXPECT_NEAR(g.dLat / kDeg, t.lat, 1e-7);
            EXPECT_NEAR(g.dLon / kDeg, t.lon, 1e-7);
            ASSERT_EQ(g.bHas(KvGpsFix::kHeight), t.height);
            if (!t.height) continue;
            // gpsd fills a missing separation from its own coarser geoid
            // table: the two models agree within a metre; given ones exactly.
            EXPECT_NEAR(g.dHeight, t.hae, g.bHas(KvGpsFix::kModelSeparation) ? 1.0 : 0.01);
        }
        // gpsd reports an epoch when the sentence it has learnt to be an
        // epoch's last one arrives: nothing for the first epoch of a log, nor
        // for epochs that lack that sentence. Every epoch it does report is
        // one of ours (above), and it reports most of them.
        EXPECT_GE(2 * theirs.size(), ours.size());
    }
}

}  // namespace
