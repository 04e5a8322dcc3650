// The documents of a job say which frame its receiver positions are in and
// which unit its grid values are in: a job whose receiver delivers China
// 2000 positions (CGCS2000 network) and a job on a State Plane system in US
// survey feet, each with a point recorded by staking out from RTK fixes:
// the field book's job information (as Chromium shows it) and the
// measured-point and stake-result reports. (The raw file takes points
// measured from a reference station: tests/exchange/raw_file_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::RunKvrtk;

const std::string kOracles = std::string(KVRTK_TEST_DATA) + "/../exchange/oracles/";

// The text of a page as Chromium builds it, one text node a line.
std::string FieldBookText(const kvtest::TempDir& home, const std::string& page) {
    const std::string dom = home.native("dom.html");
    kvtest::WriteFileBytes(dom, kvtest::RunCommand("timeout 120 chromium --headless --no-sandbox --disable-gpu "
                                                   "--disable-background-networking --disable-component-update "
                                                   "--disable-sync --no-first-run --user-data-dir='" +
                                                   home.native("profile") + "' --dump-dom 'file://" + page +
                                                   "' 2>/dev/null"));
    return kvtest::RunCommand("/usr/bin/python3 '" + kOracles + "html_text.py' '" + dom + "'");
}

// The value after "label: " in what `info` printed.
std::string InfoValue(const std::string& info, const std::string& label) {
    const size_t at = info.find("\n" + label + ": ");
    if (at == std::string::npos) return "";
    const size_t from = at + label.size() + 3;
    return info.substr(from, info.find('\n', from) - from);
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Five RTK fixes at one place, as GGA sentences ("DDMM.MMMMMMMM" texts).
std::string FixLog(const std::string& lat, const std::string& lon) {
    std::string log;
    for (int i = 0; i < 5; ++i) {
        const std::string body =
            "GPGGA,0200" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".00," + lat + "," + lon +
            ",4,18,0.7,12.000,M,0.000,M,1.0,0001";
        unsigned sum = 0;
        for (char c : body) sum ^= static_cast<unsigned char>(c);
        char check[4];
        std::snprintf(check, sizeof check, "%02X", sum);
        log += "$" + body + "*" + check + "\n";
    }
    return log;
}

// A job made by `new` with `options`, with a stake point T and the point S1
// recorded by staking it out from the fixes of `log` (a measured point).
void MakeJob(const kvtest::TempDir& home, const std::string& job, const std::string& options,
             const std::string& stake, const std::string& log) {
    const kvtest::KvrtkResult made = RunKvrtk(home, "new '" + job + "' " + options);
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' T " + stake + " --stake").status, 0);
    kvtest::WriteFileBytes(home.native("fixes.nmea"), log);
    const kvtest::KvrtkResult staked =
        RunKvrtk(home, "stake '" + job + "' --point T --nmea '" + home.native("fixes.nmea") + "' --record S1");
    ASSERT_EQ(staked.status, 0) << staked.err;
}

}  // namespace

TEST(DocumentFrameUnit, ChinaFrameIsNamedWhereTheDocumentsGiveReceiverPositions) {
    kvtest::TempDir home;
    const std::string job = home.native("cgcs.rpb");
    MakeJob(home, job, "--epsg 4547 --fix-frame EPSG:4490", "2468000 814000 5",
            FixLog("2219.12715561,N", "11410.28517678,E"));
    const std::string frame = InfoValue(RunKvrtk(home, "info '" + job + "'").out, "receiver's frame");
    ASSERT_NE(frame.find("EPSG:4490"), std::string::npos) << frame;
    const std::string name = frame.substr(0, frame.find(" ("));  // "China 2000"

    ASSERT_EQ(RunKvrtk(home, "export '" + job + "' html '" + home.native("book.html") + "'").status, 0);
    const std::string text = FieldBookText(home, home.native("book.html"));
    SCOPED_TRACE(text);
    EXPECT_NE(text.find("\n接收机坐标框架：\n" + frame + "\n"), std::string::npos);
    EXPECT_NE(text.find("\n平面坐标单位：\nmetre\n"), std::string::npos);

    ASSERT_EQ(RunKvrtk(home, "export '" + job + "' measured '" + home.native("m.csv") + "'").status, 0);
    const std::string measured = kvtest::ReadFileBytes(home.native("m.csv"));
    // "84Lat", "84Lon", "84Height" (or their translations) name the frame.
    const std::string header = measured.substr(0, measured.find('\n'));
    EXPECT_EQ(Count(header, "\t" + name + " "), 3) << header;
    EXPECT_EQ(header.find("\t84"), std::string::npos) << header;

    // The geodetic and Earth-centred lists name it in their height column.
    for (const char* format : {"geodetic", "ecef"}) {
        ASSERT_EQ(RunKvrtk(home, "export '" + job + "' " + format + " '" + home.native("l.txt") + "'").status, 0);
        const std::string list = kvtest::ReadFileBytes(home.native("l.txt"));
        const std::string first = list.substr(0, list.find('\n'));
        EXPECT_NE(first.find("(" + name + ")"), std::string::npos) << first;
        EXPECT_EQ(first.find("WGS84"), std::string::npos) << first;
    }
}

TEST(DocumentFrameUnit, FeetSystemShowsGridValuesInItsUnit) {
    kvtest::TempDir home;
    const std::string job = home.native("ny.rpb");
    MakeJob(home, job, "--epsg 2263", "210000 990000 5", FixLog("4045.00000000,N", "07359.00000000,W"));
    const std::string unit = InfoValue(RunKvrtk(home, "info '" + job + "'").out, "grid unit");
    ASSERT_EQ(unit.rfind("US survey foot", 0), 0u) << unit;
    // The grid values as `list` shows them, in feet.
    const kvtest::KvrtkResult listed = RunKvrtk(home, "list '" + job + "'");
    ASSERT_EQ(listed.status, 0);
    ASSERT_EQ(listed.out.rfind("S1\tT\t", 0), 0u) << listed.out;
    const std::vector<double> xyh = kvtest::NumberRows(listed.out.substr(5)).front();
    ASSERT_EQ(xyh.size(), 3u) << listed.out;
    ASSERT_GT(xyh[1], 900000.0) << "east in feet, not metres";

    ASSERT_EQ(RunKvrtk(home, "export '" + job + "' html '" + home.native("book.html") + "'").status, 0);
    const std::string text = FieldBookText(home, home.native("book.html"));
    SCOPED_TRACE(text);
    EXPECT_NE(text.find("\n平面坐标单位：\n" + unit + "\n"), std::string::npos);
    // (A staked point has no block of its own in the field book; the blocks'
    // frame and unit are in tests/exchange/html_report_test.cpp.)

    ASSERT_EQ(RunKvrtk(home, "export '" + job + "' measured '" + home.native("m.csv") + "'").status, 0);
    const std::string measured = kvtest::ReadFileBytes(home.native("m.csv"));
    // X, Y and the vector to the station's X, Y are in feet.
    EXPECT_EQ(Count(measured.substr(0, measured.find('\n')), " (US survey foot),"), 4) << measured;
    std::istringstream first(measured.substr(measured.find('\n') + 1));
    std::string name, code, x, y;
    std::getline(first, name, ',');
    std::getline(first, code, ',');
    std::getline(first, x, ',');
    std::getline(first, y, ',');
    EXPECT_NEAR(std::stod(x), xyh[0], 1e-3);
    EXPECT_NEAR(std::stod(y), xyh[1], 1e-3);

    // The stake-result report: position, offsets and design position in feet.
    ASSERT_EQ(RunKvrtk(home, "export '" + job + "' stake '" + home.native("s.csv") + "'").status, 0);
    const std::string stake = kvtest::ReadFileBytes(home.native("s.csv"));
    EXPECT_EQ(Count(stake.substr(0, stake.find('\n')), " (US survey foot),"), 6) << stake;
    const std::string row = stake.substr(stake.find('\n') + 1);
    ASSERT_EQ(row.rfind("S1,\t", 0), 0u) << stake;
    EXPECT_NEAR(std::stod(row.substr(4)), xyh[0], 1e-3);
    // The design position (position plus offset) is the stake point's, as typed.
    const std::vector<std::string> fields = [&] {
        std::vector<std::string> out;
        std::istringstream in(row);
        for (std::string f; std::getline(in, f, ',');) out.push_back(f);
        return out;
    }();
    ASSERT_GT(fields.size(), 12u) << row;
    EXPECT_NEAR(std::stod(fields[11]), 210000.0, 1e-3) << row;
    EXPECT_NEAR(std::stod(fields[12]), 990000.0, 1e-3) << row;
}
