// The SQL access layer: exception texts, connection, stepping result set,
// result table, prepared statements and the blob coding.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/sqlite.h"

namespace {

// Expects `body` to throw CppSQLite3Exception with this code and message.
template <class Body>
void ExpectThrows(Body body, int code, const std::string& message) {
    // The body runs inside the try, and returning normally records a failure that names the
    // expected message. An exception of any other type passes through uncaught and fails the test.
    try {
        body();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorCode(), code);
        EXPECT_EQ(std::string(e.errorMessage()), message);
    }
}

TEST(SqliteException, MessageIsNameCodeAndDetail) {
    struct Case {
        int code;
        const char* detail;
        const char* message;
    };
    // The message is the code's name, the code in brackets, a colon and the detail. A null detail
    // reads as empty, and codes without a name in the table, 26 and -1 here, read as
    // UNKNOWN_ERROR.
    const Case cases[] = {
        {1000, "Database not open", "CPPSQLITE_ERROR[1000]: Database not open"},
        {1, nullptr, "SQLITE_ERROR[1]: "},
        {14, "unable to open database file", "SQLITE_CANTOPEN[14]: unable to open database file"},
        {0, "", "SQLITE_OK[0]: "},
        {25, "x", "SQLITE_RANGE[25]: x"},
        {100, "", "SQLITE_ROW[100]: "},
        {101, "", "SQLITE_DONE[101]: "},
        {26, "file is not a database", "UNKNOWN_ERROR[26]: file is not a database"},
        {-1, "", "UNKNOWN_ERROR[-1]: "},
    };
    for (const Case& c : cases) {
        CppSQLite3Exception e(c.code, c.detail);
        EXPECT_EQ(std::string(e.errorMessage()), c.message);
        // The wide message is the same text converted from UTF-8, so the Chinese detail below
        // survives the conversion.
        EXPECT_EQ(std::wstring(e.TerrorMessage()), CString::FromUtf8(c.message).str());
    }
    CppSQLite3Exception wide(1, "no such table: 点位");
    EXPECT_EQ(std::wstring(wide.TerrorMessage()), std::wstring(L"SQLITE_ERROR[1]: no such table: 点位"));
    EXPECT_STREQ(CppSQLite3Exception::errorCodeAsString(13), "SQLITE_FULL");
    EXPECT_STREQ(CppSQLite3Exception::errorCodeAsString(8), "SQLITE_READONLY");
}

TEST(SqliteException, CopiesOwnTheirTextAndFreeSqliteDetails) {
    char* detail = sqlite3_mprintf("%s", "owned by sqlite");
    // The third argument hands the sqlite3_mprintf text to the exception. The copy still reads the
    // detail after the original is destroyed, so it holds its own message.
    auto original = std::make_unique<CppSQLite3Exception>(5, detail, true);
    CppSQLite3Exception copy(*original);
    original.reset();
    EXPECT_EQ(std::string(copy.errorMessage()), "SQLITE_BUSY[5]: owned by sqlite");
    CppSQLite3Exception assigned(1, "x");
    // Assignment replaces both the code, 1 becoming 5, and the message.
    assigned = copy;
    EXPECT_EQ(assigned.errorCode(), 5);
    EXPECT_EQ(std::string(assigned.errorMessage()), "SQLITE_BUSY[5]: owned by sqlite");
}

class SqliteLayer : public ::testing::Test {
protected:
    void SetUp() override {
        m_db.open(m_dir.native("layer.db").c_str());
        m_db.executeUpdate("create table t (id integer primary key, n integer, r Real, s char(20))");
        // Row 1 stores a'b, the doubled quote collapsing to one. Row 2 is NULL in every column but
        // the key, for the default-value checks below.
        m_db.executeUpdate("insert into t values (1, 7, 2.5, 'a''b'); insert into t values (2, NULL, NULL, NULL)");
    }
    kvtest::TempDir m_dir;
    CppSQLite3Connection m_db;
};

TEST_F(SqliteLayer, ClosedConnectionRefusesWork) {
    // A default-built connection starts closed, so closing it twice is harmless here.
    CppSQLite3Connection closed;
    closed.close();
    closed.close();  // closing twice does nothing
    ExpectThrows([&] { closed.executeUpdate("select 1"); }, 1000, "CPPSQLITE_ERROR[1000]: Database not open");
    ExpectThrows([&] { closed.executeQuery("select 1"); }, 1000, "CPPSQLITE_ERROR[1000]: Database not open");
    ExpectThrows([&] { closed.queryTable("select 1"); }, 1000, "CPPSQLITE_ERROR[1000]: Database not open");
    // Queries on a closed connection throw code 1000, while begin reports its failure as a nonzero
    // return.
    EXPECT_NE(closed.begin(), 0);  // transaction calls report and never throw
}

TEST_F(SqliteLayer, OpenFailureNamesCantOpen) {
    CppSQLite3Connection db;
    try {
        // A file in a folder that does not exist cannot be opened. Only the start of the message
        // is checked, and the connection stays closed.
        db.open(m_dir.native("missing/folder/x.db").c_str());
        ADD_FAILURE();
    } catch (CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorCode(), 14);
        EXPECT_EQ(std::string(e.errorMessage()).rfind("SQLITE_CANTOPEN[14]: ", 0), 0u);
    }
    EXPECT_FALSE(db.isOpen());
}

TEST_F(SqliteLayer, FailuresCarrySqliteCodesAndTexts) {
    ExpectThrows([&] { m_db.executeUpdate("insert into nosuch values (1)"); }, 1,
                 "SQLITE_ERROR[1]: no such table: nosuch");
    // A failed prepare carries no detail.
    ExpectThrows([&] { m_db.prepareStatement("selec 1"); }, 1, "SQLITE_ERROR[1]: ");
    // Inserting id 1 again breaks the primary key and gives code 19 with SQLite's own text.
    ExpectThrows([&] { m_db.executeUpdate("insert into t values (1, 0, 0, '')"); }, 19,
                 "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.id");
    ExpectThrows([&] { m_db.queryTable("select * from nosuch"); }, 1, "SQLITE_ERROR[1]: no such table: nosuch");
}

// A statement object runs one statement: a second one in the text used to be
// dropped without a word (an insert that never happened), so it is refused.
TEST_F(SqliteLayer, PrepareRefusesASecondStatement) {
    // Each text holds a second statement after the first, behind a block comment, a line comment
    // or a doubled semicolon. Prepare, executeQuery and cachedStatement all refuse it with
    // CPPSQLITE_ERROR and "only one statement".
    const char* refused[] = {
        "select 1; delete from t",
        "select 1 /* c */ ; insert into t values (9, 0, 0, '')",
        "select 1 -- c\n; update t set n = 0",
        "select 1;;\n\t select 2",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        try {
            m_db.prepareStatement(sql);
            ADD_FAILURE() << "prepared";
        } catch (CppSQLite3Exception& e) {
            EXPECT_EQ(e.errorCode(), CPPSQLITE_ERROR);
            EXPECT_NE(std::string(e.errorMessage()).find("only one statement"), std::string::npos);
        }
        EXPECT_THROW(m_db.executeQuery(sql), CppSQLite3Exception);
        EXPECT_THROW(m_db.cachedStatement(sql), CppSQLite3Exception);
    }
    // The count is still 2, so none of the delete, insert or update statements ran.
    EXPECT_EQ(m_db.queryScalar("select count(*) from t"), 2);  // nothing ran
    // Blanks, comments and semicolons after the statement are no statement.
    const char* accepted[] = {
        "select count(*) from t", "select count(*) from t;", "select count(*) from t ; ;\n",
        "select count(*) from t -- trailing remark", "select count(*) from t /* remark */;",
        "select count(*) from t /* unclosed remark",
    };
    for (const char* sql : accepted) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(m_db.queryScalar(sql), 2);
    }
    // executeUpdate runs a script of several statements on purpose.
    EXPECT_EQ(m_db.executeUpdate("insert into t values (3, 0, 0, ''); insert into t values (4, 0, 0, '')"), 1);
    // The count rises from 2 to 4, so both inserts ran, although executeUpdate returned 1.
    EXPECT_EQ(m_db.queryScalar("select count(*) from t"), 4);
}

TEST_F(SqliteLayer, TransactionStateAndLockedFailures) {
    EXPECT_FALSE(m_db.isInTransaction());
    // begin and rollback report success as 0, and isInTransaction follows each of them.
    ASSERT_EQ(m_db.begin(), 0);
    EXPECT_TRUE(m_db.isInTransaction());
    ASSERT_EQ(m_db.rollback(), 0);
    EXPECT_FALSE(m_db.isInTransaction());
    EXPECT_FALSE(CppSQLite3Connection().isInTransaction());
    // isLocked holds only for codes 5 and 6, not for other SQLite errors or the layer's own 1000.
    EXPECT_TRUE(CppSQLite3Exception(5, "").isLocked());   // SQLITE_BUSY
    EXPECT_TRUE(CppSQLite3Exception(6, "").isLocked());   // SQLITE_LOCKED
    EXPECT_FALSE(CppSQLite3Exception(1, "").isLocked());
    EXPECT_FALSE(CppSQLite3Exception(CPPSQLITE_ERROR, "").isLocked());
    // Another connection that holds the write lock makes a write fail as locked.
    CppSQLite3Connection other;
    other.open(m_dir.native("layer.db").c_str());
    // A busy timeout of 0 makes the second connection fail at once instead of waiting on the lock.
    other.setBusyTimeout(0);
    // "begin immediate" takes the write lock before any write, so the other connection's insert
    // runs into it.
    m_db.executeUpdate("begin immediate");
    try {
        other.executeUpdate("insert into t values (5, 0, 0, '')");
        ADD_FAILURE() << "written past the lock";
    } catch (CppSQLite3Exception& e) {
        EXPECT_TRUE(e.isLocked()) << e.errorMessage();
    }
    // The rollback releases the lock before the fixture closes the database.
    m_db.rollback();
}

TEST_F(SqliteLayer, ScalarQueries) {
    EXPECT_EQ(m_db.queryScalar("select count(*) from t"), 2);
    // A query that returns no row at all throws "Invalid scalar query".
    ExpectThrows([&] { m_db.queryScalar("select n from t where id = 99"); }, 1000,
                 "CPPSQLITE_ERROR[1000]: Invalid scalar query");
    // NULL (the maximum of an empty set) reads as 0.
    EXPECT_EQ(m_db.queryScalar("select max(id) from t where id > 5"), 0);
    EXPECT_TRUE(m_db.hasTable("t"));
    // The text with a quote and a DROP is looked up as a name and not found, and t is still there
    // afterwards.
    EXPECT_FALSE(m_db.hasTable("T'; drop table t; --"));
    EXPECT_TRUE(m_db.hasTable("t"));
}

TEST_F(SqliteLayer, ResultSetReadsByIndexAndExactName) {
    CppSQLite3ResultSet rs = m_db.executeQuery("select * from t order by id");
    ASSERT_FALSE(rs.atEnd());
    EXPECT_EQ(rs.fieldCount(), 4);
    EXPECT_EQ(rs.intField("n"), 7);
    EXPECT_DOUBLE_EQ(rs.floatField(2), 2.5);
    EXPECT_STREQ(rs.stringField("s"), "a'b");
    EXPECT_STREQ(rs.fieldDeclType(3), "char(20)");
    EXPECT_STREQ(rs.fieldName(1), "n");
    // Field names must match exactly, so "N" does not find column n, and a null name is refused.
    // Indexes 4 and -1 fall outside columns 0 to 3.
    ExpectThrows([&] { rs.fieldIndex("N"); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    ExpectThrows([&] { rs.fieldIndex(nullptr); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    ExpectThrows([&] { rs.fieldText(4); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    ExpectThrows([&] { rs.fieldText(-1); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    rs.next();
    ASSERT_FALSE(rs.atEnd());
    // On the NULL row, each getter returns the default value the caller passed.
    EXPECT_EQ(rs.intField("n", -5), -5);  // NULL gives the caller's null value
    EXPECT_DOUBLE_EQ(rs.floatField("r", 1.25), 1.25);
    EXPECT_STREQ(rs.stringField("s", "none"), "none");
    EXPECT_TRUE(rs.nullField("s"));
    rs.next();
    EXPECT_TRUE(rs.atEnd());
    rs.finalize();
    // After finalize, every call throws "Null Virtual Machine pointer".
    ExpectThrows([&] { rs.fieldCount(); }, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");

    CppSQLite3ResultSet moved = m_db.executeQuery("select id from t");
    CppSQLite3ResultSet target;
    // Move assignment takes over the statement, and the moved-from set has none left.
    target = std::move(moved);
    EXPECT_EQ(target.intField(0), 1);
    ExpectThrows([&] { moved.atEnd(); }, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(SqliteLayer, ResultTableReadsRowsOfText) {
    // The whole result is read at once, and reading starts on row 0.
    CppSQLite3ResultTable table = m_db.queryTable("select * from t order by id");
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.fieldCount(), 4);
    EXPECT_STREQ(table.fieldName(3), "s");
    EXPECT_EQ(table.intField("n"), 7);
    EXPECT_STREQ(table.fieldText(3), "a'b");
    // Row 1 is the NULL row. Valid rows run from 0 to rowCount() - 1, so 2 and -1 are refused.
    table.setRow(1);
    EXPECT_EQ(table.intField("n", -1), -1);
    EXPECT_DOUBLE_EQ(table.floatField(2, 3.5), 3.5);
    EXPECT_TRUE(table.nullField("s"));
    ExpectThrows([&] { table.setRow(2); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid row index requested");
    ExpectThrows([&] { table.setRow(-1); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid row index requested");
    ExpectThrows([&] { table.fieldText("S"); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    ExpectThrows([&] { table.fieldName(4); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested");

    // A result without rows has neither columns nor values to read.
    CppSQLite3ResultTable empty = m_db.queryTable("select * from t where id > 9");
    EXPECT_EQ(empty.rowCount(), 0);
    ExpectThrows([&] { empty.fieldText(0); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    ExpectThrows([&] { empty.setRow(0); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid row index requested");
    // release drops the results, after which even rowCount throws.
    table.release();
    ExpectThrows([&] { table.rowCount(); }, 1000, "CPPSQLITE_ERROR[1000]: Null Results pointer");
}

TEST_F(SqliteLayer, PreparedStatementsBindAndReport) {
    // Parameters are numbered from 1. Binding 0 or past the fourth gives SQLITE_RANGE with a text
    // naming the type being bound.
    CppSQLite3PreparedStmt stmt = m_db.prepareStatement("insert into t values (?, ?, ?, ?)");
    stmt.bindInt(1, 3);
    stmt.bindNull(2);
    stmt.bindDouble(3, 0.1);
    // The bound text is stored as given, as the select after finalize shows.
    stmt.bindText(4, "O'Brien'); drop table t;--");
    EXPECT_EQ(stmt.executeUpdate(), 1);
    EXPECT_EQ(m_db.lastInsertRowId(), 3);
    // The same statement again hits the key: code and text of SQLite.
    ExpectThrows([&] { stmt.executeUpdate(); }, 19, "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.id");
    ExpectThrows([&] { stmt.bindText(5, "x"); }, 25, "SQLITE_RANGE[25]: Error binding string param");
    ExpectThrows([&] { stmt.bindInt(0, 1); }, 25, "SQLITE_RANGE[25]: Error binding int param");
    ExpectThrows([&] { stmt.bindDouble(9, 1); }, 25, "SQLITE_RANGE[25]: Error binding double param");
    ExpectThrows([&] { stmt.bindNull(9); }, 25, "SQLITE_RANGE[25]: Error binding NULL param");
    const unsigned char blob[] = {0, 1, 2};
    ExpectThrows([&] { stmt.bindBlob(9, blob, 3); }, 25, "SQLITE_RANGE[25]: Error binding blob param");
    stmt.finalize();
    // After finalize, executeUpdate throws instead of running.
    ExpectThrows([&] { stmt.executeUpdate(); }, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    EXPECT_STREQ(m_db.executeQuery("select s from t where id = 3").stringField(0), "O'Brien'); drop table t;--");

    CppSQLite3PreparedStmt query = m_db.prepareStatement("select id from t where id >= ? order by id");
    // Binding 2 selects ids 2 and 3, the second being the row inserted above.
    query.bindInt(1, 2);
    CppSQLite3ResultSet rs = query.executeQuery();
    std::vector<int> ids;
    for (; !rs.atEnd(); rs.next()) ids.push_back(rs.intField(0));
    EXPECT_EQ(ids, (std::vector<int>{2, 3}));
}

TEST_F(SqliteLayer, CachedStatementsArePreparedOnceAndReleasedOnClose) {
    CppSQLite3PreparedStmt& a = m_db.cachedStatement("insert into t (n) values (?)");
    CppSQLite3PreparedStmt& b = m_db.cachedStatement("insert into t (n) values (?)");
    // The same text returns the same object, so the statement is prepared only once.
    EXPECT_EQ(&a, &b);
    for (int i = 0; i < 3; ++i) {
        a.bindInt(1, i);
        // The id is left out, so SQLite assigns each new key. Three inserts on top of the
        // fixture's two rows make five.
        a.executeUpdate();
    }
    EXPECT_EQ(m_db.queryScalar("select count(*) from t"), 5);
    m_db.close();  // must not leave the handle open behind kept statements
    EXPECT_FALSE(m_db.isOpen());
}

TEST(SqliteFormat, FormatsWithSqliteQuoting) {
    CppSQLite3FormatBuffer buf;
    // %Q wraps the text in quotes and doubles the quote inside it. The same buffer is reused for
    // the second format.
    EXPECT_STREQ(buf.format("insert into t values (%Q, %d)", "O'Brien", 5), "insert into t values ('O''Brien', 5)");
    EXPECT_STREQ(buf.format("%s", "again"), "again");
    // clear releases the text, and the buffer then converts to a null pointer.
    buf.clear();
    EXPECT_EQ(static_cast<const char*>(buf), nullptr);
}

TEST(SqliteBlobCodec, EncodesWithoutZerosAndDecodesBack) {
    CppSQLite3BlobCodec codec;
    // Empty input encodes to the one-character text "x", of length 1.
    codec.setBinary(nullptr, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(codec.encoded()), "x");
    EXPECT_EQ(codec.encodedLength(), 1);

    const unsigned char zero = 0;
    // The single zero byte encodes to two nonzero bytes, with the terminator at enc[2].
    codec.setBinary(&zero, 1);
    const unsigned char* enc = codec.encoded();
    EXPECT_EQ(codec.encodedLength(), 2);
    EXPECT_EQ(enc[0], 1);
    EXPECT_EQ(enc[1], 255);
    EXPECT_EQ(enc[2], 0);

    // A fixed seed makes every run draw the same bytes.
    std::mt19937 rng(42);
    for (int n : {1, 2, 39, 254, 255, 1000, 5000}) {
        std::vector<unsigned char> data(static_cast<size_t>(n));
        // One draw in four picks a zero, a one or a quote byte, and the rest are any byte value.
        for (auto& byte : data) byte = static_cast<unsigned char>(rng() % 4 == 0 ? "\0\1'"[rng() % 3] : rng());
        codec.setBinary(data.data(), n);
        // The encoding is copied as a C string, which stops at the first zero. The round trip only
        // holds if the encoding has no zero inside, and it must also contain no quote.
        const std::string text(reinterpret_cast<const char*>(codec.encoded()));
        EXPECT_EQ(text.find('\''), std::string::npos);
        CppSQLite3BlobCodec back;
        // Decoding the copy gives back both the length and the bytes.
        back.setEncoded(reinterpret_cast<const unsigned char*>(text.c_str()));
        ASSERT_EQ(back.decodedLength(), n);
        EXPECT_EQ(std::memcmp(back.decoded(), data.data(), static_cast<size_t>(n)), 0);
    }
}

TEST(SqliteBlobCodec, RefusesABadEscape) {
    CppSQLite3BlobCodec codec;
    const unsigned char bad[] = {5, 1, 9, 0};
    // setEncoded accepts any text. A malformed one is only refused when decoded() is called, with
    // code 1000.
    codec.setEncoded(bad);
    ExpectThrows([&] { codec.decoded(); }, 1000, "CPPSQLITE_ERROR[1000]: Cannot decode binary");
    const unsigned char cut[] = {5, 7, 1, 0};
    codec.setEncoded(cut);
    ExpectThrows([&] { codec.decoded(); }, 1000, "CPPSQLITE_ERROR[1000]: Cannot decode binary");
}

}  // namespace
