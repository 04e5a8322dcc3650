// Station labels, the d.mmss angle text and angle parsing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "kvrtk/geometry.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

TEST(StationText, ThousandsPlusRemainder) {
    const struct {
        double station;
        const wchar_t* text;
    } cases[] = {
        {1234.5, L"1+234.500"},
        {1005.2, L"1+5.200"},
        // The thousands are taken after adding 0.005, the remainder from the station itself.
        {999.996, L"1+-0.004"},
        {999.994, L"0+999.994"},
        {0, L"0+0.000"},
        {12345.678, L"12+345.678"},
        {-0.5, L"0+-0.500"},
        {-1500, L"-1+-500.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(strStationText(c.station), CString(c.text)) << c.station;
    // Far out of range stays defined.
    EXPECT_FALSE(strStationText(1e300).IsEmpty());
    EXPECT_FALSE(strStationText(std::nan("")).IsEmpty());
}

TEST(AngleToDMS, DegreesMinutesAndSevenDigitsOfSeconds) {
    const struct {
        double radians;
        const wchar_t* text;
    } cases[] = {
        {(123 + 45.0 / 60 + 30.12345 / 3600) * kDeg, L"123.453012345"},
        {-(123 + 45.0 / 60 + 30.12345 / 3600) * kDeg, L"-123.453012345"},
        {0, L"0.000000000"},
        {1 * kDeg, L"1.000000000"},
        {(5 + 7.0 / 60 + 0.5 / 3600) * kDeg, L"5.070050000"},
        // Just below a whole degree: the 1e-6 guard keeps 29°59'60".
        {29.9999999999 * kDeg, L"30.000000000"},
        {359.5 * kDeg, L"359.300000000"},
        // A few thousandths of a second below a whole degree or minute stay below it.
        {89.9999999 * kDeg, L"89.595999964"},
        {-(12 + 34.9999999 / 60) * kDeg, L"-12.345999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(strAngleToDMS(c.radians), CString(c.text)) << c.radians;
}

TEST(AngleFromText, BothFormsAndTheHemispheres) {
    const double a = 30.26;  // 30°15'36"
    const struct {
        const wchar_t* text;
        double degrees;
    } cases[] = {
        {L"30°15'36", a},
        {L"30.1536", a},
        {L"30.1536W", -a},
        {L"30.1536w", -a},
        {L"30.1536S", -a},
        {L"30.1536E", a},
        {L"-30.1536", -a},
        {L"-30°15'36", -a},
        {L"30°15'36\"S", -a},
        {L"30°15'36\"N", a},
        {L"30°15", 30.25},
        {L"30°", 30},
        // Minutes out of range: minutes and seconds stay 0.
        {L"30°75'36", 30},
        // Seconds must be positive.
        {L"30°15'-5", 30.25},
        {L"-0.3015", -(0.5 + 15.0 / 3600)},
        {L"?", 0},
        {L"", 0},
        // No degrees before the mark: nothing.
        {L"abc°15'", 0},
        {L"x", 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(dAngleFromText(c.text), c.degrees * kDeg, 1e-12) << CString(c.text).ToUtf8();
}

TEST(AngleFromText, GarbageStaysDefined) {
    for (const wchar_t* text : {L"1e400", L"-1e400", L"nan", L"99999999999999999999°", L"°", L"-", L"°'\"",
                                L"3°99999999999999999999'", L"12°30'1e999"}) {
        (void)dAngleFromText(text);  // no crash, no undefined conversion
    }
    SUCCEED();
}

TEST(AngleFromText, ReadsBackTheTextOfAnyAngle) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> angle(-2 * std::numbers::pi, 2 * std::numbers::pi);
    for (int i = 0; i < 5000; ++i) {
        const double r = angle(rng);
        // Seven digits of seconds × 100000: a hundred-thousandth of a second.
        ASSERT_NEAR(dAngleFromText(strAngleToDMS(r)), r, 0.6e-5 / 3600 * kDeg) << r;
    }
}

}  // namespace
