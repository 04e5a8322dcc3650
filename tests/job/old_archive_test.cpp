#include <gtest/gtest.h>

#include "job_fixture.h"

using namespace jobtest;

namespace {

// Writes the job as an archive of an older version: the coordinate systems
// after the antenna and the point and stake libraries after the options.
void WriteOldArchive(CRTKDoc& d, const CString& path, int version) {
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&f, CArchive::store);
    ar << version << d.m_strDescription << d.m_strOperator << d.m_strNotes << d.m_nValueA << d.m_nValueB
       << d.m_strLastPtName;
    d.m_pWorkMode->Serialize(ar);
    d.m_pBaseConfig->Serialize(ar);
    d.m_pRoverConfig->Serialize(ar);
    d.m_pRapidOption->Serialize(ar);
    d.m_pContOption->Serialize(ar);
    d.m_pStakePtOption->Serialize(ar);
    d.m_pVRSRoverConfig->Serialize(ar);
    d.m_pStakeDLOption->Serialize(ar);
    g_Antenna.Serialize(ar);
    BYTE layout = version == 3010 ? 0 : 1;
    d.m_Datum.SetSerializeFlag(layout);
    d.m_pCurDatumNew->SetSerializeFlag(layout);
    d.m_Datum.Serialize(ar);
    d.m_pCurDatumNew->Serialize(ar);
    d.m_Datum.SetSerializeFlag(1);
    d.m_pCurDatumNew->SetSerializeFlag(1);
    d.m_pDraws->Serialize(ar);
    d.m_RefPt.Serialize(ar);
    ar << d.m_wSectionMask << 8.0f << d.m_byValue;
    d.m_pStakeLineOption->Serialize(ar);
    d.m_pTopoOption->Serialize(ar);
    d.m_pObsCtrlOption->Serialize(ar);
    d.m_pGPSPoints->Serialize(ar);
    d.m_pStakePoints->Serialize(ar);
    d.m_pLines->Serialize(ar);
    d.m_pPointCheck->Serialize(ar);
    ar.Close();
    f.Close();
}

int RowCount(const std::string& db, const char* table) {
    return std::atoi(kvtest::RunCommand("sqlite3 '" + db + "' 'select count(*) from " + table + "'").c_str());
}

class OldArchives : public ::testing::Test {
protected:
    void TearDown() override {
        CJobDatabase::DataBase_Close();
        pSetNewDatum(nullptr);
    }
};

}  // namespace

TEST_F(OldArchives, PointsAndStakesMoveIntoANewDatabase) {
    for (int version : {3010, 3011}) {
        SCOPED_TRACE(version);
        kvtest::TempDir source, target;
        {
            auto doc = NewJob(source.file(L"old.rpb"));
            ASSERT_TRUE(doc);
            doc->m_strDescription = L"legacy job";
            CRefPt station = Station(L"OLD-BASE", 30.5, 117.2, 40.0);
            for (int i = 0; i < 6; ++i) {
                CPointArray p = MeasuredPoint(L"P", 30.5 + i * 1e-4, 117.2, 40.0);
                p.m_strName.Format(L"P%d", i);
                ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(p, i < 3 ? nullptr : &station, FALSE));
            }
            for (int i = 0; i < 4; ++i) {
                CPointArray s = GridPoint(L"S", 3375000.0 + i, 528000.0, 40.0);
                s.m_strName.Format(L"S%d", i);
                doc->m_pStakePoints->bAddOneStakePt(&s);
            }
            WriteOldArchive(*doc, target.file(L"old.rpb"), version);
        }
        CJobDatabase::DataBase_Close();
        CRTKDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(target.file(L"old.rpb")));
        EXPECT_EQ(doc.m_nDbError, 0);
        // The archive has been rewritten in the current version.
        EXPECT_EQ(doc.m_nArchiveVersion, kArchiveVersion);
        EXPECT_DOUBLE_EQ(doc.m_dDbVersion, 1.06);
        EXPECT_EQ(doc.m_strDescription, CString(L"legacy job"));
        EXPECT_EQ(doc.m_pGPSPoints->GetGroupCount(), 2);
        EXPECT_TRUE(doc.m_pGPSPoints->bExistPoint(L"P5"));
        EXPECT_EQ(doc.m_pStakePoints->GetSize(), 4);
        // The flag bytes of both coordinate-system records follow the version.
        BYTE expected = version == 3010 ? 0 : 1;
        EXPECT_EQ(doc.m_Datum.GetSerializeFlag(), expected);
        EXPECT_EQ(doc.m_pCurDatumNew->GetSerializeFlag(), expected);
        EXPECT_EQ(doc.m_pCurDatumNew->strName, CString(L"Site UTM 50N"));
        CJobDatabase::DataBase_Close();
        std::string db = target.native("old.db");
        // Six points in two groups, the "Base:" point of the station group too.
        EXPECT_GE(RowCount(db, "Table_GpsPtArray_Point_Array"), 6);
        EXPECT_EQ(RowCount(db, "Table_GpsPtArray_Base"), 2);
        EXPECT_EQ(RowCount(db, "Table_StakePoints"), 4);
        EXPECT_EQ(RowCount(db, "Table_Datum_New"), 1);
        EXPECT_EQ(RowCount(db, "Table_Datum_Cur"), 1);
    }
}

TEST_F(OldArchives, TooOldIsRefusedAndTooNewOpensWithItsFlag) {
    kvtest::TempDir dir;
    for (int version : {3009, 3013, 0, -1}) {
        SCOPED_TRACE(version);
        CString path = dir.file(L"v.rpb");
        CMemFile mem;
        {
            CArchive ar(&mem, CArchive::store);
            ar << version << CString(L"description that must not be read");
            ar.Close();
        }
        std::string bytes(mem.Data().begin(), mem.Data().end());
        kvtest::WriteFileBytes(dir.native("v.rpb"), bytes);
        CRTKDoc doc;
        BOOL opened = doc.OnOpenDocument(path);
        EXPECT_EQ(opened, version > 3012 ? TRUE : FALSE);
        EXPECT_EQ(doc.m_byTooNew, version > 3012 ? 1 : 0);
        EXPECT_EQ(doc.m_byTooOld, version < 3010 ? 1 : 0);
        EXPECT_TRUE(doc.m_strDescription.IsEmpty());
        ASSERT_TRUE(doc.m_pGPSPoints);  // a fresh job's parts
        EXPECT_EQ(doc.m_pGPSPoints->GetSize(FALSE), 0);
        CJobDatabase::DataBase_Close();
    }
    // A refused archive does not get database tables.
    EXPECT_EQ(kvtest::RunCommand("sqlite3 '" + dir.native("v.db") + "' .tables"), "");
}

TEST_F(OldArchives, MissingEmptyAndTruncatedArchivesFail) {
    kvtest::TempDir dir;
    CRTKDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(dir.file(L"missing.rpb")));
    kvtest::WriteFileBytes(dir.native("empty.rpb"), "");
    EXPECT_FALSE(doc.OnOpenDocument(dir.file(L"empty.rpb")));
    CJobDatabase::DataBase_Close();

    auto job = NewJob(dir.file(L"full.rpb"));
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->vSaveDocument());
    job.reset();
    CJobDatabase::DataBase_Close();
    std::string bytes = kvtest::ReadFileBytes(dir.native("full.rpb"));
    for (size_t cut : {size_t{4}, size_t{10}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        kvtest::WriteFileBytes(dir.native("cut.rpb"), bytes.substr(0, cut));
        CRTKDoc cutDoc;
        EXPECT_FALSE(cutDoc.OnOpenDocument(dir.file(L"cut.rpb")));
        CJobDatabase::DataBase_Close();
    }
}

// Before, the first read moved the points but left the archive at 3011, and
// every later read failed with "table already exists". Now the archive is
// rewritten once the points are in the database; and an old archive beside
// tables of an upgrade that did not finish (a kill before the rewrite) is
// read again from the archive.
TEST_F(OldArchives, UpgradedOnceAndReadAgainAfterAnUnfinishedUpgrade) {
    kvtest::TempDir source, target;
    {
        auto doc = NewJob(source.file(L"old.rpb"));
        ASSERT_TRUE(doc);
        for (int i = 0; i < 3; ++i) {
            CPointArray p = MeasuredPoint(L"P", 30.5 + i * 1e-4, 117.2, 40.0);
            p.m_strName.Format(L"P%d", i);
            ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(p, nullptr, FALSE));
        }
        WriteOldArchive(*doc, target.file(L"old.rpb"), 3011);
        WriteOldArchive(*doc, target.file(L"copy.rpb"), 3011);
    }
    CJobDatabase::DataBase_Close();
    const std::string archive = target.native("old.rpb");
    const std::string oldBytes = kvtest::ReadFileBytes(target.native("copy.rpb"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            CRTKDoc doc;
            ASSERT_TRUE(doc.OnOpenDocument(target.file(L"old.rpb")));
            EXPECT_EQ(doc.m_nDbError, 0) << doc.m_strDbProblem;
            EXPECT_EQ(doc.m_pGPSPoints->GetSize(FALSE), 3);
        }
        CJobDatabase::DataBase_Close();
        const std::string bytes = kvtest::ReadFileBytes(archive);
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 4), std::string("\xC4\x0B\0\0", 4));  // 3012
        {
            CRTKDoc again;
            ASSERT_TRUE(again.OnOpenDocument(target.file(L"old.rpb")));
            EXPECT_EQ(again.m_nDbError, 0) << again.m_strDbProblem;
            EXPECT_EQ(again.m_nArchiveVersion, kArchiveVersion);
            EXPECT_EQ(again.m_pGPSPoints->GetSize(FALSE), 3);
        }
        CJobDatabase::DataBase_Close();
        EXPECT_EQ(RowCount(target.native("old.db"), "Table_GpsPtArray_Base"), 1);
        // The archive of the older program comes back over the upgraded one,
        // as if the rewrite had never happened.
        kvtest::WriteFileBytes(archive, oldBytes);
    }
}

// Before, a current job whose version field read as an older one (a single
// damaged byte) lost every point: the tables were emptied before the archive
// was read, and the read then failed. An older archive that cannot be read to
// its end leaves the database as it was; so does one whose upgrade is cut
// short. The database's whole content is compared as the sqlite3 shell dumps it.
TEST_F(OldArchives, AnArchiveThatCannotBeReadLeavesTheDatabaseAlone) {
    kvtest::TempDir dir;
    {
        auto doc = NewJob(dir.file(L"j.rpb"));
        ASSERT_TRUE(doc);
        for (int i = 0; i < 5; ++i) {
            CPointArray p = GridPoint(L"P", 3375000.0 + i, 528000.0, 40.0);
            p.m_strName.Format(L"P%d", i);
            ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(p, nullptr, FALSE));
        }
        ASSERT_TRUE(doc->vSaveDocument());
        WriteOldArchive(*doc, dir.file(L"old.rpb"), 3011);
    }
    CJobDatabase::DataBase_Close();
    const std::string db = dir.native("j.db");
    const std::string dump = kvtest::RunCommand("sqlite3 '" + db + "' .dump");
    ASSERT_NE(dump.find("P4"), std::string::npos);
    const std::string current = kvtest::ReadFileBytes(dir.native("j.rpb"));
    const std::string old = kvtest::ReadFileBytes(dir.native("old.rpb"));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"3012 read as 3011", std::string("\xC3", 1) + current.substr(1)},
        {"3012 read as 3010", std::string("\xC2", 1) + current.substr(1)},
        {"3011 cut before its last record", old.substr(0, old.size() - 3)},
        {"3011 cut in its points", old.substr(0, old.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::WriteFileBytes(dir.native("j.rpb"), c.bytes);
        {
            CRTKDoc doc;
            EXPECT_FALSE(doc.OnOpenDocument(dir.file(L"j.rpb")));
        }
        CJobDatabase::DataBase_Close();
        EXPECT_EQ(kvtest::RunCommand("sqlite3 '" + db + "' .dump"), dump);
        EXPECT_EQ(kvtest::ReadFileBytes(dir.native("j.rpb")), c.bytes);
    }
    // With the byte put back, the job is whole.
    kvtest::WriteFileBytes(dir.native("j.rpb"), current);
    CRTKDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.file(L"j.rpb")));
    EXPECT_EQ(doc.m_nDbError, 0) << doc.m_strDbProblem;
    EXPECT_EQ(doc.m_pGPSPoints->GetSize(FALSE), 5);
}
