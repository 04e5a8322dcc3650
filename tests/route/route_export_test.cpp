// The DaoHeng and SiWei exports of the fixture route: exact bytes, every
// distance and angle they carry checked against the route's coordinates, no
// route point lost, and the failure paths.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/route.h"
#include "route/route_fixture.h"

namespace {

using routetest::Route;
using routetest::RoutePoint;
using routetest::WriteRouteFile;

// Expected export bytes come from the route folder of the test data directory, so any change to
// the exporter's formatting fails the byte tests until those files are updated.
std::string Golden(const char* name) { return kvtest::ReadFileBytes(std::string(KVRTK_TEST_DATA) + "/route/" + name); }

// getline drops the empty piece after a final newline, so text ending in "\n" gives no empty last
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Empty middle fields are kept and a trailing comma adds none; "3,1,,x" gives {"3", "1", "", "x"}.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    return fields;
}

// Cuts decimal degrees to d.mmss with the seconds truncated. The small epsilons keep an exact
// minute from falling one short. 53.1301° gives d 53, minutes 7.806 so m 7, seconds 48.4 so s 48,
// and the result is 53.0748.
double Sexagesimal(double degrees) {
    const double d = std::floor(degrees + 1e-12);
    const double m = std::floor((degrees - d) * 60 + 1e-10);
    const double s = std::floor(((degrees - d) * 60 - m) * 60 + 1e-7);
    return d + m / 100 + s / 10000;
}

// The fixture without the repeated name, in reading order.
std::vector<RoutePoint> Points() {
    // The lower-case "j01-004" duplicates "J01-004", and the reader reports it and keeps it out.
    // The exports therefore carry one point fewer than the fixture, and the case-sensitive compare
    // leaves the upper-case one in.
    std::vector<RoutePoint> out;
    for (const RoutePoint& p : Route())
        if (std::string(p.name) != "j01-004") out.push_back(p);
    return out;
}

// Holds only for this fixture, where J1 to J4 are the only names of four characters or fewer. It
// is not IsStake, which rejects "Z1" and "J1A".
bool IsPile(const RoutePoint& p) { return std::string(p.name).size() <= 4; }

class RouteExport : public ::testing::Test {
protected:
    // Each test gets a fresh directory and the fixture route. Mode 0 starts the route over rather
    // than adding to it.
    void SetUp() override {
        route.vReadDHPTArray(WriteRouteFile(dir), 0);
        // Clears the repeated-name prompt raised by the read, so tests that count messages see
        // only what the export says.
        kvtest::ClearMessages();
    }
    // The tests below treat an empty result as "file not written".
    std::string Out(const char* name) { return kvtest::ReadFileBytes(dir.native(name)); }

    kvtest::TempDir dir;
    CDaoHengGraph route;
};

TEST_F(RouteExport, DaoHengBytes) {
    // Switches on the annotation output; the .ind file is written only with it.
    route.m_nAnnotate = 1;
    // The extension of the given name is replaced, so "fixture.xyz" yields fixture.org, .txt and
    // .ind. Record numbers start at 1.
    route.vExport(dir.file(L"fixture.xyz"), 1);
    ASSERT_TRUE(route.bLastExportOk());
    EXPECT_EQ(Out("fixture.org"), Golden("fixture.org"));
    EXPECT_EQ(Out("fixture.txt"), Golden("fixture.txt"));
    EXPECT_EQ(Out("fixture.ind"), Golden("fixture.ind"));
    EXPECT_TRUE(kvtest::Messages().empty());
}

TEST_F(RouteExport, SiWeiBytes) {
    // Writes fixture.dat and fixture.med beside the given base name.
    route.vExportSiWei(dir.file(L"fixture.xyz"));
    ASSERT_TRUE(route.bLastExportOk());
    EXPECT_EQ(Out("fixture.dat"), Golden("fixture.dat"));
    EXPECT_EQ(Out("fixture.med"), Golden("fixture.med"));
}

// Every station and feature record of the profile against the coordinates.
TEST_F(RouteExport, DaoHengDistancesAndAnglesFromTheCoordinates) {
    // The record number in field 1 keys feature records ("3" and "~"). The station name keys pile
    // records ("%"). "q" lines hold the turning angles.
    route.vExport(dir.file(L"route"), 1);
    std::map<std::string, std::vector<std::string>> records;  // record number or station name
    std::vector<std::string> turns;
    for (const std::string& line : Lines(Out("route.org"))) {
        const auto f = Fields(line);
        if (f[0] == "3" || f[0] == "~" || f[0] == "%") records[f[1]] = f;
        if (f[0] == "q") turns.push_back(line);
    }
    std::map<std::string, std::string> index;
    // Each .txt line is "feature name,record number", which links a feature to its record in the
    // .org file.
    for (const std::string& line : Lines(Out("route.txt"))) {
        const auto f = Fields(line);
        index[f[0]] = f[1];
    }
    const auto points = Points();
    std::vector<RoutePoint> piles;
    for (const RoutePoint& p : points)
        if (IsPile(p)) piles.push_back(p);
    // The loop starts at 1 because J1 has no earlier pile. checked counts every later point, so
    // none can be skipped without notice.
    size_t prevPile = 0, checked = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const RoutePoint& p = points[i];
        const std::string name = p.name;
        SCOPED_TRACE(name);
        const RoutePoint& prev = piles[prevPile];
        // Distance and height difference are taken from the last pile, not the last point. The
        // difference is the pile's height minus the point's, at four decimals, compared as text.
        // J1 at 0 and Z1 at 1 give "-1.0000".
        const double d = std::hypot(p.x - prev.x, p.y - prev.y);
        char dh[32];
        std::snprintf(dh, sizeof dh, "%.4f", prev.h - p.h);
        // Pile records carry the distance in field 5 and the height difference in field 6. Moving
        // prevPile on makes the following features measure from this pile, which relies on piles
        // coming in route order.
        if (IsPile(p)) {
            ASSERT_TRUE(records.count(name));
            EXPECT_NEAR(std::stod(records[name][5]), d, 5e-5);
            EXPECT_EQ(records[name][6], dh);
            ++prevPile;
            ++checked;
            continue;
        }
        ASSERT_TRUE(index.count(name)) << "not in the index file";
        const std::string key = index[name];
        // The added pile "J02-z1" is found through the index like a feature, but its record has
        // the distance in field 5. Only the distance is checked.
        if (name.find("-z") != std::string::npos) {
            ASSERT_TRUE(records.count(key));
            EXPECT_NEAR(std::stod(records[key][5]), d, 5e-5);
            ++checked;
            continue;
        }
        ASSERT_TRUE(records.count(key));
        const auto& r = records[key];
        // Feature records carry the distance in field 4, the height difference in field 5 and the
        // angle in field 2.
        EXPECT_NEAR(std::stod(r[4]), d, 5e-5);
        EXPECT_EQ(r[5], dh);
        // The pile line runs to the next pile, or carries on past the last one.
        double nx, ny;
        // After the last pile the line is the last leg mirrored through it. With J3 at (1160,2080)
        // and J4 at (1260,2080) it aims at (1360,2080).
        if (prevPile + 1 < piles.size()) {
            nx = piles[prevPile + 1].x;
            ny = piles[prevPile + 1].y;
        } else {
            nx = 2 * prev.x - piles[prevPile - 1].x;
            ny = 2 * prev.y - piles[prevPile - 1].y;
        }
        // A negative cross product means the left side, giving an angle below 180. A point within
        // the offset limit of the line counts as on it.
        const double ux = nx - prev.x, uy = ny - prev.y, vx = p.x - prev.x, vy = p.y - prev.y;
        const double cross = ux * vy - uy * vx;
        const double offset = std::fabs(cross) / std::hypot(ux, uy);
        // Character 7 is the feature letter, as in "J01-005l0". Names shorter than eight
        // characters get 0. Letter 'f' uses the 0.3 m limit, like sum, and the rest use 1 m, like
        // sum1.
        const char letter = name.size() > 7 ? name[7] : 0;
        const double limit = letter == 'f' ? 0.3 : 1.0;
        double degrees = 180;
        if (offset > limit) {
            const double a = std::asin(offset / d) * 180 / 3.1415926;
            degrees = cross > 0 ? 180 + a : 180 - a;
        }
        if (std::string("vglkhpr").find(letter) != std::string::npos && letter && std::fabs(degrees - 180) <= 10)
            degrees = 180;
        // Crossings, ditches and roads are recorded on the pile line.
        if (std::string("vglkhpr").find(letter) != std::string::npos && letter) {
            EXPECT_EQ(r[2], "180");
        } else {
            // The tolerance of 5e-5 is half a unit in the fourth decimal, so the seconds must
            // match.
            EXPECT_NEAR(std::stod(r[2]), Sexagesimal(degrees), 5e-5);
        }
        ++checked;
    }
    // Together with the ASSERTs above, every point after J1 has a record that was checked.
    EXPECT_EQ(checked, points.size() - 1);
    // Turning angles: right at J2, left at J3, 53°07'48".
    const double k = Sexagesimal(std::atan2(80.0, 60.0) * 180 / M_PI);
    char j2[64], j3[64];
    // The turn line is "q,name,right,left". J2 turns right, so its value is in the third field; J3
    // turns left, so its value is in the fourth. J1 and J4 get no line.
    std::snprintf(j2, sizeof j2, "q,J2,0,%.4f", k);
    std::snprintf(j3, sizeof j3, "q,J3,%.4f,0", k);
    EXPECT_EQ(turns, (std::vector<std::string>{j2, j3}));
}

// Every line of the profile description against the coordinates.
TEST_F(RouteExport, SiWeiDistancesAndAnglesFromTheCoordinates) {
    // The base name "route" yields route.dat and route.med.
    route.vExportSiWei(dir.file(L"route"));
    const auto points = Points();
    std::map<std::string, RoutePoint> byName;
    for (const RoutePoint& p : points) {
        std::string name = p.name;
        const size_t z = name.find("-z");
        // An added pile is keyed by the text after the dash ("z1" for "J02-z1"), which is how the
        // SiWei files are checked to name it.
        byName[z == std::string::npos ? name : name.substr(z + 1)] = p;
    }
    // Coordinates of stations.
    for (const std::string& line : Lines(Out("route.dat"))) {
        // A .dat line is name, x, y, h and a fixed marker. Tolerance 5e-4 allows for three
        // decimals.
        const auto f = Fields(line);
        ASSERT_TRUE(byName.count(f[0]));
        const RoutePoint& p = byName[f[0]];
        EXPECT_NEAR(std::stod(f[1]), p.x, 5e-4);
        EXPECT_NEAR(std::stod(f[2]), p.y, 5e-4);
        EXPECT_NEAR(std::stod(f[3]), p.h, 5e-4);
        EXPECT_EQ(f[4], "--GPS PT.");
    }
    // Labelled values: name, height, mileage (and turning or crossing angles).
    const RoutePoint* prev = &points[0];
    // Terrain point mileage is measured from J1, not from the previous pile.
    const RoutePoint& first = points[0];
    // Maps each name to the last pile before it. J01-005l0 maps to J1, J2 maps to J1, J02-z1 maps
    // to J2, and J1 maps to itself.
    std::map<std::string, const RoutePoint*> prevOf;
    for (const RoutePoint& p : points) {
        std::string name = p.name;
        prevOf[name] = prev;
        if (IsPile(p)) prev = &p;
    }
    // Reads the number after a label. stod ignores the trailing padding. A missing label gives
    // NaN, which fails any EXPECT_NEAR.
    auto value = [](const std::string& line, const std::string& label) {
        const size_t at = line.find(label);
        return at == std::string::npos ? std::nan("") : std::stod(line.substr(at + label.size()));
    };
    for (const std::string& line : Lines(Out("route.med"))) {
        SCOPED_TRACE(line);
        // Splits the line at whitespace into the label, which ends in a full-width colon, and the
        // displayed name.
        std::istringstream in(line);
        std::string label, shown;
        in >> label >> shown;
        std::string full = shown;
        // These three kinds show a shortened name. The full name is the longer route name that
        // ends with it, and the last match wins. For the tomb label the first character of the
        // shown name is dropped first.
        if (label == "地形点：" || label == "独立坟：" || label == "直线桩：") {
            if (label == "独立坟：") shown = shown.substr(1);
            for (const RoutePoint& p : points)
                if (std::string(p.name).size() > shown.size() &&
                    std::string(p.name).compare(std::string(p.name).size() - shown.size(), shown.size(), shown) == 0)
                    full = p.name;
        }
        // A shown name that matches no route point fails here.
        ASSERT_TRUE(prevOf.count(full)) << full;
        const RoutePoint* p = nullptr;
        for (const RoutePoint& q : points)
            if (full == q.name) p = &q;
        const RoutePoint& ref = *prevOf[full];
        const double mileage = value(line, "里程：");
        // The station line shows mileage 0. For J2 the previous pile J1 is 100 m away, which gives
        // "里程：100.000".
        if (label == "测站：") {
            EXPECT_EQ(mileage, 0.0);
        } else if (label == "地形点：") {
            EXPECT_NEAR(mileage, std::hypot(p->x - first.x, p->y - first.y), 5e-4);
        } else {
            EXPECT_NEAR(mileage, std::hypot(p->x - ref.x, p->y - ref.y), 5e-4);
        }
        // For the ditch, road and railway labels the height is not checked.
        if (label != "沟：" && label != "公路：" && label != "乡村路：" && label != "大坎路：" && label != "小坎路：" &&
            label != "铁路：")
            EXPECT_NEAR(value(line, "高程："), p->h, 5e-4);
        if (label == "线路跨越：") {
            // For "J01-001v3512", substr(8) is "3512" and its tail from index 2 is "12", the
            // expected whole height.
            const std::string digits = full.substr(8);
            EXPECT_EQ(static_cast<int>(value(line, "高度：")), std::stoi(digits.substr(2)));
        }
    }
    const std::string med = Out("route.med");
    const double k = Sexagesimal(std::atan2(80.0, 60.0) * 180 / M_PI);
    char turn[32];
    std::snprintf(turn, sizeof turn, "转角：%.4f", k);
    // Matched as an exact substring, padding and trailing spaces included, with the turn 53.0748.
    EXPECT_NE(med.find(std::string("转角桩：     J2      高程：52.000   里程：100.000  ") + turn + "    \n"),
              std::string::npos);
    // The ditch J01-005l0 takes its width from its two edge points and lies
    // square to them; the road J03-021p0 the same.
    char ditch[96], road[96];
    // Edges J01-005l1 (1058,2000.2) and J01-005l2 (1062,2000.4) are 4 m and 0.2 m apart. That
    // gives width 4.005 and a crossing angle of 90 − 2.86 = 87.1. The road edges differ by −0.2 m
    // and are expected to give the same values.
    std::snprintf(ditch, sizeof ditch, "宽度：%.3f   高度：0.0   交叉角：%.1f", std::hypot(4.0, 0.2),
                  90 - std::atan2(0.2, 4.0) * 180 / M_PI);
    std::snprintf(road, sizeof road, "宽度：%.3f   高度：0.0   交叉角：%.1f", std::hypot(4.0, 0.2),
                  90 - std::atan2(0.2, 4.0) * 180 / M_PI);
    // The mileage 60.001 is hypot(60, 0.3) from J1, rounded.
    EXPECT_NE(med.find(std::string("J01-005l0      高程：48.500   里程：60.001  ") + ditch), std::string::npos);
    EXPECT_NE(med.find(std::string("J03-021p0      高程：50.000   里程：85.000  ") + road), std::string::npos);
}

TEST_F(RouteExport, NoRoutePointIsLost) {
    // Given extensions ".org" and ".dat" are replaced too, so all outputs are named route.*.
    route.vExport(dir.file(L"route.org"), 1);
    route.vExportSiWei(dir.file(L"route.dat"));
    const std::string org = Out("route.org"), txt = Out("route.txt"), med = Out("route.med");
    for (const RoutePoint& p : Points()) {
        const std::string name = p.name;
        SCOPED_TRACE(name);
        if (IsPile(p)) {
            // A pile appears in .org as ",name,0," and in .med between spaces. A feature appears
            // in .txt followed by a comma.
            EXPECT_NE(org.find("," + name + ",0,"), std::string::npos);
            EXPECT_NE(med.find(" " + name + " "), std::string::npos);
            continue;
        }
        EXPECT_NE(txt.find(name + ","), std::string::npos);
        const bool edge = name == "J01-005l1" || name == "J01-005l2" || name == "J03-021p1" || name == "J03-021p2";
        // find("g") == 7 holds when the first 'g' is the feature letter.
        const bool noSiWei = name.find("g") == 7 || edge;  // "g" has no SiWei line; edges make a width
        if (!noSiWei) {
            const std::string tail = name.substr(name.find('-') + 1);
            EXPECT_NE(med.find(tail), std::string::npos);
        }
    }
}

TEST_F(RouteExport, BaseNameAndAnnotationSwitch) {
    const std::string sub = dir.native("site.v2");
    // The path is quoted because it is handed to a shell.
    kvtest::RunCommand("mkdir -p '" + sub + "'");
    // The dot in the folder "site.v2" must not be taken for an extension. Only the file name's
    // extension is replaced, and "plain" without one gets .org and .txt added.
    route.vExport(CString::FromUtf8(sub + "/route.xyz"), 1);
    route.vExport(CString::FromUtf8(sub + "/plain"), 1);
    route.vExportSiWei(CString::FromUtf8(sub + "/route.xyz"));
    for (const char* name : {"route.org", "route.txt", "plain.org", "plain.txt", "route.dat", "route.med"})
        EXPECT_FALSE(kvtest::ReadFileBytes(sub + "/" + name).empty()) << name;
    EXPECT_TRUE(kvtest::ReadFileBytes(sub + "/route.ind").empty());  // annotation off: no file
    // An empty file here shows nothing was written beside the folder by cutting its name at
    // "site".
    EXPECT_TRUE(kvtest::ReadFileBytes(dir.native("site.org")).empty());
}

TEST_F(RouteExport, RecordNumbersStartWhereAsked) {
    // Numbering starts at 101, so the first feature is 101. Its crossing code "v3512" adds a "*"
    // record numbered 102 that carries 35, 3 and 12.
    route.vExport(dir.file(L"route"), 101);
    const auto txt = Lines(Out("route.txt"));
    EXPECT_EQ(txt[0], "J01-001v3512,101");
    EXPECT_NE(Out("route.org").find("*,102,35,3,12,0,33,0\n"), std::string::npos);
}

TEST_F(RouteExport, TooFewPilesOrNoFileWritesNothing) {
    CDaoHengGraph single;
    // "J01-001" is no pile, so this route has only J1.
    single.vReadDHPTArray(WriteRouteFile(dir, "5,5,5,J1\n6,6,6,J01-001\n", "one.txt"), 0);
    kvtest::ClearMessages();
    single.vExport(dir.file(L"one.org"), 1);
    EXPECT_FALSE(single.bLastExportOk());
    single.vExportSiWei(dir.file(L"one.dat"));
    EXPECT_FALSE(single.bLastExportOk());
    EXPECT_TRUE(Out("one.org").empty());
    EXPECT_TRUE(Out("one.dat").empty());
    // Each of the two exports reports once. The first message says fewer than two piles.
    ASSERT_EQ(kvtest::Messages().size(), 2u);
    EXPECT_EQ(kvtest::Messages()[0].text, CString(L"桩位少于两个,无法导出线路..."));

    kvtest::ClearMessages();
    // The folder does not exist, so the write fails with a "cannot write" message.
    route.vExport(dir.file(L"missing/folder/route.org"), 1);
    EXPECT_FALSE(route.bLastExportOk());
    ASSERT_EQ(kvtest::Messages().size(), 1u);
    EXPECT_NE(kvtest::Messages()[0].text.Find(L"无法写入"), -1);
}

TEST_F(RouteExport, PilesAtOnePlaceAndAFeatureBeforeTheFirstPile) {
    CDaoHengGraph odd;
    // A1-001 comes before J1 and is left out of both outputs. J1 and J2 at one place give distance
    // 0 and angle 180.
    odd.vReadDHPTArray(WriteRouteFile(dir, "3,3,1,A1-001\n0,0,0,J1\n0,0,0,J2\n1,1,1,J2-001v3512\n", "odd.txt"), 0);
    odd.vExport(dir.file(L"odd"), 1);
    ASSERT_TRUE(odd.bLastExportOk());
    EXPECT_EQ(Out("odd.org"),
              "0,J1,0,0,1.0000,8288 = 01 + 96,0,0\n"
              "6,J1,0,65001,0\n"
              "%,J2,0,180,90,0.0000,0.0000,0,0,180\n"
              "6,J2,0,J1,0\n"
              "~,1,180,90,1.4142,-1.0000,8205=01+  13,-12,41=00+  41,0\n"
              "*,2,35,3,12,0,33,0\n"
              "f,J1,8193=01+   1,0,0,0,0,0,0\n"
              "f,J2,8193=01+   1,0,0,0,0,0,0\n");
    // Seen from J2 at (0,0), the feature at (1,1) is 1.4142 away with height difference −1.0000,
    // as the .org shows.
    EXPECT_EQ(Out("odd.txt"), "J2-001v3512,1\n");
}

TEST_F(RouteExport, ShortNamesThatAreNoPilesStayFeaturePoints) {
    // "Z1" and "J1A" have pile length but break the pile rule: they must not
    // shift the walk over the piles, and they are still written.
    CDaoHengGraph odd;
    // Only J1 and J2 count as piles, so Z1 and J1A become features 1 and 2. Their distances are 10
    // and 20 and their height differences −1 and −2, all from J1.
    odd.vReadDHPTArray(WriteRouteFile(dir, "0,0,0,J1\n10,0,1,Z1\n20,0,2,J1A\n100,0,0,J2\n", "short.txt"), 0);
    ASSERT_EQ(odd.GetZhuangArray().size(), 2u);
    odd.vExport(dir.file(L"short"), 1);
    odd.vExportSiWei(dir.file(L"short"));
    EXPECT_EQ(Out("short.org"),
              "0,J1,0,0,0.0000,8288 = 01 + 96,0,0\n"
              "6,J1,0,65001,0\n"
              "3,1,180,90,10.0000,-1.0000,8205=01+  13,0,0,0\n"
              "3,2,180,90,20.0000,-2.0000,8205=01+  13,0,0,0\n"
              "%,J2,0,180,90,100.0000,0.0000,0,0,180\n"
              "6,J2,0,J1,0\n"
              "f,J1,8193=01+   1,0,0,0,0,0,0\n"
              "f,J2,8193=01+   1,0,0,0,0,0,0\n");
    // The .med lists them as terrain points with mileage from J1. J2 gets turn 0.0000 because the
    // line runs straight.
    EXPECT_EQ(Out("short.txt"), "Z1,1\nJ1A,2\n");
    EXPECT_EQ(Out("short.med"),
              "测站：       J1      高程：0.000   里程：0.000    \n"
              "地形点：      Z1      高程：1.000      里程：10.000    \n"
              "地形点：      J1A      高程：2.000      里程：20.000    \n"
              "转角桩：     J2      高程：0.000   里程：100.000  转角：0.0000    \n");
}

}  // namespace
