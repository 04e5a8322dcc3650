// The demo's coordinate-system file: a value that is not a number stops the
// demo with the file and the key, instead of building a job on 0.
#include <gtest/gtest.h>

#include <string>

#include "tools/kvrtk_runner.h"

namespace {

const std::string kDemoData = std::string(KVRTK_TEST_DATA) + "/../../tools/kvrtk/demo/";

TEST(DemoData, MistypedSystemValueNamesItsKey) {
    kvtest::TempDir home;
    const std::string system = kvtest::ReadFileBytes(kDemoData + "system.txt");
    struct Case {
        std::string from, to, key;
    };
    const Case cases[] = {
        {"scale=1\n", "scale=1,0\n", "scale"},
        {"dx=162.619\n", "dx=\n", "dx"},
        {"projection-type=25\n", "projection-type=0x19\n", "projection-type"},
    };
    for (const Case& c : cases) {
        const std::size_t at = system.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        std::string edited = system;
        edited.replace(at, c.from.size(), c.to);
        for (const char* name : {"route_line.txt", "rover_fixes.nmea", "site.txt", "stake_sp5.nmea"})
            kvtest::WriteFileBytes(home.native(name), kvtest::ReadFileBytes(kDemoData + name));
        kvtest::WriteFileBytes(home.native("system.txt"), edited);
        int status = 0;
        const std::string err = home.native(".stderr");
        kvtest::RunCommand("KVRTK_HOME='" + home.path() + "' KVRTK_DEMO_DATA='" + home.path() + "' '" KVRTK_BIN
                           "' demo '" + home.native("out-" + c.key) + "' </dev/null >/dev/null 2>'" + err + "'",
                           &status);
        const std::string said = kvtest::ReadFileBytes(err);
        EXPECT_EQ(status, 1) << c.key << "\n" << said;
        EXPECT_NE(said.find("system.txt: " + c.key + ": not a number"), std::string::npos) << said;
    }
}

}  // namespace
