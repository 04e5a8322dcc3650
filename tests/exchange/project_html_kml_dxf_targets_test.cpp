// Every whole-job document written into a folder that takes no file: FALSE,
// no partial or temporary file, and a document already there untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "exchange/document_job_fixture.h"

namespace {

// Makes a folder read-only for as long as it lives. The superuser writes
// into a read-only folder anyway, so the folder is also made immutable
// then; false when neither holds.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& path) : m_path(path) {
        ::chmod(path.c_str(), 0555);
        if (::geteuid() == 0) {
            int status = -1;
            kvtest::RunCommand("chattr +i '" + path + "' 2>/dev/null", &status);
            m_immutable = status == 0;
        }
    }
    ~ReadOnlyFolder() {
        if (m_immutable) kvtest::RunCommand("chattr -i '" + m_path + "'");
        ::chmod(m_path.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool holds() const { return ::geteuid() != 0 || m_immutable; }

private:
    std::string m_path;
    bool m_immutable = false;
};

}  // namespace

TEST(DocumentTargets, ReadOnlyFolderGetsNothingAndKeepsWhatItHas) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    const std::string folder = dir.native("out");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const struct {
        const char* name;
        BOOL (CRTKDoc::*write)(const CString&);
        const char* file;
    } documents[] = {
        {"project file", &CRTKDoc::bExportPrjFile, "job.rpt"},
        {"field book", &CRTKDoc::bExport_Html, "job.html"},
        {"KML", &CRTKDoc::bExportKmlFile, "job.kml"},
        {"DXF", &CRTKDoc::bExportDxfFile, "job.dxf"},
    };
    for (const auto& d : documents) kvtest::WriteFileBytes(folder + "/" + d.file, "earlier");
    {
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.holds()) GTEST_SKIP() << "this file system cannot make a folder read-only for the superuser";
        for (const auto& d : documents) {
            EXPECT_FALSE((doc.get()->*d.write)(CString::FromUtf8(folder + "/" + d.file))) << d.name;
            EXPECT_EQ(kvtest::ReadFileBytes(folder + "/" + d.file), "earlier") << d.name;
        }
        EXPECT_EQ(kvtest::RunCommand("ls -A '" + folder + "'"), "job.dxf\njob.html\njob.kml\njob.rpt\n")
            << "no temporary file is left";
    }
    // Writable again: every document replaces the earlier file.
    for (const auto& d : documents) {
        EXPECT_TRUE((doc.get()->*d.write)(CString::FromUtf8(folder + "/" + d.file))) << d.name;
        EXPECT_NE(kvtest::ReadFileBytes(folder + "/" + d.file), "earlier") << d.name;
    }
}
