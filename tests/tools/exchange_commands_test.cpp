#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result RunKv(const kvtest::TempDir& home, const std::string& args) {
    const std::string err = home.native(".stderr");
    int status = 0;
    std::string out = kvtest::RunCommand("cd '" + home.path() + "' && KVRTK_HOME='" + home.path() + "' '" KVRTK_BIN
                                         "' " + args + " </dev/null 2>'" + err + "'",
                                         &status);
    return {status, out, kvtest::ReadFileBytes(err)};
}

std::map<std::string, std::string> Snapshot(const kvtest::TempDir& dir) {
    std::map<std::string, std::string> files;
    std::istringstream names(kvtest::RunCommand("ls -A '" + dir.path() + "'"));
    std::string name;
    while (std::getline(names, name)) {
        if (name.empty() || name[0] == '.' || name == "logs.txt") continue;
        // A database by its content: opening a job counts a change in the
        // file header even when no row changes.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0)
            files[name] = kvtest::RunCommand("sqlite3 '" + dir.native(name) + "' .dump");
        else
            files[name] = kvtest::ReadFileBytes(dir.native(name));
    }
    return files;
}

// "31.380667039N" -> 31.63518...; S and W negate.
double Degrees(const std::string& text) {
    const size_t dot = text.find('.');
    const double d = std::stod(text.substr(0, dot));
    const double m = std::stod(text.substr(dot + 1, 2));
    const double s = std::stod(text.substr(dot + 3, 7)) / 100000.0;
    const char hemisphere = text.back();
    const double v = d + m / 60 + s / 3600;
    return hemisphere == 'S' || hemisphere == 'W' ? -v : v;
}

std::vector<std::string> Split(const std::string& line, const std::string& sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t p; (p = line.find(sep, start)) != std::string::npos; start = p + sep.size())
        out.push_back(line.substr(start, p - start));
    out.push_back(line.substr(start));
    return out;
}

class ExchangeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RunKv(m_home, "new job.rpb --epsg 32650").status, 0);
        kvtest::WriteFileBytes(m_home.native("pts.csv"),
                               "P1,KZ,3500000,500000,10\r\nP2,KZ,3512345.678,612345.678,25.5\r\nP3,,3480000.25,421000.75,-3");
        const Result r = RunKv(m_home, "import job.rpb pts.csv --format 1");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "3 points added\n");
    }
    kvtest::TempDir m_home;
};

}  // namespace

TEST_F(ExchangeCommands, ImportedPointsGoOutInTheirLayouts) {
    Result r = RunKv(m_home, "export job.rpb grid:5 list");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "list.csv\n");
    EXPECT_EQ(kvtest::ReadFileBytes(m_home.native("list.csv")),
              "P1,3500000.000,500000.000,10.000\nP2,3512345.678,612345.678,25.500\nP3,3480000.250,421000.750,-3.000\n");
    r = RunKv(m_home, "export job.rpb grid:6 list.dat");
    EXPECT_EQ(r.out, "list.dat\n");
    // Blank-separated, read back into a second job with the matching format.
    ASSERT_EQ(RunKv(m_home, "new copy.rpb --epsg 32650").status, 0);
    r = RunKv(m_home, "import copy.rpb list.dat --format 3");
    EXPECT_EQ(r.out, "3 points added\n");
    EXPECT_EQ(RunKv(m_home, "export copy.rpb grid:5 back").status, 0);
    EXPECT_EQ(kvtest::ReadFileBytes(m_home.native("back.csv")), kvtest::ReadFileBytes(m_home.native("list.csv")));
    // Every other format writes its file and names it.
    const struct {
        const char* format;
        const char* out;
        const char* written;
    } cases[] = {
        {"geodetic", "geo", "geo.dat"},        {"local-geodetic", "loc.DAT", "loc.DAT"},
        {"ecef", "xyz", "xyz.dat"},            {"hydro", "sounding", "sounding.txt"},
        {"grid:0", "g0", "g0.dat"},
    };
    for (const auto& c : cases) {
        r = RunKv(m_home, std::string("export job.rpb ") + c.format + " " + c.out);
        EXPECT_EQ(r.status, 0) << c.format << ": " << r.err;
        EXPECT_EQ(r.out, std::string(c.written) + "\n") << c.format;
        EXPECT_TRUE(r.err.empty()) << c.format;
    }
}

// The geodetic lists agree with PROJ's cs2cs on the job's UTM grid.
TEST_F(ExchangeCommands, GeodeticListsAgreeWithCs2cs) {
    for (const char* format : {"geodetic", "local-geodetic"}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(RunKv(m_home, std::string("export job.rpb ") + format + " geo.dat").status, 0);
        std::istringstream lines(kvtest::ReadFileBytes(m_home.native("geo.dat")));
        std::string line, input;
        std::getline(lines, line);  // header
        std::vector<std::vector<std::string>> rows;
        while (std::getline(lines, line)) {
            rows.push_back(Split(line, ",\t"));
            ASSERT_EQ(rows.back().size(), 6u) << line;
            char buf[200];
            std::snprintf(buf, sizeof buf, "%.12f %.12f\n", Degrees(rows.back()[3]), Degrees(rows.back()[4]));
            input += buf;
        }
        ASSERT_EQ(rows.size(), 3u);
        kvtest::WriteFileBytes(m_home.native("ll.txt"), input);
        std::istringstream grid(
            kvtest::RunCommand("cs2cs -f %.6f EPSG:4326 EPSG:32650 < '" + m_home.native("ll.txt") + "'"));
        const double expected[3][2] = {{3500000, 500000}, {3512345.678, 612345.678}, {3480000.25, 421000.75}};
        for (int i = 0; i < 3; ++i) {
            double east = 0, north = 0;
            ASSERT_TRUE(grid >> east >> north);
            std::string rest;
            std::getline(grid, rest);
            EXPECT_NEAR(north, expected[i][0], 0.001) << rows[i][1];
            EXPECT_NEAR(east, expected[i][1], 0.001) << rows[i][1];
        }
    }
}

TEST_F(ExchangeCommands, FailuresChangeNothing) {
    kvtest::WriteFileBytes(m_home.native("notajob.rpb"), "plain text\n");
    kvtest::WriteFileBytes(m_home.native("old.csv"), "old list\n");
    const auto before = Snapshot(m_home);
    const struct {
        const char* args;
        int status;
    } cases[] = {
        {"import job.rpb missing.csv --format 1", 1},
        {"import notajob.rpb pts.csv --format 1", 1},
        {"import nojob.rpb pts.csv --format 1", 1},
        {"import job.rpb pts.csv --format 8", 2},
        {"import job.rpb pts.csv --format x", 2},
        {"import job.rpb pts.csv", 2},
        {"import job.rpb pts.csv --format 1 --wgs84 --power", 2},
        {"import job.rpb pts.csv --project --format 1", 2},
        {"import job.rpb pts.csv --power --format 12", 2},
        {"import job.rpb", 2},
        {"export job.rpb grid:13 old", 2},
        {"export job.rpb grid:16 old", 2},
        {"export job.rpb grid: old", 2},
        {"export job.rpb shapefile old", 1},
        {"export notajob.rpb grid:1 old", 1},
        {"export job.rpb measured old", 1},  // no measured points: the old report stays
        {"export job.rpb stake old", 1},
        // Grid points only: nothing measured, staked, coded or observed to export.
        {"export job.rpb wgs84 old.csv", 1},
        {"export job.rpb wgs84-tab old", 1},
        {"export job.rpb power old", 1},
        {"export job.rpb raw old", 1},
        {"export job.rpb stake-line old", 1},
        {"export job.rpb grid:1 nofolder/old", 1},
        {"export job.rpb grid:1", 2},
        {"export job.rpb grid:1 old --force", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = RunKv(m_home, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.empty());
        if (c.status == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(r.err.rfind("kvrtk: ", 0), 0u) << r.err;
        }
        const auto after = Snapshot(m_home);
        for (const auto& [name, bytes] : after) {
            const auto old = before.find(name);
            EXPECT_TRUE(old != before.end() && old->second == bytes) << name << " changed";
        }
        EXPECT_EQ(after.size(), before.size());
    }
}

TEST_F(ExchangeCommands, WgsAndPowerListsAndHelp) {
    kvtest::WriteFileBytes(m_home.native("wgs.txt"), "W1 121.30 31.15 12.5 CODE\n\n");
    Result r = RunKv(m_home, "import job.rpb wgs.txt --format 7 --wgs84");
    EXPECT_EQ(r.out, "1 point added\n");  // the blank line is passed over
    kvtest::WriteFileBytes(m_home.native("power.txt"), "1,2,3,J1\n4,5,6,J1\n");
    r = RunKv(m_home, "import job.rpb power.txt --format 0 --power");
    EXPECT_EQ(r.out, "1 point added\n");  // the second J1 replaces the first
    r = RunKv(m_home, "import job.rpb pts.csv --format 1 --to-wgs84");
    EXPECT_EQ(r.out, "3 points added\n");
    ASSERT_EQ(RunKv(m_home, "export job.rpb power pw.txt").status, 0);
    EXPECT_EQ(kvtest::ReadFileBytes(m_home.native("pw.txt")), "4.000,5.000,6.000,J1\n");
    for (const char* cmd : {"import", "export"}) {
        r = RunKv(m_home, std::string(cmd) + " --help");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("usage: kvrtk"), std::string::npos);
    }
}

TEST(ExchangeDemo, DemoExportsItsPointLists) {
    kvtest::TempDir home;
    const Result r = RunKv(home, "demo '" + home.native("demo") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* label : {"grid list (name,code,N,E,H): ", "measured-point report: ", "raw observation file: "}) {
        const size_t at = r.out.find(label);
        ASSERT_NE(at, std::string::npos) << label;
        const size_t start = at + std::string(label).size();
        const std::string path = r.out.substr(start, r.out.find('\n', start) - start);
        const std::string bytes = kvtest::ReadFileBytes(path);
        EXPECT_FALSE(bytes.empty()) << path;
        if (std::string(label).rfind("raw", 0) == 0) {
            EXPECT_EQ(bytes.rfind("CSVS,VS  V1.0\n", 0), 0u);
            EXPECT_EQ(bytes.substr(bytes.size() - 3), "END");
            EXPECT_NE(bytes.find("\nGS,PN"), std::string::npos);
        }
    }
}

// At a terminal a long list shows a progress bar on stderr; in a pipe it does not.
TEST_F(ExchangeCommands, ProgressBarAtATerminal) {
    std::string text;
    for (int i = 0; i < 30000; ++i) text += "T" + std::to_string(i) + " 1 2 3\n";
    kvtest::WriteFileBytes(m_home.native("long.txt"), text);
    int status = 0;
    const std::string shown = kvtest::RunCommand(
        "cd '" + m_home.path() + "' && KVRTK_HOME='" + m_home.path() + "' script -qec \"'" KVRTK_BIN
        "' import job.rpb long.txt --format 3\" /dev/null",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(shown.find("[########################################] 30000 lines"), std::string::npos) << shown;
    EXPECT_NE(shown.find("30000 points added"), std::string::npos);
    const Result piped = RunKv(m_home, "import job.rpb long.txt --format 3");
    EXPECT_EQ(piped.out, "30000 points added\n");
    EXPECT_TRUE(piped.err.empty());
}
