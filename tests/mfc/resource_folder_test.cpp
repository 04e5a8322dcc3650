// Where bitmap resources are looked up: the host's folder, then "res" under
// KVRTK_HOME, then (nothing installed in the build tree) the repository's
// resources, from which the point symbols load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "common/temp_dir.h"
#include "kvrtk/platform/mfc/dc.h"

namespace {

// Sets or clears KVRTK_HOME for one test and puts the old value back.
class HomeScope {
public:
    explicit HomeScope(const std::optional<std::string>& home) {
        if (const char* old = std::getenv("KVRTK_HOME")) m_old = old;
        if (home)
            setenv("KVRTK_HOME", home->c_str(), 1);
        else
            unsetenv("KVRTK_HOME");
    }
    ~HomeScope() {
        if (m_old)
            setenv("KVRTK_HOME", m_old->c_str(), 1);
        else
            unsetenv("KVRTK_HOME");
    }

private:
    std::optional<std::string> m_old;
};

TEST(ResourceFolder, LookupOrder) {
    kvtest::TempDir dir;
    std::filesystem::create_directories(dir.native("withres/res"));
    std::filesystem::create_directories(dir.native("nores"));
    {
        HomeScope home(dir.native("withres"));
        EXPECT_EQ(kvGetResourceFolder(), dir.native("withres/res"));
        // The host's folder comes first; an empty one restores the lookup.
        kvSetResourceFolder(dir.native("host"));
        EXPECT_EQ(kvGetResourceFolder(), dir.native("host"));
        kvSetResourceFolder("");
        EXPECT_EQ(kvGetResourceFolder(), dir.native("withres/res"));
    }
    // A program folder without "res" falls through to the build's resources.
    HomeScope home(dir.native("nores"));
    const std::string folder = kvGetResourceFolder();
    EXPECT_NE(folder.rfind(dir.path(), 0), 0u) << folder;
    EXPECT_TRUE(std::filesystem::exists(folder + "/point_type_00.png")) << folder;
}

TEST(ResourceFolder, RegisteredBitmapLoadsFromTheFolder) {
    HomeScope home(std::nullopt);
    kvRegisterBitmapResource(0x7F01, "point_type_00.png");
    kvRegisterBitmapResource(0x7F02, "no_such_symbol.png");
    CBitmap symbol;
    EXPECT_TRUE(symbol.LoadBitmap(0x7F01));
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmap(0x7F02));
    CBitmap unregistered;
    EXPECT_FALSE(unregistered.LoadBitmap(0x7F03));
}

}  // namespace
