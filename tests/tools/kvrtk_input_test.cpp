// What the kvrtk commands do with values they cannot convert and with
// arguments and lines that are not what they should be: an error line, exit
// status 1 (or 2 for bad usage), nothing half-printed, nothing created.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::RunKvrtk;

using kvtest::LineCount;

std::string Job(const kvtest::TempDir& home, const std::string& name, const std::string& system) {
    const std::string job = home.native(name);
    kvtest::KvrtkResult r = RunKvrtk(home, "new '" + job + "' " + system);
    EXPECT_EQ(r.status, 0) << r.err;
    return job;
}

}  // namespace

// Before, each of these printed a number (0 0 0, a northing of 4e23) with exit 0.
TEST(KvrtkInput, OutOfDomainValuesAreErrors) {
    kvtest::TempDir home;
    const std::string polar = Job(home, "polar.rpb", "--epsg 3031");
    const std::string utm = Job(home, "utm.rpb", "--system UTM50N");
    const struct {
        std::string job;
        const char* args;
        const char* line;
    } cases[] = {
        {utm, "--inverse", "1e20 1e20 0"},
        {polar, "", "90 0 0"},   // the far pole of a south polar grid
        {polar, "--inverse", "1e12 0 0"},
        {utm, "", "30 117 1e308"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.line);
        kvtest::KvrtkResult r = RunKvrtk(home, "convert '" + c.job + "' " + c.args, std::string(c.line) + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\n");
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
    }
    // Numbers that cannot be a place say so, instead of "expected three numbers".
    const struct {
        const char* line;
        const char* message;
    } places[] = {
        {"91 0 0", "kvrtk: line 1: the latitude lies beyond 90 degrees: \"91 0 0\"\n"},
        {"-90.5 10 0", "kvrtk: line 1: the latitude lies beyond 90 degrees: \"-90.5 10 0\"\n"},
        {"30 400 0", "kvrtk: line 1: the longitude lies beyond 360 degrees: \"30 400 0\"\n"},
    };
    for (const auto& c : places) {
        kvtest::KvrtkResult r = RunKvrtk(home, "convert '" + utm + "'", std::string(c.line) + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\n");
        EXPECT_EQ(r.err, c.message);
    }
    // A zero height prints without a sign.
    kvtest::KvrtkResult zero = RunKvrtk(home, "convert '" + utm + "'", "30 117 0\n0 117 0\n");
    ASSERT_EQ(zero.status, 0) << zero.err;
    EXPECT_EQ(zero.out.find("-0.000000"), std::string::npos) << zero.out;
    EXPECT_NE(zero.out.find(" 0.000000\n"), std::string::npos) << zero.out;
}

// A stored system that cannot convert (unknown projection type, zero
// ellipsoid) gives errors, not zeros.
TEST(KvrtkInput, StoredSystemThatCannotConvert) {
    kvtest::TempDir home;
    const struct {
        const char* name;
        const char* update;
    } cases[] = {
        {"type.rpb", "update Table_Datum_New set Db_NewDatum_DatumType = 77"},
        {"axis.rpb", "update Table_Datum_New set Db_NewDatum_dA = 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string job = Job(home, c.name, "--system UTM50N");
        const std::string db = job.substr(0, job.size() - 4) + ".db";
        kvtest::RunCommand("sqlite3 '" + db + "' '" + c.update + "'");
        kvtest::KvrtkResult r = RunKvrtk(home, "convert '" + job + "'", "30 117 0\n0 0 0\n");
        EXPECT_EQ(r.out.find("0.000000 0.000000 0.000000"), std::string::npos) << r.out;
        EXPECT_NE(r.status, 0);
        EXPECT_GE(LineCount(r.err), 1) << r.err;
    }
}

// A point whose WGS 84 position cannot be computed is named on stderr
// instead of being listed at 0 0 0.
TEST(KvrtkInput, ListNamesPointsThatCannotBeConverted) {
    kvtest::TempDir home;
    const std::string job = Job(home, "l.rpb", "--system UTM50N");
    ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' HIGH 3000000 500000 1e308").status, 0);
    ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' OK 3000000 500000 10").status, 0);
    kvtest::KvrtkResult r = RunKvrtk(home, "list '" + job + "' --wgs84");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("HIGH"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OK\t"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("point HIGH"), std::string::npos) << r.err;
}

TEST(KvrtkInput, ArgumentsAreParsedStrictly) {
    kvtest::TempDir home;
    const std::string job = home.native("a.rpb");
    const struct {
        std::string args;
        int status;
    } refused[] = {
        {"new '" + job + "' --epsg 4294999946", 2},  // wrapped round to 32650 before
        {"new '" + job + "' --epsg 32650x", 2},
        {"new '" + job + "' --epsg -32650", 2},
        {"new '" + job + "' --epsg ' 32650'", 2},
        {"new '" + job + "' --system 'UTM 50N'", 1},
        {"new '" + job + "' --system UTM5.5N", 1},
        {"new '" + job + "' --system UTM50NN", 1},
        {"new '" + job + "' --system UTM61N", 1},
        {"new '" + job + "' --system UTM0N", 1},
        {"new '" + job + "' --epsg 32650 --epsg 32651", 2},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args);
        kvtest::KvrtkResult r = RunKvrtk(home, c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(kvtest::RunCommand("ls '" + home.path() + "'"), "");
    }
    ASSERT_EQ(RunKvrtk(home, "new '" + job + "' --system utm50s").status, 0);
    // Numbers: decimal only; a value too small for a double reads as one.
    const struct {
        const char* value;
        int status;
    } numbers[] = {{"0x1E", 2}, {"inf", 2}, {"nan", 2}, {"1e400", 2}, {"1,5", 2}, {"", 2}, {"+", 2},
                   {"5e-324", 0}, {"-12.5e+2", 0}, {".5", 0}, {"7.", 0}};
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.value);
        EXPECT_EQ(RunKvrtk(home, "add-point '" + job + "' P 1 2 '" + n.value + "'").status, n.status);
    }
    // An embedded NUL byte does not end a field silently.
    kvtest::KvrtkResult nul = RunKvrtk(home, "convert '" + job + "'", std::string("-30 117 1\0 2\n", 13));
    EXPECT_EQ(nul.status, 1);
    EXPECT_EQ(nul.err.find('\0'), std::string::npos);
}

// A name with a tab or a line break stays on its row; the echo of a bad line
// is cut to a readable length.
TEST(KvrtkInput, PrintedTextIsEscapedAndEchoesAreCut) {
    kvtest::TempDir home;
    const std::string job = Job(home, "e.rpb", "--system UTM50N");
    ASSERT_EQ(RunKvrtk(home, "add-point '" + job + "' \"$(printf 'A\\tB\\nC')\" 1 2 3 --code \"$(printf 'x\\\\y')\"").status, 0);
    kvtest::KvrtkResult list = RunKvrtk(home, "list '" + job + "'");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "A\\tB\\nC\tx\\\\y\t1.0000\t2.0000\t3.0000\n");

    // A system name from the database with a line break stays on its line in info.
    const std::string db = job.substr(0, job.size() - 4) + ".db";
    kvtest::RunCommand("sqlite3 '" + db + "' \"update Table_Datum_New set Db_NewDatum_strName = 'two' || char(10) || 'lines'\"");
    kvtest::KvrtkResult info = RunKvrtk(home, "info '" + job + "'");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("coordinate system: two\\nlines ("), std::string::npos) << info.out;

    const std::string huge(1 << 20, 'z');
    kvtest::KvrtkResult bad = RunKvrtk(home, "convert '" + job + "'", "1 2 " + huge + "\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(LineCount(bad.err), 1);
    EXPECT_LT(bad.err.size(), 300u) << bad.err.substr(0, 300);
}
