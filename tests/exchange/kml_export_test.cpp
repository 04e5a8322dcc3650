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

// A document many blocks long is written whole (the writer hands it to the
// file a block at a time), and no temporary file stays behind.
TEST(KmlExport, ALargeJobIsWrittenWholeBlockByBlock) {
    kvtest::TempDir dir;
    auto doc = jobtest::NewJob(dir.file(L"many.rpb"));
    ASSERT_TRUE(doc);
    CRefPt station = jobtest::Station(L"B", 31.5, 121.25, 10.0);
    constexpr int kPoints = 4000;  // about 1.1 MB of placemarks, several blocks
    ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(jobtest::MeasuredPoint(L"P0", 31.5, 121.25, 10.0), &station, TRUE));
    // The rest straight into the group in memory: the export reads only that.
    CGPSPointArray* group = doc->m_pGPSPoints->GetGroup(0);
    ASSERT_NE(group, nullptr);
    for (int i = 1; i < kPoints; ++i) {
        const std::wstring name = L"P" + std::to_wstring(i);
        group->m_PointArray.Add(new CPointArray(jobtest::MeasuredPoint(name.c_str(), 31.5 + i * 1e-5, 121.25, 10.0)));
    }
    ASSERT_TRUE(doc->bExportKmlFile(dir.file(L"many")));
    const std::string kml = kvtest::ReadFileBytes(dir.native("many.kml"));
    EXPECT_GT(kml.size(), 1000000u);
    size_t placemarks = 0;
    for (size_t at = kml.find("<Placemark>"); at != std::string::npos; at = kml.find("<Placemark>", at + 1))
        ++placemarks;
    EXPECT_EQ(placemarks, static_cast<size_t>(kPoints) + 1) << "the points and the station's base point";
    EXPECT_NE(kml.find("<name>P3999</name>"), std::string::npos);
    EXPECT_EQ(kml.substr(kml.size() - 19), "\t\t</Folder>\n</kml>\n");
    EXPECT_EQ(kvtest::RunCommand("xmllint --noout '" + dir.native("many.kml") + "' 2>&1"), "");
    EXPECT_EQ(kvtest::RunCommand("ls -A '" + dir.native("") + "' | grep '^\\.' ; true"), "");
}

// KML positions are WGS 84 by definition: a job whose receiver delivers
// positions in another frame gets the same coordinates, and the folder says
// which frame they are in. A WGS 84 job's document has no such note.
TEST(KmlExport, AFrameOtherThanWgs84IsNamedAndCoordinatesStay) {
    kvtest::TempDir dir;
    auto doc = jobtest::NewJob(dir.file(L"frame.rpb"));
    ASSERT_TRUE(doc);
    ASSERT_NE(doc->m_pCurDatumNew, nullptr);
    CRefPt station = jobtest::Station(L"B", 31.5, 121.25, 10.0);
    doc->m_pGPSPoints->bAddOnePt(jobtest::MeasuredPoint(L"P", 31.5, 121.25, 10.0), &station, TRUE);
    ASSERT_TRUE(doc->bExportKmlFile(dir.file(L"wgs84")));
    const std::string wgs84 = kvtest::ReadFileBytes(dir.native("wgs84.kml"));
    EXPECT_NE(wgs84.find("\t\t<Folder>\n\t\t\t<Style id=\"red\">\n"), std::string::npos);
    EXPECT_EQ(wgs84.find("Positions in"), std::string::npos);

    struct Case {
        const char *code, *name;
        double epoch;
        const char* expected;
    };
    const Case cases[] = {
        {"EPSG:4490", "China 2000", 0, "China 2000 (EPSG:4490)"},
        {"EPSG:7912", "ITRF2014", 2026.9, "ITRF2014 (EPSG:7912) at epoch 2026.9"},
        {"EPSG:4258", "<ETRS89 & co>", 0, "&lt;ETRS89 &amp; co&gt; (EPSG:4258)"},
    };
    for (const Case& c : cases) {
        doc->m_pCurDatumNew->Frame.strFrame = c.code;
        doc->m_pCurDatumNew->Frame.strFrameName = c.name;
        doc->m_pCurDatumNew->Frame.dEpoch = c.epoch;
        ASSERT_TRUE(doc->bExportKmlFile(dir.file(L"framed")));
        const std::string framed = kvtest::ReadFileBytes(dir.native("framed.kml"));
        const std::string note = std::string("\t\t<Folder>\n\t\t\t<name>Positions in ") + c.expected +
                                 "</name>\n\t\t\t<description>Coordinates are in " + c.expected +
                                 " as the receiver delivered them, not transformed to WGS 84.</description>\n";
        const size_t at = framed.find(note);
        ASSERT_NE(at, std::string::npos) << framed;
        // Without the note, the document is the WGS 84 one: the same coordinates.
        std::string rest = framed;
        rest.erase(at + 11, note.size() - 11);
        EXPECT_EQ(rest, wgs84) << c.code;
        EXPECT_EQ(kvtest::RunCommand("xmllint --noout '" + dir.native("framed.kml") + "' 2>&1"), "") << c.code;
    }
}
