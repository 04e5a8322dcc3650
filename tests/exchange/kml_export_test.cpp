// The job's KML document as xmllint and GDAL read it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "exchange/document_job_fixture.h"

namespace {

struct Position {
    double lon, lat, h;
};

// Name to WGS-84 position (degrees) of every point of the job.
std::map<std::string, Position> JobPositions(CRTKDoc& doc) {
    std::map<std::string, Position> out;
    for (INT_PTR g = 0; g < doc.m_pGPSPoints->GetGroupCount(); ++g) {
        CGPSPointArray* group = doc.m_pGPSPoints->GetGroup(g);
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            BLH blh;
            if (group->bBLH84Get(group->GetAt(i), blh))
                out[group->GetAt(i)->m_strName.ToUtf8()] = {blh.L / jobtest::kDeg, blh.B / jobtest::kDeg, blh.H};
        }
    }
    return out;
}

// Placemarks as GDAL reads them: name, longitude, latitude, height.
std::map<std::string, Position> GdalPlacemarks(const std::string& kml, std::string& log) {
    const std::string csv = kml + ".csv";
    log = kvtest::RunCommand("ogr2ogr -f CSV '" + csv + "' '" + kml + "' -select Name -lco GEOMETRY=AS_XYZ 2>&1");
    std::map<std::string, Position> out;
    const std::string text = kvtest::ReadFileBytes(csv);
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // X,Y,Z,Name
    log += line + "\n";
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string x, y, z, name;
        std::getline(f, x, ',');
        std::getline(f, y, ',');
        std::getline(f, z, ',');
        if (f.peek() == '"') {  // a quoted name, quotes doubled inside
            f.get();
            for (char c; f.get(c);) {
                if (c == '"' && f.peek() == '"') name += static_cast<char>(f.get());
                else if (c == '"') break;
                else name += c;
            }
        } else {
            std::getline(f, name, ',');
        }
        out[name] = {std::stod(x), std::stod(y), std::stod(z)};
    }
    return out;
}

}  // namespace

TEST(KmlExport, GdalReadsEveryPlacemarkAtTheJobsWgs84Position) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->bExportKmlFile(dir.file(L"site")));
    const std::string kml = dir.native("site.kml");
    int status = -1;
    const std::string lint = kvtest::RunCommand("xmllint --noout '" + kml + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << lint;

    std::string log;
    const std::map<std::string, Position> read = GdalPlacemarks(kml, log);
    const std::map<std::string, Position> job = JobPositions(*doc);
    ASSERT_EQ(job.size(), 7u) << "five points and the two stations' base points";
    EXPECT_EQ(read.size(), job.size()) << log;
    for (const auto& [name, p] : job) {
        auto it = read.find(name);
        ASSERT_NE(it, read.end()) << "placemark " << name << "\n" << log;
        EXPECT_NEAR(it->second.lon, p.lon, 1e-9) << name;
        EXPECT_NEAR(it->second.lat, p.lat, 1e-9) << name;
        EXPECT_NEAR(it->second.h, p.h, 0.0005) << name;
    }
    for (const wchar_t* name : doctest::kAwkwardNames) EXPECT_EQ(read.count(CString(name).ToUtf8()), 1u);
}

TEST(KmlExport, PlacemarksUseTheStyleTheDocumentDefines) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->bExportKmlFile(dir.file(L"site.KML")));
    // Every styleUrl names a style of the document.
    const std::string script =
        "import sys, xml.etree.ElementTree as ET\n"
        "ns = {'k': 'http://www.opengis.net/kml/2.2'}\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "ids = {s.get('id') for s in root.iter('{http://www.opengis.net/kml/2.2}Style')}\n"
        "urls = [u.text for u in root.iter('{http://www.opengis.net/kml/2.2}styleUrl')]\n"
        "print(len(urls), all(u.startswith('#') and u[1:] in ids for u in urls), sorted(ids))\n";
    EXPECT_EQ(doctest::RunPython(dir, script, "'" + dir.native("site.KML") + "'"), "7 True ['red']\n");
}

TEST(KmlExport, CoordinatesTextAndAnEmptyJob) {
    kvtest::TempDir dir;
    auto doc = jobtest::NewJob(dir.file(L"one.rpb"));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->bExportKmlFile(dir.file(L"empty.kml")));
    const std::string empty = kvtest::ReadFileBytes(dir.native("empty.kml"));
    EXPECT_NE(empty.find("\t\t\t<Style id=\"red\">\n"), std::string::npos);
    EXPECT_EQ(empty.find("<Placemark>"), std::string::npos);
    EXPECT_EQ(empty.substr(empty.size() - 19), "\t\t</Folder>\n</kml>\n");
    EXPECT_EQ(kvtest::RunCommand("xmllint --noout '" + dir.native("empty.kml") + "' 2>&1"), "");

    CRefPt station = jobtest::Station(L"B", 31.5, 121.25, 10.0);
    doc->m_pGPSPoints->bAddOnePt(jobtest::MeasuredPoint(L"P", 31.5, 121.25, 10.0), &station, TRUE);
    ASSERT_TRUE(doc->bExportKmlFile(dir.file(L"one")));
    const std::string one = kvtest::ReadFileBytes(dir.native("one.kml"));
    EXPECT_NE(one.find("\t\t\t\t<coordinates>121.2500000000,31.5000000000,10.000</coordinates>\n"), std::string::npos)
        << one;
    EXPECT_NE(one.find("\tLongiTude121.2500000000\n\tLatiTude31.5000000000\n\tHeight10.0000000000\n"),
              std::string::npos);
    EXPECT_NE(one.find("\t\t\t<name>P</name>\n\t\t\t<styleUrl>#red</styleUrl>\n"), std::string::npos);
}

TEST(KmlExport, NamesAreEscapedAndShownAsTyped) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->bExportKmlFile(dir.file(L"site")));
    const std::string kml = kvtest::ReadFileBytes(dir.native("site.kml"));
    EXPECT_NE(kml.find("<name>&lt;b&gt;&amp;&quot;&#39;</name>"), std::string::npos);
    EXPECT_NE(kml.find("<name>&lt;/name&gt;&lt;script&gt;x&lt;/script&gt;</name>"), std::string::npos);
    EXPECT_EQ(kml.find("<script>"), std::string::npos);
}

TEST(KmlExport, UnwritableTargetGivesFalseAndNoFile) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->bExportKmlFile(dir.file(L"missing/site")));
    kvtest::WriteFileBytes(dir.native("plain"), "x");
    EXPECT_FALSE(doc->bExportKmlFile(dir.file(L"plain/site")));
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("plain")), "x");
}
