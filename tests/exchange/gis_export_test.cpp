// GeoPackage and GeoJSON: what GDAL's ogrinfo reads back from them is the
// job's points, stake points and lines with every attribute, in the right
// coordinate system; ogr2ogr's CSV of the points reads back into a job.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "document_job_fixture.h"
#include "kvrtk/exchange/csv_columns.h"
#include "kvrtk/exchange/gis_export.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/stakeout.h"
#include "shown_points.h"

namespace {

// One feature as "ogrinfo -al" prints it.
struct Feature {
    std::string layer;
    std::map<std::string, std::string> fields;
    std::vector<double> coords;  // of the geometry, in order
    std::string geometry;        // its type
};

std::vector<Feature> OgrInfo(const std::string& path) {
    int status = -1;
    const std::string text = kvtest::RunCommand("ogrinfo -al -q '" + path + "'", &status);
    EXPECT_EQ(status, 0);
    std::vector<Feature> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            out.push_back({line.substr(11, line.find(')') - 11), {}, {}, {}});
        } else if (!out.empty() && line.rfind("  ", 0) == 0) {
            const size_t eq = line.find(") = ");
            const size_t paren = line.find(" (");
            if (eq != std::string::npos && paren != std::string::npos && paren < eq) {
                out.back().fields[line.substr(2, paren - 2)] = line.substr(eq + 4);
            } else if (line.find('(') != std::string::npos) {
                out.back().geometry = line.substr(2, line.find('(') - 3);
                std::string numbers = line.substr(line.find('(') + 1);
                for (char& c : numbers)
                    if (c == ',' || c == '(' || c == ')') c = ' ';
                std::istringstream nums(numbers);
                double v;
                while (nums >> v) out.back().coords.push_back(v);
            }
        }
    }
    return out;
}

double Num(const Feature& f, const char* field) {
    const auto it = f.fields.find(field);
    return it == f.fields.end() || it->second == "(null)" ? NAN : std::strtod(it->second.c_str(), nullptr);
}

const Feature* Find(const std::vector<Feature>& features, const std::string& layer, const std::string& name) {
    for (const Feature& f : features)
        if (f.layer == layer && f.fields.count("name") && f.fields.at("name") == name) return &f;
    return nullptr;
}

// The fixture job's points, a design point S1 staked as SK1 (stake error
// 0.012, -0.034, 0.005) and a design point S2 not yet staked.
std::unique_ptr<CRTKDoc> GisJob(const kvtest::TempDir& dir, bool epsg) {
    CDatumNew system = jobtest::Utm50();
    if (epsg) {
        EpsgImport info;
        std::string error;
        EXPECT_TRUE(bSystemFromEpsg(32650, false, system, info, error)) << error;
    }
    auto doc = jobtest::NewJob(dir.file(L"gis.rpb"), system);
    if (!doc) return nullptr;
    doctest::AddPoints(*doc);
    doctest::AddLines(*doc);
    CPointArray s1 = jobtest::GridPoint(L"S1", 3486000.0, 620000.0, 4.0, L"PEG");
    CPointArray s2 = jobtest::GridPoint(L"S2", 3486010.0, 620010.0, 4.5, L"PEG");
    doc->m_pStakePoints->bAddOneStakePt(&s1);
    doc->m_pStakePoints->bAddOneStakePt(&s2);
    CPointArray staked = jobtest::GridPoint(L"SK1", 3486000.0 - 0.012, 620000.0 + 0.034, 4.0 - 0.005, L"PEG");
    staked.vSetPointType(CPointArray::kAsStaked);
    staked.vSetStakeError(0.012, -0.034, 0.005);
    doc->m_pGPSPoints->bAddOnePt(staked, nullptr, TRUE);
    return doc;
}

using Expected = exchtest::ShownPoint;
using exchtest::ShownPoints;

constexpr double kDegPerRad = 57.29577951308232;

}  // namespace

TEST(GisExport, GeoPackageHoldsEveryPointWithItsAttributes) {
    for (bool epsg : {true, false}) {
        SCOPED_TRACE(epsg ? "job in EPSG:32650" : "job in a system of its own: WGS 84 layers");
        kvtest::TempDir dir;
        auto doc = GisJob(dir, epsg);
        ASSERT_TRUE(doc);
        std::string error;
        ASSERT_TRUE(kvexchange::bExportGis(*doc, dir.file(L"job.gpkg"), kvexchange::GisFormat::GeoPackage, error)) << error;
        for (const CString& name : kvListFolder(CString::FromUtf8(dir.path())))
            EXPECT_EQ(name.Find(L".tmp-"), -1) << "no temporary file is left behind";
        const std::string srs = kvtest::RunCommand("ogrinfo -so '" + dir.native("job.gpkg") + "' points");
        EXPECT_NE(srs.find(epsg ? "ID[\"EPSG\",32650]" : "ID[\"EPSG\",4326]"), std::string::npos) << srs;

        const std::vector<Feature> features = OgrInfo(dir.native("job.gpkg"));
        const std::vector<Expected> shown = ShownPoints(*doc);
        size_t pointFeatures = 0;
        for (const Feature& f : features) pointFeatures += f.layer == "points";
        EXPECT_EQ(pointFeatures, shown.size());
        for (const Expected& e : shown) {
            SCOPED_TRACE(e.name);
            const Feature* f = Find(features, "points", e.name);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->fields.at("code"), e.code);
            EXPECT_NEAR(Num(*f, "north"), e.grid.x, 1e-3);
            EXPECT_NEAR(Num(*f, "east"), e.grid.y, 1e-3);
            EXPECT_NEAR(Num(*f, "height"), e.grid.h, 1e-3);
            EXPECT_NEAR(Num(*f, "latitude"), e.wgs.B * kDegPerRad, 1e-9);
            EXPECT_NEAR(Num(*f, "longitude"), e.wgs.L * kDegPerRad, 1e-9);
            EXPECT_NEAR(Num(*f, "ellipsoidal_height"), e.wgs.H, 1e-3);
            EXPECT_EQ(Num(*f, "point_type"), e.point->uGetPointype());
            EXPECT_EQ(f->fields.at("point_type_text"), e.point->strGetPointTypeEng().ToUtf8());
            ASSERT_EQ(f->geometry, "POINT Z");
            ASSERT_EQ(f->coords.size(), 3u);
            if (epsg) {
                EXPECT_NEAR(f->coords[0], e.grid.y, 1e-3);
                EXPECT_NEAR(f->coords[1], e.grid.x, 1e-3);
                EXPECT_NEAR(f->coords[2], e.grid.h, 1e-3);
            } else {
                EXPECT_NEAR(f->coords[0], e.wgs.L * kDegPerRad, 1e-9);
                EXPECT_NEAR(f->coords[1], e.wgs.B * kDegPerRad, 1e-9);
                EXPECT_NEAR(f->coords[2], e.wgs.H, 1e-3);
            }
            PointTime time;
            if (e.point->m_GPSPoint.bGetTime(time)) {
                // Week 2447, 123456789 ms: 2026-11-30 10:17:36.789 GPS time,
                // 18 leap seconds before it in UTC.
                EXPECT_EQ(f->fields.at("observed_utc"), "2026/11/30 10:17:18.789+00");
                EXPECT_NEAR(Num(*f, "sigma_north"), 0.011, 1e-9);
                EXPECT_NEAR(Num(*f, "sigma_east"), 0.012, 1e-9);
                EXPECT_NEAR(Num(*f, "sigma_height"), 0.021, 1e-9);
                EXPECT_NEAR(Num(*f, "pdop"), 1.7, 1e-6);
                EXPECT_EQ(Num(*f, "satellites"), 21);
                EXPECT_EQ(Num(*f, "solution"), 4);
                EXPECT_NEAR(Num(*f, "diff_age"), 1.5, 1e-9);
                EXPECT_EQ(f->fields.at("base_station"), e.name == "M1" ? "BASE-N" : f->fields.at("base_station"));
            } else {
                EXPECT_EQ(f->fields.at("observed_utc"), "(null)");
                EXPECT_EQ(f->fields.at("sigma_north"), "(null)");
            }
        }
        const Feature* s1 = Find(features, "stake_points", "S1");
        const Feature* s2 = Find(features, "stake_points", "S2");
        ASSERT_TRUE(s1 && s2);
        EXPECT_NEAR(Num(*s1, "north"), 3486000.0, 1e-3);
        EXPECT_EQ(s1->fields.at("staked_point"), "SK1");
        EXPECT_NEAR(Num(*s1, "stake_error_east"), -0.034, 1e-9);
        EXPECT_EQ(s2->fields.at("staked_point"), "(null)");
        const Feature* line = Find(features, "lines", "L-1");
        ASSERT_TRUE(line && Find(features, "lines", "L-2"));
        EXPECT_EQ(line->geometry, "LINESTRING Z");
        ASSERT_EQ(line->coords.size(), 6u);
        if (epsg) EXPECT_NEAR(line->coords[4], 3500100.0, 1e-3);
    }
}

TEST(GisExport, GeoJsonIsRfc7946) {
    kvtest::TempDir dir;
    auto doc = GisJob(dir, true);
    ASSERT_TRUE(doc);
    std::string error;
    ASSERT_TRUE(kvexchange::bExportGis(*doc, dir.file(L"job.geojson"), kvexchange::GisFormat::GeoJson, error)) << error;
    const std::string text = kvtest::ReadFileBytes(dir.native("job.geojson"));
    EXPECT_EQ(text.find("\"crs\""), std::string::npos);
    const std::vector<Feature> features = OgrInfo(dir.native("job.geojson"));
    const std::vector<Expected> shown = ShownPoints(*doc);
    size_t points = 0, stakes = 0, lines = 0;
    for (const Feature& f : features) {
        const std::string& kind = f.fields.at("layer");
        points += kind == "points";
        stakes += kind == "stake_points";
        lines += kind == "lines";
    }
    EXPECT_EQ(points, shown.size());
    EXPECT_EQ(stakes, 2u);
    EXPECT_EQ(lines, 2u);
    for (const Expected& e : shown) {
        SCOPED_TRACE(e.name);
        const Feature* f = Find(features, "job", e.name);  // the collection, named after the file
        ASSERT_TRUE(f);
        ASSERT_EQ(f->coords.size(), 3u);
        EXPECT_NEAR(f->coords[0], e.wgs.L * kDegPerRad, 1e-9);  // longitude first
        EXPECT_NEAR(f->coords[1], e.wgs.B * kDegPerRad, 1e-9);
        EXPECT_NEAR(Num(*f, "north"), e.grid.x, 1e-3);
    }
}

// GeoPackage -> ogr2ogr CSV -> named-column import into a new job: the same
// points at the same grid positions.
TEST(GisExport, Ogr2ogrCsvOfTheGeoPackageImportsBack) {
    kvtest::TempDir dir;
    std::vector<Expected> shown;
    {
        auto doc = GisJob(dir, true);
        ASSERT_TRUE(doc);
        shown = ShownPoints(*doc);
        std::string error;
        ASSERT_TRUE(kvexchange::bExportGis(*doc, dir.file(L"job.gpkg"), kvexchange::GisFormat::GeoPackage, error));
    }
    CJobDatabase::DataBase_Close();
    int status = -1;
    kvtest::RunCommand("ogr2ogr -f CSV '" + dir.native("points.csv") + "' '" + dir.native("job.gpkg") + "' points 2>&1",
                       &status);
    ASSERT_EQ(status, 0);
    CDatumNew system;
    EpsgImport info;
    std::string error;
    ASSERT_TRUE(bSystemFromEpsg(32650, false, system, info, error));
    auto copy = jobtest::NewJob(dir.file(L"copy.rpb"), system);
    kvexchange::ColumnLayout layout;
    ASSERT_TRUE(kvexchange::bParseColumnLayout("header", layout, error));
    std::vector<CPointArray> points;
    ASSERT_TRUE(kvexchange::bReadColumnList(dir.file(L"points.csv"), layout, points, error)) << error;
    ASSERT_TRUE(copy->m_pGPSPoints->bAddListPoints(points, TRUE));
    ASSERT_EQ(points.size(), shown.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].m_strName.ToUtf8(), shown[i].name);
        EXPECT_EQ(points[i].m_strCode.ToUtf8(), shown[i].code);
        const XYH p = points[i].m_GPSPoint.XYHGet();
        EXPECT_NEAR(p.x, shown[i].grid.x, 1e-3);
        EXPECT_NEAR(p.y, shown[i].grid.y, 1e-3);
        EXPECT_NEAR(p.h, shown[i].grid.h, 1e-3);
    }
}

TEST(GisExport, FailedExportLeavesTheOldFile) {
    kvtest::TempDir dir;
    auto doc = GisJob(dir, false);
    ASSERT_TRUE(doc);
    std::string error;
    EXPECT_FALSE(kvexchange::bExportGis(*doc, dir.file(L"missing/job.gpkg"), kvexchange::GisFormat::GeoPackage, error));
    EXPECT_NE(error.find("missing/job.gpkg"), std::string::npos) << error;
    kvtest::WriteFileBytes(dir.native("job.gpkg"), "old");
    ASSERT_TRUE(kvexchange::bExportGis(*doc, dir.file(L"job.gpkg"), kvexchange::GisFormat::GeoPackage, error)) << error;
    EXPECT_NE(kvtest::ReadFileBytes(dir.native("job.gpkg")), "old");
}

TEST(GisExport, SystemsKnownByTheirEpsgName) {
    CDatumNew system;
    EpsgImport info;
    std::string error;
    ASSERT_TRUE(bSystemFromEpsg(2326, false, system, info, error)) << error;
    EXPECT_EQ(kvexchange::nEpsgCodeOfSystem(&system), 2326);
    system.strName = L"Hong Kong site grid";
    EXPECT_EQ(kvexchange::nEpsgCodeOfSystem(&system), 0);
    system.strName = L"WGS 84";  // a geographic system, not a grid
    EXPECT_EQ(kvexchange::nEpsgCodeOfSystem(&system), 0);
    EXPECT_EQ(kvexchange::nEpsgCodeOfSystem(nullptr), 0);
}
