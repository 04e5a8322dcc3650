// The job's DXF drawing as ezdxf and GDAL read it.
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

#include "exchange/document_job_fixture.h"

namespace {

const std::string kDump = std::string(KVRTK_TEST_DATA) + "/../exchange/oracles/dxf_dump.py";

std::string Dump(const std::string& path) {
    return kvtest::RunCommand("/usr/bin/python3 '" + kDump + "' '" + path + "' 2>&1");
}

bool Has(const std::string& dump, const std::string& line) {
    return dump.find("\n" + line + "\n") != std::string::npos || dump.rfind(line + "\n", 0) == 0;
}

}  // namespace

TEST(DxfExport, TablesCarryTheLineTypeLayersTextAndDimensionStyle) {
    kvtest::TempDir dir;
    auto doc = jobtest::NewJob(dir.file(L"empty.rpb"));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->bExportDxfFile(dir.file(L"empty")));
    const std::string dump = Dump(dir.native("empty.dxf"));
    SCOPED_TRACE(dump);
    for (const char* line : {"errors 0", "version AC1009", "ltype Continuous | Solid line",
                             "layer Map_Text 1 Continuous", "layer Map 2 Continuous", "layer Draw_Text 3 Continuous",
                             "layer Draw_Map 4 Continuous", "style Style1 TIMES.TTF 1 0.3",
                             "dimstyle DIM1 ClosedFilled 2 0 2 0.18 0.0625 0.18 3 0.18 1 0.09"})
        EXPECT_TRUE(Has(dump, line)) << line;
    EXPECT_EQ(dump.find("TEXT "), std::string::npos) << "a job without content has no entities";
    EXPECT_EQ(dump.find("POINT "), std::string::npos);
}

TEST(DxfExport, PointsLinesAndDrawingLandOnTheirLayersEastAsX) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->bExportDxfFile(dir.file(L"site")));
    const std::string dump = Dump(dir.native("site.dxf"));
    SCOPED_TRACE(dump);
    EXPECT_TRUE(Has(dump, "errors 0"));
    for (const char* line : {
             // grid points: name on Map_Text at (east, north), point on Map with its height
             "TEXT Map_Text 500200.000 3500100.000 0.3 Style1 0 |G1|",
             "POINT Map 500200.000 3500100.000 12.500",
             "TEXT Map_Text 500210.000 3500110.000 0.3 Style1 0 |<b>&\"'|",
             "TEXT Map_Text 500210.000 3500110.000 0.3 Style1 0 |<b>&\"'|",
             // lines: name at the start point, the line to its end (angle-length: 40 m due east)
             "TEXT Map_Text 500000.000 3500000.000 0.3 Style1 0 |L-1|",
             "LINE Map 500000.000 3500000.000 5.000 500050.000 3500100.000 6.000",
             "LINE Map 500000.000 3500000.000 0.000 500040.000 3500000.000 0.000",
             // background drawing
             "TEXT Draw_Text 500030.000 3500020.000 0.3 Style1 0 |Tree|",
             "POINT Draw_Map 500030.000 3500020.000 1.000",
             "TEXT Draw_Text 500060.000 3500040.000 0.3 Style1 0 |Gate|",
             "LINE Draw_Map 500000.000 3500000.000 0.000 500010.000 3500000.000 0.000",
             "LINE Draw_Map 500010.000 3500010.000 0.000 500000.000 3500000.000 0.000",  // closing side
             "LINE Draw_Map 500000.000 3500050.000 0.000 500100.000 3500050.000 0.000",
             "TEXT Draw_Text 500005.000 3500055.000 2 Style1 0 |Main road|",
         })
        EXPECT_TRUE(Has(dump, line)) << line;
    // Every point of the job has its name and its point; the names survive
    // the code page of the drawing.
    for (const wchar_t* name : doctest::kAwkwardNames)
        EXPECT_NE(dump.find("|" + CString(name).ToUtf8() + "|"), std::string::npos) << CString(name).ToUtf8();
    int texts = 0, points = 0;
    std::istringstream lines(dump);
    for (std::string l; std::getline(lines, l);) {
        texts += l.rfind("TEXT Map_Text", 0) == 0;
        points += l.rfind("POINT Map ", 0) == 0;
    }
    EXPECT_EQ(points, doc->m_pGPSPoints->GetSize(FALSE));
    EXPECT_EQ(texts, points + 2) << "one name per point and per line";
}

TEST(DxfExport, GdalReadsTheDrawing) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->bExportDxfFile(dir.file(L"site.DXF")));
    int status = -1;
    const std::string out =
        kvtest::RunCommand("ogrinfo -ro -al -q '" + dir.native("site.DXF") + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_NE(out.find("Layer (String) = Map_Text"), std::string::npos) << out;
    for (const wchar_t* name : doctest::kAwkwardNames) {
        EXPECT_NE(out.find("Text (String) = " + CString(name).ToUtf8()), std::string::npos) << CString(name).ToUtf8();
    }
    EXPECT_NE(out.find("POINT Z (500200 3500100 12.5)"), std::string::npos) << out;
    EXPECT_NE(out.find("LINESTRING Z (500000 3500000 5,500050 3500100 6)"), std::string::npos) << out;
}

TEST(DxfExport, FinalNameAndUnwritableTargets) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    const struct {
        const wchar_t* given;
        const char* written;
    } names[] = {{L"a", "a.dxf"}, {L"b.DXF", "b.DXF"}, {L"c.Dxf", "c.Dxf"}, {L"d.dxf.txt", "d.dxf.txt.dxf"}};
    for (const auto& n : names) {
        EXPECT_TRUE(doc->bExportDxfFile(dir.file(n.given)));
        EXPECT_FALSE(kvtest::ReadFileBytes(dir.native(n.written)).empty()) << n.written;
    }
    // An existing drawing is replaced as a whole.
    kvtest::WriteFileBytes(dir.native("a.dxf"), "old");
    EXPECT_TRUE(doc->bExportDxfFile(dir.file(L"a")));
    EXPECT_NE(kvtest::ReadFileBytes(dir.native("a.dxf")).substr(0, 12), "old");

    EXPECT_FALSE(doc->bExportDxfFile(dir.file(L"missing/x")));
    EXPECT_FALSE(doc->bExportDxfFile(dir.file(L"a.dxf/x")));
    struct stat st;
    EXPECT_NE(::stat(dir.native("missing").c_str(), &st), 0);
}
