// The job database file name, its tables statement for statement, the
// version row and its upgrade path, and the whole-database operations.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/db_fixture.h"

namespace {

using kvtest::JobDbTest;
using kvtest::Shell;

// Reads the expected schema byte for byte from the test data folder. Every schema comparison in
// this file is measured against this one text, so any change to the tables has to be made in that
// file as well.
std::string ExpectedSchema() { return kvtest::ReadFileBytes(std::string(KVRTK_TEST_DATA) + "/db/schema_1_06.sql"); }

// The schema without the indexes beside the tables (checked on their own
// below): the tables' statements are those of every version of the format.
std::string TablesOnly(const std::string& schema) {
    // Copies the schema line by line, each line with its newline, and drops only the lines that
    // begin with "CREATE INDEX ". For "CREATE TABLE a(x);\nCREATE INDEX i ON a(x);\n" the result
    // is "CREATE TABLE a(x);\n", and an empty schema gives an empty result.
    std::string out, line;
    for (size_t start = 0; start < schema.size();) {
        size_t end = schema.find('\n', start);
        // A last line without a newline is taken up to the final character. Start then moves to
        // the schema's size and the loop stops.
        if (end == std::string::npos) end = schema.size() - 1;
        line = schema.substr(start, end - start + 1);
        // rfind with position 0 can only match at the start of the line, so a line that merely
        // mentions an index further in is kept.
        if (line.rfind("CREATE INDEX ", 0) != 0) out += line;
        start = end + 1;
    }
    return out;
}

// The database lies beside the job with the extension replaced by ".db". Only a dot in the last
// path part counts, and "Road.A" keeps its inner dot. "/jobs.d/plain" keeps its folder name, a
// leading dot as in ".hidden" is part of the name, and a name without a dot just gets ".db"
// appended.
TEST(JobDbPath, SameFolderSameBaseNameDotDb) {
    struct Case {
        const wchar_t* job;
        const wchar_t* db;
    };
    const Case cases[] = {
        {L"/jobs/Road.A.rpb", L"/jobs/Road.A.db"},
        {L"\\Storage Card\\Jobs\\Site1.rpb", L"\\Storage Card\\Jobs\\Site1.db"},
        {L"/jobs/.hidden", L"/jobs/.hidden.db"},
        {L"/jobs/noext", L"/jobs/noext.db"},
        {L"/jobs.d/plain", L"/jobs.d/plain.db"},
        {L"job.rpb", L"job.db"},
        {L"/jobs/点位 1.rpb", L"/jobs/点位 1.db"},
    };
    // The job path is streamed in UTF-8 so that a failing case, wide characters included, can be
    // read in the test output.
    for (const Case& c : cases) EXPECT_EQ(CJobDatabase::strDataBasePath(c.job), CString(c.db)) << CString(c.job).ToUtf8();
}

TEST_F(JobDbTest, CreatedSchemaIsTheDescribedOne) {
    // The created tables must match the described file exactly. The version row is stored as the
    // text "1.06", not as a number, as typeof shows.
    EXPECT_EQ(TablesOnly(Sql(".schema\n")), ExpectedSchema());
    EXPECT_EQ(Sql("select Db_Vsr_Num, typeof(Db_Vsr_Num) from Table_Db_Version;\n"), "1.06|text\n");
}

TEST_F(JobDbTest, CreatingTwiceFailsRollsBackAndLogs) {
    // A second creation meets tables that already exist and fails. Autocommit back at 1 means no
    // transaction is left open. The log line carries the function name together with SQLite's own
    // code and text.
    EXPECT_FALSE(CJobDatabase::DataBase_Creat_Tables());
    EXPECT_EQ(sqlite3_get_autocommit(g_JobDb.handle()), 1);
    EXPECT_NE(LogText().find(" DataBase_Creat_Tables : SQLITE_ERROR[1]: table Table_GpsPtArray_Base already exists\n"),
              std::string::npos);
    // The schema is unchanged after the failure, so no part of the second creation stays behind.
    EXPECT_EQ(TablesOnly(Sql(".schema\n")), ExpectedSchema());
}

TEST_F(JobDbTest, DropAndClear) {
    // One row goes into each of three tables. The version row written at creation is the fourth,
    // so the sum below shows Clear empties the version table too.
    Sql("insert into Table_StakePoints (Db_Stk_strName) values ('S1');"
        "insert into Table_GpsPtArray_Base (Db_Base_BaseNum) values (1);"
        "insert into Table_Datum_Cur (Db_CurDatum_strName) values ('x');");
    ASSERT_TRUE(CJobDatabase::DataBase_Clear());
    EXPECT_EQ(Sql("select (select count(*) from Table_StakePoints) + (select count(*) from Table_GpsPtArray_Base) +"
                  " (select count(*) from Table_Datum_Cur) + (select count(*) from Table_Db_Version);\n"),
              "0\n");
    ASSERT_TRUE(CJobDatabase::DataBase_Drop_Tables());
    // Dropping leaves no table whose name starts with "Table", as the sqlite_master query shows.
    EXPECT_EQ(Sql("select name from sqlite_master where type = 'table' and name like 'Table_%';\n"), "");
    // Dropping what is no longer there fails as a whole and is logged.
    EXPECT_FALSE(CJobDatabase::DataBase_Drop_Tables());
    // With the tables gone, Clear fails as well. Each failure is logged under its own function
    // name with the first table found missing.
    EXPECT_FALSE(CJobDatabase::DataBase_Clear());
    EXPECT_NE(LogText().find("DataBase_Drop_Tables : SQLITE_ERROR[1]: no such table: Table_GpsPtArray_Base"),
              std::string::npos);
    EXPECT_NE(LogText().find("DataBase_Clear : SQLITE_ERROR[1]: no such table: Table_StakePoints"), std::string::npos);
}

TEST(DealSingleQuotes, DoublesEveryQuote) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""}, {"abc", "abc"}, {"O'Brien", "O''Brien"}, {"'", "''"}, {"''", "''''"}, {"a'b'c'", "a''b''c''"},
    };
    for (const Case& c : cases) {
        // The buffer is 2n+1 long, the most a result can need: each character a quote that
        // doubles, plus the terminator. Filling it with 'z' means a match requires the function to
        // write its own terminator.
        std::string dest(std::strlen(c.in) * 2 + 1, 'z');
        EXPECT_STREQ(CJobDatabase::Deal_Single_Quotes(dest.data(), c.in), c.out);
    }
}

TEST_F(JobDbTest, UpdateFieldValueBindsTheValueAndChecksTheField) {
    Sql("insert into Table_GpsPtArray_Point_Array (Db_GpsPt_BaseNum, Db_GpsPt_strName) values (1, 'P1');"
        "insert into Table_GpsPtArray_Point_Array (Db_GpsPt_BaseNum, Db_GpsPt_strName) values (1, 'P2');");
    // The value is bound as text. The quotes and the DROP in it are stored as written, and the
    // table count below shows Table_StakePoints still exists.
    EXPECT_TRUE(CJobDatabase::DataBase_Update_Field_Value(CJobDatabase::eTable_GpsPtArray_Point_Array,
                                                          "Db_GpsPt_strCode", "O'Brien'); DROP TABLE Table_StakePoints;--",
                                                          "where Db_GpsPt_AutoIndex = 2"));
    // "12.5" given as text is stored as a real in row 1 through the column's type, while row 2's
    // dX stays null.
    EXPECT_TRUE(CJobDatabase::DataBase_Update_Field_Value(CJobDatabase::eTable_GpsPtArray_Point_Array, "Db_GpsPt_dX",
                                                          "12.5", "where Db_GpsPt_AutoIndex = 1"));
    EXPECT_EQ(Sql("select Db_GpsPt_strName, Db_GpsPt_strCode, typeof(Db_GpsPt_dX) from Table_GpsPtArray_Point_Array;\n"),
              "P1||real\nP2|O'Brien'); DROP TABLE Table_StakePoints;--|null\n");
    EXPECT_EQ(Sql("select count(*) from sqlite_master where name = 'Table_StakePoints';\n"), "1\n");

    struct Refused {
        int table;
        const char* field;
        const char* value;
        const char* condition;
    };
    // Each entry must fail with nothing changed: table numbers 7 and 0, a null field, value or
    // condition, a column of another table, and a field text holding an assignment list. The dump
    // taken before and after the loop proves the rows are untouched.
    const Refused refused[] = {
        {7, "Db_GpsPt_strCode", "x", ""},
        {0, "Db_GpsPt_strCode", "x", ""},
        {2, nullptr, "x", ""},
        {2, "Db_GpsPt_strCode", nullptr, ""},
        {2, "Db_GpsPt_strCode", "x", nullptr},
        {3, "Db_GpsPt_strCode", "x", ""},  // a column of another table
        {2, "Db_GpsPt_strCode = 'y', Db_GpsPt_strName", "x", ""},
    };
    const std::string before = Sql("select * from Table_GpsPtArray_Point_Array;\n");
    for (const Refused& r : refused) {
        EXPECT_FALSE(CJobDatabase::DataBase_Update_Field_Value(r.table, r.field, r.value, r.condition));
    }
    EXPECT_EQ(Sql("select * from Table_GpsPtArray_Point_Array;\n"), before);
    // The field name is checked against the table's columns. A refusal is logged with code 1000
    // and the whole field text as the unknown column.
    EXPECT_NE(LogText().find("DataBase_Update_Field_Value : CPPSQLITE_ERROR[1000]: no such column: Db_GpsPt_strCode = 'y'"),
              std::string::npos);
    // A field name is matched as SQLite matches it, without regard to case.
    EXPECT_TRUE(CJobDatabase::DataBase_Update_Field_Value(CJobDatabase::eTable_GpsPtArray_Point_Array,
                                                          "db_gpspt_strcode", "lower", "where Db_GpsPt_AutoIndex = 1"));
}

// ---- upgrade ---------------------------------------------------------------

// One statement of the upgrade table: the version that introduced the column,
// the table and the column definition as the ALTER statement writes it.
struct UpgradeRow {
    // Compared with the database version by ">=". A database whose version is equal to or above
    // this already has the column.
    double since;
    const char* table;
    // Written exactly as the ALTER statement adds it, double blanks included, because the upgraded
    // schema keeps that text.
    const char* column;
};
// Columns of one table are appended in this order by SchemaAfterUpgrade. The comparison therefore
// only passes if the import adds them in the same order.
const UpgradeRow kUpgradeTable[] = {
    {1.02, "Table_Datum_New", "Db_NewDatum_strElipName char(250)"},
    {1.02, "Table_Datum_New", "Db_NewDatum_bSthAziSys  integer"},
    {1.02, "Table_Datum_New", "Db_NewDatum_bNorth  integer"},
    {1.02, "Table_Datum_New", "Db_NewDatum_bEast  integer"},
    {1.06, "Table_Datum_New", "Db_NewDatum_nType integer"},
    {1.02, "Table_Datum_Cur", "Db_CurDatum_strElipName char(250)"},
    {1.02, "Table_Datum_Cur", "Db_CurDatum_bSthAziSys  integer"},
    {1.02, "Table_Datum_Cur", "Db_CurDatum_bNorth  integer"},
    {1.02, "Table_Datum_Cur", "Db_CurDatum_bEast  integer"},
    {1.05, "Table_GpsPtArray_Base", "Db_Base_AntTypeH3 Real"},
    {1.03, "Table_GpsPtArray_Point_Array", "Db_GpsPt_nCount  integer"},
    {1.04, "Table_GpsPtArray_Point_Array", "Db_GpsPt_nPos_type  integer"},
    {1.04, "Table_GpsPtArray_Point_Array", "Db_GpsPt_fDiff Real"},
    {1.05, "Table_GpsPtArray_Point_Array", "Db_GpsPt_AntTypeH3 Real"},
    {1.03, "Table_StakePoints", "Db_Stk_nCount  integer"},
    {1.04, "Table_StakePoints", "Db_Stk_nPos_type  integer"},
    {1.04, "Table_StakePoints", "Db_Stk_fDiff Real"},
    {1.05, "Table_StakePoints", "Db_Stk_AntTypeH3 Real"},
    {1.03, "Table_Point_Recycle", "Db_PtsRecycle_nCount  integer"},
    {1.04, "Table_Point_Recycle", "Db_PtsRecycle_nPos_type  integer"},
    {1.04, "Table_Point_Recycle", "Db_PtsRecycle_fDiff Real"},
    {1.05, "Table_Point_Recycle", "Db_PtsRecycle_AntTypeH3 Real"},
};

// The CREATE statements of a database of version v: the current statements
// without the columns that came later.
std::vector<std::string> OldCreateStatements(double v) {
    std::vector<std::string> statements;
    const std::string schema = ExpectedSchema();
    size_t pos = 0;
    // Each statement runs from "CREATE TABLE Table_" to just before its ";\n". Index statements
    // are never taken.
    while ((pos = schema.find("CREATE TABLE Table_", pos)) != std::string::npos) {
        const size_t end = schema.find(";\n", pos);
        std::string stmt = schema.substr(pos, end - pos);
        for (const UpgradeRow& row : kUpgradeTable) {
            // For v = 1.03 the 1.02 and 1.03 columns stay and the 1.04, 1.05 and 1.06 ones are
            // cut. For v = 0.0 every column in the table is cut.
            if (v >= row.since) continue;
            // Later columns are written in the same form in the CREATE statement,
            // with single blanks.
            std::string def = row.column;
            // Double blanks collapse to one, so "Db_NewDatum_bNorth  integer" is looked for as
            // "Db_NewDatum_bNorth integer".
            for (size_t b; (b = def.find("  ")) != std::string::npos;) def.erase(b, 1);
            const size_t at = stmt.find("," + def);
            // The definition is erased with its leading comma, def.size() + 1 characters, and only
            // in the statement of the row's own table.
            if (at != std::string::npos && stmt.find(std::string("TABLE ") + row.table + " (") != std::string::npos) {
                stmt.erase(at, def.size() + 1);
            }
        }
        statements.push_back(stmt);
        pos = end;
    }
    return statements;
}

class UpgradeTest : public JobDbTest {
protected:
    // Returns false so each case starts from the older tables that BuildOld writes, not from the
    // current ones.
    bool CreateTables() const override { return false; }

    // Builds a database of an older version with the shell: its tables, its
    // version row, one point row and one base row in the old columns.
    void BuildOld(double v, const char* versionRow) {
        // The connection is closed while the shell writes the older file. The document opens it
        // again at the end.
        CJobDatabase::DataBase_Close();
        std::string sql;
        for (const std::string& stmt : OldCreateStatements(v)) sql += stmt + ";\n";
        // A null versionRow leaves Table_Db_Version without any row.
        if (versionRow) sql += std::string("insert into Table_Db_Version values (") + versionRow + ");\n";
        // Every value is written as quoted text, such as '1' and '100.5', and only into columns
        // that every version has. The checks after the import read them back as numbers.
        sql += "insert into Table_GpsPtArray_Base (Db_Base_BaseNum, Db_Base_strBaseID, Db_Base_xyzGPSBaseX, "
               "Db_Base_RefPtType) values ('1', 'BASE1', '-2148744.125', '2');\n"
               "insert into Table_GpsPtArray_Point_Array (Db_GpsPt_BaseNum, Db_GpsPt_strName, Db_GpsPt_strCode, "
               "Db_GpsPt_nPointType, Db_GpsPt_uCodType, Db_GpsPt_dX, Db_GpsPt_dY, Db_GpsPt_dH, "
               "Db_GpsPt_uShowPtOption) values ('1', 'OLD1', 'C', '4', '2', '100.5', '200.25', '3.125', '7');\n"
               "insert into Table_StakePoints (Db_Stk_PtNum, Db_Stk_strName, Db_Stk_nPointType, Db_Stk_uCodType, "
               "Db_Stk_ShowPtOption) values ('1', 'S1', '4', '2', '7');\n"
               "insert into Table_Point_Recycle (Db_PtsRecycle_BaseNum, Db_PtsRecycle_strName, "
               "Db_PtsRecycle_uShowPtOption) values ('1', 'GONE', '7');\n";
        int status = 0;
        // Empty output and status 0 show the shell ran the whole script without an error.
        ASSERT_EQ(Sql(sql, &status), "");
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(m_doc.DataBase_Open(m_dir.file(L"job.rpb")));
    }

    // The schema after the upgrade: each old statement with the added columns
    // appended in the order of the upgrade table.
    std::string SchemaAfterUpgrade(double v) {
        std::string expected;
        for (std::string stmt : OldCreateStatements(v)) {
            // The added columns go in before the closing parenthesis as ", " plus the definition,
            // the form the ALTER leaves in the stored statement. For v = 1.04 the point table gets
            // only ", Db_GpsPt_AntTypeH3 Real".
            stmt.pop_back();  // the closing parenthesis
            for (const UpgradeRow& row : kUpgradeTable) {
                if (v < row.since && stmt.find(std::string("TABLE ") + row.table + " (") != std::string::npos) {
                    stmt += std::string(", ") + row.column;
                }
            }
            expected += stmt + ");\n";
        }
        return expected;
    }
};

TEST_F(UpgradeTest, OlderDatabasesReceiveExactlyTheirUpgradeStatements) {
    struct Case {
        double version;
        const char* row;  // the version row as written, null for none
    };
    const Case cases[] = {
        {1.0, "'1.0'"}, {1.02, "'1.02'"}, {1.03, "'1.03'"}, {1.04, "'1.04'"}, {1.05, "'1.05'"},
        {0.0, nullptr}, {0.0, "''"}, {0.0, "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row ? c.row : "no version row");
        BuildOld(c.version, c.row);
        ASSERT_TRUE(m_doc.DataBase_Import_Tables());
        // Whatever the starting version, the import ends at 1.06, both in the document and in the
        // rewritten version row.
        EXPECT_DOUBLE_EQ(m_doc.m_dDbVersion, 1.06);
        std::string schema = TablesOnly(Sql(".schema Table%\n"));
        const std::string expected = SchemaAfterUpgrade(c.version);
        EXPECT_EQ(schema, expected);
        EXPECT_EQ(Sql("select Db_Vsr_Num from Table_Db_Version;\n"), "1.06\n");

        // The import reads the old rows through the new columns.
        ASSERT_EQ(m_doc.m_groups.GetSize(), 1);
        CGPSPointArray* group = m_doc.Group(0);
        EXPECT_EQ(group->m_RefPt.m_strBaseID, CString(L"BASE1"));
        EXPECT_DOUBLE_EQ(group->m_RefPt.m_xyzGPSBase.X, -2148744.125);
        ASSERT_EQ(group->GetSize(), 1);
        const CPointArray* p = group->GetAt(0);
        EXPECT_EQ(p->m_strName, CString(L"OLD1"));
        double x = 0, y = 0, h = 0;
        p->m_GPSPoint.Get_X_Y_H(&x, &y, &h);
        EXPECT_EQ(x, 100.5);
        EXPECT_EQ(y, 200.25);
        EXPECT_EQ(h, 3.125);
        // The columns added by the upgrade read as zero for the old row.
        EXPECT_EQ(p->m_GPSPoint.GetCount(), 0u);
        EXPECT_EQ(p->m_GPSPoint.nGetPosType(), 0);
        EXPECT_EQ(p->m_GPSPoint.fGetDiffDelay(), 0.0f);
        // The point row is the first written, so its index reads back as 1.
        EXPECT_EQ(p->nGetDbIndex(), 1);
        ASSERT_EQ(m_doc.m_stakes.GetSize(), 1);
        EXPECT_EQ(m_doc.Stake(0)->m_strName, CString(L"S1"));
        ASSERT_EQ(m_doc.m_recycle.size(), 1u);
        EXPECT_EQ(m_doc.m_recycle.begin()->second->m_strName, CString(L"GONE"));

        // A second import finds nothing left to upgrade.
        m_doc.m_recycle.clear();
        ASSERT_TRUE(m_doc.DataBase_Import_Tables());
        EXPECT_EQ(TablesOnly(Sql(".schema Table%\n")), expected);
        // Each case ends by closing and deleting the file so the next BuildOld starts from
        // nothing. The recycle map is emptied so the next case again counts exactly one entry.
        CJobDatabase::DataBase_Close();
        std::remove(DbPath().c_str());
        m_doc.m_recycle.clear();
    }
}

TEST_F(UpgradeTest, AColumnAlreadyThereEndsTheImportWithTheException) {
    // A file that claims 1.04 but already has the 1.05 columns.
    BuildOld(1.06, "'1.04'");
    // A group put in the document before the import shows what it holds stays when the import
    // throws.
    m_doc.m_groups.Add(new CGPSPointArray());
    // The file claims 1.04 but already has the later columns, so adding one again throws. The
    // exception leaves the import instead of becoming a false result.
    EXPECT_THROW(m_doc.DataBase_Import_Tables(), CppSQLite3Exception);
    EXPECT_EQ(m_doc.m_groups.GetSize(), 1);  // what the document held stays
}

}  // namespace

// Removing and replacing a point find the rows of one group through an index
// beside the tables; a database of an older program gets it when opened for
// writing, and a read-only opening changes nothing.
TEST_F(JobDbTest, IndexesOfThePerPointStatements) {
    const std::string indexes = "select name from sqlite_master where type = 'index' and name like 'Index_%' order by name;\n";
    EXPECT_EQ(Sql(indexes), "Index_GpsPt_BaseNum\nIndex_GpsPt_BaseNum_Name\nIndex_Stk_strName\nIndex_Stk_strName_NoCase\n");
    // The query plan for a count by base number names Index_GpsPt_BaseNum, so the index is in use.
    EXPECT_NE(Sql("explain query plan select count(1) from Table_GpsPtArray_Point_Array where Db_GpsPt_BaseNum = '1';\n")
                  .find("Index_GpsPt_BaseNum"),
              std::string::npos);
    CJobDatabase::DataBase_Close();
    // The shell drops all four indexes while the program's connection is closed, leaving a file
    // like one of an older program.
    Sql("drop index Index_GpsPt_BaseNum; drop index Index_GpsPt_BaseNum_Name; drop index Index_Stk_strName; "
        "drop index Index_Stk_strName_NoCase;");
    // The setter returns the previous setting. It is restored right after this open, so the next
    // open writes again.
    const bool old = CJobDatabase::DataBase_SetOpenReadOnly(true);
    ASSERT_TRUE(m_doc.DataBase_Open(m_dir.file(L"job.rpb")));
    CJobDatabase::DataBase_SetOpenReadOnly(old);
    // The read-only open created no index.
    EXPECT_EQ(Sql(indexes), "");
    ASSERT_TRUE(m_doc.DataBase_Open(m_dir.file(L"job.rpb")));
    // The writing open adds all four indexes back.
    EXPECT_EQ(Sql(indexes), "Index_GpsPt_BaseNum\nIndex_GpsPt_BaseNum_Name\nIndex_Stk_strName\nIndex_Stk_strName_NoCase\n");
}
