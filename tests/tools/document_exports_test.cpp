// The document functions behind "kvrtk export" and "kvrtk import --project".
#include <gtest/gtest.h>

#include "exchange/document_job_fixture.h"
#include "tools/kvrtk/document_exports.cpp"

TEST(DocumentExports, EveryFormatWritesItsFileUnderTheFinalName) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    const struct {
        const char* format;
        const char* out;
        const char* final;
        const char* start;  // first bytes of the file
    } cases[] = {
        {"project", "a", "a.rpt", "site\n"},
        {"project", "b.RPT", "b.RPT", "site\n"},
        {"html", "c.html", "c.html", "<html><title>site"},
        {"html", "d", "d.html", "<html>"},
        {"kml", "e", "e.kml", "<?xml"},
        {"dxf", "f.Dxf", "f.Dxf", "  0\nSECTION\n"},
        {"kml", "g.txt", "g.txt", "<?xml"},  // another extension is kept, not doubled
        {"project", "h.kml", "h.kml", "site\n"},
    };
    for (const auto& c : cases) {
        std::string final, error;
        EXPECT_EQ(kvtool::ExportDocument(*doc, c.format, dir.native(c.out), final, error),
                  kvtool::DocumentExport::Written)
            << c.format << ": " << error;
        EXPECT_EQ(final, dir.native(c.final));
        EXPECT_EQ(kvtest::ReadFileBytes(final).rfind(c.start, 0), 0u) << c.final;
    }
    std::string final = "unchanged", error;
    EXPECT_EQ(kvtool::ExportDocument(*doc, "shp", dir.native("g"), final, error),
              kvtool::DocumentExport::UnknownFormat);
    EXPECT_EQ(final, "unchanged");
    EXPECT_EQ(kvtool::ExportDocument(*doc, "kml", dir.native("none/h"), final, error),
              kvtool::DocumentExport::Failed);
    EXPECT_EQ(error, "cannot write the KML file " + dir.native("none/h.kml"));
    EXPECT_EQ(kvtest::RunCommand("ls -A '" + dir.path() + "' | grep '^\\.'"), "") << "no staged file is left";
}

// A job opened without its point rows streams its KML from the rows: the
// same document as the one written from the loaded library.
TEST(DocumentExports, KmlFromTheRowsEqualsKmlFromMemory) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    const kvexchange::StoredRows rows{kvGetPointRowStore(), CJobDatabase::DataBase_Base_Numbers()};
    ASSERT_NE(rows.store, nullptr);
    std::string final, error;
    ASSERT_EQ(kvtool::ExportDocument(*doc, "kml", dir.native("memory"), final, error), kvtool::DocumentExport::Written);
    ASSERT_EQ(kvtool::ExportDocument(*doc, "kml", dir.native("rows"), final, error, &rows),
              kvtool::DocumentExport::Written);
    const std::string memory = kvtest::ReadFileBytes(dir.native("memory.kml"));
    EXPECT_GT(memory.size(), 2000u);
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("rows.kml")), memory);
}

// One naming rule for every export: OUT as given when its file name has an
// extension, otherwise the format's own extension added.
TEST(DocumentExports, ExportFileNameRule) {
    const struct {
        const char* out;
        const char* name;
    } cases[] = {
        {"list", "list.csv"},
        {"list.csv", "list.csv"},
        {"list.CSV", "list.CSV"},
        {"list.txt", "list.txt"},  // another format's extension is the user's choice
        {"g.txt.dat", "g.txt.dat"},
        {"dir/list", "dir/list.csv"},
        {"dir.v2/list", "dir.v2/list.csv"},  // a dot in a folder is no extension
        {"dir.v2\\list", "dir.v2\\list.csv"},
        {"./list", "./list.csv"},
        {".hidden", ".hidden.csv"},  // a leading dot starts a name
        {"list.", "list."},
        {"a.b.c", "a.b.c"},
    };
    for (const auto& c : cases) EXPECT_EQ(kvtool::ExportFileName(c.out, L".csv"), c.name) << c.out;
}

TEST(DocumentExports, ImportGivesOneLineReasons) {
    kvtest::TempDir dir;
    {
        auto doc = doctest::FullJob(dir, L"a.rpb");
        ASSERT_TRUE(doc);
        std::string final, error;
        ASSERT_EQ(kvtool::ExportDocument(*doc, "project", dir.native("p"), final, error),
                  kvtool::DocumentExport::Written);
    }
    std::string text = kvtest::ReadFileBytes(dir.native("p.rpt"));
    kvtest::WriteFileBytes(dir.native("new.rpt"), text.replace(text.find("3012"), 4, "3013"));
    auto doc = jobtest::NewJob(dir.file(L"b.rpb"));
    ASSERT_TRUE(doc);
    kvtest::ClearMessages();
    std::string error;
    EXPECT_TRUE(kvtool::ImportProjectFile(*doc, dir.native("p.rpt"), error)) << error;
    EXPECT_TRUE(doc->m_pGPSPoints->bExistPoint(L"M1"));
    EXPECT_FALSE(kvtool::ImportProjectFile(*doc, dir.native("new.rpt"), error));
    EXPECT_EQ(error, "cannot read the project file " + dir.native("new.rpt") + ": Use the latest software,please");
    EXPECT_FALSE(kvtool::ImportProjectFile(*doc, dir.native("none.rpt"), error));
    EXPECT_EQ(error, "no project file " + dir.native("none.rpt"));
    kvtest::WriteFileBytes(dir.native("text.rpt"), "just\nsome\ntext\n");
    EXPECT_FALSE(kvtool::ImportProjectFile(*doc, dir.native("text.rpt"), error));
    EXPECT_NE(error.find("not a project file"), std::string::npos);
    EXPECT_TRUE(kvtest::Messages().empty()) << "the reasons do not reach the message boxes";
}
