#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <utility>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "point_lists_fixture.h"

using namespace exchtest;

using PointExport = JobTest;

namespace {

// Three grid points with a code, the code "?" and no code, and a hidden one.
void AddGridPoints(CGPSPoints& points) {
    auto add = [&](const wchar_t* name, const wchar_t* code, double x, double y, double h, bool shown = true) {
        CGPSPoint pos;
        pos.XYHSet(XYH(x, y, h));
        CPointArray p(pos, CPointArray::kNormalKeyed, name, code);
        p.vSetShowPoint(shown ? TRUE : FALSE);
        ASSERT_TRUE(points.bAddOnePt(p, nullptr, TRUE));
    };
    add(L"A", L"C1", 1.5, 2.25, 3.125);
    add(L"B", L"?", 4, 5, 6);
    add(L"HIDDEN", L"C1", 9, 9, 9, false);
    add(L"C", L"", -10, 20.0004, 30);
}

}  // namespace

TEST_F(PointExport, GridLayouts) {
    AddGridPoints(*m_points);
    const struct {
        int layout;
        const char* bytes;
    } cases[] = {
        {0, "A,C1,2.250,1.500,3.125\nB,132100,5.000,4.000,6.000\nC,132100,20.000,-10.000,30.000\n"},
        {1, "A,C1,1.500,2.250,3.125\nB,?,4.000,5.000,6.000\nC,,-10.000,20.000,30.000\n"},
        {2, "A\tC1\t1.500\t2.250\t3.125\nB\t?\t4.000\t5.000\t6.000\nC\t\t-10.000\t20.000\t30.000\n"},
        {3, "A,C1,2.250,1.500,3.125\nB,?,5.000,4.000,6.000\nC,,20.000,-10.000,30.000\n"},
        {4, "A\tC1\t2.250\t1.500\t3.125\nB\t?\t5.000\t4.000\t6.000\nC\t\t20.000\t-10.000\t30.000\n"},
        {5, "A,1.500,2.250,3.125\nB,4.000,5.000,6.000\nC,-10.000,20.000,30.000\n"},
        {6, "A\t1.500\t2.250\t3.125\nB\t4.000\t5.000\t6.000\nC\t-10.000\t20.000\t30.000\n"},
        {7, "A,2.250,1.500,3.125\nB,5.000,4.000,6.000\nC,20.000,-10.000,30.000\n"},
        {8, "A\t2.250\t1.500\t3.125\nB\t5.000\t4.000\t6.000\nC\t20.000\t-10.000\t30.000\n"},
        {9, "1.500,2.250,3.125,A\n4.000,5.000,6.000,B\n-10.000,20.000,30.000,C\n"},
        {10, "1.500\t2.250\t3.125\tA\n4.000\t5.000\t6.000\tB\n-10.000\t20.000\t30.000\tC\n"},
        {11, "2.250,1.500,3.125,A\n5.000,4.000,6.000,B\n20.000,-10.000,30.000,C\n"},
        {12, "2.250\t1.500\t3.125\tA\n5.000\t4.000\t6.000\tB\n20.000\t-10.000\t30.000\tC\n"},
        {14, "A\t2.250\t1.500\t3.125\tC1\nB\t5.000\t4.000\t6.000\t?\nC\t20.000\t-10.000\t30.000\t\n"},
        {15, "A\t1.500\t2.250\t3.125\tC1\nB\t4.000\t5.000\t6.000\t?\nC\t-10.000\t20.000\t30.000\t\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        m_points->vExportLocalPTFile(m_dir.file(L"grid.txt"), c.layout);
        EXPECT_EQ(Output(L"grid.txt"), c.bytes);
    }
    // Layout 13 is the raw file and the others do not exist: no list is written.
    for (int layout : {13, 16, -1}) {
        m_points->vExportLocalPTFile(m_dir.file(L"none.txt"), layout);
        EXPECT_FALSE(Exists(L"none.txt")) << layout;
    }
}

TEST_F(PointExport, GeodeticAndEarthCentredLists) {
    CPointArray m1 = Wgs84(L"M1", L"TOPO", 0, 117, 10);
    Add(m1);
    Add(Grid(L"M2", L"?", 0, 500000, 3, CPointArray::kObserved));
    const struct {
        int kind;
        const char* bytes;
    } cases[] = {
        {0, "NO.,\tName,\tCode,\tLAT.,\tLONG.,\tHeight(WGS84)\n"
            "0,\tM1,\tTOPO,\t0.000000000N,\t117.000000000E,\t10.000\n"
            "1,\tM2,\t?,\t0.000000000N,\t117.000000000E,\t3.000\n"},
        {1, "NO.,\tName,\tCode,\tLAT.,\tLONG.,\tHeight(Gauss 117E)\n"
            "0,\tM1,\tTOPO,\t0.000000000N,\t117.000000000E,\t10.000\n"
            "1,\tM2,\t?,\t0.000000000N,\t117.000000000E,\t3.000\n"},
        {2, "NO,\tName,\tCode,\tNorth,\tEast,\tHeight(Gauss 117E)\n"
            "0,\tM1,\tTOPO,\t0.000,\t500000.000,\t10.000\n"
            "1,\tM2,\t?,\t0.000,\t500000.000,\t3.000\n"},
        // (a + h)·cos 117°, (a + h)·sin 117°, 0 on the equator.
        {3, "NO.,\tName,\tCode,\tX,\tY,\tZ(WGS84)\n"
            "0,\tM1,\tTOPO,\t-2895618.144,\t5682970.589,\t0.000\n"
            "1,\tM2,\t?,\t-2895614.966,\t5682964.352,\t0.000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        m_points->vExportPtFile(m_dir.file(L"list.dat"), c.kind, CString(L"Gauss 117E"));
        EXPECT_EQ(Output(L"list.dat"), c.bytes);
    }
}

// Only measured points (types 0, 1, 10, 11, 17) with a WGS-84 position are
// listed; southern and western angles carry their letters.
TEST_F(PointExport, Wgs84List) {
    Add(Wgs84(L"SW", L"X", -0.5, -121.25, 5.5, 17));
    Add(Wgs84(L"KEYED", L"X", 1, 2, 3, CPointArray::kNormalKeyed));
    Add(Wgs84(L"NE", L"X", 31.5083333333333333, 121.0, -2, CPointArray::kRapid));
    Add(Wgs84(L"STAKED", L"X", 10.25, 100.75, 0, CPointArray::kAsStaked));
    m_points->vExport84PtFile(m_dir.file(L"wgs.txt"), FALSE);
    EXPECT_EQ(Output(L"wgs.txt"),
              "SW,0.300000000S,121.150000000W,5.500\n"
              "NE,31.303000000N,121.000000000E,-2.000\n"
              "STAKED,10.150000000N,100.450000000E,0.000\n");
    m_points->vExport84PtFile(m_dir.file(L"wgs.txt"), TRUE);
    EXPECT_EQ(Output(L"wgs.txt").substr(0, 40), "SW,\t0.300000000S,\t121.150000000W,\t5.500\n");
}

// The job document's entry point: the name goes into the job's folder with
// the extension of its layout.
TEST_F(PointExport, FileNamesOfTheEntryPoint) {
    Add(Grid(L"A", L"C", 1, 2, 3, CPointArray::kTopo));
    const struct {
        const wchar_t* name;
        int kind, layout;
        const wchar_t* file;
    } cases[] = {
        {L"PTS", 2, 5, L"PTS.csv"},
        {L"PTS", 2, 6, L"PTS.dat"},
        {L"both.csv", 2, 1, L"both.csv"},
        {L"upper.CSV", 2, 14, L"upper.CSV"},
        {L"tabs", 2, 15, L"tabs.csv"},
        {L"geo", 0, 1, L"geo.dat"},
        {L"ecef.DAT", 3, 0, L"ecef.DAT"},
        {L"obs", 2, 13, L"obs.raw"},
        // A name never leaves the job's folder.
        {L"../escape", 2, 5, L"escape.csv"},
        {L"sub\\inner", 2, 0, L"inner.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        CString written;
        EXPECT_TRUE(m_doc->bExportPtFile(c.name, c.kind, c.layout, &written));
        EXPECT_EQ(written, m_dir.file(c.file));
        EXPECT_TRUE(Exists(c.file));
    }
    EXPECT_FALSE(kvFileExists(CString((m_dir.path() + "/../escape.csv").c_str())));
    // Unknown kinds and layouts write nothing.
    for (const auto& [kind, layout] : {std::pair{4, 0}, {-1, 0}, {2, 16}, {2, -1}}) {
        EXPECT_FALSE(m_doc->bExportPtFile(L"bad", kind, layout));
        EXPECT_FALSE(Exists(L"bad.dat"));
        EXPECT_FALSE(Exists(L"bad.csv"));
    }
    CString written;
    EXPECT_TRUE(m_doc->bExportMeaPtFile(m_dir.file(L"report"), &written));
    EXPECT_EQ(written, m_dir.file(L"report.csv"));
}

// An export that cannot be completed (here the disk refuses more than a few
// bytes) leaves the previous file exactly as it was, and no stray file.
TEST_F(PointExport, FailedWriteKeepsThePreviousFile) {
    jobtest::AddPointsInBulk(*m_doc, 2000);
    CRefPt station = jobtest::Station(L"B1", 0, 117, 0);
    for (int i = 0; i < 100; ++i) Add(Wgs84(L"R", L"", 0.001 * i, 117, 10), &station);
    const std::string old = "previous list\n";
    for (const wchar_t* name : {L"grid.csv", L"report.csv", L"obs.raw", L"wgs.dat"})
        kvtest::WriteFileBytes(m_dir.native(CString(name).ToUtf8()), old);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        m_points->vExportLocalPTFile(m_dir.file(L"grid.csv"), 1);
        m_points->bExportMeaPtFile(m_dir.file(L"report.csv"), false);
        m_doc->vExportRAWFile(m_dir.file(L"obs.raw"));
        m_points->vExportPtFile(m_dir.file(L"wgs.dat"), 2, CString(L"x"));
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    for (const wchar_t* name : {L"grid.csv", L"report.csv", L"obs.raw", L"wgs.dat"})
        EXPECT_EQ(Output(name), old) << CString(name).ToUtf8();
    // The four lists and the job database, nothing else.
    EXPECT_EQ(kvtest::RunCommand("ls -A '" + m_dir.path() + "' | wc -l"), "5\n");
}

// The document's entry points say when a list could not be written (the
// disk refuses more than a few bytes, the target is a folder, the folder is
// missing) instead of reporting it as written, and the old file stays.
TEST_F(PointExport, EntryPointsReportAFileThatCouldNotBeWritten) {
    jobtest::AddPointsInBulk(*m_doc, 2000);
    CRefPt station = jobtest::Station(L"B1", 0, 117, 0);
    for (int i = 0; i < 200; ++i) {
        CString name;
        name.Format(L"R%d", i);
        if (i < 100) Add(Wgs84(name.GetString(), L"", 0.001 * i, 117, 10), &station);
        name.Format(L"S%d", i);
        Add(Grid(name.GetString(), L"POWER", 100.0 + i, 200.0, 3.0, CPointArray::kAsStaked));
    }
    const wchar_t* const files[] = {L"grid.csv",  L"geo.dat",    L"obs.raw",   L"wgs.txt",
                                    L"power.txt", L"report.csv", L"stake.csv", L"sound.txt"};
    // Each entry point in turn: the three named lists always go to the job's
    // folder, the other files into `folder`.
    auto exportAll = [&](const std::string& folder) {
        const CString dir = CString::FromUtf8(folder);
        auto at = [&](const wchar_t* name) { return dir + L"/" + name; };
        std::vector<BOOL> results;
        results.push_back(m_doc->bExportPtFile(L"grid", 2, 1));
        results.push_back(m_doc->bExportPtFile(L"geo", 0, 0));
        results.push_back(m_doc->bExportPtFile(L"obs", 2, 13));
        results.push_back(m_doc->bExportPtFile84(at(L"wgs.txt")));
        results.push_back(m_doc->bExportPowerFile(at(L"power.txt")));
        results.push_back(m_doc->bExportMeaPtFile(at(L"report")));
        results.push_back(m_doc->bExportStakeFile(at(L"stake")));
        results.push_back(m_doc->bExportHydroFile(at(L"sound")));
        return results;
    };
    const std::string old = "previous list\n";
    for (const wchar_t* name : files) kvtest::WriteFileBytes(m_dir.native(CString(name).ToUtf8()), old);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        int reportedWritten = 0;
        const std::vector<BOOL> results = exportAll(m_dir.path());
        for (size_t i = 0; i < results.size(); ++i)
            if (results[i]) reportedWritten |= 1 << i;
        _exit(reportedWritten);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bit i: entry point i reported a write the disk refused";
    for (const wchar_t* name : files) EXPECT_EQ(Output(name), old) << CString(name).ToUtf8();
    EXPECT_EQ(kvtest::RunCommand("ls -A '" + m_dir.path() + "' | wc -l"), "9\n");

    // Targets that cannot be created at all: a missing folder, and folders
    // standing where the three named lists of the job's folder would go.
    for (const wchar_t* name : {L"grid.csv", L"geo.dat", L"obs.raw"}) {
        std::remove(m_dir.native(CString(name).ToUtf8()).c_str());
        ASSERT_EQ(mkdir(m_dir.native(CString(name).ToUtf8()).c_str(), 0700), 0);
    }
    const std::vector<BOOL> results = exportAll(m_dir.path() + "/no/such/folder");
    for (size_t i = 0; i < results.size(); ++i) EXPECT_FALSE(results[i]) << "entry point " << i;
    // With room to write, the same entry points report success.
    for (const wchar_t* name : {L"grid.csv", L"geo.dat", L"obs.raw"})
        rmdir(m_dir.native(CString(name).ToUtf8()).c_str());
    for (BOOL written : exportAll(m_dir.path())) EXPECT_TRUE(written);
}
