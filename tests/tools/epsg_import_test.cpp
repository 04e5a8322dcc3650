// kvrtk new --epsg: which datum transformation a job keeps, what it says
// about it, and the systems it refuses.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::LineCount;

}  // namespace

// The transformation is searched for the system's area of use: before, only
// the ballpark one was found and the job silently had no datum shift
// (OSGB36 184 m off, ED50 113 m, Pulkovo 1942(58) 132 m).
TEST(EpsgImport, FindsTheHelmertTransformationOfTheAreaAndNamesIt) {
    kvtest::TempDir home;
    const struct {
        const char* code;
        const char* transformation;
    } cases[] = {
        {"27700", "datum transformation: OSGB36 to WGS 84 (6) (EPSG:1314), accuracy 2 m, 7-parameter\n"},
        {"23031", "datum transformation: ED50 to WGS 84 (1) (EPSG:1133), accuracy 10 m, 3-parameter"},
        {"3844", "datum transformation: Pulkovo 1942(58) to WGS 84 (19) (EPSG:15995), accuracy 3 m, 7-parameter\n"},
        {"27572", "datum transformation: NTF (Paris) to WGS 84 (1) (EPSG:8094), accuracy 2 m, 3-parameter\n"},
        {"25832", "a null shift\n"},
        {"32650", "datum transformation: none (WGS 84)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        kvtest::KvrtkResult r = kvtest::RunKvrtk(home, "new '" + home.native(std::string("j") + c.code + ".rpb") +
                                                           "' --epsg " + c.code);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.transformation), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("area of use: "), std::string::npos) << r.out;
    }
    // A better transformation that needs a grid is named, with its accuracy.
    kvtest::KvrtkResult berlin = kvtest::RunKvrtk(home, "new '" + home.native("berlin.rpb") + "' --epsg 3068");
    ASSERT_EQ(berlin.status, 0) << berlin.err;
    EXPECT_NE(berlin.out.find("note: the first transformation for this area, DHDN to WGS 84 (4)"), std::string::npos)
        << berlin.out;
    EXPECT_NE(berlin.out.find("accuracy 1 m, is not a 3- or 7-parameter one"), std::string::npos) << berlin.out;
    // A transformation made for a corner of the area says how much it covers.
    kvtest::KvrtkResult beijing = kvtest::RunKvrtk(home, "new '" + home.native("beijing.rpb") + "' --epsg 2436");
    ASSERT_EQ(beijing.status, 0) << beijing.err;
    EXPECT_NE(beijing.out.find("% of the system's area of use"), std::string::npos) << beijing.out;
}

// A datum without any 3- or 7-parameter transformation is refused in plain
// words, and taken without a shift only when asked.
TEST(EpsgImport, NoTransformationRefusedUnlessNoDatumShiftIsGiven) {
    kvtest::TempDir home;
    for (const char* code : {"2062", "21500", "4534"}) {
        SCOPED_TRACE(code);
        const std::string job = home.native(std::string("n") + code + ".rpb");
        kvtest::KvrtkResult refused = kvtest::RunKvrtk(home, "new '" + job + "' --epsg " + code);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(LineCount(refused.err), 1) << refused.err;
        EXPECT_NE(refused.err.find("give --no-datum-shift"), std::string::npos) << refused.err;
        EXPECT_EQ(kvtest::ReadFileBytes(job), "");
        EXPECT_EQ(kvtest::RunCommand("ls '" + home.path() + "' | grep -c '^n" + code + "' || true"), "0\n");
        kvtest::KvrtkResult taken = kvtest::RunKvrtk(home, "new '" + job + "' --epsg " + code + " --no-datum-shift");
        ASSERT_EQ(taken.status, 0) << taken.err;
        EXPECT_NE(taken.out.find("datum transformation: none, as asked"), std::string::npos) << taken.out;
    }
    // The switch belongs to --epsg only.
    EXPECT_EQ(kvtest::RunKvrtk(home, "new '" + home.native("u.rpb") + "' --system UTM50N --no-datum-shift").status, 2);
}

// Prime meridians other than Greenwich: the central meridian of Lambert zone
// II is 0 grads from Paris, 2.337229 degrees east of Greenwich. Before, the
// job put it on Greenwich and was 180 km off.
TEST(EpsgImport, PrimeMeridianCarriedIntoTheLongitudes) {
    kvtest::TempDir home;
    const std::string job = home.native("paris.rpb");
    ASSERT_EQ(kvtest::RunKvrtk(home, "new '" + job + "' --epsg 27572").status, 0);
    kvtest::KvrtkResult r = kvtest::RunKvrtk(home, "convert '" + job + "'", "48.85 2.35 0\n");
    ASSERT_EQ(r.status, 0) << r.err;
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%lf %lf", &x, &y), 2) << r.out;
    EXPECT_NEAR(x, 2427961.5117, 1e-3);  // cs2cs EPSG:4326 EPSG:27572
    EXPECT_NEAR(y, 600990.8924, 1e-3);
}
