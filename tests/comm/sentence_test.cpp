// Splitting "@"-marked comma sentences of the line and quake-line files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvrtk/platform/comm/kvcomm.h"

namespace {

// The expected list holds every field, and the last valid index is its size minus one, which is
// what GetNumberOfDataFields reports. For example, "@a,b," splits into a, b and "", so the count
// asserted is 2.
TEST(Sentence, FieldsAndLastIndex) {
    struct Case {
        const char* name;
        const wchar_t* line;
        bool marker;
        std::vector<std::wstring> fields;
    };
    const std::vector<Case> cases = {
        {"plain", L"@L1,C,1,0.000", true, {L"L1", L"C", L"1", L"0.000"}},
        {"empty fields", L"@a,,b,,", true, {L"a", L"", L"b", L"", L""}},
        {"trailing comma adds an empty field", L"@a,b,", true, {L"a", L"b", L""}},
        {"no marker", L"P1,1.0,2.0,3.0", false, {L"P1", L"1.0", L"2.0", L"3.0"}},
        {"marker alone", L"@", true, {L""}},
        {"empty line", L"", false, {L""}},
        {"blanks before the marker", L"  @x,y", true, {L"x", L"y"}},
        {"line end removed", L"@x,y\r\n", true, {L"x", L"y"}},
        {"only commas", L",,", false, {L"", L"", L""}},
        {"second @ is text", L"@a@b,c", true, {L"a@b", L"c"}},
        {"blanks kept in fields", L"@ name one , code", true, {L" name one ", L" code"}},
        {"wide text", L"@直线1,代码,1", true, {L"直线1", L"代码", L"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSentence s(c.line);
        EXPECT_EQ(s.bHasMarker() != FALSE, c.marker);
        // This is an ASSERT so that the field loop never indexes past a split of the wrong length.
        ASSERT_EQ(s.GetNumberOfDataFields(), static_cast<int>(c.fields.size()) - 1);
        for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(s.Field(static_cast<int>(i)).str(), c.fields[i]);
        // Both one past the last index and -1 read as empty fields rather than failing.
        EXPECT_TRUE(s.Field(static_cast<int>(c.fields.size())).IsEmpty());
        EXPECT_TRUE(s.Field(-1).IsEmpty());
    }
}

TEST(Sentence, LineFileSentencesHaveTheirFieldCounts) {
    // A two-point line and an azimuth-length line as the line files hold them.
    CSentence type1(L"@L1,CODE,1,0.000,20.000,A,,100.000,200.000,10.000,B,,150.000,250.000,12.000\r\n");
    // The line has 15 comma-separated fields, so the last index is 14; the "\r\n" is dropped
    // first, so it does not reach field 14.
    EXPECT_EQ(type1.GetNumberOfDataFields(), 14);
    EXPECT_EQ(type1.Field(0), L"L1");
    EXPECT_EQ(type1.Integer(2), 1);
    EXPECT_DOUBLE_EQ(type1.Double(13), 250.0);
    EXPECT_EQ(type1.Field(6), L"");
    CSentence type2(L"@L2,,2,0.000,20.000,A,,100.000,200.000,10.000,45.3000000,70.711,0.0000000");
    EXPECT_EQ(type2.GetNumberOfDataFields(), 12);
    // The sentence can be reused.
    type2 = CString(L"Q,1.5,2.5,3.5");
    EXPECT_EQ(type2.GetNumberOfDataFields(), 3);
    EXPECT_EQ(type2.GetSentence(), L"Q,1.5,2.5,3.5");
}

TEST(Sentence, NumbersFromFields) {
    // The expectations show that Integer reads only a leading number ("-3.5e2" gives -3, "7x"
    // gives 7), that text with no number gives 0, that an out-of-range value is clamped to
    // 2147483647, and that a bad index gives 0.
    CSentence s(L"@ 12,-3.5e2,abc,,7x,99999999999,+4, 0.25 ");
    EXPECT_EQ(s.Integer(0), 12);
    EXPECT_DOUBLE_EQ(s.Double(1), -350.0);
    EXPECT_EQ(s.Integer(1), -3);
    EXPECT_EQ(s.Integer(2), 0);
    EXPECT_DOUBLE_EQ(s.Double(2), 0.0);
    EXPECT_EQ(s.Integer(3), 0);
    EXPECT_EQ(s.Integer(4), 7);
    EXPECT_EQ(s.Integer(5), 2147483647);
    EXPECT_EQ(s.Integer(6), 4);
    EXPECT_DOUBLE_EQ(s.Double(7), 0.25);
    EXPECT_EQ(s.Integer(42), 0);
    EXPECT_DOUBLE_EQ(s.Double(-1), 0.0);
}

}  // namespace
