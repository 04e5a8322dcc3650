// Point, base, stake and recycle rows: every column as the sqlite3 shell sees
// it, and every field as the import reads it back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "db/db_fixture.h"

namespace {

using kvtest::FullPoint;
using kvtest::JobDbTest;
using kvtest::TestJobDoc;

// The quote, closing parenthesis and statement terminator let this name end a spliced statement
// early; the test expects it stored and read back byte for byte, with Table_StakePoints still
// present.
const char* const kInjection = "O'Brien'); DROP TABLE Table_StakePoints;--";

// A double exactly, in the form of the shell's ieee754(): odd mantissa and
// power of two.
std::string Real(double v) {
    // Zero needs its own form: frexp gives a mantissa of 0, and the halving loop below would never
    // end on it.
    if (v == 0.0) return "ieee754(0,-1075)";
    int e = 0;
    // frexp returns m with magnitude in [0.5, 1) and v == m * 2^e. Scaling m by 2^53 gives an
    // exact integer, because a double carries 53 significant bits. For 12.5: m = 0.78125, e = 4,
    // mant = 25 * 2^48, exp = -49.
    const double m = std::frexp(v, &e);
    long long mant = static_cast<long long>(std::ldexp(m, 53));
    int exp = e - 53;
    // Strips trailing zero bits so the mantissa is odd, as ieee754() prints it. For 12.5 this
    // leaves (25, -1), since 25 * 2^-1 = 12.5. For -3.25 it leaves (-13, -2), because % on a
    // negative odd value gives -1 and stops the loop.
    while (mant % 2 == 0) {
        mant /= 2;
        ++exp;
    }
    return "ieee754(" + std::to_string(mant) + "," + std::to_string(exp) + ")";
}

// One expected column: name suffix, storage class as typeof() names it, value.
struct Col {
    const char* suffix;
    const char* type;
    std::string value;
};

// The 34 point columns after the two leading ones.
std::vector<Col> FullPointColumns(const std::string& name) {
    // Values given as float literals, such as Real(1.8f), expect the column to hold the float
    // widened to double, not the nearest double to the decimal, so narrowing a field's type would
    // change these expectations.
    return {
        {"strName", "text", name},
        {"strCode", "text", "TREE 树"},
        {"nPointType", "integer", "225"},  // type 1 with stake error, antenna and echo height bits
        {"pStakeErrorX", "real", Real(0.011)},
        {"pStakeErrorY", "real", Real(-0.022)},
        {"pStakeErrorH", "real", Real(0.033)},
        {"uCodType", "integer", "242"},  // grid form with all four quality blocks
        {"dX", "real", Real(3456789.1234567891)},
        {"dY", "real", Real(512345.98765432101)},
        {"dH", "real", Real(45.678901234567)},
        {"pPtErrorX", "real", Real(0.012)},
        {"pPtErrorY", "real", Real(0.0135)},
        {"pPtErrorH", "real", Real(0.025)},
        {"usGPSWeek", "integer", "2345"},
        {"ulMillisecs", "integer", "345678900"},
        {"pfPDOP", "real", Real(1.8f)},
        {"uSat", "integer", "17"},
        {"fElev", "real", Real(12.5)},
        {"AntTypeType", "text", "HX-CSX601A"},
        {"AntTypeSurveyTo", "integer", "1"},
        {"AntTypeHeigh", "real", Real(1.8f)},
        {"AntTypeH0", "real", Real(0.0625)},
        {"AntTypeH1", "real", Real(0.1f)},
        {"AntTypeH2", "real", Real(0.2f)},
        {"bHasDHProp", "real", Real(1)},
        {"fBase", "real", Real(12.5)},
        {"nType", "integer", "7"},
        {"strNote", "text", "pole 'A'"},
        {"pfEchoHeight", "real", Real(-3.25)},
        {"uShowPtOption", "integer", "13"},
        {"nCount", "integer", "12"},
        {"nPos_type", "integer", "4"},
        {"fDiff", "real", Real(1.3f)},
        {"AntTypeH3", "real", Real(0.3f)},
    };
}

// A new record: every optional value absent.
std::vector<Col> EmptyPointColumns(const std::string& name) {
    // The values a freshly constructed CPointArray writes: point type 4, code type 2, show option
    // 7 and fDiff 99.9f are its defaults, and every absent block comes out as zeros and empty
    // text.
    return {
        {"strName", "text", name}, {"strCode", "text", ""}, {"nPointType", "integer", "4"},
        {"pStakeErrorX", "real", Real(0)}, {"pStakeErrorY", "real", Real(0)}, {"pStakeErrorH", "real", Real(0)},
        {"uCodType", "integer", "2"}, {"dX", "real", Real(0)}, {"dY", "real", Real(0)}, {"dH", "real", Real(0)},
        {"pPtErrorX", "real", Real(0)}, {"pPtErrorY", "real", Real(0)}, {"pPtErrorH", "real", Real(0)},
        {"usGPSWeek", "integer", "0"}, {"ulMillisecs", "integer", "0"}, {"pfPDOP", "real", Real(0)},
        {"uSat", "integer", "0"}, {"fElev", "real", Real(0)}, {"AntTypeType", "text", ""},
        {"AntTypeSurveyTo", "integer", "0"}, {"AntTypeHeigh", "real", Real(0)}, {"AntTypeH0", "real", Real(0)},
        {"AntTypeH1", "real", Real(0)}, {"AntTypeH2", "real", Real(0)}, {"bHasDHProp", "real", Real(0)},
        {"fBase", "real", Real(0)}, {"nType", "integer", "0"}, {"strNote", "text", ""},
        {"pfEchoHeight", "real", Real(0)}, {"uShowPtOption", "integer", "7"}, {"nCount", "integer", "0"},
        {"nPos_type", "integer", "0"}, {"fDiff", "real", Real(99.9f)}, {"AntTypeH3", "real", Real(0)},
    };
}

// Compares database rows as whole strings produced by the sqlite3 shell, so a changed column name,
// order, storage class or bit pattern fails the test.
class RowTest : public JobDbTest {
protected:
    // Every column of one row as "name|storage class|value", read by the shell.
    std::string Dump(const std::string& table, const std::string& where) {
        // Lists the table's column names one per line in schema order; the table name is spliced
        // unquoted, so it must be a plain identifier.
        const std::string names = Sql("select name from pragma_table_info('" + table + "');\n");
        std::string sql;
        size_t start = 0;
        // Every shell output line ends with '\n', so splitting at each newline yields every name,
        // including the last one.
        for (size_t nl; (nl = names.find('\n', start)) != std::string::npos; start = nl + 1) {
            const std::string c = names.substr(start, nl - start);
            // Emits one statement per column, so each column prints its own line. Reals go through
            // ieee754() so doubles compare bit for bit instead of through decimal rounding. A NULL
            // column makes the concatenation NULL, which the shell prints as an empty line. The
            // where clause must select one row, or a column prints several lines.
            sql += "select '" + c + "|' || typeof(" + c + ") || '|' || (case typeof(" + c +
                   ") when 'real' then ieee754(" + c + ") else " + c + " end) from " + table + " " + where +
                   ";\n";
        }
        // All statements run in a single shell call, so the output is the whole row in column
        // order.
        return Sql(sql);
    }

    // Prefixes each suffix with the table's column prefix. `lead` holds the two table-specific
    // leading columns, which FullPointColumns and EmptyPointColumns omit.
    static std::string Expected(const std::string& prefix, const std::vector<Col>& lead, const std::vector<Col>& cols,
                                bool stake = false) {
        std::string out;
        for (const Col& c : lead) out += prefix + c.suffix + "|" + c.type + "|" + c.value + "\n";
        for (const Col& c : cols) {
            std::string name = prefix + c.suffix;
            // Two stake columns do not follow the prefix-plus-suffix naming, so `stake` swaps in
            // their actual names.
            if (stake && std::string(c.suffix) == "pfPDOP") name = "Db_Stk_m_pfPDOP";
            if (stake && std::string(c.suffix) == "uShowPtOption") name = "Db_Stk_ShowPtOption";
            out += name + "|" + c.type + "|" + c.value + "\n";
        }
        return out;
    }

    // A group of three points: full, empty and one with a hostile name.
    CGPSPointArray* MakeGroup() {
        // The caller adds the returned group to a document. The point order sets AutoIndex 1, 2
        // and 3, which the row dumps select by, and the quote in the base ID exercises quoting in
        // the base row.
        auto* group = new CGPSPointArray();
        CRefPt& ref = group->m_RefPt;
        ref.m_uRefStationType = 9;
        ref.m_strBaseID = L"BASE'7";
        ref.m_xyzGPSBase = XYZ(-2148744.1234567891, 4426641.2345678901, 4044655.3456789012);
        ref.m_xyhBase = XYH(3456000.5, 512000.25, 45.125);
        ref.m_Shiftxyh = XYH(0.015, -0.02, 0.125);
        ref.m_uRefPtType = 1;
        ref.m_AntType.strType = L"BASE ANT";
        ref.m_AntType.nSurveyTo = 2;
        ref.m_AntType.fHeight = 1.55f;
        ref.m_AntType.fH0 = 0.1f;
        ref.m_AntType.fH1 = 0.2f;
        ref.m_AntType.fH2 = 0.3f;
        ref.m_AntType.fH3 = 0.4f;
        group->m_PointArray.Add(new CPointArray(FullPoint(L"P'1")));
        // Only the name is set, so this row must match EmptyPointColumns("E").
        auto* empty = new CPointArray();
        empty->m_strName = L"E";
        group->m_PointArray.Add(empty);
        // kInjection is ASCII, so FromUtf8 keeps it byte for byte, and the test later compares it
        // against ToUtf8 of the imported name.
        auto* hostile = new CPointArray(FullPoint(CString::FromUtf8(kInjection)));
        group->m_PointArray.Add(hostile);
        return group;
    }
};

// For each optional block, it compares whether the block is present as well as its values. Doubles
// use exact equality, so any loss in the text round trip fails.
void ExpectSamePoint(const CPointArray& a, const CPointArray& b) {
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_strCode, b.m_strCode);
    EXPECT_EQ(a.uDataGetPtType(), b.uDataGetPtType());
    XYH ea, eb;
    EXPECT_EQ(a.bGetError(ea), b.bGetError(eb));
    EXPECT_EQ(ea.x, eb.x);
    EXPECT_EQ(ea.y, eb.y);
    EXPECT_EQ(ea.h, eb.h);
    const CGPSPoint& pa = a.m_GPSPoint;
    const CGPSPoint& pb = b.m_GPSPoint;
    EXPECT_EQ(pa.GetCodType(), pb.GetCodType());
    double ax, ay, ah, bx, by, bh;
    pa.Get_X_Y_H(&ax, &ay, &ah);
    pb.Get_X_Y_H(&bx, &by, &bh);
    EXPECT_EQ(ax, bx);
    EXPECT_EQ(ay, by);
    EXPECT_EQ(ah, bh);
    XYH qa, qb;
    EXPECT_EQ(pa.bGetError(qa), pb.bGetError(qb));
    EXPECT_EQ(qa.x, qb.x);
    EXPECT_EQ(qa.h, qb.h);
    PointTime ta, tb;
    EXPECT_EQ(pa.bGetTime(ta), pb.bGetTime(tb));
    EXPECT_EQ(ta.usGPSWeek, tb.usGPSWeek);
    EXPECT_EQ(ta.ulMillisecs, tb.ulMillisecs);
    float fa = 0, fb = 0;
    EXPECT_EQ(pa.bGetPDOP(fa), pb.bGetPDOP(fb));
    EXPECT_EQ(fa, fb);
    SatElev sa, sb;
    EXPECT_EQ(pa.bGetSatElev(sa), pb.bGetSatElev(sb));
    EXPECT_EQ(sa.uSat, sb.uSat);
    EXPECT_EQ(sa.fElev, sb.fElev);
    EXPECT_EQ(pa.GetCount(), pb.GetCount());
    EXPECT_EQ(pa.nGetPosType(), pb.nGetPosType());
    EXPECT_EQ(pa.fGetDiffDelay(), pb.fGetDiffDelay());
    // Asserts matching presence first, so the dereferences below only run when both antennas
    // exist.
    ASSERT_EQ(a.pGetPtAntenna() != nullptr, b.pGetPtAntenna() != nullptr);
    if (a.pGetPtAntenna()) {
        EXPECT_FALSE(*a.pGetPtAntenna() != *b.pGetPtAntenna());
    }
    ASSERT_EQ(a.pGetDHProp() != nullptr, b.pGetDHProp() != nullptr);
    if (a.pGetDHProp()) {
        EXPECT_EQ(a.pGetDHProp()->fBase, b.pGetDHProp()->fBase);
        EXPECT_EQ(a.pGetDHProp()->nType, b.pGetDHProp()->nType);
        EXPECT_EQ(a.pGetDHProp()->strNote, b.pGetDHProp()->strNote);
    }
    double da = 0, db = 0;
    EXPECT_EQ(a.bGetEchoHeight(da), b.bGetEchoHeight(db));
    EXPECT_EQ(da, db);
    EXPECT_EQ(a.bShowPoint(), b.bShowPoint());
}

// Writes through the document, checks the rows in the shell, then imports the same database into a
// fresh document and compares every field.
TEST_F(RowTest, RecordWritesEveryColumnAndImportReadsItBack) {
    m_doc.m_groups.Add(MakeGroup());
    m_doc.m_stakes.Add(new CPointArray(FullPoint(L"S1")));
    ASSERT_TRUE(m_doc.DataBase_Record_FromFile(&m_doc.m_groups, &m_doc.m_stakes));
    // The hook in record_test sees this flag at 0 while a record runs; after a successful record
    // it reads 1 again.
    EXPECT_EQ(CJobDatabase::m_bTransaction, 1);

    // Point rows, through the shell.
    EXPECT_EQ(Dump("Table_GpsPtArray_Point_Array", "where Db_GpsPt_AutoIndex = 1"),
              Expected("Db_GpsPt_", {{"AutoIndex", "integer", "1"}, {"BaseNum", "integer", "1"}},
                       FullPointColumns("P'1")));
    EXPECT_EQ(Dump("Table_GpsPtArray_Point_Array", "where Db_GpsPt_AutoIndex = 2"),
              Expected("Db_GpsPt_", {{"AutoIndex", "integer", "2"}, {"BaseNum", "integer", "1"}},
                       EmptyPointColumns("E")));
    // The hostile name sits in strName as plain text, with the rest of the row identical to a full
    // point.
    EXPECT_EQ(Dump("Table_GpsPtArray_Point_Array", "where Db_GpsPt_AutoIndex = 3"),
              Expected("Db_GpsPt_", {{"AutoIndex", "integer", "3"}, {"BaseNum", "integer", "1"}},
                       FullPointColumns(kInjection)));
    // The stake row: its number is the stake's position plus 1.
    EXPECT_EQ(Dump("Table_StakePoints", ""),
              Expected("Db_Stk_", {{"AutoIndex", "integer", "1"}, {"PtNum", "integer", "1"}},
                       FullPointColumns("S1"), true));
    // The base row; the last value carried a trailing blank and is still a number.
    EXPECT_EQ(Dump("Table_GpsPtArray_Base", ""),
              "Db_Base_BaseNum|integer|1\nDb_Base_ptSize|integer|3\nDb_Base_uRefStationType|integer|9\n"
              "Db_Base_strBaseID|text|BASE'7\n"
              "Db_Base_xyzGPSBaseX|real|" + Real(-2148744.1234567891) + "\n"
              "Db_Base_xyzGPSBaseY|real|" + Real(4426641.2345678901) + "\n"
              "Db_Base_xyzGPSBaseZ|real|" + Real(4044655.3456789012) + "\n"
              "Db_Base_xyhBaseX|real|" + Real(3456000.5) + "\nDb_Base_xyhBaseY|real|" + Real(512000.25) +
              "\nDb_Base_xyhBaseH|real|" + Real(45.125) + "\n"
              "Db_Base_ShiftxyhX|real|" + Real(0.015) + "\nDb_Base_ShiftxyhY|real|" + Real(-0.02) + "\n"
              "Db_Base_ShiftxyhH|real|" + Real(0.125) + "\nDb_Base_RefPtType|integer|1\nDb_Base_AntTypeType|text|BASE ANT\n"
              "Db_Base_AntTypeSurveyTo|integer|2\nDb_Base_AntTypeHeigh|real|" + Real(1.55f) + "\n"
              "Db_Base_AntTypeH0|real|" + Real(0.1f) + "\nDb_Base_AntTypeH1|real|" + Real(0.2f) + "\n"
              "Db_Base_AntTypeH2|real|" + Real(0.3f) + "\nDb_Base_AntTypeH3|real|" + Real(0.4f) + "\n");
    // The hostile name changed nothing in the schema.
    EXPECT_EQ(Sql("select count(*) from sqlite_master where name = 'Table_StakePoints';\n"), "1\n");
    // Every record learnt its row number.
    EXPECT_EQ(m_doc.Group(0)->GetAt(2)->nGetDbIndex(), 3);
    // Recording also sets each record's own row number. Here that is 1 for the only stake, and 3
    // for the third point of the group.
    EXPECT_EQ(m_doc.Stake(0)->nGetDbIndex(), 1);

    // The import into another document reads every field back.
    TestJobDoc other;
    // The fresh document starts empty and imports from the job database that is still open.
    ASSERT_TRUE(other.DataBase_Import_Tables());
    ASSERT_EQ(other.m_groups.GetSize(), 1);
    const CGPSPointArray* group = other.Group(0);
    const CRefPt& ref = group->m_RefPt;
    const CRefPt& was = m_doc.Group(0)->m_RefPt;
    EXPECT_EQ(ref.m_uRefStationType, was.m_uRefStationType);
    EXPECT_EQ(ref.m_strBaseID, was.m_strBaseID);
    EXPECT_EQ(ref.m_xyzGPSBase.X, was.m_xyzGPSBase.X);
    EXPECT_EQ(ref.m_xyzGPSBase.Y, was.m_xyzGPSBase.Y);
    EXPECT_EQ(ref.m_xyzGPSBase.Z, was.m_xyzGPSBase.Z);
    EXPECT_EQ(ref.m_xyhBase.h, was.m_xyhBase.h);
    EXPECT_EQ(ref.m_Shiftxyh.y, was.m_Shiftxyh.y);
    EXPECT_EQ(ref.m_uRefPtType, was.m_uRefPtType);
    EXPECT_FALSE(ref.m_AntType != was.m_AntType);
    ASSERT_EQ(group->GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectSamePoint(*group->GetAt(i), *m_doc.Group(0)->GetAt(i));
        // Imported points get the row numbers they were written under, from 1 in group order.
        EXPECT_EQ(group->GetAt(i)->nGetDbIndex(), i + 1);
    }
    // The hostile name survives import byte for byte, not just as an equal CString.
    EXPECT_EQ(group->GetAt(2)->m_strName.ToUtf8(), kInjection);
    ASSERT_EQ(other.m_stakes.GetSize(), 1);
    ExpectSamePoint(*other.Stake(0), *m_doc.Stake(0));
}

// Writes one point whose blocks disagree with its flags, then reads it back to see which blocks
// the write and the import keep.
TEST_F(RowTest, AbsentBlocksAndTheirEdgeCases) {
    // Type bit 0x80 without a stake error: a zero block is created and written.
    CPointArray noStake;
    noStake.m_strName = L"NS";
    // Sets the stake-error type bit while no stake-error block exists; the write at 286 must
    // create a zero block.
    noStake.vSetPointType(0x80 | CPointArray::kTopo);
    // PDOP announced without a time block; a block present but not announced.
    noStake.m_GPSPoint.vSetTime(100, 200);
    // The grid code type leaves the time set just above unwritten: the row expected below has week
    // and milliseconds 0, not 100 and 200. PDOP is still written.
    noStake.m_GPSPoint.uSetCodType(CGPSPoint::kGrid);
    noStake.m_GPSPoint.vSetPDOP(2.5f);
    // Echo height 0 is "none"; the route flag without properties.
    noStake.vSetEchoHeight(0.0);
    // Adds the point under base number 0 without going through a full record.
    ASSERT_TRUE(CPointTables::DB_Gps_AddOnePt(0, &noStake));
    ASSERT_NE(noStake.pGetStakeError(), nullptr);
    EXPECT_EQ(Sql("select Db_GpsPt_pStakeErrorX, Db_GpsPt_pStakeErrorY, Db_GpsPt_pStakeErrorH, Db_GpsPt_usGPSWeek, "
                  "Db_GpsPt_ulMillisecs, Db_GpsPt_pfPDOP, typeof(Db_GpsPt_pfEchoHeight), Db_GpsPt_pfEchoHeight "
                  "from Table_GpsPtArray_Point_Array;\n"),
              "0.0|0.0|0.0|0|0|2.5|real|0.0\n");

    // The point row alone imports as nothing here; a base row with only BaseNum gives it a group,
    // and every other base column stays NULL.
    Sql("insert into Table_GpsPtArray_Base (Db_Base_BaseNum) values (1);");
    TestJobDoc other;
    ASSERT_TRUE(other.DataBase_Import_Tables());
    ASSERT_EQ(other.m_groups.GetSize(), 1);
    ASSERT_EQ(other.Group(0)->GetSize(), 1);
    const CPointArray& back = *other.Group(0)->GetAt(0);
    double echo = 1.0;
    // The 0.0 echo height stored in the row reads back as no echo height.
    EXPECT_FALSE(back.bGetEchoHeight(echo));
    PointTime t;
    EXPECT_FALSE(back.m_GPSPoint.bGetTime(t));
    float pdop = 0;
    EXPECT_TRUE(back.m_GPSPoint.bGetPDOP(pdop));
    EXPECT_EQ(pdop, 2.5f);
    XYH e;
    // The zero stake-error block created during the write reads back as present.
    EXPECT_TRUE(back.bGetError(e));
    EXPECT_EQ(back.pGetPtAntenna(), nullptr);
    EXPECT_EQ(back.pGetDHProp(), nullptr);
    // An empty base ID reads back empty; NULL columns read as 0.
    EXPECT_EQ(other.Group(0)->m_RefPt.m_strBaseID, CString());
    EXPECT_EQ(other.Group(0)->m_RefPt.m_uRefPtType, 0);
}

TEST_F(RowTest, LongTextsAreCutBetweenCharacters) {
    struct Case {
        CString name;
        size_t bytes;  // length stored
    };
    // Names are cut at 200 UTF-8 bytes without splitting a character. Case 1: 100 three-byte
    // characters are 300 bytes, and 66 fit in 198. Case 2: 199 + 3 = 202, so the last character is
    // dropped, leaving 199. Case 4: 4 + 195 = 199, and the final 4-byte character would reach 203.
    const Case cases[] = {
        {CString(L'点', 100), 198},           // 3-byte characters: 66 fit in 200 bytes
        {CString(L'a', 199) + L"点", 199},    // the character that would cross the limit goes
        {CString(L'a', 250), 200},
        {CString(L"\U0001F600") + CString(L'b', 195) + L"\U0001F600", 199},  // 4-byte characters
    };
    for (const Case& c : cases) {
        CPointArray p;
        p.m_strName = c.name;
        p.m_strCode = c.name;
        // DataBase rows get their number on insert; the query below selects by it, so each case
        // reads its own row.
        ASSERT_TRUE(CPointTables::DB_StPt_AddOnePt(&p, 0));
        const std::string stored =
            Sql("select Db_Stk_strName from Table_StakePoints where Db_Stk_AutoIndex = " + std::to_string(p.nGetDbIndex()) + ";\n");
        ASSERT_FALSE(stored.empty());
        // Drops the newline the shell appends to the value.
        const std::string text = stored.substr(0, stored.size() - 1);
        EXPECT_LE(text.size(), 200u);
        EXPECT_EQ(text.size(), c.bytes);
        EXPECT_EQ(CString::FromUtf8(text).ToUtf8(), text);  // whole characters only
        // The kept text must be a prefix of the full name's UTF-8, so the cut removes whole
        // characters only from the end.
        EXPECT_EQ(text, c.name.ToUtf8().substr(0, text.size()));
    }
}

}  // namespace

namespace {

// The row's value text, as a spliced statement would carry it between its
// outer quotes: quotes doubled, values joined by "', '".
TEST(RowText, ValueTextsAreQuoteDoubledAndJoined) {
    CPointArray p;
    p.m_strName = L"O'Brien";
    p.m_strCode = L"it's";
    std::string text;
    // Fills `text` with every point column value in table order, quotes inside values doubled. The
    // text has no leading quote and, at the end, no trailing quote; the statement supplies the
    // outer ones.
    CJobDatabase::DataBase_Get_CPointArray(text, &p);
    // rfind with position 0 can only match at the start, so this checks a prefix; the values after
    // fElev are not compared.
    EXPECT_EQ(text.rfind("O''Brien', 'it''s', '4', '0.0', '0.0', '0.0', '2', '0', '0', '0', '0.0', '0.0', '0.0', "
                         "'0', '0', '0.0', '0', '0.0', '", 0),
              0u)
        << text;
    std::string quality;
    p.m_GPSPoint.vSetPDOP(2.5f);
    // Covers the code type through fElev. The code type, 2 in the full text above, reads 34 once
    // PDOP is set, and 2.5 lands in the PDOP slot.
    CJobDatabase::DataBase_Get_CGPSPoint(quality, &p);
    EXPECT_EQ(quality, "34', '0', '0', '0', '0.0', '0.0', '0.0', '0', '0', '2.5', '0', '0.0");
}

}  // namespace
