// `kvrtk add-point` writes its row without loading the job's points; the
// database and the archive it leaves must be exactly those of the point and
// stake libraries adding the same point with the whole job in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/temp_dir.h"
#include "job/job_fixture.h"
#include "kvrtk/job_database.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::RunKvrtk;

std::string Dump(const std::string& db) { return kvtest::RunCommand("sqlite3 -batch '" + db + "' .dump 2>&1"); }

struct AddPointRows : ::testing::Test {
    kvtest::TempDir home;

    // A job whose group 0 holds names in both cases, a hidden record, two
    // records of one name (the second added with `always`), names beyond
    // ASCII with and without a second case; a second group (a base station)
    // with a name that also exists in group 0; and stake points.
    void SetUp() override {
        auto doc = jobtest::NewJob(CString::FromUtf8(home.native("seed.rpb")));
        ASSERT_TRUE(doc);
        CGPSPoints& points = *doc->m_pGPSPoints;
        ASSERT_TRUE(points.bAddOnePt(jobtest::GridPoint(L"P1", 3300000, 500000, 10, L"OLD"), nullptr, FALSE));
        ASSERT_TRUE(points.bAddOnePt(jobtest::GridPoint(L"p2", 3300010, 500010, 11), nullptr, FALSE));
        ASSERT_TRUE(points.bAddOnePt(jobtest::GridPoint(L"P2", 3300011, 500011, 12), nullptr, TRUE));
        CPointArray hidden = jobtest::GridPoint(L"H1", 3300020, 500020, 13);
        hidden.vSetShowPoint(FALSE);
        ASSERT_TRUE(points.bAddOnePt(hidden, nullptr, FALSE));
        ASSERT_TRUE(points.bAddOnePt(jobtest::GridPoint(L"Élan", 3300030, 500030, 14), nullptr, FALSE));
        ASSERT_TRUE(points.bAddOnePt(jobtest::GridPoint(L"测点7", 3300040, 500040, 15), nullptr, FALSE));
        ASSERT_TRUE(points.bAddOnePt(jobtest::GridPoint(L"A_1", 3300050, 500050, 16), nullptr, FALSE));
        // Stored cut to 200 bytes: only a name of the cut length finds it.
        ASSERT_TRUE(points.bAddOnePt(jobtest::GridPoint(std::wstring(120, L'Ж').c_str(), 3300060, 500060, 17), nullptr,
                                     FALSE));
        CRefPt station = jobtest::Station(L"S1", 29.8, 117.0, 30.0);
        ASSERT_TRUE(points.bAddOnePt(jobtest::MeasuredPoint(L"G1", 29.801, 117.001, 31.0), &station, FALSE));
        CJobDatabase::m_bTransaction = 1;
        for (const wchar_t* name : {L"K1", L"k2", L"Ωmega"}) {
            CPointArray stake = jobtest::GridPoint(name, 3300100, 500100, 20);
            ASSERT_TRUE(doc->m_pStakePoints->bAddOneStakePt(&stake));
        }
        doc->m_strLastPtName = L"G1";
        ASSERT_TRUE(doc->vSaveDocument());
        doc.reset();
        CJobDatabase::DataBase_Close();
    }

    std::string Copy(const std::string& name) {
        namespace fs = std::filesystem;
        fs::copy_file(home.native("seed.rpb"), home.native(name + ".rpb"));
        fs::copy_file(home.native("seed.db"), home.native(name + ".db"));
        return home.native(name + ".rpb");
    }

    // What add-point did before: the whole job loaded, the libraries add.
    static void AddLoaded(const std::string& path, const std::string& name, const std::string& code, bool stake) {
        CRTKDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(CString::FromUtf8(path)));
        CPointArray point = jobtest::GridPoint(CString::FromUtf8(name).str().c_str(), 3301000.5, 501000.25, 99.125,
                                               CString::FromUtf8(code).str().c_str());
        CJobDatabase::m_bTransaction = 0;
        CJobDatabase::DataBase_BeginTransaction();
        if (stake) {
            doc.m_pStakePoints->bAddOneStakePt(&point);
        } else {
            doc.m_pGPSPoints->bAddOnePt(point, nullptr, FALSE);
            doc.m_strLastPtName = point.m_strName;
        }
        ASSERT_TRUE(doc.vSaveDocument());
        ASSERT_EQ(g_JobDb.commit(), 0);
        CJobDatabase::m_bTransaction = 1;
        CJobDatabase::DataBase_Close();
    }
};

// Cyrillic lower-case Ж: 120 of them, and the 100 that fit in 200 bytes.
std::string Zhe(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\xD0\xB6";
    return s;
}
const std::string kLongName = Zhe(120);
const std::string kCutName = Zhe(100);

TEST_F(AddPointRows, SameRowsAndArchiveAsTheLoadedLibraries) {
    struct Case {
        const char* name;
        const char* code;
        bool stake;
        const char* what;
    };
    const Case cases[] = {
        {"NEW", "", false, "a new name is added to group 0"},
        {"P1", "NEWCODE", false, "the same name is replaced"},
        {"p1", "", false, "a name in another case replaces"},
        {"P2", "", false, "of two records of one name only the first is replaced"},
        {"h1", "", false, "a hidden record is replaced"},
        {"éLAN", "", false, "a cased letter beyond ASCII compares without case"},
        {"测点7", "", false, "a name without case is found through the index"},
        {"G1", "", false, "a name of another group is added to group 0, not replaced"},
        {"a_1", "", false, "an underscore is a plain character"},
        {"A%1", "", false, "a percent sign is a plain character"},
        {kLongName.c_str(), "", false, "a name longer than a stored name does not replace it"},
        {kCutName.c_str(), "", false, "the stored length of the name, in another case, replaces"},
        {"Base:P1", "", false, "the base station record of another group stays"},
        {"K1", "", true, "a stake point of the same name is replaced"},
        {"K2", "C", true, "a stake point of a name in another case is replaced"},
        {"ωMEGA", "", true, "a stake name beyond ASCII compares without case"},
        {"K9", "", true, "a new stake point is added"},
        {"P1", "", true, "a stake point does not touch the points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(home.native("loaded.rpb"));
        std::filesystem::remove(home.native("loaded.db"));
        std::filesystem::remove(home.native("rows.rpb"));
        std::filesystem::remove(home.native("rows.db"));
        const std::string loaded = Copy("loaded");
        const std::string rows = Copy("rows");
        AddLoaded(loaded, c.name, c.code, c.stake);
        std::string args = "add-point '" + rows + "' '" + c.name + "' 3301000.5 501000.25 99.125";
        if (*c.code) args += std::string(" --code '") + c.code + "'";
        if (c.stake) args += " --stake";
        const kvtest::KvrtkResult r = RunKvrtk(home, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string expected = Dump(home.native("loaded.db"));
        EXPECT_NE(expected, Dump(home.native("seed.db")));
        EXPECT_EQ(Dump(home.native("rows.db")), expected);
        EXPECT_EQ(kvtest::ReadFileBytes(rows), kvtest::ReadFileBytes(loaded));
    }
}

// Several additions one after another keep agreeing: the row numbers, the
// stake numbering by count and the last point name follow the same course.
TEST_F(AddPointRows, ASequenceOfAdditionsAgrees) {
    const std::string loaded = Copy("loaded");
    const std::string rows = Copy("rows");
    const std::pair<const char*, bool> steps[] = {{"A1", false}, {"a1", false}, {"K1", true},  {"A2", true},
                                                  {"A2", false}, {"k1", true},  {"P2", false}, {"A1", false}};
    for (const auto& [name, stake] : steps) {
        SCOPED_TRACE(name);
        AddLoaded(loaded, name, "", stake);
        const kvtest::KvrtkResult r = RunKvrtk(home, "add-point '" + rows + "' " + name +
                                                         " 3301000.5 501000.25 99.125" + (stake ? " --stake" : ""));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(Dump(home.native("rows.db")), Dump(home.native("loaded.db")));
    EXPECT_EQ(kvtest::ReadFileBytes(rows), kvtest::ReadFileBytes(loaded));
}

// A point row that belongs to no point group is damage that a loading open
// refuses; add-point refuses it too and writes nothing.
TEST_F(AddPointRows, DamagedJobIsRefusedAndKeptAsItWas) {
    const std::string rows = Copy("rows");
    kvtest::RunCommand("sqlite3 '" + home.native("rows.db") +
                       "' \"update Table_GpsPtArray_Point_Array set Db_GpsPt_BaseNum = 77 where Db_GpsPt_strName = 'H1'\"");
    const std::string before = Dump(home.native("rows.db"));
    const std::string archive = kvtest::ReadFileBytes(rows);
    const kvtest::KvrtkResult r = RunKvrtk(home, "add-point '" + rows + "' NEW 1 2 3");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no point group"), std::string::npos) << r.err;
    EXPECT_EQ(Dump(home.native("rows.db")), before);
    EXPECT_EQ(kvtest::ReadFileBytes(rows), archive);
}

}  // namespace
