#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "point_lists_fixture.h"
#include "kvrtk/platform/win/win.h"

using namespace exchtest;

namespace {

// A fixed clock (UTC, with the process in UTC) for the job record's time.
class RawFile : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        const char* tz = std::getenv("TZ");
        m_tz = tz ? tz : "";
        m_hadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        m_clock = kvSetClock([] {
            SYSTEMTIME t{};
            t.wYear = 2026;
            t.wMonth = 3;
            t.wDay = 5;
            t.wHour = 7;
            t.wMinute = 8;
            t.wSecond = 9;
            return t;
        });
        m_doc->m_strDescription = L"Site survey";
    }
    void TearDown() override {
        kvSetClock(m_clock);
        if (m_hadTz)
            setenv("TZ", m_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        JobTest::TearDown();
    }

    static constexpr const char* kHeader =
        "CSVS,VS  V1.0\n"
        "JB,NMjob,DTSite survey,TM05/03/2026 07:08:09\n"
        "CS,CO,ZG,ZN,DNGauss 117E\n"
        "ES,RD6378137.00000000,IF298.25722356,EMGauss 117E\n"
        "DT,DA0,RD,IF,OX0.000000000000000,OY0.000000000000000,OZ0.000000000000000,LX0.000000000000000,"
        "LY0.000000000000000,LZ0.000000000000000,SP0.000000000000000\n"
        "XQAH,AHUS0,ORGX0.000000000000000,ORGY0.000000000000000,TRSX0.000000000000000,TRSY0.000000000000000,"
        "CA  0.000000000000000,CK  1.000000000000000\n"
        "XQAV,AVUS0,A0  0.000000000000000,A1  0.000000000000000,A2  0.000000000000000,X0  0.000000000000000,"
        "Y0  0.000000000000000\n"
        "PJ,GAUSS_DATUM,LA0.00000000,LN,HT,N 0.00000000,E 500000.00000000,EL,SC1.00000000,OO,OT\n"
        "XQMC,MC  117.00000000\n";

private:
    std::function<SYSTEMTIME()> m_clock;
    std::string m_tz;
    bool m_hadTz = false;
};

}  // namespace

// Points without a base station (group 0) have no record: a job with only
// those writes the header and "END".
TEST_F(RawFile, JobWithoutBaseStations) {
    Add(Wgs84(L"G0", L"", 0, 117, 10));
    m_doc->vExportRAWFile(m_dir.file(L"obs.raw"));
    EXPECT_EQ(Output(L"obs.raw"), std::string(kHeader) + "END");
}

TEST_F(RawFile, PointRecords) {
    Add(Wgs84(L"G0", L"", 0, 117, 10));
    CRefPt b1 = jobtest::Station(L"B1", 0, 117, 0);
    b1.m_AntType.strType = L"BASE-ANT";
    b1.m_AntType.fHeight = 1.802f;  // stored floats print as the decimal they stand for
    b1.m_AntType.nSurveyTo = 1;
    b1.m_xyhBase = XYH(0, 500000, 0);
    CPointArray r1 = Wgs84(L"R1", L"", 0, 117, 10);
    r1.m_GPSPoint.vSetError(0.03, 0.04, 0.05);
    r1.m_GPSPoint.vSetTime(2447, 123456789);
    r1.m_GPSPoint.vSetPDOP(1.3f);
    r1.m_GPSPoint.vSetSatElev(12, 15.0f);
    r1.m_GPSPoint.vSetCount(3);
    CAntType own;
    own.fHeight = 2.0f;
    own.nSurveyTo = 1;
    r1.vSetPtAntenna(own);
    Add(r1, &b1);
    Add(Wgs84(L"R2", L"", 0, 117, 4), &b1);
    // A second station whose shift moves its points in the grid.
    CRefPt b2 = jobtest::Station(L"B2", 0, 117, 100);
    b2.m_Shiftxyh = XYH(1, 2, 3);
    CPointArray r3 = Wgs84(L"R3", L"", 0, 117, 10);
    r3.m_GPSPoint.vSetPDOP(2.25f);
    Add(r3, &b2);
    ASSERT_EQ(m_points->GetGroupCount(), 3);

    const std::string b1Record =
        "XQBS,BSNMBase:R1,BSN 0.00000000,BSE 500000.00000000,BSH 0.00000000,BSWB0.00000000,BSWL117.00000000,"
        "BSWH0.00000000,BSATBASE-ANT,BSMA1.80200000,BSME1\n";
    const std::string close = "XQAD,CODE?,ECHT?,XP  0.0,YP  0.0,HP  0.0,METHRadio\n";
    m_doc->vExportRAWFile(m_dir.file(L"obs.raw"));
    EXPECT_EQ(Output(L"obs.raw"),
              std::string(kHeader) +
                  "GS,PNR1,N 0.000000,E 500000.000000,EL 10.000000\n"
                  "AH,DC,MA2.000000,ME1,RA\n"
                  "XQAT,AT  RTK-A1\n"
                  "EP,TM,LA,LN,HT,RH0.05000000,RV0.05000000,DH,DV,GM,CL\n"
                  "XQDP,DOP 1.30000000,DIF 1\n"
                  "XQRV,XQTM2026y11m30d18h17m18.79s,RVWB0.0000000000,RVWL117.0000000000,RVWH10.0000000000,DRTM3,"
                  "EPCH3,NGPS12,NGNS0\n" +
                  b1Record + close +
                  "GS,PNR2,N 0.000000,E 500000.000000,EL 4.000000\n"
                  "AH,DC,MA1.800000,ME0,RA\n"
                  "XQAT,AT  RTK-A1\n"
                  "EP,TM,LA,LN,HT,RH0.0,RV0.0,DH,DV,GM,CL\n"
                  "XQDP,DOP 0.0,DIF 1\n"
                  "XQRV,XQTM----,RVWB0.0000000000,RVWL117.0000000000,RVWH4.0000000000,DRTM0,EPCH0,NGPS0,NGNS0\n" +
                  b1Record + close +
                  "GS,PNR3,N 1.000000,E 500002.000000,EL 13.000000\n"
                  "AH,DC,MA1.800000,ME0,RA\n"
                  "XQAT,AT  RTK-A1\n"
                  "EP,TM,LA,LN,HT,RH0.0,RV0.0,DH,DV,GM,CL\n"
                  "XQDP,DOP 2.25000000,DIF 9\n"
                  "XQRV,XQTM----,RVWB0.0000000000,RVWL117.0000000000,RVWH10.0000000000,DRTM0,EPCH0,NGPS0,NGNS0\n"
                  "XQBS,BSNMBase:R3,BSN 0.00000000,BSE 0.00000000,BSH 0.00000000,BSWB0.00000000,BSWL117.00000000,"
                  "BSWH100.00000000,BSAT,BSMA0.00000000,BSME0\n" +
                  close + "END");
}

// The coordinate-system records with a datum transformation, both
// adjustments and a UTM projection.
TEST_F(RawFile, CoordinateSystemRecords) {
    CDatumNew system = jobtest::Utm50();
    system.vSetFourParamter(1, 10, 20, 0.5, -0.5, 0.001, 1.0001);
    system.vSetNihePar(0.1, 0.2, 0.3, 1000, 2000);
    m_doc->vSetCurNewDatum(system);
    m_doc->vExportRAWFile(m_dir.file(L"obs.raw"));
    const std::string text = Output(L"obs.raw");
    const std::string expected =
        "CS,CO,ZG,ZN,DNSite UTM 50N\n"
        "ES,RD6378137.00000000,IF298.25722356,EMSite UTM 50N\n"
        "DT,DA1,RD,IF,OX1.50000000,OY-2.25000000,OZ0.75000000,LX0.10000000,LY-0.20000000,LZ0.30000000,SP1.25000000\n"
        "XQAH,AHUS1,ORGX10.00000000,ORGY20.00000000,TRSX0.50000000,TRSY-0.50000000,CA  0.00100000,CK  1.00010000\n"
        "XQAV,AVUS1,A0  0.10000000,A1  0.20000000,A2  0.30000000,X0  1000.00000000,Y0  2000.00000000\n"
        "PJ,UTM_DATUM,LA0.00000000,LN,HT,N 0.00000000,E 500000.00000000,EL,SC0.99960000,OO,OT\n"
        "XQMC,MC  117.00000000\n"
        "END";
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
}

// A receiver frame other than WGS 84 is named in a record of its own after
// the central meridian; the header of a WGS 84 job has none (the test above).
TEST_F(RawFile, ReceiverFrameOtherThanWgs84IsNamed) {
    CDatumNew system = jobtest::Utm50();
    system.Frame.strFrame = "EPSG:7912";
    system.Frame.strFrameName = "ITRF2014";
    system.Frame.dEpoch = 2026.9;
    m_doc->vSetCurNewDatum(system);
    m_doc->vExportRAWFile(m_dir.file(L"obs.raw"));
    const std::string text = Output(L"obs.raw");
    const std::string expected = "XQMC,MC  117.00000000\nXQFR,FR  ITRF2014 (EPSG:7912) at epoch 2026.9\nEND";
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
}

TEST_F(RawFile, UnwritablePathWritesNothing) {
    m_doc->vExportRAWFile(CString(m_dir.path().c_str()));  // a folder
    m_doc->vExportRAWFile(m_dir.file(L"no/such/folder/obs.raw"));
    EXPECT_EQ(kvtest::RunCommand("ls -A '" + m_dir.path() + "'"), "job.db\n");
}
