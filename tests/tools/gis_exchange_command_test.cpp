// kvrtk export gpkg | geojson | landxml and kvrtk import --columns |
// --landxml | --design as a surveyor runs them: what ogrinfo finds equals
// what "kvrtk list" prints, files go round through GDAL and back, and bad
// input is refused in one line with the job left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::RunKvrtk;

// "name -> the three numbers" of kvrtk list (stake points under "stake:NAME").
std::map<std::string, std::vector<double>> Listed(const std::string& out) {
    std::map<std::string, std::vector<double>> rows;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
        if (f.size() < 5) continue;
        const std::string key = (f.size() > 5 && f[5] == "stake" ? "stake:" : "") + f[0];
        rows[key] = {std::strtod(f[2].c_str(), nullptr), std::strtod(f[3].c_str(), nullptr),
                     std::strtod(f[4].c_str(), nullptr)};
    }
    return rows;
}

// "layer:name -> field -> value" of ogrinfo -al, with "geometry" for the geometry line.
std::map<std::string, std::map<std::string, std::string>> OgrFeatures(const std::string& path) {
    std::map<std::string, std::map<std::string, std::string>> out;
    const std::string text = kvtest::RunCommand("ogrinfo -al -q '" + path + "'");
    std::istringstream in(text);
    std::string line, layer;
    std::map<std::string, std::string> current;
    auto flush = [&] {
        if (!current.empty()) out[layer + ":" + current["name"]] = current;
        current.clear();
    };
    while (std::getline(in, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            flush();
            layer = line.substr(11, line.find(')') - 11);
        } else if (line.rfind("  ", 0) == 0) {
            const size_t eq = line.find(") = "), paren = line.find(" (");
            if (eq != std::string::npos && paren < eq)
                current[line.substr(2, paren - 2)] = line.substr(eq + 4);
            else
                current["geometry"] = line.substr(2);
        }
    }
    flush();
    return out;
}

double Field(const std::map<std::string, std::string>& f, const char* name) {
    const auto it = f.find(name);
    return it == f.end() ? NAN : std::strtod(it->second.c_str(), nullptr);
}

void NewJob(const kvtest::TempDir& dir, const std::string& name) {
    ASSERT_EQ(RunKvrtk(dir, "new '" + dir.native(name) + "' --epsg 32650").status, 0);
}

void FillJob(const kvtest::TempDir& dir, const std::string& job) {
    for (const std::string& args : {"P1 2500000.125 400000.5 12.25 --code TREE", "P2 2500100 400050 13 --code \"a,b\"",
                                    "S1 2500010 400010 12 --stake"})
        ASSERT_EQ(RunKvrtk(dir, "add-point '" + dir.native(job) + "' " + args).status, 0) << args;
}

}  // namespace

TEST(GisCommands, OgrinfoFindsWhatListPrints) {
    kvtest::TempDir dir;
    NewJob(dir, "job.rpb");
    FillJob(dir, "job.rpb");
    const std::string job = dir.native("job.rpb");
    const auto grid = Listed(RunKvrtk(dir, "list '" + job + "'").out);
    const auto wgs = Listed(RunKvrtk(dir, "list '" + job + "' --wgs84").out);
    ASSERT_EQ(grid.size(), 3u);
    for (const char* format : {"gpkg", "geojson"}) {
        SCOPED_TRACE(format);
        const auto r = RunKvrtk(dir, std::string("export '") + job + "' " + format + " '" + dir.native("out") + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string file = dir.native(std::string("out.") + format);
        EXPECT_EQ(r.out, file + "\n");
        const auto features = OgrFeatures(file);
        // ogrinfo names the one collection of a GeoJSON file after the file.
        const std::string pointLayer = std::string(format) == "gpkg" ? "points:" : "out:";
        const std::string stakeLayer = std::string(format) == "gpkg" ? "stake_points:" : "out:";
        for (const auto& [key, v] : grid) {
            SCOPED_TRACE(key);
            const bool stake = key.rfind("stake:", 0) == 0;
            const auto it = features.find((stake ? stakeLayer : pointLayer) + (stake ? key.substr(6) : key));
            ASSERT_NE(it, features.end());
            EXPECT_NEAR(Field(it->second, "north"), v[0], 1e-3);
            EXPECT_NEAR(Field(it->second, "east"), v[1], 1e-3);
            EXPECT_NEAR(Field(it->second, "height"), v[2], 1e-3);
            const auto& w = wgs.at(key);
            EXPECT_NEAR(Field(it->second, "latitude"), w[0], 1e-9);
            EXPECT_NEAR(Field(it->second, "longitude"), w[1], 1e-9);
            EXPECT_NEAR(Field(it->second, "ellipsoidal_height"), w[2], 1e-3);
        }
        EXPECT_EQ(features.at(pointLayer + "P2").at("code"), "a,b");
    }
    const std::string info = kvtest::RunCommand("ogrinfo -so '" + dir.native("out.gpkg") + "' points");
    EXPECT_NE(info.find("ID[\"EPSG\",32650]"), std::string::npos);
}

TEST(GisCommands, GeoPackageThroughOgr2ogrCsvIntoANewJob) {
    kvtest::TempDir dir;
    NewJob(dir, "job.rpb");
    FillJob(dir, "job.rpb");
    ASSERT_EQ(RunKvrtk(dir, "export '" + dir.native("job.rpb") + "' gpkg '" + dir.native("out.gpkg") + "'").status, 0);
    int status = -1;
    kvtest::RunCommand("ogr2ogr -f CSV '" + dir.native("points.csv") + "' '" + dir.native("out.gpkg") + "' points", &status);
    ASSERT_EQ(status, 0);
    NewJob(dir, "copy.rpb");
    const auto r = RunKvrtk(dir, "import '" + dir.native("copy.rpb") + "' '" + dir.native("points.csv") + "' --columns header");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 points added\n");
    auto original = Listed(RunKvrtk(dir, "list '" + dir.native("job.rpb") + "'").out);
    original.erase("stake:S1");
    EXPECT_EQ(Listed(RunKvrtk(dir, "list '" + dir.native("copy.rpb") + "'").out), original);
}

TEST(GisCommands, LandXmlRoundTripAndDesignPoints) {
    kvtest::TempDir dir;
    NewJob(dir, "job.rpb");
    FillJob(dir, "job.rpb");
    ASSERT_EQ(RunKvrtk(dir, "export '" + dir.native("job.rpb") + "' landxml '" + dir.native("pts") + "'").out,
              dir.native("pts.xml") + "\n");
    NewJob(dir, "copy.rpb");
    EXPECT_EQ(RunKvrtk(dir, "import '" + dir.native("copy.rpb") + "' '" + dir.native("pts.xml") + "' --landxml").out,
              "2 points added\n");
    EXPECT_EQ(RunKvrtk(dir, "import '" + dir.native("copy.rpb") + "' '" + dir.native("pts.xml") + "' --landxml --design").out,
              "2 stake points\n");
    auto original = Listed(RunKvrtk(dir, "list '" + dir.native("job.rpb") + "'").out);
    original.erase("stake:S1");
    auto copy = Listed(RunKvrtk(dir, "list '" + dir.native("copy.rpb") + "'").out);
    for (const auto& [key, v] : original) {
        EXPECT_EQ(copy.at(key), v) << key;
        EXPECT_EQ(copy.at("stake:" + key), v) << key;
    }
}

TEST(GisCommands, DesignDrawingBecomesStakePointsAndLines) {
    kvtest::TempDir dir;
    NewJob(dir, "job.rpb");
    const std::string script = dir.native("mk.py");
    kvtest::WriteFileBytes(script,
                           "import ezdxf, sys\nd = ezdxf.new('R2018'); m = d.modelspace()\n"
                           "m.add_point((400000, 2500000, 3)); m.add_text('D1', dxfattribs={'insert': (400000, 2500000)})\n"
                           "m.add_line((400000, 2500000, 3), (400100, 2500000, 3), dxfattribs={'layer': 'CL'})\n"
                           "m.add_arc((400100, 2500050), 50, 270, 360, dxfattribs={'layer': 'CL'})\n"
                           "d.saveas(sys.argv[1])\n");
    int status = -1;
    kvtest::RunCommand("/usr/bin/python3 '" + script + "' '" + dir.native("d.dxf") + "'", &status);
    ASSERT_EQ(status, 0);
    const auto r = RunKvrtk(dir, "import '" + dir.native("job.rpb") + "' '" + dir.native("d.dxf") + "' --design");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 stake point, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("chords within 0.010 m; 1 arc or circle"), std::string::npos) << r.out;
    const auto listed = Listed(RunKvrtk(dir, "list '" + dir.native("job.rpb") + "'").out);
    ASSERT_TRUE(listed.count("stake:D1"));
    EXPECT_EQ(listed.at("stake:D1"), (std::vector<double>{2500000, 400000, 3}));
}

// Each bad input: exit 1, one line naming the file (and the line where
// there is one), and the job exactly as it was.
TEST(GisCommands, BadInputIsRefusedAndTheJobKept) {
    kvtest::TempDir dir;
    NewJob(dir, "job.rpb");
    FillJob(dir, "job.rpb");
    const std::string job = dir.native("job.rpb");
    const std::string before = RunKvrtk(dir, "list '" + job + "'").out;
    const struct {
        const char* file;
        std::string bytes;
        const char* options;
        const char* reason;
    } cases[] = {
        {"bad.csv", "name,n,e,h\nQ1,1,2,3\nQ2,1,two,3\n", "--columns header", "bad.csv: line 3: field 3 (e) is not a number: \"two\""},
        {"bad.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE x SYSTEM \"/etc/passwd\">\n<LandXML/>", "--landxml",
         "bad.xml: line 2: a document type declaration (DTD) is not accepted"},
        {"bad.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", "--design", "holds no point, line or arc to take"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        kvtest::WriteFileBytes(dir.native(c.file), c.bytes);
        const auto r = RunKvrtk(dir, "import '" + job + "' '" + dir.native(c.file) + "' " + c.options);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
        EXPECT_EQ(RunKvrtk(dir, "list '" + job + "'").out, before);
    }
    for (const char* usage : {"--columns", "--columns name,n,e", "--columns header --landxml", "--tolerance 0.1 --columns header",
                              "--design --tolerance -1"}) {
        SCOPED_TRACE(usage);
        kvtest::WriteFileBytes(dir.native("any.txt"), "x\n");
        EXPECT_EQ(RunKvrtk(dir, "import '" + job + "' '" + dir.native("any.txt") + "' " + usage).status, 2);
    }
    EXPECT_EQ(RunKvrtk(dir, "list '" + job + "'").out, before);
}

// The demo brings a design drawing in, stakes its first peg and writes the
// job for GIS: the GeoPackage knows the pegs, the staked one with its stake
// error, and the centre line's chords; the LandXML file is well-formed.
TEST(GisCommands, DemoWritesTheJobForGisAndStakesADesignPeg) {
    kvtest::TempDir home;
    const auto r = RunKvrtk(home, "demo '" + home.path() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 stake points"), std::string::npos) << r.out;
    const auto features = OgrFeatures(home.native("kowloon.gpkg"));
    ASSERT_TRUE(features.count("stake_points:DP1") && features.count("stake_points:DP3"));
    EXPECT_EQ(features.at("stake_points:DP1").at("staked_point"), "DP1-S");
    EXPECT_NEAR(Field(features.at("stake_points:DP1"), "stake_error_north"), 0.012, 1e-6);
    EXPECT_TRUE(features.count("lines:CL-1"));
    EXPECT_TRUE(features.count("points:DP1-S"));
    int status = -1;
    kvtest::RunCommand("xmllint --noout '" + home.native("kowloon-landxml.xml") + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kvtest::RunCommand("ogrinfo -q '" + home.native("kowloon.geojson") + "' >/dev/null 2>&1; echo $?"), "0\n");
}
