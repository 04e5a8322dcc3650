// The receiver's frame, the site and the epoch: jobs made with them convert
// like PROJ's own operation, 200 points each, to 1 mm on the grid and back.
// Also the Helmert steps that PROJ runs backwards inside a chain, the grid
// that a job needs and this machine lacks, and the refusal of a datum that
// PROJ cannot reach from WGS 84.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

constexpr int kPoints = 200;
constexpr double kTolerance = 1e-3;  // metres
constexpr double kMetresPerDegree = 111320.0;


struct Area {
    double west = 0, east = 0, south = 0, north = 0;
};

bool ParseArea(const std::string& out, Area& a) {
    const auto at = out.find("area of use: ");
    return at != std::string::npos &&
           std::sscanf(out.c_str() + at, "area of use: %lf to %lf east, %lf to %lf north", &a.west, &a.east, &a.south,
                       &a.north) == 4;
}

// Points, seeded alike on every run: within radiusKm of a site, or (radius
// 0) over an area kept 2% away from its edges.
std::vector<std::pair<double, double>> Points(double lat, double lon, double radiusKm, const Area& area) {
    unsigned seed = 2718281u;
    auto uniform = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xFFFFFF) / double(0xFFFFFF);
    };
    std::vector<std::pair<double, double>> points;
    while (static_cast<int>(points.size()) < kPoints) {
        if (radiusKm > 0) {
            const double r = radiusKm * 1000 * std::sqrt(uniform()), a = uniform() * 2 * M_PI;
            points.emplace_back(lat + r * std::cos(a) / kMetresPerDegree,
                                lon + r * std::sin(a) / (kMetresPerDegree * std::cos(lat * M_PI / 180)));
        } else {
            const double mx = (area.east - area.west) * 0.02, my = (area.north - area.south) * 0.02;
            points.emplace_back(area.south + my + uniform() * (area.north - area.south - 2 * my),
                                area.west + mx + uniform() * (area.east - area.west - 2 * mx));
        }
    }
    return points;
}

std::string Lines(const std::vector<std::pair<double, double>>& points, const std::string& tail) {
    std::string text;
    char line[120];
    for (const auto& p : points) {
        std::snprintf(line, sizeof line, "%.10f %.10f 50%s\n", p.first, p.second, tail.c_str());
        text += line;
    }
    return text;
}

// PROJ run on the points (stdin from a file; the command reads it).
std::vector<std::vector<double>> Proj(const kvtest::TempDir& home, const std::string& command,
                                      const std::string& input) {
    kvtest::WriteFileBytes(home.native(".proj"), input);
    return kvtest::NumberRows(kvtest::RunCommand("PROJ_NETWORK=OFF " + command + " < '" + home.native(".proj") + "'"));
}

// Worst horizontal distance between our grid values (north, east) and PROJ's.
double WorstGrid(const std::vector<std::vector<double>>& ours, const std::vector<std::vector<double>>& theirs,
                 bool eastFirst) {
    double worst = 0;
    if (ours.size() != theirs.size()) return HUGE_VAL;
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i].size() < 2 || theirs[i].size() < 2) return HUGE_VAL;
        const double north = eastFirst ? theirs[i][1] : theirs[i][0];
        const double east = eastFirst ? theirs[i][0] : theirs[i][1];
        worst = std::fmax(worst, std::hypot(ours[i][0] - north, ours[i][1] - east));
    }
    return worst;
}

// Our grid values back to the frame: the points we started from, to 1 mm.
double WorstBack(const std::vector<std::vector<double>>& back, const std::vector<std::pair<double, double>>& points) {
    double worst = 0;
    if (back.size() != points.size()) return HUGE_VAL;
    for (size_t i = 0; i < back.size(); ++i) {
        if (back[i].size() < 2) return HUGE_VAL;
        const double dn = (back[i][0] - points[i].first) * kMetresPerDegree;
        const double de = (back[i][1] - points[i].second) * kMetresPerDegree * std::cos(points[i].first * M_PI / 180);
        worst = std::fmax(worst, std::hypot(dn, de));
    }
    return worst;
}

std::string GridLines(const std::vector<std::vector<double>>& grid, const std::string& tail) {
    std::string text;
    char line[120];
    for (const auto& g : grid) {
        if (g.size() < 3) continue;
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f%s\n", g[0], g[1], g[2], tail.c_str());
        text += line;
    }
    return text;
}

struct FrameCase {
    const char* code;
    const char* options;        // of `kvrtk new`
    const char* expectTaken;    // a piece of the transformation `new` reports
    double siteLat, siteLon, radiusKm;  // where the points lie; radius 0: the system's area of use
    const char* epoch;          // the points' epoch column, or ""
    const char* oracle;         // PROJ command from the frame's latitude, longitude to the system
    bool eastFirst;             // PROJ's output order
};

// PROJ_DATA is PROJ's own here: the grids that proj-data installs are found.
const FrameCase kCases[] = {
    {"4547", "--fix-frame EPSG:4490", "none (the frame's datum, China 2000)", 0, 0, 0, "",
     "cs2cs -f %.6f EPSG:4490 EPSG:4547", false},
    {"23031", "--site 41.39,2.17", "ED50 to WGS 84 (28)", 41.39, 2.17, 20, "", "cs2cs -f %.6f EPSG:4326 EPSG:23031",
     true},
    // cs2cs from WGS 84 takes NTF's Helmert for the Paris-meridian system;
    // the grid operation at the site is PROJ's "WGS 84 to NTF (3)" followed
    // by the system's projection, run here as the same pipeline.
    {"27572", "--site 48.85,2.35", "ntf_r93", 48.85, 2.35, 20, "",
     "cct -d 6 +proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg +xy_out=rad "
     "+step +inv +proj=hgridshift +grids=fr_ign_ntf_r93.tif +step +proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 "
     "+k_0=0.99987742 +x_0=600000 +y_0=2200000 +ellps=clrk80ign +pm=paris",
     true},
    {"31467", "--site 50.1,8.7", "BETA2007", 50.1, 8.7, 20, "", "cs2cs -f %.6f EPSG:4326 EPSG:31467", false},
    // cs2cs runs PROJ's time-dependent operation ("ITRF2014 to ETRF2014 (2)")
    // at each point's epoch, the fourth column.
    {"25832", "--fix-frame EPSG:7912@2026.9", "ITRF2014 to ETRF2014", 50.1, 8.7, 150, " 2020.0",
     "cs2cs -f %.6f EPSG:7912 EPSG:25832", true},
    {"25832", "--fix-frame EPSG:7912@2026.9", "ITRF2014 to ETRF2014", 50.1, 8.7, 150, " 2026.9",
     "cs2cs -f %.6f EPSG:7912 EPSG:25832", true},
};

}  // namespace

TEST(ReceiverFrame, ConvertsLikePrecisionProjBothWays) {
    kvtest::TempDir home;
    int n = 0;
    for (const FrameCase& c : kCases) {
        SCOPED_TRACE(std::string("EPSG:") + c.code + " " + c.options + c.epoch);
        const std::string job = home.native("f" + std::to_string(n++) + ".rpb");
        const kvtest::KvrtkResult made = kvtest::RunKvrtk(home, "new '" + job + "' --epsg " + c.code + " " + c.options);
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_NE(made.out.find(c.expectTaken), std::string::npos) << made.out;
        EXPECT_EQ(made.err, "");  // the same datum, a site or a frame: no warning
        Area area;
        ASSERT_TRUE(ParseArea(made.out, area)) << made.out;
        const auto points = Points(c.siteLat, c.siteLon, c.radiusKm, area);
        const std::string input = Lines(points, c.epoch);

        const kvtest::KvrtkResult ours = kvtest::RunKvrtk(home, "convert '" + job + "'", input);
        ASSERT_EQ(ours.status, 0) << ours.err;
        const auto grid = kvtest::NumberRows(ours.out);
        const double worst = WorstGrid(grid, Proj(home, c.oracle, input), c.eastFirst);
        EXPECT_LE(worst, kTolerance);

        const kvtest::KvrtkResult back = kvtest::RunKvrtk(home, "convert '" + job + "' --inverse", GridLines(grid, c.epoch));
        ASSERT_EQ(back.status, 0) << back.err;
        const double worstBack = WorstBack(kvtest::NumberRows(back.out), points);
        EXPECT_LE(worstBack, kTolerance);
        std::printf("EPSG:%s %s%s: grid %.2e m from PROJ, back %.2e m\n", c.code, c.options, c.epoch, worst, worstBack);
    }
}

// The epoch of a line, or --epoch for all lines, moves a point of a
// time-dependent job by the plate's drift; a static job ignores it.
TEST(ReceiverFrame, EpochColumnAndOptionAgree) {
    kvtest::TempDir home;
    const std::string job = home.native("t.rpb");
    ASSERT_EQ(kvtest::RunKvrtk(home, "new '" + job + "' --epsg 25832 --fix-frame EPSG:7912@2026.9").status, 0);
    const auto own = kvtest::NumberRows(kvtest::RunKvrtk(home, "convert '" + job + "'", "50.1 8.7 100 2020.0\n50.1 8.7 100\n").out);
    const auto all = kvtest::NumberRows(kvtest::RunKvrtk(home, "convert '" + job + "' --epoch 2020.0", "50.1 8.7 100\n").out);
    ASSERT_EQ(own.size(), 2u);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(own[0], all[0]);
    // Some 2.5 cm a year: 6.9 years apart, between 10 and 30 cm.
    const double drift = std::hypot(own[0][0] - own[1][0], own[0][1] - own[1][1]);
    EXPECT_GT(drift, 0.10);
    EXPECT_LT(drift, 0.30);

    const std::string fixedJob = home.native("s.rpb");
    ASSERT_EQ(kvtest::RunKvrtk(home, "new '" + fixedJob + "' --epsg 25832").status, 0);
    // The frame is kept in a table of its own, which a job without a frame
    // of its own does not have: older programs see the tables they know.
    EXPECT_EQ(kvtest::RunCommand("sqlite3 '" + home.native("t.db") + "' 'select Db_Frame_Code, Db_Frame_Epoch from "
                                 "Table_Datum_Frame'"),
              "EPSG:7912|2026.9\n");
    EXPECT_EQ(kvtest::RunCommand("sqlite3 '" + home.native("s.db") + "' .tables | grep -c Table_Datum_Frame || true"),
              "0\n");
    EXPECT_EQ(kvtest::RunKvrtk(home, "convert '" + fixedJob + "'", "50.1 8.7 100 2020.0\n").out,
              kvtest::RunKvrtk(home, "convert '" + fixedJob + "'", "50.1 8.7 100\n").out);
    // A fourth column that is not a year is refused for that line alone.
    const kvtest::KvrtkResult bad = kvtest::RunKvrtk(home, "convert '" + job + "'", "50.1 8.7 100 soon\n50.1 8.7 100\n");
    EXPECT_EQ(bad.status, 1);
    const auto lines = kvtest::NumberRows(bad.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].empty());
    EXPECT_EQ(lines[1].size(), 3u);
}

// A job whose operation needs a grid converts nothing where the grid is
// missing, and says which grid; info says so too.
TEST(ReceiverFrame, MissingGridRefusesNamingIt) {
    kvtest::TempDir home;
    kvtest::TempDir bare;
    kvtest::RunCommand("ln -s \"$(projinfo --searchpaths | tail -n 1)/proj.db\" '" + bare.native("proj.db") + "'");
    const std::string job = home.native("g.rpb");
    ASSERT_EQ(kvtest::RunKvrtk(home, "new '" + job + "' --epsg 27572 --site 48.85,2.35").status, 0);
    const std::string hidden = "PROJ_DATA='" + bare.path() + "' ";
    kvtest::WriteFileBytes(home.native(".in"), "48.85 2.35 50\n");
    int status = 0;
    const std::string out = kvtest::RunCommand("KVRTK_HOME='" + home.path() + "' " + hidden + "'" KVRTK_BIN
                                               "' convert '" + job + "' < '" + home.native(".in") + "' 2>'" +
                                               home.native(".err") + "'",
                                               &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(out, "");
    const std::string err = kvtest::ReadFileBytes(home.native(".err"));
    EXPECT_NE(err.find("ntf_r93"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::string info = kvtest::RunCommand("KVRTK_HOME='" + home.path() + "' " + hidden + "'" KVRTK_BIN
                                                "' info '" + job + "' 2>/dev/null");
    EXPECT_NE(info.find("ntf_r93"), std::string::npos) << info;
    // With the grid where PROJ looks, the same job converts.
    EXPECT_EQ(kvtest::RunKvrtk(home, "convert '" + job + "'", "48.85 2.35 50\n").status, 0);
}

// A datum that PROJ cannot reach from WGS 84: one line that says so and the
// ways out, no size that was never measured; the frame of its own datum is
// taken without --no-datum-shift.
TEST(ReceiverFrame, NoTransformationSaysSoAndTheWaysOut) {
    kvtest::TempDir home;
    const kvtest::KvrtkResult refused = kvtest::RunKvrtk(home, "new '" + home.native("c.rpb") + "' --epsg 4547");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    for (const char* piece : {"PROJ knows no transformation from China 2000 to WGS 84", "--fix-frame EPSG:4490",
                              "--no-datum-shift"})
        EXPECT_NE(refused.err.find(piece), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("metres"), std::string::npos) << refused.err;
    EXPECT_EQ(kvtest::ReadFileBytes(home.native("c.rpb")), "");

    const std::string job = home.native("k.rpb");
    const kvtest::KvrtkResult made = kvtest::RunKvrtk(home, "new '" + job + "' --epsg 4547 --fix-frame EPSG:4490 --geoid egm96");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string info = kvtest::RunKvrtk(home, "info '" + job + "'").out;
    EXPECT_NE(info.find("receiver's frame: China Geodetic Coordinate System 2000 (EPSG:4490)"), std::string::npos)
        << info;
    EXPECT_NE(info.find("geoid: egm96_15.gtx (heights are orthometric)"), std::string::npos) << info;

    // Options given wrongly are usage errors; a frame PROJ does not know fails.
    for (const char* bad : {"--fix-frame EPSG:x", "--fix-frame 4490@", "--site 91,0", "--site 41", "--geoid ''"})
        EXPECT_EQ(kvtest::RunKvrtk(home, "new '" + home.native("u.rpb") + "' --epsg 4547 " + bad).status, 2) << bad;
    EXPECT_EQ(kvtest::RunKvrtk(home, "new '" + home.native("u.rpb") + "' --system UTM50N --site 41,2").status, 2);
    const kvtest::KvrtkResult unknown =
        kvtest::RunKvrtk(home, "new '" + home.native("u.rpb") + "' --epsg 4547 --fix-frame EPSG:27700");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("not a geographic"), std::string::npos) << unknown.err;
}

// A Helmert step that PROJ runs backwards inside a chain ("Inverse of A to
// B") is taken backwards too: each family converts like PROJ's same
// operation, run with cct from WGS 84 to the system's geodetic datum and
// projected by cs2cs (a conversion, no datum step), to 1 mm.
TEST(ReceiverFrame, InvertedHelmertStepsMatchProjsOperation) {
    struct Family {
        const char* code;
        const char* base;  // the system's geodetic datum
        bool eastFirst;
    };
    const Family families[] = {{"6991", "6990", true}, {"8909", "8907", true}, {"9476", "9470", true},
                               {"8908", "8907", true}};
    kvtest::TempDir home;
    for (const Family& f : families) {
        SCOPED_TRACE(std::string("EPSG:") + f.code);
        const std::string job = home.native(std::string("h") + f.code + ".rpb");
        const kvtest::KvrtkResult made = kvtest::RunKvrtk(home, "new '" + job + "' --epsg " + f.code);
        ASSERT_EQ(made.status, 0) << made.err;
        // The operation `new` took, by name, and PROJ's pipeline of it.
        const auto at = made.out.find("datum transformation: ");
        ASSERT_NE(at, std::string::npos);
        std::string name = made.out.substr(at + 22, made.out.find(", accuracy", at) - at - 22);
        const auto code = name.rfind(" (");
        if (code != std::string::npos && name.find(':', code) != std::string::npos) name.resize(code);
        const std::string listing = kvtest::RunCommand("projinfo -s EPSG:" + std::string(f.base) +
                                                       " -t EPSG:4326 -o PROJ --single-line --spatial-test intersects "
                                                       "2>/dev/null");
        const auto named = listing.find(", " + name + ", ");
        ASSERT_NE(named, std::string::npos) << name << "\n" << listing;
        // The operation's own PROJ string (two steps that cancel come out as
        // +proj=noop).
        const auto header = listing.find("PROJ string:\n", named);
        ASSERT_NE(header, std::string::npos);
        const auto pipe = header + 13;
        const std::string pipeline = listing.substr(pipe, listing.find('\n', pipe) - pipe);
        ASSERT_EQ(pipeline.rfind("+proj=", 0), 0u) << pipeline;

        Area area;
        ASSERT_TRUE(ParseArea(made.out, area)) << made.out;
        const auto points = Points(0, 0, 0, area);
        const std::string input = Lines(points, "");
        const kvtest::KvrtkResult ours = kvtest::RunKvrtk(home, "convert '" + job + "'", input);
        ASSERT_EQ(ours.status, 0) << ours.err;
        std::string local;
        for (const auto& row : Proj(home, "cct -d 12 -I " + pipeline, input)) {
            ASSERT_GE(row.size(), 3u);
            char line[120];
            std::snprintf(line, sizeof line, "%.12f %.12f %.6f\n", row[0], row[1], row[2]);
            local += line;
        }
        const auto theirs = Proj(home, "cs2cs -f %.6f EPSG:" + std::string(f.base) + " EPSG:" + f.code, local);
        const double worst = WorstGrid(kvtest::NumberRows(ours.out), theirs, f.eastFirst);
        EXPECT_LE(worst, kTolerance);
        std::printf("EPSG:%s (%s): grid %.2e m from PROJ\n", f.code, name.c_str(), worst);
    }
}
