// The documents of a job say which frame its receiver positions are in and
// which unit its grid values are in: a job whose receiver delivers China
// 2000 positions (CGCS2000 network) and a job on a State Plane system in US
// survey feet, each with a point measured by WGS-84-style import. The field
// book is read as Chromium shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::RunKvrtk;

const std::string kOracles = std::string(KVRTK_TEST_DATA) + "/../exchange/oracles/";

bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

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

// A job made by `new` with `options`, with one point read from a WGS-84 list.
void MakeJob(const kvtest::TempDir& home, const std::string& job, const std::string& options,
             const std::string& wgs84Line) {
    const kvtest::KvrtkResult made = RunKvrtk(home, "new '" + job + "' " + options);
    ASSERT_EQ(made.status, 0) << made.err;
    kvtest::WriteFileBytes(home.native("p.csv"), wgs84Line + "\n");
    const kvtest::KvrtkResult read =
        RunKvrtk(home, "import '" + job + "' '" + home.native("p.csv") + "' --wgs84 --format 0");
    ASSERT_EQ(read.status, 0) << read.err;
}

}  // namespace

TEST(DocumentFrameUnit, ChinaFrameIsNamedWhereTheDocumentsGiveReceiverPositions) {
    kvtest::TempDir home;
    const std::string job = home.native("cgcs.rpb");
    MakeJob(home, job, "--epsg 4547 --fix-frame EPSG:4490", "P1,22.3,114.1,10");
    const std::string frame = InfoValue(RunKvrtk(home, "info '" + job + "'").out, "receiver's frame");
    ASSERT_NE(frame.find("EPSG:4490"), std::string::npos) << frame;
    const std::string name = frame.substr(0, frame.find(" ("));  // "China 2000"

    ASSERT_EQ(RunKvrtk(home, "export '" + job + "' html '" + home.native("book.html") + "'").status, 0);
    const std::string text = FieldBookText(home, home.native("book.html"));
    SCOPED_TRACE(text);
    EXPECT_NE(text.find("\n接收机坐标框架：\n" + frame + "\n"), std::string::npos);
    EXPECT_TRUE(HasLine(text, name + "坐标："));
    EXPECT_FALSE(HasLine(text, "WGS-84坐标："));
    EXPECT_NE(text.find("\n平面坐标单位：\nmetre\n"), std::string::npos);

    ASSERT_EQ(RunKvrtk(home, "export '" + job + "' raw '" + home.native("obs.raw") + "'").status, 0);
    const std::string raw = kvtest::ReadFileBytes(home.native("obs.raw"));
    EXPECT_NE(raw.find("\nXQFR,FR  " + frame + "\n"), std::string::npos) << raw;

    ASSERT_EQ(RunKvrtk(home, "export '" + job + "' measured '" + home.native("m.csv") + "'").status, 0);
    const std::string measured = kvtest::ReadFileBytes(home.native("m.csv"));
    // "84Lat", "84Lon", "84Height" (or their translations) name the frame.
    const std::string header = measured.substr(0, measured.find('\n'));
    EXPECT_EQ(Count(header, "\t" + name + " "), 3) << header;
    EXPECT_EQ(header.find("\t84"), std::string::npos) << header;
}

TEST(DocumentFrameUnit, FeetSystemShowsGridValuesInItsUnit) {
    kvtest::TempDir home;
    const std::string job = home.native("ny.rpb");
    MakeJob(home, job, "--epsg 2263", "P1,40.45,-73.59,10");
    const std::string unit = InfoValue(RunKvrtk(home, "info '" + job + "'").out, "grid unit");
    ASSERT_EQ(unit.rfind("US survey foot", 0), 0u) << unit;
    // The grid values as `list` shows them, in feet.
    const kvtest::KvrtkResult listed = RunKvrtk(home, "list '" + job + "'");
    ASSERT_EQ(listed.status, 0);
    const std::vector<double> xyh = kvtest::NumberRows(listed.out.substr(listed.out.find('\t', 3))).front();
    ASSERT_EQ(xyh.size(), 3u) << listed.out;
    ASSERT_GT(xyh[1], 900000.0) << "east in feet, not metres";

    ASSERT_EQ(RunKvrtk(home, "export '" + job + "' html '" + home.native("book.html") + "'").status, 0);
    const std::string text = FieldBookText(home, home.native("book.html"));
    SCOPED_TRACE(text);
    EXPECT_NE(text.find("\n平面坐标单位：\n" + unit + "\n"), std::string::npos);
    EXPECT_TRUE(HasLine(text, "地方坐标（US survey foot）："));
    EXPECT_TRUE(HasLine(text, "WGS-84坐标："));
    const auto valueAfter = [&](const std::string& label) {
        const size_t at = text.find("\n" + label + "\n");
        return at == std::string::npos ? NAN : std::stod(text.substr(at + label.size() + 2));
    };
    EXPECT_NEAR(valueAfter("北坐标X："), xyh[0], 1e-4);
    EXPECT_NEAR(valueAfter("东坐标Y："), xyh[1], 1e-4);
    EXPECT_NEAR(valueAfter("高程H："), xyh[2], 1e-4) << "heights stay in metres";

    ASSERT_EQ(RunKvrtk(home, "export '" + job + "' measured '" + home.native("m.csv") + "'").status, 0);
    const std::string measured = kvtest::ReadFileBytes(home.native("m.csv"));
    // X, Y and the vector to the station's X, Y are in feet.
    EXPECT_EQ(Count(measured.substr(0, measured.find('\n')), " (US survey foot),"), 4) << measured;
    std::istringstream row(measured.substr(measured.find('\n') + 1));
    std::string name, code, x, y;
    std::getline(row, name, ',');
    std::getline(row, code, ',');
    std::getline(row, x, ',');
    std::getline(row, y, ',');
    EXPECT_NEAR(std::stod(x), xyh[0], 1e-3);
    EXPECT_NEAR(std::stod(y), xyh[1], 1e-3);
}
