// Angle splitting, angle texts, sexagesimal numbers, normalisation and the
// scale text of the map windows.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kvrtk/support.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

struct DmsCase {
    double degrees;
    int d, m;
    double s;
};

class DegreeSplit : public ::testing::TestWithParam<DmsCase> {};

TEST_P(DegreeSplit, GivesDegreesMinutesSeconds) {
    const DmsCase c = GetParam();
    int d = 99, m = 99;
    double s = 99;
    vDegreeToDMS(c.degrees, d, m, s);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(m, c.m);
    EXPECT_NEAR(s, c.s, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DegreeSplit,
    ::testing::Values(
        // The 0.0000001 guard: just below a whole degree rounds up, no 59'59.99".
        DmsCase{29.99999995, 30, 0, 0.0},
        DmsCase{30.5, 30, 30, 0.0},
        DmsCase{123.0 + 45.0 / 60 + 30.12345 / 3600, 123, 45, 30.12345},
        DmsCase{0.0, 0, 0, 0.0},
        // A negative angle: every part carries the sign.
        DmsCase{-30.5, -30, -30, 0.0},
        DmsCase{-(28.0 + 38.0 / 60 + 52.4 / 3600), -28, -38, -52.4},
        // Just below a whole minute stays in that minute.
        DmsCase{10.0 + 59.99999999 / 60.0, 11, 0, 0.0},
        // Seconds below the guard are cleared.
        DmsCase{45.0 + 1e-12, 45, 0, 0.0}));

TEST(DegreeSplit, RadiansUseTheSameRules) {
    int d, m;
    double s;
    vRadianToDMS(0.5, d, m, s);
    EXPECT_EQ(d, 28);
    EXPECT_EQ(m, 38);
    EXPECT_NEAR(s, 52.4, 0.05);
    vRadianToDMS(30 * kDeg - 1e-12, d, m, s);
    EXPECT_EQ(d, 30);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0.0);
}

TEST(DegreeSplit, HugeAndNonFiniteValuesStayDefined) {
    int d, m;
    double s;
    vDegreeToDMS(1e300, d, m, s);
    EXPECT_EQ(d, 2147483647);
    vDegreeToDMS(-1e300, d, m, s);
    EXPECT_LT(d, 0);
    vDegreeToDMS(std::nan(""), d, m, s);
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(strAngleText(std::nan(""), 1, 0).IsEmpty());
}

struct TextCase {
    double radians;
    int decimals;
    int form;
    const wchar_t* text;
};

class AngleText : public ::testing::TestWithParam<TextCase> {};

TEST_P(AngleText, FormatsAsTheFormSays) {
    const TextCase c = GetParam();
    EXPECT_EQ(strAngleText(c.radians, c.decimals, c.form), CString(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AngleText,
    ::testing::Values(
        TextCase{0.5, 1, 0, L"28°38'52.4\""},
        TextCase{-0.5, 1, 0, L"-28°38'52.4\""},
        TextCase{-0.5, 1, 1, L"28°38'52.4\"S"},
        TextCase{0.5, 1, 1, L"28°38'52.4\"N"},
        TextCase{0.5, 1, 2, L"028°38'52.4\"E"},
        TextCase{-0.5, 1, 2, L"028°38'52.4\"W"},
        // Width is decimals + 3: one-digit seconds are padded with a blank in
        // the plain form and with zeros in the latitude and longitude forms.
        TextCase{(5 + 3.0 / 60 + 4.5 / 3600) * kDeg, 1, 0, L"5°3' 4.5\""},
        TextCase{(5 + 3.0 / 60 + 4.5 / 3600) * kDeg, 1, 1, L"05°03'04.5\"N"},
        TextCase{(5 + 3.0 / 60 + 4.5 / 3600) * kDeg, 2, 2, L"005°03'04.50\"E"},
        TextCase{(5 + 3.0 / 60 + 4.0 / 3600) * kDeg, 0, 0, L"5°3'  4\""},
        // Only the seconds are negative: the sign still shows.
        TextCase{-2.0 / 3600 * kDeg, 1, 0, L"-0°0' 2.0\""},
        TextCase{0.0, 1, 0, L"0°0' 0.0\""},
        // Unknown forms give nothing.
        TextCase{0.5, 1, 3, L""},
        TextCase{0.5, 1, -1, L""},
        // Absurd decimals are clamped instead of building a broken format.
        TextCase{0.5, -4, 0, L"28°38' 52\""}));

struct SexCase {
    double degrees;
    double value;
};

class Sexagesimal : public ::testing::TestWithParam<SexCase> {};

TEST_P(Sexagesimal, GivesDegreesDotMinutesSeconds) {
    EXPECT_NEAR(dDegreeToSexagesimal(GetParam().degrees), GetParam().value, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, Sexagesimal,
                         ::testing::Values(SexCase{30.5, 30.3}, SexCase{0.0, 0.0},
                                           // Seconds are truncated, not rounded.
                                           SexCase{12.0 + 5.0 / 60 + 7.9 / 3600, 12.0507},
                                           SexCase{29.99999995, 30.0},
                                           // A negative angle keeps its minutes and seconds.
                                           SexCase{-30.5, -30.3},
                                           SexCase{-(1.0 + 2.0 / 60 + 3.5 / 3600), -1.0203}));

TEST(AngleNormal, IntoZeroToTwoPi) {
    const struct {
        double in, out;
    } cases[] = {{0, 0},          {kPi, kPi},         {-kPi / 2, 1.5 * kPi}, {2 * kPi, 0},
                 {5 * kPi, kPi},  {-4 * kPi, 0},      {-1e-18, 0}};
    for (const auto& c : cases) {
        const double r = dNormalAngle2Pi(c.in);
        EXPECT_NEAR(r, c.out, 1e-12) << c.in;
        EXPECT_GE(r, 0.0) << c.in;
        EXPECT_LT(r, 2 * kPi) << c.in;
    }
}

TEST(AngleNormal, CentredOnZero) {
    const struct {
        double in, out;
    } cases[] = {{0, 0}, {kPi / 2, kPi / 2}, {1.5 * kPi, -kPi / 2}, {-1.5 * kPi, kPi / 2},
                 // The half-turn: both π and -π come out as π.
                 {kPi, kPi}, {-kPi, kPi}, {7 * kPi / 2, -kPi / 2}};
    for (const auto& c : cases) EXPECT_NEAR(dNormalAnglePi(c.in), c.out, 1e-12) << c.in;
}

struct ScaleCase {
    double extent;
    int width;
    const wchar_t* text;
};

class ScaleText : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleText, StepsThroughMillimetresMetresKilometres) {
    EXPECT_EQ(strScaleText(GetParam().extent, GetParam().width), CString(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleText,
    ::testing::Values(ScaleCase{120, 240, L"30m"}, ScaleCase{0.1, 240, L"25mm"},
                      // 999.4 mm stays in millimetres; 999.6 mm rounds to 1000 and becomes 1 m.
                      ScaleCase{0.9994 * 4, 240, L"999mm"}, ScaleCase{0.9996 * 4, 240, L"1m"},
                      ScaleCase{999.4 * 4, 240, L"999m"}, ScaleCase{999.6 * 4, 240, L"1Km"},
                      ScaleCase{9999.4e3 * 4, 240, L"9999Km"},
                      // 10000 km or more: no text.
                      ScaleCase{9999.6e3 * 4, 240, L""}, ScaleCase{1e9, 240, L""},
                      ScaleCase{0, 240, L"0mm"},
                      // No client width: nothing to scale.
                      ScaleCase{120, 0, L""}, ScaleCase{120, -5, L""}));

TEST(ScaleText, BoxSitsAboveTheBottomRightCorner) {
    const CRect box = rcScaleTextBox(CRect(0, 0, 240, 320));
    EXPECT_EQ(box, CRect(176, 296, 236, 316));
}

}  // namespace
