// "kvrtk export": one naming rule for every format, and a format with
// nothing to write says so and leaves OUT alone.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

// Names in the folder, hidden ones included, one a line.
std::string Listing(const kvtest::TempDir& dir) { return kvtest::RunCommand("ls -A '" + dir.path() + "'"); }

}  // namespace

TEST(ExportNaming, OneRuleForEveryFormat) {
    kvtest::TempDir home;
    ASSERT_EQ(kvtest::RunKvrtk(home, "demo '" + home.path() + "'").status, 0);
    const struct {
        const char* format;
        const char* out;
        const char* written;
        const char* start;  // first bytes of the file
    } cases[] = {
        // No extension: the format's own.
        {"grid:5", "g5", "g5.csv", "J1,"},
        {"grid:6", "g6", "g6.dat", "J1\t"},
        {"geodetic", "geo", "geo.dat", "NO.,"},
        {"local-geodetic", "loc", "loc.dat", "NO.,"},
        {"ecef", "xyz", "xyz.dat", "NO.,"},
        {"wgs84", "w", "w.csv", "SP5-S,"},
        {"wgs84-tab", "wt", "wt.csv", "SP5-S,\t"},
        {"measured", "m", "m.csv", "Name,"},
        {"measured-tab", "mt", "mt.csv", "Name,"},
        {"hydro", "h", "h.txt", "L0="},
        {"check", "c", "c.csv", ""},
        {"raw", "r", "r.raw", "CSVS,"},
        {"project", "p", "p.rpt", "kowloon\n"},
        {"html", "d", "d.html", "<html>"},
        {"kml", "k", "k.kml", "<?xml"},
        {"dxf", "x", "x.dxf", "  0\nSECTION\n"},
        // An extension, the format's own in any letter case or another: as given.
        {"grid:5", "g5.CSV", "g5.CSV", "J1,"},
        {"geodetic", "g.txt", "g.txt", "NO.,"},
        {"wgs84", "w.txt", "w.txt", "SP5-S,"},
        {"hydro", "h.csv", "h.csv", "L0="},
        {"check", "c.txt", "c.txt", ""},
        {"raw", "r.obs", "r.obs", "CSVS,"},
        {"project", "p.txt", "p.txt", "kowloon\n"},
        {"html", "report.htm", "report.htm", "<html>"},
        {"kml", "d.txt", "d.txt", "<?xml"},
        {"dxf", "x.DXF", "x.DXF", "  0\nSECTION\n"},
        // A dot in a folder's name or at the start of the file name is no extension.
        {"kml", "v1.2/k", "v1.2/k.kml", "<?xml"},
        {"measured", "./m2", "./m2.csv", "Name,"},
    };
    kvtest::RunCommand("mkdir '" + home.native("v1.2") + "'");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.out);
        const kvtest::KvrtkResult r =
            kvtest::RunKvrtk(home, "export '" + home.native("kowloon.rpb") + "' " + c.format + " '" + home.native(c.out) + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, home.native(c.written) + "\n") << "the command prints the path written";
        EXPECT_EQ(kvtest::ReadFileBytes(home.native(c.written)).rfind(c.start, 0), 0u);
    }
    // Every name written is a name of the table: nothing doubled, nothing staged left behind.
    const std::string listing = Listing(home);
    for (const char* doubled : {".csv.csv", ".txt.dat", ".txt.kml", ".htm.html", ".txt.rpt", ".obs.raw", ".txt.csv"})
        EXPECT_EQ(listing.find(doubled), std::string::npos) << doubled << "\n" << listing;
    EXPECT_EQ(kvtest::RunCommand("ls -A '" + home.path() + "' '" + home.native("v1.2") + "' | grep '^\\.[^s]'"), "")
        << "no hidden staging file is left";
}

TEST(ExportNaming, NothingToWriteSaysSoAndLeavesOutAlone) {
    kvtest::TempDir home;
    const std::string job = home.native("empty.rpb");
    ASSERT_EQ(kvtest::RunKvrtk(home, "new '" + job + "' --epsg 2326").status, 0);
    kvtest::WriteFileBytes(home.native("out.csv"), "kept\n");
    const std::string before = Listing(home);
    const struct {
        const char* format;
        const char* reason;
    } cases[] = {
        {"wgs84", "no measured points to export"},
        {"wgs84-tab", "no measured points to export"},
        {"measured", "no measured points to export"},
        {"grid:1", "no points with a grid position to export"},
        {"geodetic", "no points to export"},
        {"local-geodetic", "no points to export"},
        {"ecef", "no points to export"},
        {"hydro", "no points to export"},
        {"stake", "no staked points to export"},
        {"stake-line", "no staked points on the job's lines to export"},
        {"power", "no power-line points to export"},
        {"check", "no check points to export"},
        {"raw", "no points measured from a reference station to export"},
    };
    for (const auto& c : cases) {
        for (const char* out : {"out.csv", "out"}) {
            SCOPED_TRACE(std::string(c.format) + " " + out);
            const kvtest::KvrtkResult r = kvtest::RunKvrtk(home, "export '" + job + "' " + c.format + " '" + home.native(out) + "'");
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string("kvrtk: ") + c.reason + "\n");
            EXPECT_EQ(kvtest::ReadFileBytes(home.native("out.csv")), "kept\n");
            EXPECT_EQ(Listing(home), before) << "no file made or removed";
        }
    }
    // The whole-job documents describe an empty job too.
    const kvtest::KvrtkResult kml = kvtest::RunKvrtk(home, "export '" + job + "' kml '" + home.native("empty") + "'");
    EXPECT_EQ(kml.status, 0) << kml.err;
    EXPECT_EQ(kml.out, home.native("empty.kml") + "\n");
}

TEST(ExportNaming, HelpSaysWhichPointsEachFormatTakes) {
    kvtest::TempDir home;
    const kvtest::KvrtkResult r = kvtest::RunKvrtk(home, "export --help");
    ASSERT_EQ(r.status, 0);
    for (const char* words : {"measured points", "all shown points", "staked points", "extension",
                              "nothing to write", "[.csv]", "[.dat]", "[.raw]", "[.html]"})
        EXPECT_NE(r.out.find(words), std::string::npos) << words << "\n" << r.out;
}
