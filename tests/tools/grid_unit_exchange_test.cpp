// A job made from a system that measures in US survey feet writes its grid
// point lists, reports and drawing in feet and reads its lists in feet: a
// point typed in feet comes back out as the same feet in every format, the
// drawing says it is in US survey feet (GDAL reads the same coordinates), and
// the feet agree with what PROJ's cs2cs makes of the job's WGS 84 position.
// Heights stay in metres throughout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

// NAD83 / New York Long Island (ftUS), EPSG:2263: midtown Manhattan.
constexpr double kNorth = 212522.5, kEast = 989791.25, kHeight = 10.0;

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    return fields;
}

double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The first line of a file that holds `name`.
std::string LineWith(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find(name) != std::string::npos) return line;
    return {};
}

struct FeetJob {
    kvtest::TempDir home;
    std::string job = home.native("ft.rpb");
    FeetJob() {
        const kvtest::KvrtkResult made = kvtest::RunKvrtk(home, "new '" + job + "' --epsg 2263");
        EXPECT_EQ(made.status, 0) << made.err;
    }
    kvtest::KvrtkResult Run(const std::string& args, const std::string& input = "") {
        return kvtest::RunKvrtk(home, args, input);
    }
};

}  // namespace

TEST(GridUnitExchange, ListsAndReportsWriteTheSystemsFeet) {
    FeetJob f;
    char args[120];
    std::snprintf(args, sizeof args, " P1 %.3f %.3f %.3f --code POWER", kNorth, kEast, kHeight);
    ASSERT_EQ(f.Run("add-point '" + f.job + "'" + args).status, 0);

    // Each format: separator, and the fields of north, east and height.
    const struct {
        const char* format;
        char separator;
        int north, east, height;
    } cases[] = {
        {"grid:0", ',', 3, 2, 4},   {"grid:1", ',', 2, 3, 4},   {"grid:2", '\t', 2, 3, 4},
        {"grid:3", ',', 3, 2, 4},   {"grid:4", '\t', 3, 2, 4},  {"grid:5", ',', 1, 2, 3},
        {"grid:6", '\t', 1, 2, 3},  {"grid:7", ',', 2, 1, 3},   {"grid:8", '\t', 2, 1, 3},
        {"grid:9", ',', 0, 1, 2},   {"grid:10", '\t', 0, 1, 2}, {"grid:11", ',', 1, 0, 2},
        {"grid:12", '\t', 1, 0, 2}, {"grid:14", '\t', 2, 1, 3}, {"grid:15", '\t', 1, 2, 3},
        {"power", ',', 0, 1, 2},    {"hydro", ',', 3, 4, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string out = f.home.native("out" + std::to_string(&c - cases));
        const kvtest::KvrtkResult r = f.Run("export '" + f.job + "' " + c.format + " '" + out + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string written = r.out.substr(0, r.out.find('\n'));
        const std::string text = kvtest::ReadFileBytes(written);
        // The sounding list names its point by number, the others by name.
        const std::vector<std::string> fields =
            Split(LineWith(text, std::string(c.format) == "hydro" ? "#1" : "P1"), c.separator);
        ASSERT_GT(fields.size(), static_cast<size_t>(c.height)) << text;
        EXPECT_EQ(Number(fields[c.north]), kNorth) << text;
        EXPECT_EQ(Number(fields[c.east]), kEast) << text;
        EXPECT_EQ(Number(fields[c.height]), kHeight) << text;
        // The sounding list's false easting is given in the unit of its eastings:
        // 300 000 m is 984 250 US survey feet.
        if (std::string(c.format) == "hydro") EXPECT_NE(text.find("Y0=984250.000\n"), std::string::npos) << text;
    }

    // PROJ's own projection of the job's WGS 84 position gives the same feet
    // (cs2cs writes easting, northing for this system).
    const std::string listed = f.Run("list '" + f.job + "' --wgs84").out;
    const std::vector<std::string> geo = Split(LineWith(listed, "P1"), '\t');
    ASSERT_GE(geo.size(), 5u) << listed;
    const std::string cs2cs =
        kvtest::RunCommand("echo '" + geo[2] + " " + geo[3] + "' | cs2cs -d 4 EPSG:4326 EPSG:2263");
    const std::vector<std::vector<double>> proj = kvtest::NumberRows(cs2cs);
    ASSERT_FALSE(proj.empty());
    ASSERT_GE(proj[0].size(), 2u) << cs2cs;
    EXPECT_NEAR(proj[0][0], kEast, 0.003) << cs2cs;
    EXPECT_NEAR(proj[0][1], kNorth, 0.003) << cs2cs;
}

TEST(GridUnitExchange, DrawingIsInTheSystemsFeetAndSaysSo) {
    FeetJob f;
    char args[120];
    std::snprintf(args, sizeof args, " P1 %.3f %.3f %.3f", kNorth, kEast, kHeight);
    ASSERT_EQ(f.Run("add-point '" + f.job + "'" + args).status, 0);
    const std::string dxf = f.home.native("plan.dxf");
    ASSERT_EQ(f.Run("export '" + f.job + "' dxf '" + dxf + "'").status, 0);
    const std::string text = kvtest::ReadFileBytes(dxf);
    EXPECT_NE(text.find("$INSUNITS\n 70\n21\n"), std::string::npos);    // US survey feet
    EXPECT_NE(text.find("$MEASUREMENT\n 70\n0\n"), std::string::npos);  // English
    // GDAL reads the point at the feet typed; the elevation stays metres.
    const std::string info = kvtest::RunCommand("ogrinfo -al -q '" + dxf + "'");
    EXPECT_NE(info.find("POINT Z (989791.25 212522.5 10)"), std::string::npos) << info;

    // A design drawing is read in the same unit: the drawing's point comes
    // into another feet job as a stake point at the same feet.
    FeetJob other;
    const kvtest::KvrtkResult design = other.Run("import '" + other.job + "' '" + dxf + "' --design");
    ASSERT_EQ(design.status, 0) << design.err;
    const std::string listed = other.Run("list '" + other.job + "'").out;
    const std::vector<std::string> fields = Split(LineWith(listed, "\tstake"), '\t');
    ASSERT_GE(fields.size(), 5u) << listed;
    EXPECT_NEAR(Number(fields[2]), kNorth, 1e-3) << listed;
    EXPECT_NEAR(Number(fields[3]), kEast, 1e-3) << listed;
    EXPECT_NEAR(Number(fields[4]), kHeight, 1e-3) << listed;
}

TEST(GridUnitExchange, ListsAreReadInTheSystemsFeet) {
    FeetJob f;
    // Each import: the file, its options and the name of its one point.
    const struct {
        const char* file;
        const char* text;
        const char* options;
        const char* name;
    } cases[] = {
        {"a.csv", "A1,212600.125,989800.5,12.25\n", "--format 0", "A1"},
        {"b.dat", "B1 NOTE 212600.125 989800.5 12.25\n", "--format 4", "B1"},
        {"c.dat", "C1 989800.5 212600.125 12.25\n", "--format 6", "C1"},
        {"d.csv", "D1,212600.125,989800.5,12.25\n", "--format 0 --to-wgs84", "D1"},
        {"e.csv", "212600.125,989800.5,12.25,E1\n", "--power", "E1"},
        {"f.csv", "name,north,east,height\nF1,212600.125,989800.5,12.25\n", "--columns header", "F1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = f.home.native(c.file);
        kvtest::WriteFileBytes(path, c.text);
        const kvtest::KvrtkResult r = f.Run("import '" + f.job + "' '" + path + "' " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string listed = f.Run("list '" + f.job + "'").out;
        const std::vector<std::string> fields = Split(LineWith(listed, std::string(c.name) + "\t"), '\t');
        ASSERT_GE(fields.size(), 5u) << listed;
        // Stored as WGS 84, the point comes back through the system to the same feet.
        EXPECT_NEAR(Number(fields[2]), 212600.125, 1e-4) << listed;
        EXPECT_NEAR(Number(fields[3]), 989800.5, 1e-4) << listed;
        EXPECT_NEAR(Number(fields[4]), 12.25, 1e-4) << listed;
    }
    // What a feet list brings in goes back out as the same list.
    const std::string out = f.home.native("back.csv");
    ASSERT_EQ(f.Run("export '" + f.job + "' grid:5 '" + out + "'").status, 0);
    EXPECT_NE(kvtest::ReadFileBytes(out).find("A1,212600.125,989800.500,12.250\n"), std::string::npos);
}
