// kvrtk draw: the job's map as a PNG, its options and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/temp_dir.h"
#include "kvrtk/platform/mfc/dc.h"

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs the kvrtk binary with KVRTK_HOME set to the test's home and stdin from /dev/null, so it
// cannot wait for input; stderr goes to .stderr in the home and is read back, and each call
// overwrites it.
Result RunKv(const kvtest::TempDir& home, const std::string& args) {
    std::string err = home.native(".stderr");
    int status = 0;
    std::string out = kvtest::RunCommand("KVRTK_HOME='" + home.path() + "' '" KVRTK_BIN "' " + args + " </dev/null 2>'" + err + "'", &status);
    return {status, out, kvtest::ReadFileBytes(err)};
}

// Each test gets a fresh home and a job in EPSG:2326 holding two points, one with a non-ASCII name
// and code, so the tests below draw a known map.
class DrawCommand : public ::testing::Test {
protected:
    void SetUp() override {
        job = home.native("site.rpb");
        ASSERT_EQ(RunKv(home, "new '" + job + "' --epsg 2326").status, 0);
        ASSERT_EQ(RunKv(home, "add-point '" + job + "' 界桩-7 819000 836000 10 --code 电杆").status, 0);
        ASSERT_EQ(RunKv(home, "add-point '" + job + "' P2 819100 836200 12").status, 0);
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT cannot return a value; a failed load
    // still returns a bitmap, and the pixel checks after it fail instead.
    std::unique_ptr<CBitmap> Load(const std::string& name) {
        auto bmp = std::make_unique<CBitmap>();
        EXPECT_TRUE(bmp->LoadPng(home.native(name)));
        return bmp;
    }
    kvtest::TempDir home;
    std::string job;
};

// Counts pixels in the half-open rectangle (right and bottom excluded) that are neither white nor
// CLR_INVALID.
int Ink(const CBitmap& bmp, const CRect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += bmp.GetPixel(x, y) != RGB(255, 255, 255) && bmp.GetPixel(x, y) != CLR_INVALID;
    return n;
}

// With no --size, --center or --scale, the whole extent is drawn at 800x600.
TEST_F(DrawCommand, WholeExtentAtTheDefaultSize) {
    Result r = RunKv(home, "draw '" + job + "' '" + home.native("map.png") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("map.png"), std::string::npos);
    auto pic = Load("map.png");
    const CBitmap& bmp = *pic;
    EXPECT_EQ(bmp.GetBitmapDimension(), CSize(800, 600));
    EXPECT_GT(Ink(bmp, CRect(2, 2, 43, 43)), 50);        // compass
    EXPECT_EQ(bmp.GetPixel(736, 576), RGB(0, 0, 0));       // scale label box
    EXPECT_GT(Ink(bmp, CRect(0, 0, 800, 600)), 200);
}

TEST_F(DrawCommand, CentreScaleNamesCodesAndOverlay) {
    // The overlay's second line is malformed, yet the command must still succeed; only N1 is
    // drawn.
    kvtest::WriteFileBytes(home.native("named.txt"), "N1,819000,836010,0\nbad line\n");
    Result r = RunKv(home, "draw '" + job + "' '" + home.native("c.png") + "' --size 200x100 --center 819000,836000 --scale 0.5 "
                         "--names --codes --overlay '" + home.native("named.txt") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    auto pic = Load("c.png");
    const CBitmap& bmp = *pic;
    ASSERT_EQ(bmp.GetBitmapDimension(), CSize(200, 100));
    // The point at the centre: its symbol box, name below and code below that.
    EXPECT_GT(Ink(bmp, CRect(94, 44, 110, 60)), 5);
    EXPECT_GT(Ink(bmp, CRect(94, 58, 140, 72)), 20);
    EXPECT_GT(Ink(bmp, CRect(94, 74, 130, 88)), 10);
    // The named point 10 m east: 20 pixels right, a dot of radius 2.
    EXPECT_EQ(bmp.GetPixel(120, 50), RGB(0, 0, 0));
    // The same view without --names, --codes or --overlay must leave the code strip below the
    // centre point empty.
    Result plain = RunKv(home, "draw '" + job + "' '" + home.native("p.png") + "' --size 200x100 --center 819000,836000 --scale 0.5");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(Ink(*Load("p.png"), CRect(94, 74, 130, 88)), 0);  // no code without --codes
}

// Usage errors (missing or malformed arguments, unknown options, --center without --scale or the
// reverse) exit with 2; failures found while running, such as missing files or an output that is
// the job itself, exit with 1.
TEST_F(DrawCommand, RefusalsLeaveEverythingAsItWas) {
    const std::string before = kvtest::ReadFileBytes(job);
    struct Case {
        std::string args;
        int status;
    };
    const std::string out = "'" + home.native("x.png") + "'";
    const std::vector<Case> cases = {
        {"draw", 2},
        {"draw '" + job + "'", 2},
        {"draw '" + job + "' " + out + " --size 0x10", 2},
        {"draw '" + job + "' " + out + " --size 20000x20000", 2},
        {"draw '" + job + "' " + out + " --size big", 2},
        {"draw '" + job + "' " + out + " --center 1,2", 2},
        {"draw '" + job + "' " + out + " --scale 0.5", 2},
        {"draw '" + job + "' " + out + " --center 1,2 --scale -1", 2},
        {"draw '" + job + "' " + out + " --center '1;2' --scale 1", 2},
        {"draw '" + job + "' " + out + " --bogus", 2},
        {"draw '" + job + "' " + out + " --overlay '" + home.native("none.txt") + "'", 1},
        {"draw '" + home.native("missing.rpb") + "' " + out, 1},
        {"draw '" + job + "' '" + job + "'", 1},
        {"draw '" + job + "' '" + home.native("site.db") + "'", 1},
        {"draw '" + job + "' '" + home.native("no/such/dir/x.png") + "'", 1},
    };
    for (const Case& c : cases) {
        Result r = RunKv(home, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        // A run-time refusal prints exactly one line on stderr.
        if (r.status == 1) EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args;  // one reason
    }
    // No refusal may touch the job or leave a written image behind.
    EXPECT_EQ(kvtest::ReadFileBytes(job), before);
    EXPECT_TRUE(kvtest::ReadFileBytes(home.native("x.png")).empty());
    EXPECT_EQ(RunKv(home, "info '" + job + "'").status, 0);
    // --help exits with 0 and prints usage on stdout.
    Result help = RunKv(home, "draw --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: kvrtk draw"), std::string::npos);
}

}  // namespace
