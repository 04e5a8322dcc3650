// The demo's survey step: three marks measured from the logs it writes (the
// float epochs and the wrong epoch dropped) and a continuous line, all in the
// job with their point types.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

TEST(SurveyDemo, MeasuresThreeMarksAndALine) {
    kvtest::TempDir home;
    const kvtest::KvrtkResult demo = kvtest::RunKvrtk(home, "demo '" + home.native("demo") + "'");
    ASSERT_EQ(demo.status, 0) << demo.err;
    EXPECT_NE(demo.out.find("surveyed SV1 (topo, 5 s): 6 epochs used, dropped 3 not fixed and 0 outlier"),
              std::string::npos)
            << demo.out;
    EXPECT_NE(demo.out.find("surveyed SV2 (topo, 5 s): 5 epochs used, dropped 0 not fixed and 1 outlier"),
              std::string::npos);
    EXPECT_NE(demo.out.find("continuous line LN1-LN13: 13 points"), std::string::npos);
    const std::string db = home.native("demo/kowloon.db");
    const std::string rows = kvtest::RunCommand(
            "sqlite3 '" + db +
            "' \"select Db_GpsPt_strName, Db_GpsPt_nPointType & 31 from Table_GpsPtArray_Point_Array "
            "where Db_GpsPt_strName like 'SV_' or Db_GpsPt_strName like 'LN%' order by Db_GpsPt_AutoIndex\"");
    std::string expected = "SV1|0\nSV2|0\nSV3|0\n";
    for (int i = 1; i <= 13; ++i) expected += "LN" + std::to_string(i) + "|17\n";
    EXPECT_EQ(rows, expected);
}

}  // namespace
