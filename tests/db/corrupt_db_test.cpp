// Database files that are damaged: opening or importing fails with the
// layer's exception, nothing crashes and the job in memory stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "db/db_fixture.h"

namespace {

using kvtest::FullPoint;
using kvtest::JobDbTest;

class CorruptDbTest : public JobDbTest {
protected:
    // A recorded job of a few hundred points (the file spans many pages).
    std::string RecordedFile() {
        auto* group = new CGPSPointArray();
        for (int i = 0; i < 400; ++i) {
            group->m_PointArray.Add(new CPointArray(FullPoint(CString(L"P") + CString(std::to_wstring(i)))));
        }
        m_doc.m_groups.Add(group);
        EXPECT_TRUE(m_doc.DataBase_Record_FromFile(&m_doc.m_groups, &m_doc.m_stakes));
        CJobDatabase::DataBase_Close();
        return kvtest::ReadFileBytes(DbPath());
    }

    // Replaces the database file, opens it again and imports into the
    // document, which holds one marker group beforehand.
    int ImportFailureCode(const std::string& bytes) {
        CJobDatabase::DataBase_Close();
        kvtest::WriteFileBytes(DbPath(), bytes);
        m_doc.m_groups.vRemoveAll();
        auto* marker = new CGPSPointArray();
        marker->m_RefPt.m_strBaseID = L"MARKER";
        m_doc.m_groups.Add(marker);
        try {
            m_doc.DataBase_Open(m_dir.file(L"job.rpb"));
            m_doc.DataBase_Import_Tables();
        } catch (CppSQLite3Exception& e) {
            return e.errorCode();
        }
        return 0;
    }

    void ExpectDocumentUnchanged() {
        ASSERT_EQ(m_doc.m_groups.GetSize(), 1);
        EXPECT_EQ(m_doc.Group(0)->m_RefPt.m_strBaseID, CString(L"MARKER"));
        EXPECT_TRUE(m_doc.m_stakes.IsEmpty());
        EXPECT_TRUE(m_doc.m_recycle.empty());
    }
};

TEST_F(CorruptDbTest, DamagedFilesFailWithTheException) {
    const std::string good = RecordedFile();
    ASSERT_GT(good.size(), 20000u);
    struct Case {
        const char* what;
        std::string bytes;
        int code;  // expected SQLite code
    };
    const Case cases[] = {
        {"text file", std::string(4096, 'x'), 26 /* not a database */},
        {"header cut", good.substr(0, 60), 11 /* corrupt */},
        {"half the pages", good.substr(0, good.size() / 2), 11 /* corrupt */},
        {"empty file", "", 1 /* no such table */},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ImportFailureCode(c.bytes), c.code);
        ExpectDocumentUnchanged();
    }
    // The intact file still imports.
    EXPECT_EQ(ImportFailureCode(good), 0);
    ASSERT_EQ(m_doc.m_groups.GetSize(), 1);
    EXPECT_EQ(m_doc.Group(0)->GetSize(), 400);
}

TEST_F(CorruptDbTest, TableMissingAColumnFailsTheImport) {
    struct Case {
        const char* table;
        const char* column;
    };
    const Case cases[] = {
        {"Table_GpsPtArray_Point_Array", "Db_GpsPt_dX"},
        {"Table_GpsPtArray_Base", "Db_Base_strBaseID"},
        {"Table_StakePoints", "Db_Stk_m_pfPDOP"},
        {"Table_Point_Recycle", "Db_PtsRecycle_strName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        CJobDatabase::DataBase_Close();
        std::remove(DbPath().c_str());
        std::string schema = kvtest::ReadFileBytes(std::string(KVRTK_TEST_DATA) + "/db/schema_1_06.sql");
        const size_t at = schema.find(std::string(c.column) + " ");
        ASSERT_NE(at, std::string::npos);
        schema.erase(at, schema.find(',', at) - at + 1);  // none of these is a last column
        schema.erase(schema.find("CREATE TABLE sqlite_sequence"), std::string("CREATE TABLE sqlite_sequence(name,seq);\n").size());
        schema += "insert into Table_Db_Version values ('1.06');\n"
                  "insert into Table_GpsPtArray_Base (Db_Base_BaseNum) values (1);\n"
                  "insert into Table_GpsPtArray_Point_Array (Db_GpsPt_BaseNum, Db_GpsPt_strName) values (1, 'P');\n"
                  "insert into Table_StakePoints (Db_Stk_PtNum, Db_Stk_strName) values (1, 'S');\n"
                  "insert into Table_Point_Recycle (Db_PtsRecycle_BaseNum) values (1);\n";
        int status = 0;
        ASSERT_EQ(Sql(schema, &status), "");
        const int code = ImportFailureCode(kvtest::ReadFileBytes(DbPath()));
        EXPECT_EQ(code, 1000);
        ExpectDocumentUnchanged();
    }
}

TEST_F(CorruptDbTest, TextThatIsNotUtf8ReadsWithReplacementCharacters) {
    Sql("insert into Table_GpsPtArray_Base (Db_Base_BaseNum, Db_Base_strBaseID) values (1, cast(X'42FF' as text));"
        "insert into Table_GpsPtArray_Point_Array (Db_GpsPt_BaseNum, Db_GpsPt_strName, Db_GpsPt_uShowPtOption) "
        "values (1, cast(X'41C0FF42' as text), 7);");
    ASSERT_TRUE(m_doc.DataBase_Import_Tables());
    ASSERT_EQ(m_doc.m_groups.GetSize(), 1);
    EXPECT_EQ(m_doc.Group(0)->m_RefPt.m_strBaseID, CString(L"B\uFFFD"));
    ASSERT_EQ(m_doc.Group(0)->GetSize(), 1);
    EXPECT_EQ(m_doc.Group(0)->GetAt(0)->m_strName.GetAt(0), L'A');
    EXPECT_EQ(m_doc.Group(0)->GetAt(0)->m_strName.Right(1), CString(L"B"));
}

TEST_F(CorruptDbTest, OpeningInAMissingFolderFails) {
    try {
        m_doc.DataBase_Open(m_dir.file(L"no/such/folder/job.rpb"));
        ADD_FAILURE();
    } catch (CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorCode(), 14);
    }
    EXPECT_FALSE(g_JobDb.isOpen());
    // Edits on the closed connection are refused and logged, not crashed.
    CPointArray p;
    EXPECT_FALSE(CPointTables::DB_Gps_AddOnePt(0, &p));
    EXPECT_NE(LogText().find("DB_Gps_AddOnePt : CPPSQLITE_ERROR[1000]: Database not open"), std::string::npos);
}

}  // namespace
