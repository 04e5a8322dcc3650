// Angle texts typed in the survey screens, and the narrow/wide copies.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kvrtk/platform/base/kvbase.h"

namespace {

// Degrees, minutes and seconds to radians; for example Rad(30, 30, 0) is 30.5 degrees, about
// 0.5323 radians.
double Rad(double d, double m, double s) { return (d + m / 60.0 + s / 3600.0) * std::numbers::pi / 180.0; }

TEST(NumEdit, AngleTextsToRadians) {
    struct Case {
        const wchar_t* text;
        bool ok;
        double radians;
    };
    // In the compact form the digits after the point read as two minute digits, then seconds, with
    // a short group filled on the right. So "30.3" is 30°30' and "31.303" is 31°30'30". A minus
    // sign or a trailing S or W negates. Empty text and "?" succeed with 0.
    const std::vector<Case> cases = {
        {L"123.453012345", true, Rad(123, 45, 30.12345)},  // as the line sentences write it
        {L"30.3", true, Rad(30, 30, 0)},
        {L"0.0001", true, Rad(0, 0, 1)},
        {L"  90 ", true, Rad(90, 0, 0)},
        {L"-45.3", true, -Rad(45, 30, 0)},
        {L"45.3S", true, -Rad(45, 30, 0)},
        {L"120.15W", true, -Rad(120, 15, 0)},
        {L"31.303N", true, Rad(31, 30, 30)},
        {L"12°30'15.5\"", true, Rad(12, 30, 15.5)},
        {L"12°30'", true, Rad(12, 30, 0)},
        {L"-12:30:15", true, -Rad(12, 30, 15)},
        {L"12°75'", false, 0.0},  // minutes out of range
        {L"", true, 0.0},
        {L"?", true, 0.0},
        {L"abc", false, 0.0},
        {L"1.2.3", false, 0.0},
        {L"12°30'15\"9", false, 0.0},
        {L"--5", false, 0.0},
        {L"点", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        // Starting at 99 shows that a failed parse writes 0 rather than leaving the old value.
        double r = 99.0;
        EXPECT_EQ(CNumEdit::bGetValueR(c.text, r) != FALSE, c.ok);
        EXPECT_NEAR(r, c.radians, 1e-9);
        // The value-returning form must give the same result, including 0 on failure.
        EXPECT_NEAR(CNumEdit::dGetValueR(c.text), c.radians, 1e-9);
    }
}

TEST(NumEdit, PlainNumbers) {
    double v = 1.0;
    // Surrounding spaces and an exponent are accepted in plain numbers.
    EXPECT_TRUE(CNumEdit::bGetValue(L" -12.5e2 ", v));
    EXPECT_EQ(v, -1250.0);
    // A comma as decimal separator fails and resets the value to 0.
    EXPECT_FALSE(CNumEdit::bGetValue(L"12,5", v));
    EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(CNumEdit::bGetValue(L"", v));
}

TEST(MyChar, NarrowAndWideCopies) {
    // Mixes CJK text with a character beyond the Basic Multilingual Plane to test multi-unit
    // encodings.
    const CString wide(L"基准站 Base 𝄞");
    CMyChar narrow(wide);
    EXPECT_EQ(std::string(narrow), wide.ToUtf8());
    // The narrow length counts UTF-8 bytes, not characters.
    EXPECT_EQ(narrow.GetLength(), static_cast<int>(wide.ToUtf8().size()));
    CMyTChar back(static_cast<const char*>(narrow));
    EXPECT_EQ(CString(static_cast<const wchar_t*>(back)), wide);
    // The wide copy's length matches the CString it came from.
    EXPECT_EQ(back.GetLength(), wide.GetLength());
    // A null source gives an empty copy instead of failing.
    CMyTChar empty(static_cast<const char*>(nullptr));
    EXPECT_EQ(empty.GetLength(), 0);
}

}  // namespace
