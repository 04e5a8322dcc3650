// The one number parser of the measurement files: the NMEA reader takes plain
// decimals only; the line and quake-line sentences also take an exponent, an
// empty field as 0 and blanks around the number, and refuse everything else.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kvrtk/platform/comm/kvcomm.h"

TEST(DecimalNumber, AcceptsPlainDecimalsAndRefusesEverythingElse) {
    const struct {
        const char* text;
        bool plain;      // accepted without an exponent allowed
        bool exponent;   // accepted with an exponent allowed
        double value;
    } cases[] = {
        {"12", true, true, 12},
        {"-0.5", true, true, -0.5},
        {"+3.25", true, true, 3.25},
        {".5", true, true, 0.5},
        {"3.", true, true, 3},
        {"4807.038", true, true, 4807.038},
        {"0.1", true, true, 0.1},                             // correctly rounded
        {"123456789012345678901234.5", true, true, 123456789012345678901234.5},  // the long path
        {"1.5e3", false, true, 1500},
        {"-2E-2", false, true, -0.02},
        {"7e+1", false, true, 70},
        {"", false, false, 0},
        {"-", false, false, 0},
        {".", false, false, 0},
        {"+-5", false, false, 0},
        {"1.5.7", false, false, 0},
        {" 1", false, false, 0},                               // blanks are the caller's
        {"1 ", false, false, 0},
        {"1e", false, false, 0},
        {"e5", false, false, 0},
        {"1e5x", false, false, 0},
        {"1e999", false, false, 0},                            // beyond a double
        {"inf", false, false, 0},
        {"nan", false, false, 0},
        {"0x10", false, false, 0},
        {"1,5", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double plain = -99, withExponent = -99;
        EXPECT_EQ(kvcomm::ParseDecimal(c.text, plain), c.plain);
        EXPECT_EQ(kvcomm::ParseDecimal(c.text, withExponent, true), c.exponent);
        EXPECT_EQ(plain, c.plain ? c.value : -99);  // untouched when refused
        EXPECT_EQ(withExponent, c.exponent ? c.value : -99);
    }
}

TEST(DecimalNumber, SentenceFieldsCountEmptyAsZeroAndRefuseBrokenNumbers) {
    const CSentence s(CString(L"@P, 1.25 ,,  ,-3e2,abc,1e999,１２,4.5\t"));
    const struct {
        int field;
        BOOL ok;
        double value;
    } cases[] = {
        {1, TRUE, 1.25}, {2, TRUE, 0}, {3, TRUE, 0}, {4, TRUE, -300}, {5, FALSE, 0},
        {6, FALSE, 0},   {7, FALSE, 0},  // full-width digits are not a number
        {8, TRUE, 4.5},  {9, TRUE, 0},   // beyond the last field: empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        double value = -99;
        EXPECT_EQ(s.bGetNumber(c.field, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -99);
    }
}

// The record text forms' parsers take one sign at most: "+-5" is not -5.
TEST(DecimalNumber, RecordFormParsersRefuseASecondSign) {
    const struct {
        const wchar_t* text;
        bool ok;
        double value;
    } cases[] = {
        {L"+5", true, 5}, {L" -5 ", true, -5}, {L"5", true, 5},  {L"+-5", false, 0},
        {L"++5", false, 0}, {L"+ 5", false, 0}, {L"-+5", false, 0}, {L"+", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        double d = -99;
        float f = -99;
        int i = -99;
        EXPECT_EQ(kvcomm::ParseDouble(CString(c.text), d), c.ok);
        EXPECT_EQ(kvcomm::ParseFloat(CString(c.text), f), c.ok);
        EXPECT_EQ(kvcomm::ParseInt(CString(c.text), i), c.ok);
        EXPECT_EQ(d, c.ok ? c.value : -99);
        EXPECT_EQ(f, c.ok ? static_cast<float>(c.value) : -99.0f);
        EXPECT_EQ(i, c.ok ? static_cast<int>(c.value) : -99);
    }
}
