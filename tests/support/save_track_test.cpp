// Track recorder: which positions are written, the length it counts, and what
// the reader makes of whole, partial and damaged track files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "comm/nmea_log.h"
#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/model/fix_point.h"
#include "kvrtk/support/save_track.h"
#include "model/model_fixture.h"

namespace {

using kvmodeltest::Rad;

class SaveTrack : public ::testing::Test {
protected:
    void SetUp() override {
        SetSystem(kvmodeltest::GaussSystem117());
        SetShiftPar(0, 0, 0);
    }
    kvmodeltest::DatumStateGuard guard;
    kvtest::TempDir dir;
};

double Dist(const XYH& a, const XYH& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.h - b.h) * (a.h - b.h));
}

TEST_F(SaveTrack, WritesOnlyStepsLongerThanHalfAMetre) {
    CSaveTrack track;
    track.m_strFilePath = dir.file(L"steps.trk");
    track.m_bEnable = 1;
    const double b = Rad(30.0), l = Rad(117.2);
    struct Step {
        double h;
        bool written;
    };
    // Height steps: the grid distance is the height difference (to about
    // 1e-9 m after the trip through Earth-centred coordinates, so the step
    // that stays is just under half a metre).
    const std::vector<Step> steps = {{10.0, true}, {10.4999, false}, {10.51, true}, {10.0, true}, {10.2, false}};
    int expected = 0;
    double length = 0.0, last = 0.0;
    for (const Step& s : steps) {
        track.vWriteBLH84(BLH(b, l, s.h));
        if (s.written) {
            if (expected > 0) length += std::fabs(s.h - last);
            last = s.h;
            ++expected;
        }
        EXPECT_EQ(track.m_nPtNum, expected) << s.h;
        EXPECT_NEAR(track.m_dLength, length, 1e-6) << s.h;
    }
    ASSERT_TRUE(track.bClose());
    std::vector<XYH> pts;
    CSaveTrack::vReadXYHArray(track.m_strFilePath, pts);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_NEAR(pts[1].h, 10.51, 1e-6);
}

TEST_F(SaveTrack, DisabledRecorderOpensNothing) {
    CSaveTrack track;
    track.m_strFilePath = dir.file(L"off.trk");
    track.vWriteBLH84(BLH(Rad(30), Rad(117), 1));
    EXPECT_EQ(track.m_nPtNum, 0);
    EXPECT_FALSE(track.m_pFile);
    track.bClose();
    EXPECT_FALSE(std::filesystem::exists(dir.native("off.trk")));
}

TEST_F(SaveTrack, FileThatCannotBeCreatedIsTriedAgain) {
    CSaveTrack track;
    track.m_strFilePath = dir.file(L"later/t.trk");
    track.m_bEnable = 1;
    track.vWriteBLH84(BLH(Rad(30), Rad(117), 1));
    EXPECT_EQ(track.m_nPtNum, 0);
    std::filesystem::create_directory(dir.native("later"));
    track.vWriteBLH84(BLH(Rad(30), Rad(117), 1));
    EXPECT_EQ(track.m_nPtNum, 1);
}

TEST_F(SaveTrack, ReaderKeepsWholeTriplesOnly) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t points;
    };
    const std::string one = "0.5235987755982988\r\n2.0420352248333655\r\n12.5\r\n";
    const std::vector<Case> cases = {
        {"seven numbers", one + one + "0.5\r\n", 2},
        {"a partial last triple", one + "0.5\r\n2.04\r\n", 1},
        {"garbage after a triple", one + "abc\r\n" + one, 1},
        {"binary noise", one + std::string("\x01\xff\x00\x80", 4), 1},
        {"a latitude off the globe", one + "7.5\r\n2.0\r\n1.0\r\n" + one, 1},
        {"not a number", one + "nan\r\n2.0\r\n1.0\r\n", 1},
        {"empty file", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::WriteFileBytes(dir.native("t.trk"), c.text);
        std::vector<XYH> pts(5);
        CSaveTrack::vReadXYHArray(dir.file(L"t.trk"), pts);
        EXPECT_EQ(pts.size(), c.points);
        for (const XYH& p : pts) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    std::vector<XYH> untouched(3);
    CSaveTrack::vReadXYHArray(dir.file(L"missing.trk"), untouched);
    EXPECT_EQ(untouched.size(), 3u);
}

// A track file that must read to its end: the same damaged files as above
// are errors naming the line where reading stopped.
TEST_F(SaveTrack, WholeFileReaderNamesTheLineWhereItStops) {
    struct Case {
        const char* name;
        std::string text;
        int badLine;  // 0: reads to its end
        const char* reason;
        std::size_t points;
    };
    const std::string one = "0.5235987755982988\r\n2.0420352248333655\r\n12.5\r\n";
    const std::vector<Case> cases = {
        {"two whole triples", one + one, 0, "", 2},
        {"blank lines at the end", one + "\r\n\r\n", 0, "", 1},
        {"empty file", "", 0, "", 0},
        {"a partial last triple", one + one + "0.5\r\n", 7, "incomplete", 2},
        {"garbage after a triple", one + "abc\r\n" + one, 4, "latitude is not a number", 1},
        {"a number with text after it", one + "0.5\r\n2.0x\r\n1.0\r\n", 5, "longitude is not a number", 1},
        {"binary noise", one + std::string("\x01\xff\x00\x80", 4), 4, "not a number", 1},
        {"a latitude off the globe", one + "7.5\r\n2.0\r\n1.0\r\n" + one, 4, "off the globe", 1},
        {"an infinite height", one + "0.5\r\n2.0\r\ninf\r\n", 6, "height is not a number", 1},
        {"a blank line inside", one + "\r\n" + one, 4, "blank line", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::WriteFileBytes(dir.native("t.trk"), c.text);
        std::vector<XYH> pts(5);
        int line = -1;
        std::string reason;
        EXPECT_EQ(CSaveTrack::bReadTrackFile(dir.file(L"t.trk"), pts, line, reason), c.badLine == 0 ? TRUE : FALSE);
        EXPECT_EQ(line, c.badLine);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(pts.size(), c.points);
    }
    std::vector<XYH> pts;
    int line = -1;
    std::string reason;
    EXPECT_FALSE(CSaveTrack::bReadTrackFile(dir.file(L"missing.trk"), pts, line, reason));
    EXPECT_EQ(line, 0);
    EXPECT_FALSE(reason.empty());
}

TEST_F(SaveTrack, TrackOfTheSurveyLogHoldsTheFixesMoreThanHalfAMetreApart) {
    const kvtest::NmeaLog log = kvtest::MakeSurveyLog(30.0, 117.2, 40.0, 600);
    CNmeaReader reader;
    reader.vFeed(log.text);
    reader.vEndOfInput();
    CSaveTrack track;
    track.m_strFilePath = dir.file(L"walk.trk");
    track.m_bEnable = 1;
    // The expected track, chosen from the grid positions of the fixes.
    std::vector<XYH> expected;
    double length = 0.0;
    for (KvGpsFix fix; reader.bPopFix(fix);) {
        if (!fix.bHasPosition() || !fix.bHas(KvGpsFix::kHeight)) continue;
        track.vWriteBLH84(BLH(fix.dLat, fix.dLon, fix.dHeight));
        const XYH g = XYHFromFix(fix);
        if (expected.empty() || Dist(g, expected.back()) > 0.5) {
            if (!expected.empty()) length += Dist(g, expected.back());
            expected.push_back(g);
        }
    }
    EXPECT_EQ(track.m_nPtNum, static_cast<int>(expected.size()));
    EXPECT_NEAR(track.m_dLength, length, 1e-6);
    ASSERT_TRUE(track.bClose());
    std::vector<XYH> pts;
    CSaveTrack::vReadXYHArray(track.m_strFilePath, pts);
    ASSERT_EQ(pts.size(), expected.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(pts[i].x, expected[i].x, 1e-6);
        EXPECT_NEAR(pts[i].y, expected[i].y, 1e-6);
        if (i > 0) sum += Dist(pts[i], pts[i - 1]);
    }
    EXPECT_GT(pts.size(), 40u);  // about 1.2 m/s for 58 s
    EXPECT_NEAR(sum, track.m_dLength, 1e-6);
}

}  // namespace
