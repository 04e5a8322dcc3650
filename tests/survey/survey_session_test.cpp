// The survey session on generated receiver logs with known truth: the mean of
// the counted epochs, the epochs dropped and why, the reason when nothing can
// be stored, the observation record, continuous spacing and the station groups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/model/points.h"
#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/survey/survey_session.h"
#include "model/model_fixture.h"
#include "survey/survey_log.h"

namespace {

using namespace kvsurveytest;

// Earth-centred position, written out here rather than taken from the library.
XYZ Ecef(double lat, double lon, double h) {
    const double a = 6378137.0, e2 = 0.00669437999014;
    const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    return XYZ((n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
               (n * (1 - e2) + h) * std::sin(lat));
}

double Distance(const BLH& a, const BLH& b) {
    const XYZ p = Ecef(a.B, a.L, a.H), q = Ecef(b.B, b.L, b.H);
    return std::sqrt((p.X - q.X) * (p.X - q.X) + (p.Y - q.Y) * (p.Y - q.Y) + (p.Z - q.Z) * (p.Z - q.Z));
}

BLH MarkBlh(const Mark& m, double up = 0.0) { return BLH(m.latDeg * kDeg, m.lonDeg * kDeg, m.h + up); }

SurveySettings Topo(int epochs) {
    SurveySettings s;
    s.method = SurveyMethod::kTopo;
    s.epochs = epochs;
    s.occupySeconds = 0.0;
    return s;
}

struct LogRun {
    SurveyEnd end = SurveyEnd::kSourceError;
    std::vector<EpochReport> reports;
    std::vector<SurveyPoint> points;  // continuous
    std::string why;
};

LogRun RunLog(CSurveySession& session, const std::string& text) {
    kvtest::TempDir dir;
    const std::string path = dir.native("rover.nmea");
    kvtest::WriteFileBytes(path, text);
    CNmeaReader reader;
    LogRun run;
    EXPECT_TRUE(reader.bOpen(path)) << reader.strError();
    SurveyRunControl control;
    control.onEpoch = [&](const KvGpsFix&, const EpochReport& r) { run.reports.push_back(r); };
    control.onPoint = [&](SurveyPoint& p, std::string&) {
        run.points.push_back(p);
        return true;
    };
    run.end = RunSurvey(reader, session, control, run.why);
    return run;
}

TEST(SurveySession, TopoMeanIsTheMeanOfTheCountedEpochsAndDropsTheRest) {
    const Mark mark;
    std::vector<Epoch> good = Steady(10);
    std::vector<Epoch> log(good.begin(), good.begin() + 4);
    Epoch outlier = good[0];
    outlier.n += 0.4;  // a wrong fix that states a good precision
    log.push_back(outlier);
    for (int i = 0; i < 3; ++i) {
        Epoch f = good[i];
        f.quality = 5, f.n += 0.2, f.sigN = 0.15, f.sigE = 0.12, f.sigU = 0.3;
        log.push_back(f);
    }
    for (int i = 0; i < 2; ++i) {
        Epoch over = good[i];
        over.u += 0.3, over.sigU = 0.09;  // fixed, but beyond the vertical limit
        log.push_back(over);
    }
    log.insert(log.end(), good.begin() + 4, good.end());

    SurveySettings s = Topo(10);
    s.antenna.vSetSurveyTo(CAntType::measureVertical);
    s.antenna.vSetHeight(1.5f);
    CSurveySession session(s);
    const LogRun run = RunLog(session, LogText(mark, log));
    EXPECT_EQ(run.end, SurveyEnd::kComplete);
    EXPECT_EQ(session.nDropped(EpochVerdict::kNotFixed), 3);
    EXPECT_EQ(session.nDropped(EpochVerdict::kOverLimit), 2);
    EXPECT_EQ(session.nDropped(EpochVerdict::kOutlier), 1);
    EXPECT_EQ(run.reports[4].verdict, EpochVerdict::kOutlier);

    SurveyPoint p;
    std::string why;
    ASSERT_TRUE(session.bFinish(p, why)) << why;
    EXPECT_EQ(p.used, 10);
    EXPECT_EQ(p.dropped, 6);
    EXPECT_EQ(p.point.uGetPointype(), CPointArray::kTopo);
    // The mark: the mean of the phase centre less the antenna height.
    EXPECT_LT(Distance(p.point.m_GPSPoint.BLH84Get(), MarkBlh(mark, -1.5)), 1e-4);
    ASSERT_NE(p.point.pGetPtAntenna(), nullptr);
    EXPECT_FLOAT_EQ(p.point.pGetPtAntenna()->fGetHeight(), 1.5f);
}

TEST(SurveySession, AnOutlierBeforeTheMedianCanJudgeItIsStillDropped) {
    const Mark mark;
    std::vector<Epoch> log = Steady(6);
    log[0].e += 0.5;  // the very first epoch is the outlier
    CSurveySession session(Topo(5));
    RunLog(session, LogText(mark, log));
    SurveyPoint p;
    std::string why;
    ASSERT_TRUE(session.bFinish(p, why)) << why;
    EXPECT_EQ(session.nDropped(EpochVerdict::kOutlier), 1);
    EXPECT_EQ(p.used, 5);
    // Epochs 1-5 (not cancelling in pairs): their own mean, from the log's offsets.
    double n = 0, e = 0, u = 0;
    for (int i = 1; i < 6; ++i) n += log[i].n / 5, e += log[i].e / 5, u += log[i].u / 5;
    double rn = 0, re = 0;
    Radii(mark, rn, re);
    const BLH truth(mark.latDeg * kDeg + n / rn, mark.lonDeg * kDeg + e / re, mark.h + u);
    EXPECT_LT(Distance(p.point.m_GPSPoint.BLH84Get(), truth), 1e-4);
}

TEST(SurveySession, OccupationTimeCountsSecondsOfGpsTime) {
    const Mark mark;
    SurveySettings s = Topo(1);
    s.occupySeconds = 5.0;
    CSurveySession session(s);
    const LogRun run = RunLog(session, LogText(mark, Steady(10)));
    EXPECT_EQ(run.end, SurveyEnd::kComplete);
    EXPECT_EQ(run.reports.size(), 6u);  // 10:00:00 to 10:00:05
    SurveyPoint p;
    std::string why;
    EXPECT_TRUE(session.bFinish(p, why)) << why;
}

TEST(SurveySession, NothingStoredSaysWhy) {
    const Mark mark;
    struct Case {
        const char* name;
        int quality;
        double sig;
        bool fixedOnly;
        int epochs;
        const char* why;
    } cases[] = {
            {"float only, fixed only", 5, 0.01, true, 12, "12 epochs, none RTK fixed"},
            {"all over the limits", 4, 0.2, false, 4, "4 epochs, none within the precision limits (h 0.030 m, v 0.040 m)"},
            {"too few epochs", 4, 0.01, true, 3, "the occupation was not complete: 3 of 5 epochs counted"},
    };
    for (const Case& c : cases) {
        std::vector<Epoch> log = Steady(c.epochs + c.epochs % 2);
        log.resize(static_cast<size_t>(c.epochs));
        for (Epoch& e : log) e.quality = c.quality, e.sigN = e.sigE = e.sigU = c.sig;
        SurveySettings s = Topo(5);
        s.fixedOnly = c.fixedOnly;
        CSurveySession session(s);
        const LogRun run = RunLog(session, LogText(mark, log));
        EXPECT_EQ(run.end, SurveyEnd::kEndOfSource) << c.name;
        SurveyPoint p;
        std::string why;
        EXPECT_FALSE(session.bFinish(p, why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

TEST(SurveySession, ObservationRecordIsTheLastCountedEpochs) {
    const Mark mark;
    std::vector<Epoch> log = Steady(4);
    log[3].pdop = 2.1, log[3].sats = 23, log[3].age = 2.5;
    CSurveySession session(Topo(4));
    RunLog(session, LogText(mark, log));
    SurveyPoint p;
    std::string why;
    ASSERT_TRUE(session.bFinish(p, why)) << why;
    const CGPSPoint& pos = p.point.m_GPSPoint;
    float pdop = 0;
    ASSERT_TRUE(pos.bGetPDOP(pdop));
    EXPECT_FLOAT_EQ(pdop, 2.1f);
    SatElev sat;
    ASSERT_TRUE(pos.bGetSatElev(sat));
    EXPECT_EQ(sat.uSat, 23);
    EXPECT_EQ(pos.nGetPosType(), 4);
    EXPECT_FLOAT_EQ(pos.fGetDiffDelay(), 2.5f);
    PointTime t;
    ASSERT_TRUE(pos.bGetTime(t));
    EXPECT_EQ(t.usGPSWeek, 2448);
    EXPECT_EQ(t.ulMillisecs, static_cast<DWORD>(SowOf(3) * 1000));
    EXPECT_EQ(pos.GetCount(), 4u);
    // Precision: the larger of the stated GST sigmas and the scatter.
    EXPECT_EQ(p.source, PrecisionSource::kGst);
    EXPECT_NEAR(p.statedH, std::hypot(0.008, 0.007), 1e-9);
    XYH err;
    ASSERT_TRUE(pos.bGetError(err));
    EXPECT_NEAR(std::hypot(err.x, err.y), std::max(p.statedH, p.scatterH), 1e-9);
    EXPECT_NEAR(err.h, std::max(p.statedV, p.scatterV), 1e-9);
    EXPECT_EQ(p.hFromScatter, p.scatterH > p.statedH);
    ASSERT_TRUE(p.hasStation);
    EXPECT_EQ(p.station.m_strBaseID, CString(L"0031"));
    EXPECT_EQ(p.station.m_uRefPtType, CRefPt::kShiftGiven);

    // Without the save flags the blocks stay out.
    SurveySettings bare = Topo(4);
    bare.saveFlags = 0;
    CSurveySession quiet(bare);
    RunLog(quiet, LogText(mark, log));
    ASSERT_TRUE(quiet.bFinish(p, why)) << why;
    EXPECT_EQ(p.point.m_GPSPoint.GetCodType() & 0xF0, 0);
}

TEST(SurveySession, WithoutGstThePrecisionComesFromTheDops) {
    const Mark mark;
    struct Case {
        bool gsa;
        PrecisionSource source;
        double h, v;
    } cases[] = {
            {true, PrecisionSource::kDop, 0.9 * 0.01, 1.3 * 0.01},
            {false, PrecisionSource::kHdop, 0.9 * 0.01, 2 * 0.9 * 0.01},
    };
    for (const Case& c : cases) {
        std::vector<Epoch> log = Steady(2, 0.0);
        for (Epoch& e : log) e.gst = false, e.gsa = c.gsa;
        CSurveySession session(Topo(2));
        const LogRun run = RunLog(session, LogText(mark, log));
        ASSERT_EQ(run.reports.size(), 2u);
        EXPECT_EQ(run.reports[1].source, c.source);
        EXPECT_NEAR(run.reports[1].hPrecision, c.h, 1e-9);
        EXPECT_NEAR(run.reports[1].vPrecision, c.v, 1e-9);
    }
}

TEST(SurveySession, ContinuousPointsAreSpacedByTheTolerance) {
    const Mark mark;
    std::vector<Epoch> log;
    double n = 0, e = 0, u = 0;
    auto walk = [&](int count, double dn, double de, double du) {
        for (int i = 0; i < count; ++i) {
            Epoch ep;
            ep.n = n += dn, ep.e = e += de, ep.u = u += du;
            log.push_back(ep);
        }
    };
    walk(60, 0.011, 0.007, 0.0);  // walking
    walk(20, 0.0, 0.0, 0.0);      // standing still
    walk(15, 0.0, 0.0, 0.03);     // climbing only: the vertical tolerance
    walk(40, -0.013, 0.0, 0.0);
    SurveySettings s;
    s.method = SurveyMethod::kContinuous;
    s.hTolerance = 0.05;
    s.vTolerance = 0.08;
    CSurveySession session(s);
    const LogRun run = RunLog(session, LogText(mark, log));
    EXPECT_EQ(run.end, SurveyEnd::kEndOfSource);
    ASSERT_GT(run.points.size(), 10u);
    EXPECT_EQ(session.nPoints(), static_cast<int>(run.points.size()));
    // Walk offsets of each point, recovered from the epoch that made it.
    std::vector<size_t> at;
    for (size_t i = 0; i < run.reports.size(); ++i)
        if (run.reports[i].verdict == EpochVerdict::kNewPoint) at.push_back(i);
    ASSERT_EQ(at.size(), run.points.size());
    for (size_t k = 1; k < at.size(); ++k) {
        const Epoch& a = log[at[k - 1]];
        const Epoch& b = log[at[k]];
        const double h = std::hypot(b.n - a.n, b.e - a.e), v = std::fabs(b.u - a.u);
        EXPECT_TRUE(h >= 0.05 - 1e-4 || v >= 0.08 - 1e-4) << k;
        EXPECT_LT(h, 3 * 0.05) << k;  // none missed
        EXPECT_LT(v, 3 * 0.08) << k;
        EXPECT_LT(Distance(run.points[k].point.m_GPSPoint.BLH84Get(), MarkBlh(mark)),
                  std::sqrt(b.n * b.n + b.e * b.e + b.u * b.u) + 1e-3);
        EXPECT_EQ(run.points[k].point.uGetPointype(), CPointArray::kContinuous);
    }
    // Standing still made no point.
    for (size_t i = 61; i < 80; ++i) EXPECT_EQ(run.reports[i].verdict, EpochVerdict::kNotMoved) << i;
}

class SurveyStore : public kvmodeltest::JobTables {};

TEST_F(SurveyStore, ASecondStationOpensASecondGroup) {
    const Mark mark;
    CGPSPoints points;
    auto measure = [&](int station, int quality, const wchar_t* name) {
        std::vector<Epoch> log = Steady(2);
        for (Epoch& e : log) e.station = station, e.quality = quality;
        SurveySettings s = Topo(2);
        s.fixedOnly = false;
        s.hPrecision = s.vPrecision = 1.0;
        CSurveySession session(s);
        RunLog(session, LogText(mark, log));
        SurveyPoint p;
        std::string why;
        EXPECT_TRUE(session.bFinish(p, why)) << why;
        p.point.m_strName = name;
        return p;
    };
    std::string why;
    SurveyPoint a = measure(31, 4, L"A");
    ASSERT_TRUE(bStoreSurveyPoint(points, a, false, why)) << why;
    SurveyPoint b = measure(47, 4, L"B");
    ASSERT_TRUE(bStoreSurveyPoint(points, b, false, why)) << why;
    SurveyPoint c = measure(31, 4, L"C");
    ASSERT_TRUE(bStoreSurveyPoint(points, c, false, why)) << why;
    SurveyPoint d = measure(31, 1, L"D");  // autonomous: no station
    points.GetGroup(0)->m_RefPt.m_Shiftxyh = XYH(1.5, -2.5, 0.25);
    ASSERT_TRUE(bStoreSurveyPoint(points, d, false, why)) << why;
    // Its grid value is taken with group 0's reference point.
    EXPECT_EQ(d.station.m_Shiftxyh.y, -2.5);
    ASSERT_EQ(points.GetGroupCount(), 3);
    EXPECT_EQ(points.GetGroup(0)->GetSize(), 1);
    EXPECT_EQ(points.GetGroup(1)->GetSize(), 2);  // A and C, no "Base:" point without a station position
    EXPECT_EQ(points.GetGroup(1)->m_RefPt.m_strBaseID, CString(L"0031"));
    EXPECT_EQ(points.GetGroup(2)->m_RefPt.m_strBaseID, CString(L"0047"));
    EXPECT_EQ(points.nPointArray(L"B"), 2);

    // A name in use: refused, or stored beside it when the job says so.
    SurveyPoint again = measure(31, 4, L"a");
    EXPECT_FALSE(bStoreSurveyPoint(points, again, false, why));
    EXPECT_EQ(why, "a point named \"a\" is already in the job");
    EXPECT_TRUE(bStoreSurveyPoint(points, again, true, why)) << why;
    EXPECT_EQ(points.GetGroup(1)->GetSize(), 3);
}

TEST_F(SurveyStore, AStationWithItsBroadcastPositionIsFoundByIt) {
    const Mark mark;
    CGPSPoints points;
    auto measure = [&](const wchar_t* name, const XYZ& station) {
        std::vector<Epoch> log = Steady(2);
        for (Epoch& e : log) e.station = 31, e.quality = 4;
        CSurveySession session(Topo(2));
        RunLog(session, LogText(mark, log));
        SurveyPoint p;
        std::string why;
        EXPECT_TRUE(session.bFinish(p, why)) << why;
        p.point.m_strName = name;
        p.station.m_xyzGPSBase = station;
        return p;
    };
    const XYZ base(-2418000.1234, 5386000.5678, 2405000.9);
    std::string why;
    SurveyPoint a = measure(L"A", base);
    ASSERT_TRUE(bStoreSurveyPoint(points, a, false, why)) << why;
    SurveyPoint b = measure(L"B", XYZ(base.X + 0.001, base.Y, base.Z));  // the same station, rounded
    ASSERT_TRUE(bStoreSurveyPoint(points, b, false, why)) << why;
    SurveyPoint c = measure(L"C", XYZ(base.X + 50.0, base.Y, base.Z));  // the same ID, moved
    ASSERT_TRUE(bStoreSurveyPoint(points, c, false, why)) << why;
    ASSERT_EQ(points.GetGroupCount(), 3);
    EXPECT_EQ(points.GetGroup(1)->m_RefPt.m_xyzGPSBase.X, base.X);
    EXPECT_EQ(points.nPointArray(L"A"), 1);
    EXPECT_EQ(points.nPointArray(L"B"), 1);
    EXPECT_EQ(points.nPointArray(L"C"), 2);
}

}  // namespace
