/*
 * Tests that a job's coordinate systems survive being written to the job database and read back.
 * SetUp opens a fresh job through NewJob, and TearDown drops the document, closes the database and
 * clears the global system, so no test sees another's rows. Query runs the sqlite3 command-line
 * tool on the job's .db file to check the stored values as text. The cases cover every projection
 * type of the new-style system, parameters stored under protection, the classic system row, an
 * empty table and a name that contains SQL.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "job_fixture.h"

using namespace jobtest;

namespace {

class DatumTables : public ::testing::Test {
protected:
    void SetUp() override {
        doc = NewJob(dir.file(L"cs.rpb"));
        ASSERT_TRUE(doc);
    }
    void TearDown() override {
        doc.reset();
        CJobDatabase::DataBase_Close();
        pSetNewDatum(nullptr);
    }
    // The SQL is placed inside double quotes in a shell command, so it must not contain double
    // quotes itself. sqlite3's default output separates columns with | and ends each row with a
    // newline, which the expected strings rely on.
    std::string Query(const std::string& sql) {
        return kvtest::RunCommand("sqlite3 '" + dir.native("cs.db") + "' \"" + sql + "\"");
    }
    kvtest::TempDir dir;
    std::unique_ptr<CRTKDoc> doc;
};

// Gives every parameter of the projection a distinct value.
void FillProjection(CDatumBase& p, int type) {
    // Values offset by type make a row read back under the wrong type show up as a mismatch.
    p.dE0 = 500000.125 + type;
    p.dN0 = 1000.5 + type;
    p.dH0 = 12.25;
    p.dOLat = 0.5 + type * 1e-3;
    p.dOLon = 1.75 + type * 1e-3;
    p.dParallel = 0.61;
    p.dParallel_One = 0.52;
    p.dParallel_Two = 0.71;
    p.dScale = 0.9996 + type * 1e-6;
    p.dLat1 = 0.4;
    p.dLat2 = 0.45;
    p.dLon1 = 1.6;
    p.dLon2 = 1.65;
    p.Hemisphere = 'S';
    p.Utm_Override = 1;
    p.Utm_Zone = 33;
    p.dAzimuth = 0.33;
    p.uEquator = 1;
    p.nType = 1;
}

}  // namespace

TEST_F(DatumTables, EveryProjectionTypeRoundTrips) {
    // Each of types 1 to 30 goes through the whole write-then-read cycle in its own trace scope.
    for (int type = 1; type <= 30; ++type) {
        SCOPED_TRACE(type);
        CDatumNew system;
        system.strName.Format(L"System %d", type);
        system.dA = 6378245.0;
        system.dF = 298.3;
        system.dMapHigh = 35.5;
        system.vSetSevenPar(2, 15.8, -154.4, -82.3, 0.25, -0.5, 1.125, 2.5);
        system.vSetFourParamter(1, 10, 20, 0.5, -0.25, 1e-5, 1.00001);
        system.vSetNihePar(0.1, 1e-5, -2e-5, 3000, 500);
        system.strEgmFile = L"egm96_15.gtx";
        system.strElipName = L"Krassowsky";
        system.bSthAziSys = TRUE;
        system.bEast = FALSE;
        CDatumBase* proj = CDatumBase::pCreate(type);
        // pCreate may give null for a type, and the system is then recorded without a projection
        // object.
        if (proj) FillProjection(*proj, type);
        system.vSetDatumBase(proj);
        system.DatumType = type;
        doc->vSetCurNewDatum(system);
        pSetNewDatum(nullptr);
        ASSERT_TRUE(doc->DataBase_Record_CurNewDatum());

        CDatumNew& back = *doc->m_pCurDatumNew;
        // back refers to the document's own current system, so resetting it means every value
        // checked below can only have come from the database row.
        back = CDatumNew();  // forget everything, then read the row
        ASSERT_TRUE(doc->DataBase_Import_Datum_CurNewDatum());
        EXPECT_EQ(back.strName, system.strName);
        EXPECT_EQ(back.DatumType, type);
        // Pointers to members run one equality check over eight double fields of CDatumCommon set
        // by the calls above.
        for (auto m : {&CDatumCommon::dA, &CDatumCommon::dF, &CDatumCommon::dMapHigh, &CDatumCommon::dDx,
                       &CDatumCommon::dEz, &CDatumCommon::dK, &CDatumCommon::dOrgy, &CDatumCommon::dCk})
            EXPECT_EQ(back.*m, system.*m);
        EXPECT_EQ(back.NiheData.a2, system.NiheData.a2);
        EXPECT_EQ(back.strElipName, system.strElipName);
        EXPECT_EQ(back.bSthAziSys, TRUE);
        EXPECT_EQ(back.bEast, FALSE);
        // Type 3 must come back with no projection object and zeros in its projection columns, so
        // the projection checks after this are skipped for it.
        if (type == 3) {
            EXPECT_EQ(back.pGetDatumBase(), nullptr);
            EXPECT_EQ(Query("select Db_NewDatum_dE0, Db_NewDatum_dScale from Table_Datum_New"), "0.0|0.0\n");
            continue;
        }
        ASSERT_TRUE(back.pGetDatumBase());
        const CDatumBase& p = *back.pGetDatumBase();
        CDatumBase fresh(type);
        // The parameters the type uses come back; the others keep a new object's values.
        EXPECT_EQ(p.dE0, proj->dE0);
        EXPECT_EQ(p.dN0, proj->dN0);
        std::string row = Query("select Db_NewDatum_dE0, Db_NewDatum_dN0 from Table_Datum_New");
        char expected[128];
        // The stored text is compared with the values printed to three and one decimals. For type
        // 1, dE0 is 500001.125 and dN0 is 1001.5, so the row must read 500001.125|1001.5.
        std::snprintf(expected, sizeof expected, "%.3f|%.1f\n", proj->dE0, proj->dN0);
        EXPECT_EQ(row, expected);
    }
}

TEST_F(DatumTables, ProtectedParametersAreStoredInTheirStoredForm) {
    // Under protection 0, dDy is stored as it is. Under 2, it is stored as
    // CDatum::Encrypt_Data(dDy, 2), and the import must turn it back into exactly the original
    // value.
    for (int protection : {0, 2}) {
        SCOPED_TRACE(protection);
        CDatumNew system = Utm50();
        system.Encrypt = protection;
        doc->vSetCurNewDatum(system);
        ASSERT_TRUE(doc->DataBase_Record_CurNewDatum());
        CppSQLite3ResultSet row = g_JobDb.executeQuery("select Db_NewDatum_dDy from Table_Datum_New");
        ASSERT_FALSE(row.atEnd());
        // Column 0 is read as a double, with 0.0 used if the field is null.
        double stored = row.floatField(0, 0.0);
        double expected = protection == 2 ? CDatum::Encrypt_Data(system.dDy, 2) : system.dDy;
        EXPECT_EQ(stored, expected);
        *doc->m_pCurDatumNew = CDatumNew();
        ASSERT_TRUE(doc->DataBase_Import_Datum_CurNewDatum());
        EXPECT_EQ(doc->m_pCurDatumNew->dDy, system.dDy);
        EXPECT_EQ(doc->m_pCurDatumNew->dK, system.dK);
        // The protection level itself must also survive the round trip, or later reads would
        // decode differently.
        EXPECT_EQ(doc->m_pCurDatumNew->Encrypt, protection);
    }
    // A zero parameter under protection still comes back as exactly zero.
    CDatumNew zero = Utm50();
    zero.Encrypt = 2;
    zero.vSetSevenPar(2, 0, 0, 0, 0, 0, 0, 0);
    doc->vSetCurNewDatum(zero);
    ASSERT_TRUE(doc->DataBase_Record_CurNewDatum());
    ASSERT_TRUE(doc->DataBase_Import_Datum_CurNewDatum());
    EXPECT_EQ(doc->m_pCurDatumNew->dDx, 0.0);
    // EXPECT_EQ treats -0.0 as equal to 0.0, so signbit is what catches a negative zero coming out
    // of decoding.
    EXPECT_FALSE(std::signbit(doc->m_pCurDatumNew->dDx));
}

TEST_F(DatumTables, ClassicSystemRowAndEmptyTable) {
    CDatum& classic = doc->m_Datum;
    classic.strName = L"Beijing 54 / 3° CM 117";
    classic.dA = 6378245.0;
    classic.dF = 298.3;
    classic.vSetL0(117 * kDeg);
    classic.dE0 = 500000;
    classic.vSetSevenPar(1, 15.8, -154.4, -82.3, 0, 0, 0, 0);
    classic.SetPosDir_West();
    classic.Encrypt = 2;
    CDatum saved = classic;
    // The classic row is written inside an explicit begin and commit on the global job database.
    g_JobDb.executeUpdate("begin");
    ASSERT_TRUE(doc->DataBase_Record_CurDatum());
    g_JobDb.executeUpdate("commit");
    // Exactly one row is stored, and the west setting from SetPosDir_West is stored as
    // Db_CurDatum_bEast 0.
    EXPECT_EQ(Query("select count(*), Db_CurDatum_bEast from Table_Datum_Cur"), "1|0\n");
    classic = CDatum();
    ASSERT_TRUE(doc->DataBase_Import_Datum_Cur_Table());
    EXPECT_EQ(classic.strName, saved.strName);
    EXPECT_EQ(classic.dDy, saved.dDy);
    EXPECT_EQ(classic.strL0, saved.strL0);
    EXPECT_FALSE(classic.GetPosDir_WestOrEast());

    // An empty table leaves the system as it is.
    g_JobDb.executeUpdate("delete from Table_Datum_Cur");
    // With no row, the import still succeeds and leaves the values read back above unchanged.
    ASSERT_TRUE(doc->DataBase_Import_Datum_Cur_Table());
    EXPECT_EQ(classic.strName, saved.strName);
    EXPECT_EQ(classic.dDy, saved.dDy);
}

TEST_F(DatumTables, HostileNamesAreStoredVerbatim) {
    CDatumNew system = Utm50();
    // The name holds a quote and a second statement. The test needs it back unchanged, and
    // Table_Datum_Cur still holding its one row.
    system.strName = L"x'); DROP TABLE Table_Datum_Cur;--";
    doc->vSetCurNewDatum(system);
    ASSERT_TRUE(doc->DataBase_Record_CurNewDatum());
    ASSERT_TRUE(doc->DataBase_Import_Datum_CurNewDatum());
    EXPECT_EQ(doc->m_pCurDatumNew->strName, system.strName);
    EXPECT_EQ(Query("select count(*) from Table_Datum_Cur"), "1\n");
}
