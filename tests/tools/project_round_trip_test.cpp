// The project file moves a job to another controller: the demo job written
// to it and read into a new job lists the same points and stake points, each
// once, with the same coordinates, in the grid and in WGS 84.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tools/kvrtk_runner.h"

namespace {

using kvtest::RunKvrtk;

// "NAME<TAB>rest" lines of `list`, by name; a name listed twice is kept as
// its count in `twice`.
std::map<std::string, std::string> ByName(const std::string& listed, std::vector<std::string>& twice) {
    std::map<std::string, std::string> rows;
    std::istringstream in(listed);
    for (std::string line; std::getline(in, line);) {
        const std::string name = line.substr(0, line.find('\t'));
        if (!rows.emplace(name, line).second) twice.push_back(name);
    }
    return rows;
}

}  // namespace

TEST(ProjectRoundTrip, DemoJobKeepsEveryPointAndStakePointOnce) {
    kvtest::TempDir home;
    ASSERT_EQ(RunKvrtk(home, "demo '" + home.path() + "'").status, 0);
    const std::string demo = "'" + home.native("kowloon.rpb") + "'";
    const std::string copy = "'" + home.native("copy.rpb") + "'";
    const std::string file = "'" + home.native("trip.rpt") + "'";
    ASSERT_EQ(RunKvrtk(home, "export " + demo + " project " + file).status, 0);
    ASSERT_EQ(RunKvrtk(home, "new " + copy).status, 0);
    const kvtest::KvrtkResult read = RunKvrtk(home, "import " + copy + " " + file + " --project");
    ASSERT_EQ(read.status, 0) << read.err;

    for (const char* view : {"", " --wgs84"}) {
        SCOPED_TRACE(view);
        const kvtest::KvrtkResult before = RunKvrtk(home, "list " + demo + view);
        const kvtest::KvrtkResult after = RunKvrtk(home, "list " + copy + view);
        ASSERT_EQ(before.status, 0);
        ASSERT_EQ(after.status, 0);
        std::vector<std::string> twiceBefore, twiceAfter;
        const auto a = ByName(before.out, twiceBefore);
        const auto b = ByName(after.out, twiceAfter);
        EXPECT_TRUE(twiceAfter.empty()) << twiceAfter.front();
        EXPECT_EQ(twiceAfter, twiceBefore);
        // Every row (name, code, coordinates as listed, "stake" for stake
        // points) comes back, and nothing else: no "Base:Base:" point.
        for (const auto& [name, row] : a) {
            const auto it = b.find(name);
            ASSERT_NE(it, b.end()) << name;
            EXPECT_EQ(it->second, row);
        }
        for (const auto& [name, row] : b) EXPECT_EQ(a.count(name), 1u) << row;
        int stakes = 0;
        for (const auto& [name, row] : b) stakes += row.size() > 6 && row.compare(row.size() - 6, 6, "\tstake") == 0;
        EXPECT_GE(stakes, 8);
    }

    // Read once more into the same job: the same names are replaced, not added.
    ASSERT_EQ(RunKvrtk(home, "import " + copy + " " + file + " --project").status, 0);
    EXPECT_EQ(RunKvrtk(home, "list " + copy).out, RunKvrtk(home, "list " + demo).out);
}
