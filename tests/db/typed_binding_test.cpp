// Rows bound in the form their columns store (integers and reals as numbers)
// against the same rows bound as their texts, as the job's rows were written
// before: the sqlite3 shell's dump of both databases is the same, value for
// value, for ordinary points and for the values whose text SQLite reads
// differently (not finite, near the smallest doubles, negative zero).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "db/db_fixture.h"
#include "db/point_rows.h"

namespace {

using kvtest::FullPoint;
using kvtest::JobDbTest;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Points whose values reach every kind of column and the awkward reals.
std::vector<CPointArray> EdgePoints() {
    std::vector<CPointArray> points;
    points.push_back(FullPoint(L"FULL 'quoted'"));
    const double reals[][3] = {
        {0.0, -0.0, 1e-300},   {kInf, -kInf, kNaN},  {5e-324, 2.2250738585072014e-308, 1.7976931348623157e308},
        {1e-250, 1e250, 3.0}, {-1234567.000001, 0.1, 1e21}, {123456789012.345678, -1e-7, 2.5e-251},
    };
    int i = 0;
    for (const auto& r : reals) {
        CPointArray p = FullPoint(CString(L"E") + CString(std::to_wstring(i++).c_str()));
        p.m_GPSPoint.Set_X_Y_H(r[0], r[1], r[2]);
        p.m_GPSPoint.vSetError(r[2], r[0], r[1]);
        p.m_GPSPoint.vSetPDOP(static_cast<float>(r[1]));
        p.m_GPSPoint.vSetTime(65535, 0xFFFFFFFFu);  // above a 32-bit signed integer
        p.vSetEchoHeight(r[0]);
        p.vSetStakeError(r[1], r[2], r[0]);
        points.push_back(p);
    }
    CPointArray bare;  // no blocks, no attachments, empty name
    points.push_back(bare);
    return points;
}

CGPSPointArray* NewGroup(const std::vector<CPointArray>& points) {
    auto* group = new CGPSPointArray();
    group->m_RefPt.m_strBaseID = L"BASE 基站";
    group->m_RefPt.m_xyzGPSBase = XYZ(-2148744.123, 4426641.234, 4044655.345);
    group->m_RefPt.m_xyhBase = XYH(1e-300, -0.0, kNaN);
    group->m_RefPt.m_AntType.fH3 = 0.3f;
    for (const CPointArray& p : points) group->m_PointArray.Add(new CPointArray(p));
    return group;
}

// Inserts one row with every value bound as its text form.
void InsertAsText(const char* sql, const std::string* leading, const kvdb::DbValue* values, size_t count) {
    CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(sql);
    int at = 1;
    if (leading) stmt.bindText(at++, leading->data(), static_cast<int>(leading->size()));
    for (size_t i = 0; i < count; ++i) {
        const std::string text = values[i].strText();
        stmt.bindText(at++, text.data(), static_cast<int>(text.size()));
    }
    stmt.executeUpdate();
}

class TypedBinding : public JobDbTest {};

TEST_F(TypedBinding, JobDumpsAsTheSameJobBoundAsTexts) {
    const std::vector<CPointArray> points = EdgePoints();
    std::unique_ptr<CGPSPointArray> group(NewGroup(points));
    ASSERT_TRUE(CJobDatabase::DataBase_Record_GPSPointArray(group.get(), 0, "Table_GpsPtArray_Base"));
    for (size_t i = 0; i < points.size(); ++i) {
        CPointArray stake(points[i]);
        ASSERT_TRUE(CJobDatabase::DataBase_Record_StakePointsArray(&stake, static_cast<int>(i), "Table_StakePoints"));
    }
    CJobDatabase::DataBase_Close();

    // The same rows as texts in a second job of the same schema.
    ASSERT_TRUE(m_doc.DataBase_Open(m_dir.file(L"text.rpb")));
    ASSERT_TRUE(CJobDatabase::DataBase_Creat_Tables());
    kvdb::BaseValues base;
    kvdb::vBaseValues(*group, 0, base);
    InsertAsText(kvdb::strInsertBaseRow().c_str(), nullptr, base.data(), base.size());
    const std::string baseNumber = base[0].strText();
    kvdb::PointValues values;
    for (INT_PTR i = 0; i < group->GetSize(); ++i) {
        kvdb::vPointValues(*group->GetAt(i), values);
        InsertAsText(kvdb::strInsertPointRow(kvdb::PointTable::Points).c_str(), &baseNumber, values.data(),
                     values.size());
    }
    for (size_t i = 0; i < points.size(); ++i) {
        CPointArray stake(points[i]);
        kvdb::vPointValues(stake, values);
        const std::string number = std::to_string(i + 1);
        InsertAsText(kvdb::strInsertPointRow(kvdb::PointTable::Stakes).c_str(), &number, values.data(),
                     values.size());
    }
    CJobDatabase::DataBase_Close();

    const std::string typed = kvtest::Shell(DbPath(), ".dump");
    const std::string text = kvtest::Shell(m_dir.native("text.db"), ".dump");
    EXPECT_NE(typed.find("INSERT INTO Table_StakePoints"), std::string::npos) << typed;
    EXPECT_EQ(typed, text);
    // Every stored class, too (the dump writes a whole real as "3.0").
    const char* const kClasses =
        "select group_concat(typeof(Db_GpsPt_dX) || typeof(Db_GpsPt_dY) || typeof(Db_GpsPt_dH) || "
        "typeof(Db_GpsPt_ulMillisecs) || typeof(Db_GpsPt_BaseNum), ',') from Table_GpsPtArray_Point_Array;";
    EXPECT_EQ(kvtest::Shell(DbPath(), kClasses), kvtest::Shell(m_dir.native("text.db"), kClasses));
    ASSERT_TRUE(m_doc.DataBase_Open(m_dir.file(L"job.rpb")));
}

// A real is bound as a number only where SQLite reads its text back to the
// same double; this checks that reading for doubles of every bit pattern in
// that range and the integers of every width.
TEST_F(TypedBinding, NumbersBoundStoreWhatTheirTextsStore) {
    g_JobDb.executeUpdate("create table t (typed Real, text Real, ityped integer, itext integer)");
    std::mt19937_64 random(20261213);
    std::vector<double> reals = {0.0, -0.0, 1.0, -3.0, 0.1, 1e-250, 1e250, -1e-250, 4503599627370496.5, 1e21,
                                 kInf, -kInf, kNaN, 1e-320, 2.4e-251, 9.9e250};
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        reals.push_back(v);
        reals.push_back(static_cast<double>(static_cast<float>(v)));
    }
    const long long ints[] = {0, -1, 255, 65535, 0xFFFFFFFFLL, std::numeric_limits<long long>::min(),
                              std::numeric_limits<long long>::max()};
    g_JobDb.executeUpdate("begin");
    CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement("insert into t values (?, ?, ?, ?)");
    for (size_t i = 0; i < reals.size(); ++i) {
        kvdb::DbValue real, integer;
        real.vSetReal(reals[i]);
        integer.vSetInt(ints[i % std::size(ints)]);
        const std::string realText = real.strText(), intText = integer.strText();
        kvdb::vBindValue(stmt, 1, real);
        stmt.bindText(2, realText.data(), static_cast<int>(realText.size()));
        kvdb::vBindValue(stmt, 3, integer);
        stmt.bindText(4, intText.data(), static_cast<int>(intText.size()));
        stmt.executeUpdate();
    }
    g_JobDb.executeUpdate("commit");
    EXPECT_EQ(g_JobDb.queryScalar("select count(*) from t"), static_cast<int>(reals.size()));
    EXPECT_EQ(g_JobDb.queryScalar("select count(*) from t where typed is not text or typeof(typed) <> typeof(text) "
                                  "or ityped is not itext or typeof(ityped) <> typeof(itext)"),
              0);
}

}  // namespace
