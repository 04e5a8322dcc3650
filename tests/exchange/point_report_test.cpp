#include <gtest/gtest.h>

#include "kvrtk/geometry.h"
#include "point_lists_fixture.h"

using namespace exchtest;

namespace {

class PointReport : public JobTest {
protected:
    // Measured points with every quality value and with none, a point of
    // another type, a hidden one and a point measured from a base station.
    void AddMeasuredPoints() {
        CPointArray m1 = Wgs84(L"M1", L"TOPO", 0, 117, 10);
        m1.m_GPSPoint.vSetError(0.011, 0.012, 0.021);
        m1.m_GPSPoint.vSetTime(2447, 123456789);  // 2026-11-30 10:17:36.789 GPS time, 10:17:18.789 UTC
        m1.m_GPSPoint.vSetPDOP(1.7f);
        m1.m_GPSPoint.vSetSatElev(21, 10.0f);
        m1.m_GPSPoint.vSetPosType(4);
        m1.m_GPSPoint.vSetDiffDelay(1.5f);
        m1.m_GPSPoint.vSetCount(5);
        m1.vSetEchoHeight(2.5);
        Add(m1);
        CPointArray m2 = Grid(L"M2", L"?", 0, 500000, 3, CPointArray::kObserved);
        CAntType own;
        own.fHeight = 2.0f;
        m2.vSetPtAntenna(own);
        Add(m2);
        Add(Grid(L"F1", L"", 5, 6, 7, CPointArray::kFace1));
        CPointArray hidden = Grid(L"H1", L"", 5, 6, 7, CPointArray::kTopo);
        hidden.vSetShowPoint(FALSE);
        Add(hidden);
        CRefPt station = jobtest::Station(L"BASE1", 0, 117, 0);
        Add(Wgs84(L"R1", L"RTK", 0, 117, 10), &station);
    }

    void AddStakedPoints() {
        CPointArray s1 = Grid(L"S1", L"L1", 10, 20, 30, CPointArray::kAsStaked);
        s1.vSetStakeError(0.01, -0.02, 0.03);
        s1.m_GPSPoint.vSetError(0.003, 0.004, 0.012);
        s1.m_GPSPoint.vSetTime(2447, 123456789);
        Add(s1);
        Add(Grid(L"S2", L"", 11, 21, 31, CPointArray::kAsStaked));
        Add(Grid(L"S3", L"L1", 50, -5, 0, CPointArray::kAsStaked));
        Add(Grid(L"K1", L"L1", 1, 1, 1, CPointArray::kNormalKeyed));
    }
};

}  // namespace

TEST_F(PointReport, MeasuredPointsInEveryLanguage) {
    AddMeasuredPoints();
    const std::string m2 =
        "M2,?,0.000,500000.000,3.000,?,?,?,?,?,?,?,?,?,0.000000000N,117.000000000E,3.000,0.000,0.000,0.000,0.000,"
        "2.000,0,0,99.900\n";
    const std::string r1 =
        "R1,RTK,0.000,500000.000,10.000,?,?,?,?,?,?,?,?,?,0.000000000N,117.000000000E,10.000,0.000,0.000,10.000,"
        "10.000,1.800,0,0,99.900\n";
    const struct {
        int lang;
        const char* header;
        const char* time;
    } cases[] = {
        {1,
         "Name,\tCode,\tX,\tY,\tHeight,\tEchoHeight,\tX precision,\tY precision,\tHeight precision,\tRMS,\tPDOP,\tSVs,"
         "\tElevation mask,\tTime,\t84Lat,\t84Lon,\t84Height,\t2BaseX,\t2BaseY,\t2BaseH,\t2Base,\tAntenna Height, "
         "\tSurvey Times, \tPos type, \tDiff delay\n",
         "2026Y11M30D18H17M19S,"},
        {2,
         "點名,\t代碼,\tX坐標,\tY坐標,\t高程,\t水深,\tX精度,\tY精度,\t高程精度,\tRMS,\tPDOP值,\t衛星數,\t高度角,"
         "\t采集時間,\t84緯度,\t84經度,\t84高程,\t到基站北,\t到基站東,\t到基站高,\t到基站斜距,\t天線高,\t測量次數,"
         "\t解類型,\t差分延遲\n",
         "2026年11月30日18時17分19秒,"},
        {0,
         "点名,\t代码,\tX坐标,\tY坐标,\t高程,\t水深,\tX精度,\tY精度,\t高程精度,\tRMS,\tPDOP值,\t卫星数,\t高度角,"
         "\t采集时间,\t84纬度,\t84经度,\t84高程,\t到基站北,\t到基站东,\t到基站高,\t到基站斜距,\t天线高,\t测量次数,"
         "\t解类型,\t差分延迟\n",
         "2026年11月30日18时17分19秒,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        nSetLang(c.lang);
        ASSERT_TRUE(m_points->bExportMeaPtFile(m_dir.file(L"mea.csv"), false));
        const std::string m1 = std::string("M1,TOPO,0.000,500000.000,10.000,2.500,0.011,0.012,0.021,0.018,1.700,21,10.0,") +
                               c.time + "0.000000000N,117.000000000E,10.000,0.000,0.000,0.000,0.000,1.800,5,4,1.500\n";
        EXPECT_EQ(Output(L"mea.csv"), c.header + m1 + m2 + r1);
    }
    // The older tabbed form: English header without the last three columns
    // in every language, no count, position type or delay.
    nSetLang(0);
    ASSERT_TRUE(m_points->bExportMeaPtFile(m_dir.file(L"old.csv"), true));
    EXPECT_EQ(Output(L"old.csv"),
              "Name,\tCode,\tX,\tY,\tHeight,\tEchoHeight,\tX precision,\tY precision,\tHeight precision,\tRMS,\tPDOP,"
              "\tSVs,\tElevation mask,\tTime,\t84Lat,\t84Lon,\t84Height,\t2BaseX,\t2BaseY,\t2BaseH,\t2Base,\tAntenna "
              "Height\n"
              "M1,\tTOPO,\t0.000,\t500000.000,\t10.000,\t2.500,\t0.011,\t0.012,\t0.021,\t0.018,\t1.700,\t21,\t10.0,"
              "\t2026年11月30日18时17分19秒,\t0.000000000N,\t117.000000000E,\t10.000,\t0.000,\t0.000,\t0.000,\t0.000,"
              "\t1.800\n"
              "M2,\t?,\t0.000,\t500000.000,\t3.000,\t?,\t?,\t?,\t?,\t?,\t?,\t?,\t?,\t?,\t0.000000000N,\t117.000000000E,"
              "\t3.000,\t0.000,\t0.000,\t0.000,\t0.000,\t2.000\n"
              "R1,\tRTK,\t0.000,\t500000.000,\t10.000,\t?,\t?,\t?,\t?,\t?,\t?,\t?,\t?,\t?,\t0.000000000N,"
              "\t117.000000000E,\t10.000,\t0.000,\t0.000,\t10.000,\t10.000,\t1.800\n");
}

// Without a point to report no file is written, and a report already there
// stays as it was.
TEST_F(PointReport, NothingToReportWritesNoFile) {
    Add(Grid(L"F1", L"", 5, 6, 7, CPointArray::kFace1));
    Add(Grid(L"F2", L"", 5, 6, 7, CPointArray::kFace1));
    EXPECT_FALSE(m_points->bExportMeaPtFile(m_dir.file(L"mea.csv"), false));
    EXPECT_FALSE(Exists(L"mea.csv"));
    EXPECT_FALSE(m_points->bExportStakeFile(m_dir.file(L"stake.csv")));
    EXPECT_FALSE(Exists(L"stake.csv"));
    kvtest::WriteFileBytes(m_dir.native("old.csv"), "older report\n");
    EXPECT_FALSE(m_doc->bExportMeaPtFile(m_dir.file(L"old")));
    EXPECT_EQ(Output(L"old.csv"), "older report\n");
    m_points->vInit();
    EXPECT_FALSE(m_doc->bExportHydroFile(m_dir.file(L"sounding")));
    EXPECT_FALSE(Exists(L"sounding.txt"));
}

TEST_F(PointReport, StakeResults) {
    AddStakedPoints();
    for (int lang : {1, 2, 0}) {
        nSetLang(lang);
        CString written;
        ASSERT_TRUE(m_doc->bExportStakeFile(m_dir.file(L"stake.CSV"), &written));
        EXPECT_EQ(written, m_dir.file(L"stake.CSV"));
        const std::string time = lang == 1 ? "2026Y11M30D18H17M19S" : lang == 2 ? "2026年11月30日18時17分19秒"
                                                                                : "2026年11月30日18时17分19秒";
        EXPECT_EQ(Output(L"stake.CSV"),
                  "Name,\tX,\tY,\tHeight,\tX precision,\tY precision,\tHeight precision,\tRMS,\tX Offset,\tY "
                  "Offset,\tHeight offset,\t(Factor)X,\t(Factor)Y,\t(Factor)Height,\tTime,\tAntenna Height\n"
                  "S1,\t10.000,\t20.000,\t30.000,\t0.003,\t0.004,\t0.012,\t0.009,\t0.010,\t-0.020,\t0.030,\t10.010,"
                  "\t19.980,\t30.030,\t" + time + ",\t1.800\n"
                  "S2,\t11.000,\t21.000,\t31.000,\t?,\t?\t,?,\t,\t?,\t?\t,?,\t?,\t,?\t,?,\t?,\t1.800\n"
                  "S3,\t50.000,\t-5.000,\t0.000,\t?,\t?\t,?,\t,\t?,\t?\t,?,\t?,\t,?\t,?,\t?,\t1.800\n");
    }
}

TEST_F(PointReport, StakedPointsAgainstTheirLines) {
    AddStakedPoints();
    CLineArray line;
    line.m_strName = L"L1";
    line.m_StartPt = Grid(L"L1S", L"", 0, 0, 0);
    line.vSetLineType(CLineArray::kTwoPoint);
    *line.pGetEndPt() = Grid(L"L1E", L"", 100, 0, 0);
    ASSERT_TRUE(m_doc->m_pLines->bAddOneLine(&line));
    const struct {
        int lang;
        const char* header;
        const char* time;
    } cases[] = {
        {1, "Name,\tCode,\tX,\tY,\tH,\tTo Start,\tTo End,\tStation,\tTo Line,\tX precision,\tY precision,\tHeight "
            "precision,\tTime\r\n",
         "2026Y11M30D18H17M19S"},
        {2, "點名,\t代碼,\tX坐標,\tY坐標,\t高程,\t距起點,\t距終點,\t累距,\t偏距,\tX精度,\tY精度,\t高程精度,\t采集時間\r\n",
         "2026年11月30日18時17分19秒"},
        {3, "点名,\t代码,\t北坐标,\t东坐标,\t高程,\t距起点,\t距终点,\t累距,\t偏距,\tX精度,\tY精度,\tH精度,\t采集时间\r\n",
         "2026年11月30日18时17分19秒"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        nSetLang(c.lang);
        CString written;
        ASSERT_TRUE(m_doc->bExportStakeLinePtFile(m_dir.file(L"online"), &written));
        EXPECT_EQ(written, m_dir.file(L"online.txt"));
        EXPECT_EQ(Output(L"online.txt"),
                  std::string(c.header) +
                      "S1,\tL1,\t10.000,\t20.000,\t30.000,\t22.361,\t92.195,\t10.000,\t20.000,\t0.003,\t0.004,\t0.012,"
                      "\t" + c.time + "\r\n"
                      "S3,\tL1,\t50.000,\t-5.000,\t0.000,\t50.249,\t50.249,\t50.000,\t-5.000,\t0.000,\t0.000,\t0.000,"
                      "\t?\r\n");
    }
}

TEST_F(PointReport, SoundingList) {
    CPointArray m1 = Wgs84(L"M1", L"", 0, 117, 10);
    m1.m_GPSPoint.vSetTime(2447, 123456789);
    Add(m1);
    Add(Wgs84(L"M2", L"", 0, 117, 3));
    CString written;
    ASSERT_TRUE(m_doc->bExportHydroFile(m_dir.file(L"sounding"), &written));
    EXPECT_EQ(written, m_dir.file(L"sounding.txt"));
    EXPECT_EQ(Output(L"sounding.txt"),
              "L0=117-0-0.00000\nY0=500000.000\nbegin\n"
              "0-00-0.00000,117-00-0.00000,10.000,0.000,500000.000,10.000,#1,18-17-19\n"
              "0-00-0.00000,117-00-0.00000,3.000,0.000,500000.000,3.000,#2\n");
    // South of the equator and west of the meridian the sign stands once, in front.
    Add(Wgs84(L"SW", L"", -0.25, 116.5, 1));
    ASSERT_TRUE(m_doc->bExportHydroFile(m_dir.file(L"sounding.TXT"), &written));
    EXPECT_EQ(written, m_dir.file(L"sounding.TXT"));
    const std::string text = Output(L"sounding.TXT");
    EXPECT_NE(text.find("\n-0-15-0.00000,116-30-0.00000,1.000,"), std::string::npos) << text;
    // A meridian west of Greenwich likewise.
    CDatumNew west = Gauss117();
    west.pGetDatumBase()->dOLon = -(75 + 30.0 / 60) * kDeg;
    m_doc->vSetCurNewDatum(west);
    ASSERT_TRUE(m_doc->bExportHydroFile(m_dir.file(L"west.txt")));
    EXPECT_EQ(Output(L"west.txt").substr(0, 43), "L0=-75-30-0.00000\nY0=500000.000\nbegin\n0-00-");
}

TEST_F(PointReport, PowerLinePoints) {
    CPointArray pw1 = Grid(L"PW1", L"Power", 100, 200, 300);
    stDHProp rock;
    rock.nType = 2;
    rock.fBase = 100.0f;
    rock.strNote = L"N1";
    pw1.vSetDHProp(&rock);
    Add(pw1);
    CPointArray pw2 = Grid(L"PW2", L" daoheng ", 101, 201, 301);
    stDHProp other;
    other.nType = 9;
    other.fBase = 12.5f;
    pw2.vSetDHProp(&other);
    Add(pw2);
    Add(Grid(L"PW3", L"POWER", 102, 202, 302));
    Add(Grid(L"NOT", L"POWERLINE", 1, 2, 3));
    EXPECT_TRUE(m_points->bHasPowerPt());
    EXPECT_TRUE(m_doc->bExportPowerFile(m_dir.file(L"power.txt")));
    EXPECT_EQ(Output(L"power.txt"),
              "100.000,200.000,300.000,PW1,,岩石,N1\n"
              "101.000,201.000,301.000,PW2,12.500,,\n"
              "102.000,202.000,302.000,PW3\n");
}
