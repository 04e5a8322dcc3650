// LandXML points: the job's points written and read back, a file written by
// hand the way other programs write them, and hostile documents refused
// before anything in them is used.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "document_job_fixture.h"
#include "kvrtk/exchange/landxml.h"
#include "shown_points.h"

namespace {

std::vector<CPointArray> ReadText(const std::string& xml, std::string& error, bool expectOk = true, int epsg = 0) {
    std::vector<CPointArray> points;
    EXPECT_EQ(kvexchange::bReadLandXml(xml, "in.xml", epsg, points, error), expectOk) << error;
    return points;
}

const CPointArray* Named(const std::vector<CPointArray>& points, const char* name) {
    for (const CPointArray& p : points)
        if (p.m_strName.ToUtf8() == name) return &p;
    return nullptr;
}

}  // namespace

TEST(LandXml, JobPointsRoundTripAndXmllintAcceptsTheFile) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    std::string error;
    long long written = 0;
    ASSERT_TRUE(kvexchange::bExportLandXml(*doc, dir.file(L"out.xml"), error, &written)) << error;
    const std::vector<exchtest::ShownPoint> shown = exchtest::ShownPoints(*doc);
    EXPECT_EQ(written, static_cast<long long>(shown.size()));
    int status = -1;
    kvtest::RunCommand("xmllint --noout '" + dir.native("out.xml") + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    const std::string bytes = kvtest::ReadFileBytes(dir.native("out.xml"));
    EXPECT_NE(bytes.find("<Metric linearUnit=\"meter\""), std::string::npos);

    std::vector<CPointArray> points;
    ASSERT_TRUE(kvexchange::bReadLandXmlFile(dir.file(L"out.xml"), 0, points, error)) << error;
    ASSERT_EQ(points.size(), shown.size());
    // Every point back with its name (escaped names included), code and grid
    // position, to the 0.1 mm written.
    for (size_t k = 0; k < points.size(); ++k) {
        const XYH got = points[k].m_GPSPoint.XYHGet();
        EXPECT_EQ(points[k].m_strName.ToUtf8(), shown[k].name);
        EXPECT_EQ(points[k].m_strCode.ToUtf8(), shown[k].code);
        EXPECT_NEAR(got.x, shown[k].grid.x, 5e-5);
        EXPECT_NEAR(got.y, shown[k].grid.y, 5e-5);
        EXPECT_NEAR(got.h, shown[k].grid.h, 5e-5);
    }
}

// Nested groups, references to points defined later, imperial units.
TEST(LandXml, HandWrittenFileWithGroupsReferencesAndFeet) {
    kvtest::TempDir dir;
    auto doc = jobtest::NewJob(dir.file(L"job.rpb"));
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<LandXML xmlns="http://www.landxml.org/schema/LandXML-1.2" version="1.2" date="2024-01-01" time="00:00:00">
  <Units><Imperial linearUnit="USSurveyFoot" areaUnit="squareFoot" volumeUnit="cubicFeet" angularUnit="decimal degrees"/></Units>
  <CgPoints name="all">
    <CgPoints name="control">
      <CgPoint name="CP1" code="CTRL">10000 20000 100</CgPoint>
      <CgPoint pntRef="CP2"/>
    </CgPoints>
    <CgPoint name="CP2" code="CTRL">
      10100.5   20050.25
      101.5
    </CgPoint>
    <CgPoint name="CP1-copy" pntRef="CP1"/>
  </CgPoints>
  <Surfaces/>
</LandXML>)";
    std::string error;
    const auto points = ReadText(xml, error);
    ASSERT_EQ(points.size(), 3u);
    const double ft = 1200.0 / 3937.0;
    const CPointArray* cp2 = Named(points, "CP2");
    ASSERT_TRUE(cp2);
    EXPECT_EQ(cp2->m_strCode.ToUtf8(), "CTRL");
    const XYH p2 = cp2->m_GPSPoint.XYHGet();
    EXPECT_NEAR(p2.x, 10100.5 * ft, 1e-9);
    EXPECT_NEAR(p2.y, 20050.25 * ft, 1e-9);
    EXPECT_NEAR(p2.h, 101.5 * ft, 1e-9);
    const CPointArray* copy = Named(points, "CP1-copy");
    ASSERT_TRUE(copy);
    EXPECT_NEAR(copy->m_GPSPoint.XYHGet().y, 20000 * ft, 1e-9);
}

TEST(LandXml, UnitsOfEitherSystem) {
    const struct {
        const char* units;
        double metres;
    } cases[] = {{"<Metric linearUnit=\"meter\"/>", 1},       {"<Metric linearUnit=\"millimeter\"/>", 0.001},
                 {"<Imperial linearUnit=\"foot\"/>", 0.3048}, {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        kvtest::TempDir dir;
        auto doc = jobtest::NewJob(dir.file(L"job.rpb"));
        std::string error;
        const auto points = ReadText(std::string("<LandXML><Units>") + c.units +
                                         "</Units><CgPoints><CgPoint name=\"A\">1000 2000 3</CgPoint></CgPoints></LandXML>",
                                     error);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_NEAR(points[0].m_GPSPoint.XYHGet().x, 1000 * c.metres, 1e-9);
    }
}

TEST(LandXml, RefusesFaultsWithTheirLine) {
    const struct {
        const char* xml;
        const char* reason;
    } cases[] = {
        {"<LandXML><CgPoints>\n<CgPoint name=\"A\">1 2</CgPoint></CgPoints></LandXML>",
         "in.xml: line 2: point \"A\": 2 coordinates"},
        {"<LandXML><CgPoints>\n<CgPoint name=\"A\">1 2 x</CgPoint></CgPoints></LandXML>", "line 2: point \"A\": \"x\" is not a number"},
        {"<LandXML><CgPoints><CgPoint name=\"A\">1 2 3</CgPoint>\n<CgPoint name=\"A\">1 2 3</CgPoint></CgPoints></LandXML>",
         "line 2: a second point named \"A\" (the first is on line 1)"},
        {"<LandXML><CgPoints><CgPoint name=\"B\" pntRef=\"Z\"/></CgPoints></LandXML>", "pntRef \"Z\" names no point"},
        {"<LandXML><CgPoints><CgPoint name=\"B\" pntRef=\"C\"/><CgPoint name=\"C\" pntRef=\"B\"/></CgPoints></LandXML>",
         "runs in a loop"},
        {"<LandXML><CgPoints><CgPoint>1 2 3</CgPoint></CgPoints></LandXML>", "a CgPoint without a name"},
        {"<LandXML><Units><Imperial linearUnit=\"cubit\"/></Units></LandXML>", "unknown Imperial linear unit \"cubit\""},
        {"<LandXML><CgPoints>\n<CgPoint name=\"A\">1 2 3</CgPoints></LandXML>", "line 2: malformed XML"},
        {"<kml/>", "not a LandXML document"},
        {"<LandXML><CoordinateSystem epsgCode=\"2326\"/></LandXML>", "EPSG:2326, the job's system is EPSG:32650"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        kvtest::TempDir dir;
        auto doc = jobtest::NewJob(dir.file(L"job.rpb"));
        std::string error;
        const auto points = ReadText(c.xml, error, false, 32650);
        EXPECT_TRUE(points.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// A document type declaration is refused before any entity in it is
// expanded or any file or address it names is opened.
TEST(LandXml, HostileDocumentsAreRefused) {
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.native("secret.txt"), "the secret");
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE LandXML [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    // Each entity ten of the one before: 10^12 characters if expanded.
    for (char e = 'b'; e <= 'l'; ++e) {
        laughs += std::string("<!ENTITY ") + e + " \"";
        for (int k = 0; k < 10; ++k) laughs += std::string("&") + static_cast<char>(e - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<LandXML><CgPoints><CgPoint name=\"&l;\">1 2 3</CgPoint></CgPoints></LandXML>\n";
    const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE LandXML [<!ENTITY s SYSTEM \"file://" +
                                 dir.native("secret.txt") +
                                 "\">]>\n<LandXML><CgPoints><CgPoint name=\"&s;\">1 2 3</CgPoint></CgPoints></LandXML>\n";
    const std::string externalDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE LandXML SYSTEM \"http://127.0.0.1:9/x.dtd\">\n"
                                    "<LandXML/>\n";
    for (const std::string& xml : {laughs, external, externalDtd}) {
        auto doc = jobtest::NewJob(dir.file(L"job.rpb"));
        std::string error;
        const auto points = ReadText(xml, error, false);
        EXPECT_TRUE(points.empty());
        EXPECT_NE(error.find("line 2: a document type declaration (DTD) is not accepted"), std::string::npos) << error;
        EXPECT_EQ(error.find("secret"), std::string::npos);
    }
}
