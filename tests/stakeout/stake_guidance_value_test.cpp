// The guidance every stakeout window computes, fix by fix, on fixed walks:
// distance, azimuth, heading, the target's bearing on the compass, the design
// point, the close-range view, station and offset on the line, and a checksum
// of the picture drawn. The walks come in from 30 m, stand still, cross the
// target, turn, linger at the close-range thresholds and take one fix that is
// not a number. Every number is compared bit for bit with the recorded rows
// in data/stakeout/guidance_walks.txt, so a change in how a window computes or
// draws its guidance shows up at the first fix where it differs.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "geometry/line_fixtures.h"
#include "kvrtk/stakeout.h"

namespace {

const XYH kTarget(1000.0, 2000.0, 50.0);

// Noise of at most `amp` metres, the same on every machine.
double Jitter(unsigned i, double amp) {
    const unsigned v = (i * 2654435761u) >> 7;
    return (static_cast<double>(v % 2001u) - 1000.0) / 1000.0 * amp;
}

// Straight legs between waypoints in steps of `step` metres with millimetre noise.
void Leg(std::vector<XYH>& fixes, XYH from, XYH to, double step, double amp) {
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        const auto k = static_cast<unsigned>(fixes.size()) * 3u;
        fixes.emplace_back(from.x + t * (to.x - from.x) + Jitter(k, amp), from.y + t * (to.y - from.y) + Jitter(k + 1, amp),
                           from.h + t * (to.h - from.h) + Jitter(k + 2, amp));
    }
}

// The walk every window is driven with.
std::vector<XYH> Walk() {
    const XYH start(kTarget.x - 24.0, kTarget.y - 18.0, 48.0);
    std::vector<XYH> fixes{start};
    Leg(fixes, start, XYH(kTarget.x - 4, kTarget.y - 3, 49.5), 0.5, 0.003);
    // Standing still: steps below every movement threshold.
    for (int i = 0; i < 6; ++i) fixes.emplace_back(fixes.back().x + 0.002, fixes.back().y - 0.001, fixes.back().h);
    Leg(fixes, fixes.back(), kTarget, 0.25, 0.003);
    fixes.emplace_back(std::numeric_limits<double>::quiet_NaN(), kTarget.y, kTarget.h);
    Leg(fixes, kTarget, XYH(kTarget.x + 2.5, kTarget.y + 0.5, 50.2), 0.2, 0.002);  // between the thresholds
    Leg(fixes, fixes.back(), XYH(kTarget.x + 6, kTarget.y + 6, 50.5), 0.3, 0.003);
    Leg(fixes, fixes.back(), XYH(kTarget.x + 1, kTarget.y - 1, 50.0), 0.3, 0.003);  // turn back
    return fixes;
}

// What one window showed after one fix.
struct Row {
    BOOL result = FALSE;
    double distance = 0, azimuth = 0, heading = 0, bearing = 0;
    XYH target;
    int close = 0;
    bool hasStation = false;
    double station = 0, offset = 0;
    uint64_t picture = 0;
};

uint64_t PictureSum(const CWnd& wnd, int width, int height) {
    uint64_t sum = 1469598103934665603ull;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) sum = (sum ^ wnd.GetPixel(x, y)) * 1099511628211ull;
    return sum;
}

std::string Format(const std::string& walk, size_t fix, const Row& r) {
    char text[640];
    std::snprintf(text, sizeof text, "%s %zu %d %a %a %a %a %a %a %a %d %d %a %a %016" PRIx64, walk.c_str(), fix,
                  r.result, r.distance, r.azimuth, r.heading, r.bearing, r.target.x, r.target.y, r.target.h, r.close,
                  r.hasStation ? 1 : 0, r.station, r.offset, r.picture);
    return text;
}

// The row as the guidance value gives it. The recorded rows were taken from
// the windows' own members (distance, azimuth, heading, the compass bearing,
// the design point, the close-range flag) and from the line's station of the
// position, before the windows handed out a value.
void Read(const KvStakeGuidance& g, Row& row) {
    row.distance = g.distance, row.azimuth = g.azimuth, row.heading = g.heading, row.bearing = g.bearing;
    row.target = g.target, row.close = g.closeRange ? 1 : 0;
    row.hasStation = g.hasStation, row.station = g.station, row.offset = g.offset;
}

constexpr int kW = 96, kH = 72;

// One walk through one window: `step` feeds a fix and reads what the window shows.
std::vector<std::string> Drive(const std::string& name, const std::function<Row(const XYH&, size_t)>& step) {
    std::vector<std::string> rows;
    const std::vector<XYH> fixes = Walk();
    for (size_t i = 0; i < fixes.size(); ++i) rows.push_back(Format(name, i, step(fixes[i], i)));
    return rows;
}

std::vector<std::string> PointWalks() {
    std::vector<std::string> rows;
    struct Variant {
        const char* name;
        bool option, northUp, circle, allLines;
    };
    for (const Variant& v : {Variant{"point", true, true, true, false}, Variant{"point-heading-up", true, false, true, true},
                             Variant{"point-no-circle", true, true, false, true},
                             Variant{"point-no-option", false, true, true, false}}) {
        CStakePtOption option;
        option.vSetNorthDir(v.northUp);
        option.vSetDisCircle(v.circle);
        if (v.allLines) option.m_nDisplay[1] = option.m_nDisplay[2] = 1;
        CStakePtChart chart;
        chart.Create(nullptr, CRect(0, 0, kW, kH));
        if (v.option) chart.m_pOption = &option;
        chart.m_ObjPt = kTarget;
        auto more = Drive(v.name, [&](const XYH& fix, size_t i) {
            Row r;
            if (i == 60) chart.m_nResetView = 1;
            r.result = chart.bProcessGPSPT(fix);
            if (i == 0) chart.Redraw(TRUE);
            Read(chart.Guidance(), r);
            r.picture = PictureSum(chart, kW, kH);
            return r;
        });
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

CLineArray DesignLine() {
    return linetest::TwoPoint(L"L1", {kTarget.x - 10, kTarget.y - 10, 49}, {kTarget.x + 30, kTarget.y + 30, 51}, 995, 10);
}

std::vector<std::string> LineWalks() {
    std::vector<std::string> rows;
    struct Variant {
        const char* name;
        BYTE mode;
        double v1, v2, v3;
        bool northUp, circleOff, option;
    };
    for (const Variant& v : {Variant{"line-nearest", 0, 0, 0, 0, false, false, true},
                             Variant{"line-station", 1, 1009.5, 0, 0, true, true, true},
                             Variant{"line-offset", 2, 1008, 1.5, 0.4, false, true, true},
                             Variant{"line-angle", 3, 1008, 0.7, 1, false, true, true},
                             Variant{"line-no-option", 2, 1002, -2, 0, false, false, false}}) {
        CLineArray line = DesignLine();
        CStakeLinePar par;
        par.m_uMode = v.mode, par.m_dValue1 = v.v1, par.m_dValue2 = v.v2, par.m_dValue3 = v.v3;
        CStakeLineOption option;
        option.vSetLineDIR(v.northUp);
        option.vSetDisCircle(!v.circleOff);
        option.vSetDisTrace(TRUE);
        option.vSetDisStation(TRUE);
        CStakeLineGraph graph;
        graph.m_pLine = &line;
        graph.m_pPar = &par;
        if (v.option) graph.m_pOption = &option;
        graph.Create(nullptr, CRect(0, 0, kW, kH));
        auto more = Drive(v.name, [&](const XYH& fix, size_t i) {
            Row r;
            r.result = graph.bProcessGPSPT(fix);
            if (i == 0) graph.Redraw(TRUE);
            Read(graph.Guidance(), r);
            r.picture = PictureSum(graph, kW, kH);
            return r;
        });
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

std::vector<std::string> LibraryWalks() {
    std::vector<std::string> rows;
    for (const bool northUp : {true, false}) {
        CLines lines;
        CLineArray a = DesignLine();
        CLineArray b = linetest::TwoPoint(L"L2", {kTarget.x + 8, kTarget.y - 30, 50}, {kTarget.x + 8, kTarget.y + 30, 50});
        CLineArray c = linetest::AngleLength(L"L3", {kTarget.x - 20, kTarget.y + 5, 50}, 0.3, 25, 0.01, 100);
        lines.bAddOneLine(&a);
        lines.bAddOneLine(&b);
        lines.bAddOneLine(&c);
        CStakeLineOption option;
        option.vSetLineDIR(northUp);
        option.vSetDisTrace(TRUE);
        CStakeLineLibGraph graph;
        graph.m_pLines = &lines;
        graph.m_pOption = &option;
        graph.Create(nullptr, CRect(0, 0, kW, kH));
        auto more = Drive(northUp ? "library" : "library-line-up", [&](const XYH& fix, size_t i) {
            Row r;
            if (i == 40) graph.vChooseLine(1);
            if (i == 90) graph.vChooseLine(2);
            r.result = graph.bProcessGPSPT(fix);
            if (i == 0) graph.Redraw(TRUE);
            Read(graph.Guidance(), r);
            r.picture = PictureSum(graph, kW, kH);
            return r;
        });
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

std::vector<std::string> ReferenceWalks() {
    std::vector<std::string> rows;
    for (const bool northUp : {true, false}) {
        CPointArray a, b;
        a.m_strName = L"A";
        a.m_GPSPoint.XYHSet(XYH(kTarget.x - 5, kTarget.y + 12, 49));
        b.m_strName = L"B";
        b.m_GPSPoint.XYHSet(XYH(kTarget.x + 15, kTarget.y - 3, 52));
        CStakeLineOption option;
        option.vSetRefLineDIR(northUp);
        option.vSetDisRefTrace(TRUE);
        CStakeRefLineGraph graph;
        graph.m_pOption = &option;
        graph.bSetRefPoints(&a, &b);
        graph.Create(nullptr, CRect(0, 0, kW, kH));
        auto more = Drive(northUp ? "reference" : "reference-line-up", [&](const XYH& fix, size_t i) {
            Row r;
            r.result = graph.bProcessGPSPT(fix);
            if (i == 0) graph.Redraw(TRUE);
            Read(graph.Guidance(), r);
            r.picture = PictureSum(graph, kW, kH);
            return r;
        });
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

std::vector<std::string> RoadWalks() {
    std::vector<std::string> rows;
    for (const char* name : {"road-quake", "road-line", "road-point"}) {
        CLineArray line = DesignLine();
        CStakeLinePar par;
        par.m_uMode = 2, par.m_dValue1 = 1012, par.m_dValue2 = -1.0;
        CStakeHorPtParment road;
        road.m_uMode = 2, road.m_dValue2 = 0.8;
        CStakeGraph graph;
        graph.Create(nullptr, CRect(0, 0, kW, kH));
        const std::string kind = name;
        graph.m_pRefLine = &line;
        if (kind == "road-quake") graph.m_pQuakeLine = &line;
        if (kind == "road-line") graph.m_pLine = &line, graph.m_pLinePar = &par;
        if (kind == "road-point") graph.m_pRoadPt = &road, graph.m_dRoadDir = 0.4, graph.m_ObjPt = kTarget;
        auto more = Drive(name, [&](const XYH& fix, size_t) {
            Row r;
            r.result = graph.bProcessGPSPT(fix);
            Read(graph.Guidance(), r);
            r.picture = PictureSum(graph, kW, kH);
            return r;
        });
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

std::vector<std::string> AllRows() {
    std::vector<std::string> rows;
    for (auto* walks : {&PointWalks, &LineWalks, &LibraryWalks, &ReferenceWalks, &RoadWalks}) {
        auto more = walks();
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

TEST(StakeGuidanceValue, EveryWindowShowsTheRecordedGuidanceOnTheRecordedWalks) {
    const std::vector<std::string> rows = AllRows();
    const std::string path = std::string(KVRTK_TEST_DATA) + "/stakeout/guidance_walks.txt";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::vector<std::string> recorded;
    for (std::string line; std::getline(file, line);) recorded.push_back(line);
    ASSERT_EQ(rows.size(), recorded.size());
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], recorded[i]) << "row " << i;
}

}  // namespace

namespace {

// The parts of the value that the recorded rows do not hold: whether it is
// there at all, the differences to go, and whether a heading was measured
// (the point window turns by heading 0 before it has one, yet has none).
TEST(StakeGuidanceValue, ValidityDifferencesAndMeasuredHeading) {
    CStakePtOption option;
    CStakePtChart chart;
    chart.m_pOption = &option;
    chart.m_ObjPt = kTarget;
    EXPECT_FALSE(chart.Guidance().valid);
    chart.bProcessGPSPT(XYH(kTarget.x - 3, kTarget.y + 4, kTarget.h + 1.25));
    KvStakeGuidance g = chart.Guidance();
    ASSERT_TRUE(g.valid);
    EXPECT_EQ(g.north, 3.0);
    EXPECT_EQ(g.east, -4.0);
    EXPECT_EQ(g.cutFill, -1.25);  // the target lies lower: cut
    EXPECT_EQ(g.distance, 5.0);
    EXPECT_FALSE(g.hasStation);
    EXPECT_FALSE(g.hasHeading);
    EXPECT_EQ(g.heading, 0.0);
    for (int i = 1; i <= 4; ++i) chart.bProcessGPSPT(XYH(kTarget.x - 3 + i, kTarget.y + 4, kTarget.h));
    g = chart.Guidance();
    EXPECT_TRUE(g.hasHeading);
    EXPECT_EQ(g.heading, 0.0);  // walking north
    EXPECT_EQ(g.bearing, dTargetBearing(g.azimuth, 0.0));

    // A window with nothing to guide to keeps no value.
    CStakeLineLibGraph library;
    EXPECT_FALSE(library.bProcessGPSPT(kTarget));
    EXPECT_FALSE(library.Guidance().valid);
    EXPECT_EQ(library.Guidance().heading, kNoHeading);
}

}  // namespace
