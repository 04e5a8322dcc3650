// Calibration report: its two tables in every language, the residual marks
// of unused directions, the degrees-minutes-seconds texts, the local
// coordinates, and the file name and failure rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "common/language_scope.h"
#include "common/temp_dir.h"
#include "job/job_fixture.h"
#include "kvrtk/geometry/point_check.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

using LangScope = kvtest::LanguageScope;

// Makes a classic system current for one scope (no base shift, no geoid).
class SystemScope {
public:
    explicit SystemScope(const CDatum& system)
        : m_system(SetSystem(system.GetSystemParameters(1))),
          m_shift(SetShiftPar(0, 0, 0)),
          m_egm(SetEgm(nullptr)),
          m_new(pSetNewDatum(nullptr)) {}
    ~SystemScope() {
        SetSystem(m_system);
        SetShiftPar(m_shift);
        SetEgm(m_egm);
        pSetNewDatum(m_new);
    }

private:
    SYSTEM_PARAMETERS m_system;
    XYH m_shift;
    CEgmModule* m_egm;
    CDatumNew* m_new;
};

// Gauss-Krüger grid on the given central meridian, WGS-84.
CDatum Gauss(double meridianDeg) {
    CDatum d;
    d.strName = L"Report";
    d.dE0 = 500000.0;
    d.vSetB0(0.0);
    d.vSetBm(0.0);
    d.vSetL0(meridianDeg * kDeg);
    return d;
}

CPointArray Gps(const wchar_t* name, double latDeg, double lonDeg, double h) {
    CGPSPoint pos;
    pos.BLH84Set(BLH(latDeg * kDeg, lonDeg * kDeg, h));
    return CPointArray(pos, CPointArray::kTopo, CString(name), CString());
}

CPointArray Grid(const wchar_t* name, const XYH& v) {
    CGPSPoint pos;
    pos.XYHSet(v);
    return CPointArray(pos, CPointArray::kControlKeyed, CString(name), CString());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

std::string Utf8(const CString& s) { return s.ToUtf8(); }

std::string Fixed3(double v) {
    CString t;
    t.Format(L"%.3f", v);
    return Utf8(t);
}

// Four pairs south of the equator and west of Greenwich, one of each use
// type; the grid points are the GPS points projected and then moved a few
// centimetres.
struct Site {
    CDatum system = Gauss(-1.0);
    CPointCheck check;
    std::vector<XYH> grid;

    Site() {
        const struct {
            const wchar_t* gps;
            const wchar_t* grid;
            double lat, lon, h;
            BYTE use;
        } rows[] = {
            {L"G1", L"K1", -0.5, -1.25, 12.5, CPointPair::kUseBoth},
            {L"G2", L"K2", -0.49, -1.24, 13.0, CPointPair::kUseHorizontal},
            {L"G3", L"K3", -0.51, -1.23, 14.0, CPointPair::kUseVertical},
            {L"G4", L"K4", -0.48, -1.26, 15.0, CPointPair::kUseNone},
        };
        check.vSetCheckDatum(system);
        for (const auto& r : rows) {
            CPointArray gps = Gps(r.gps, r.lat, r.lon, r.h);
            XYH g = gps.m_GPSPoint.XYHGetDefPar(system);
            g = g + XYH(0.02, -0.01, 0.03);
            grid.push_back(g);
            CPointPair pair(gps, Grid(r.grid, g), r.use);
            EXPECT_TRUE(check.bAddOnePointPair(pair, 0));
        }
    }
};

TEST(PointCheckReport, TablesInEveryLanguage) {
    struct Case {
        int lang;
        const char* residualHeader;
        const char* coordinateHeader;
        const char* use[4];
    };
    const Case cases[] = {
        {1, "Grid,\tGPS,\tH.Resid,\tV.Resid,\tUse",
         "Grid,\tX,\tY,\tH,\tGPS,\tLatitude,\tLongitude,\tHeight(WGS84),\tX(Local),\tY(Local),\tH(Local)",
         {"None", "Vertical", "Horizontal", "Horizontal&Vertical"}},
        {0, "网格点名,\tGPS点名,\t水平残差,\t垂直残差,\t方法",
         "网格点名称,\tX,\tY,\tH,\tGPS点名称,\t纬度,\t经度,\t高程(WGS84),\tX(当地),\tY(当地),\tH(当地)",
         {"无", "垂直", "水平", "水平和垂直"}},
        {2, "網格點名,\tGPS點名,\t水平殘差,\t垂直殘差,\t方法",
         "網格點名稱,\tX,\tY,\tH,\tGPS點名稱,\t緯度,\t經度,\t高程(WGS84),\tX(当地),\tY(当地),\tH(当地)",
         {"無", "垂直", "水平", "水平和垂直"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        LangScope lang(c.lang);
        Site site;
        SystemScope current(site.system);
        kvtest::TempDir dir;
        ASSERT_TRUE(site.check.bExportCheckFile(dir.file(L"report"), site.system));
        const std::vector<std::string> lines = Lines(kvtest::ReadFileBytes(dir.native("report.csv")));
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[0], c.residualHeader);
        EXPECT_EQ(lines[5], c.coordinateHeader);

        // Residual rows: names, residuals of the used directions, " —" for the others.
        const BYTE uses[4] = {3, 2, 1, 0};
        for (int i = 0; i < 4; ++i) {
            double h = 0, v = 0;
            ASSERT_TRUE(site.check.bCalError(i, h, v));
            const std::string n = std::to_string(i + 1);
            const std::string hText = (uses[i] & 2) ? Fixed3(h) : " —";
            const std::string vText = (uses[i] & 1) ? Fixed3(v) : " —";
            EXPECT_EQ(lines[1 + i], "K" + n + ",\tG" + n + ",\t" + hText + ",\t" + vText + ",\t" + c.use[uses[i]]);
        }
        // The grid points were moved 2.2 cm and 3 cm from the projected GPS points.
        EXPECT_EQ(lines[1].substr(0, 22), "K1,\tG1,\t0.022,\t0.030,\t");

        // Coordinate rows: grid, GPS in degrees-minutes-seconds, WGS-84
        // height, the GPS point in the current system.
        EXPECT_EQ(lines[6], "K1,\t" + Fixed3(site.grid[0].x) + ",\t" + Fixed3(site.grid[0].y) + ",\t" +
                                Fixed3(site.grid[0].h) + ",\tG1,\t0:30:0.00000S,\t1:15:0.00000W,\t12.500,\t" +
                                Fixed3(site.grid[0].x - 0.02) + ",\t" + Fixed3(site.grid[0].y + 0.01) + ",\t" +
                                Fixed3(site.grid[0].h - 0.03));
        EXPECT_NE(lines[7].find(",\tG2,\t0:29:24.00000S,\t1:14:24.00000W,\t13.000,\t"), std::string::npos)
            << lines[7];
    }
}

// Degrees-minutes-seconds texts of the coordinate table, by hemisphere.
TEST(PointCheckReport, AngleTextsByHemisphere) {
    LangScope lang(1);
    struct Case {
        double lat, lon;
        const char* text;
    };
    const Case cases[] = {
        {-0.5, -1.25, "0:30:0.00000S,\t1:15:0.00000W"},
        {30.5, 114.25, "30:30:0.00000N,\t114:15:0.00000E"},
        {0.0, 0.0, "0:00:0.00000N,\t0:00:0.00000E"},
        {-33.8568, 151.2153, "33:51:24.48000S,\t151:12:55.08000E"},
        // Just below a whole minute: the guard keeps it from "59:60".
        {29.99999999999, -0.1, "30:00:0.00000N,\t0:06:0.00000W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDatum system = Gauss(std::round(c.lon));
        SystemScope current(system);
        CPointCheck check;
        check.vSetCheckDatum(system);
        CPointPair pair(Gps(L"G", c.lat, c.lon, 5.0), Grid(L"K", XYH(1, 2, 3)), CPointPair::kUseNone);
        ASSERT_TRUE(check.bAddOnePointPair(pair, 0));
        kvtest::TempDir dir;
        ASSERT_TRUE(check.bExportCheckFile(dir.file(L"a.csv"), system));
        const std::vector<std::string> lines = Lines(kvtest::ReadFileBytes(dir.native("a.csv")));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_NE(lines[3].find(std::string(",\tG,\t") + c.text + ",\t5.000,\t"), std::string::npos) << lines[3];
    }
}

// The local coordinates are the GPS point in the current system including
// its datum transformation: with the shift that produced the grid points in
// force they agree with the grid points.
TEST(PointCheckReport, LocalCoordinatesIncludeTheDatumTransformation) {
    LangScope lang(1);
    CDatum system = Gauss(114.0);
    system.dA = 6378245.0;
    system.dF = 298.3;
    system.vSetSevenPar(1, 15.8, -154.4, -82.3, 0, 0, 0, 0);
    SystemScope current(system);
    CPointArray gps = Gps(L"G1", 30.5, 114.3, 40.0);
    const XYH grid = gps.m_GPSPoint.XYHGetDefPar(system);
    CPointCheck check;
    check.vSetCheckDatum(system);
    CPointPair pair(gps, Grid(L"K1", grid), CPointPair::kUseBoth);
    ASSERT_TRUE(check.bAddOnePointPair(pair, 0));
    kvtest::TempDir dir;
    ASSERT_TRUE(check.bExportCheckFile(dir.file(L"local"), system));
    const std::vector<std::string> lines = Lines(kvtest::ReadFileBytes(dir.native("local.csv")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "K1,\tG1,\t0.000,\t0.000,\tHorizontal&Vertical");
    const std::string local = Fixed3(grid.x) + ",\t" + Fixed3(grid.y) + ",\t" + Fixed3(grid.h);
    EXPECT_EQ(lines[3].substr(lines[3].size() - local.size()), local) << lines[3];

    // The same point through PROJ's cct, independent of the datum library:
    // WGS-84 Earth-centred, shift, Krassovsky geodetic, Gauss grid.
    int status = 0;
    const std::string out = kvtest::RunCommand(
        "echo '114.3 30.5 40' | cct -d 4 +proj=pipeline +step +proj=cart +ellps=WGS84 "
        "+step +proj=helmert +x=15.8 +y=-154.4 +z=-82.3 +step +inv +proj=cart +a=6378245 +rf=298.3 "
        "+step +proj=tmerc +lon_0=114 +x_0=500000 +a=6378245 +rf=298.3 2>&1",
        &status);
    double east = 0, north = 0, height = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf %lf", &east, &north, &height), 3) << out;
    double x = 0, y = 0, h = 0;
    const size_t last = lines[3].rfind(",\tG1,\t");
    ASSERT_NE(last, std::string::npos);
    ASSERT_EQ(std::sscanf(lines[3].c_str() + last, ",\tG1,\t%*[^,],\t%*[^,],\t%*[^,],\t%lf,\t%lf,\t%lf", &x, &y, &h), 3)
        << lines[3];
    EXPECT_NEAR(x, north, 1e-3);
    EXPECT_NEAR(y, east, 1e-3);
    EXPECT_NEAR(h, height, 1e-3);
}

TEST(PointCheckReport, FileNameAndFailures) {
    LangScope lang(1);
    struct Case {
        const wchar_t* given;
        const char* written;
    };
    const Case cases[] = {
        {L"report", "report.csv"},
        {L"report.CSV", "report.CSV"},
        {L"report.CsV", "report.CsV"},
        {L"report.csv", "report.csv"},
        {L"report.txt", "report.txt.csv"},
        {L"csv", "csv.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Site site;
        SystemScope current(site.system);
        kvtest::TempDir dir;
        ASSERT_TRUE(site.check.bExportCheckFile(dir.file(c.given), site.system));
        EXPECT_FALSE(kvtest::ReadFileBytes(dir.native(c.written)).empty());
        int status = 0;
        const std::string listing = kvtest::RunCommand("ls -A '" + dir.path() + "'", &status);
        EXPECT_EQ(listing, std::string(c.written) + "\n");
    }

    // An earlier report of the same name is replaced.
    {
        Site site;
        SystemScope current(site.system);
        kvtest::TempDir dir;
        kvtest::WriteFileBytes(dir.native("old.csv"), std::string(5000, 'x'));
        ASSERT_TRUE(site.check.bExportCheckFile(dir.file(L"old"), site.system));
        const std::string text = kvtest::ReadFileBytes(dir.native("old.csv"));
        EXPECT_EQ(text.find('x'), std::string::npos);
        EXPECT_EQ(text.substr(0, 5), "Grid,");
    }
    // An empty library writes nothing.
    {
        kvtest::TempDir dir;
        CPointCheck empty;
        CDatum system = Gauss(114.0);
        EXPECT_FALSE(empty.bExportCheckFile(dir.file(L"none"), system));
        int status = 0;
        EXPECT_EQ(kvtest::RunCommand("ls -A '" + dir.path() + "'", &status), "");
    }
    // A folder that does not exist: FALSE, and the library's result system
    // is not touched by the failed report.
    {
        Site site;
        kvtest::TempDir dir;
        CDatum other = Gauss(120.0);
        EXPECT_FALSE(site.check.bExportCheckFile(dir.file(L"missing/report"), other));
        EXPECT_NEAR(site.check.m_Datum.dGetL0(), -1.0 * kDeg, 1e-15);
    }
}

// The report takes the given system as the result system and its residuals
// from the form that is in use.
TEST(PointCheckReport, ResidualsFollowTheSystemInUse) {
    LangScope lang(1);
    Site site;
    CDatum moved = site.system;
    moved.vSetFourParamter1(1, 0, 0, 1.0, 0, 0, 1.0);  // one metre north
    kvtest::TempDir dir;
    {
        SystemScope current(site.system);
        ASSERT_TRUE(site.check.bExportCheckFile(dir.file(L"moved"), moved));
    }
    EXPECT_EQ(site.check.m_Datum.dTransx, 1.0);
    std::vector<std::string> lines = Lines(kvtest::ReadFileBytes(dir.native("moved.csv")));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 13), "K1,\tG1,\t0.980");

    // With a new-form system installed the new-form result system is used:
    // it has no plane adjustment, so the residual is the 2.2 cm again.
    CDatumNew modern;
    modern.pGetDatumBase()->dOLon = -1.0 * kDeg;
    modern.pGetDatumBase()->vComputeParameter();
    site.check.vSetCheckDatum(modern);
    {
        SystemScope current(site.system);
        pSetNewDatum(&modern);
        ASSERT_TRUE(site.check.bExportCheckFile(dir.file(L"new"), moved));
        pSetNewDatum(nullptr);
    }
    lines = Lines(kvtest::ReadFileBytes(dir.native("new.csv")));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 22), "K1,\tG1,\t0.022,\t0.030,\t");
}

}  // namespace

// A job that converts with a new-form system has its report computed in that
// system, whatever result system the point check held before: a pair whose
// grid point is the GPS point converted with it has no residual.
TEST(PointCheckReport, NewFormSystemOfTheJobGivesTheResiduals) {
    LangScope lang(1);
    CDatumNew system = jobtest::Utm50();
    SystemScope current(Gauss(117.0));
    CDatumNew* before = pSetNewDatum(&system);
    CPointArray gps = Gps(L"G1", 30.5, 117.3, 40.0);
    const XYH grid = gps.m_GPSPoint.XYHGet();
    CPointCheck check;
    CDatumNew stale;  // the result system the point check held
    check.vSetCheckDatum(stale);
    CPointPair pair(gps, Grid(L"K1", grid), CPointPair::kUseBoth);
    ASSERT_TRUE(check.bAddOnePointPair(pair, 0));
    kvtest::TempDir dir;
    ASSERT_TRUE(check.bExportCheckFile(dir.file(L"new"), system));
    const std::vector<std::string> lines = Lines(kvtest::ReadFileBytes(dir.native("new.csv")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "K1,\tG1,\t0.000,\t0.000,\tHorizontal&Vertical");
    // The stale result system gives another answer: the report took the job's.
    check.vSetCheckDatum(stale);
    CDatum classic = Gauss(117.0);
    ASSERT_TRUE(check.bExportCheckFile(dir.file(L"stale"), classic));
    EXPECT_NE(Lines(kvtest::ReadFileBytes(dir.native("stale.csv")))[1], lines[1]);
    pSetNewDatum(before);
}
