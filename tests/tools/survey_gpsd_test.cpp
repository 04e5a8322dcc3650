// kvrtk survey through gpsfake and gpsd: the point measured from gpsd's
// reports is the point measured from the same log read from the file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "comm/gpsfake.h"
#include "common/temp_dir.h"
#include "survey/survey_log.h"
#include "tools/kvrtk_runner.h"

namespace {

using namespace kvsurveytest;

std::vector<double> Numbers(const std::string& out, const std::string& head) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0) {
            std::istringstream fields(line.substr(head.size()));
            std::vector<double> v;
            for (double x; fields >> x;) v.push_back(x);
            return v;
        }
    return {};
}

TEST(SurveyGpsd, TopoPointThroughGpsdIsTheOneFromTheFile) {
    if (!kvtest::HaveGpsfake()) GTEST_SKIP() << "gpsfake or gpsd is not installed (Debian packages gpsd, gpsd-clients)";
    kvtest::TempDir dir;
    const std::string job = dir.native("job.rpb");
    ASSERT_EQ(kvtest::RunKvrtk(dir, "new '" + job + "' --system UTM50N").status, 0);
    // gpsfake feeds from its first client on, and the command connects a
    // moment later: a lead-in of float epochs (not counted) takes that
    // moment, then the occupation, then float epochs again so that gpsd
    // reports the occupation's last epoch.
    std::vector<Epoch> log;
    auto floats = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Epoch e;
            e.quality = 5;
            log.push_back(e);
        }
    };
    floats(400);
    const std::vector<Epoch> held = Steady(10);
    log.insert(log.end(), held.begin(), held.end());
    floats(5);
    const std::string path = dir.native("rover.nmea");
    kvtest::WriteFileBytes(path, LogText(Mark(), log));

    const kvtest::KvrtkResult file =
            kvtest::RunKvrtk(dir, "survey '" + job + "' F --nmea '" + path + "' --epochs 10 --fixed-only");
    ASSERT_EQ(file.status, 0) << file.err;

    const int port = kvtest::FreePort();
    kvtest::GpsFake fake(path, port, dir.native("gpsfake.out"));
    ASSERT_TRUE(kvtest::WaitForListener(port)) << kvtest::ReadFileBytes(dir.native("gpsfake.out"));
    int status = 0;
    const std::string out = kvtest::RunCommand(
            "KVRTK_HOME='" + dir.path() + "' timeout 120 '" KVRTK_BIN "' survey '" + job + "' G --gpsd 127.0.0.1:" +
                    std::to_string(port) + " --epochs 10 --fixed-only --timeout 10 2>'" + dir.native("err") + "'",
            &status);
    ASSERT_EQ(status, 0) << kvtest::ReadFileBytes(dir.native("err")) << out
                         << kvtest::ReadFileBytes(dir.native("gpsfake.out"));
    EXPECT_NE(out.find("\nepochs used 10 dropped "), std::string::npos) << out;
    const std::vector<double> a = Numbers(file.out, "wgs84 lat lon h: "), b = Numbers(out, "wgs84 lat lon h: ");
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u) << out;
    EXPECT_NEAR(a[0], b[0], 2e-9);
    EXPECT_NEAR(a[1], b[1], 2e-9);
    EXPECT_NEAR(a[2], b[2], 2e-4);
    EXPECT_NEAR(a[0], Mark().latDeg, 2e-9);
    const std::vector<double> pa = Numbers(file.out, "precision h v: "), pb = Numbers(out, "precision h v: ");
    ASSERT_EQ(pb.size(), 2u);
    EXPECT_NEAR(pa[0], pb[0], 2e-4);
    EXPECT_NEAR(pa[1], pb[1], 2e-4);
}

}  // namespace
