// The number, angle and time texts that the point lists build field by field
// must read exactly as the printf forms and the angle text of the line forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/platform/datum/datumstate.h"
#include "exchange/export_text.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/geometry.h"
#include "kvrtk/model/gps_point.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Builds the reference text with the narrow snprintf and widens it byte by byte; this works
// because fixed-point output is plain ASCII.
std::wstring Printf(const char* format, int decimals, double value) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, decimals, value);
    return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

std::string PrintfNarrow(int decimals, double value) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// vAppendFixed must append after existing text and match printf in every case, including the sign
// of rounded negatives: -0.0004 at 3 decimals is "-0.000". Infinities and NaN must also follow
// printf.
TEST(PointListTexts, FixedNumbersMatchPrintf) {
    const double values[] = {0.0,    -0.0,   0.0005, -0.0004, 2.675,  123456.7895, 3456789.123456, -45.5,
                             1e-300, 1e308,  -1e308, kInf,    -kInf,  kNaN,        0.25,           99.95};
    for (double v : values) {
        for (int decimals : {0, 1, 3}) {
            std::wstring line = L"x";
            kvexchange::vAppendFixed(line, v, decimals);
            EXPECT_EQ(line, L"x" + Printf("%.*f", decimals, v)) << v << " with " << decimals;
            std::string narrow = "x";  // the commands' narrow lines: the same digits
            kvexchange::vAppendFixed(narrow, v, decimals);
            EXPECT_EQ(narrow, "x" + PrintfNarrow(decimals, v)) << v << " with " << decimals;
        }
    }
    // Includes the lowest long long, which has no positive counterpart to negate into.
    for (long long v : {0LL, -1LL, 42LL, 4294967295LL, -9223372036854775807LL - 1}) {
        std::wstring line;
        kvexchange::vAppendInt(line, v);
        EXPECT_EQ(line, std::to_wstring(v));
    }
}

// The short path for survey-sized values rounds value * 10^decimals itself:
// exact halves (2.5, 0.125, 1.0625) go to the even digit, values a hair
// beside a half follow their exact binary value, and the neighbours of the
// range limits switch between both paths.
TEST(PointListTexts, FixedNumbersRoundAsPrintfNearHalves) {
    std::vector<double> values = {0.5,   1.5,    2.5,     -2.5,     0.125,   0.375,       1.0625,     -1.0625,
                                  0.05,  0.15,   0.0005,  0.0015,   1.0005,  2.675,       1e-200,     -1e-200,
                                  9e-201, 999999999.9995, 999999999.9994, 1e9, -1e9, 8.5e-7, 0.4999999999999999,
                                  4503599627.3705, 123456789.0625, -0.0004999999999999999};
    // Adds the neighbouring doubles on both sides of each value, since nextafter toward 0 and
    // toward 2e9 straddles it.
    for (double v : {0.5, 0.125, 1.0625, 0.0005, 2.675, 999999999.9995, 1e9, 1e-200}) {
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(std::nextafter(v, 2e9));
    }
    // Random values of survey size (coordinates, heights, precisions) and
    // random halves of every digit position written.
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> spread(-1e7, 1e7);
    std::uniform_int_distribution<long long> units(-2000000000000LL, 2000000000000LL);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(spread(random));
        values.push_back(spread(random) * 1e-6);
        // (n + 0.5) / 1000 puts a 5 in the fourth decimal, so rounding at 3 decimals falls next to
        // a half. The following line does the same at the second decimal: 12345.5 / 10 = 1234.55.
        values.push_back((static_cast<double>(units(random)) + 0.5) / 1000.0);
        values.push_back((static_cast<double>(units(random) % 100000) + 0.5) / 10.0);
    }
    for (double v : values) {
        for (int decimals : {0, 1, 3, 4, 6, 11}) {
            std::wstring line;
            kvexchange::vAppendFixed(line, v, decimals);
            // ASSERT stops at the first mismatch among the roughly 480000 comparisons, and
            // hexfloat prints the exact binary value that caused it.
            ASSERT_EQ(line, Printf("%.*f", decimals, v)) << std::hexfloat << v << " with " << decimals;
            std::string narrow;
            kvexchange::vAppendFixed(narrow, v, decimals);
            ASSERT_EQ(narrow, PrintfNarrow(decimals, v)) << std::hexfloat << v << " with " << decimals;
        }
    }
}

// dNumberField must read exactly what wcstod reads, including its stop at the first character it
// cannot use ("1-2" reads 1). The one difference is that a non-finite result reads 0, so "-1e400"
// gives 0.
TEST(PointListTexts, NumberFieldsReadAsWcstod) {
    const wchar_t* const fields[] = {L"12.345", L"3456789.123456789012345", L"-0", L"-0.0005", L"00012", L"1.", L".5",
                                     L"", L"-", L".", L"--1", L"1-2", L"1.2.3", L" 7", L"7 ", L"1e3", L"0x10",
                                     L"nan", L"inf", L"-1e400", L"0.1000000000000000055511151231257827021181583404541015625",
                                     L"123456789012345678901234567890123456789012345678901234567890123",
                                     L"1234567890123456789012345678901234567890123456789012345678901234567890"};
    for (const wchar_t* f : fields) {
        const double v = std::wcstod(f, nullptr);
        const double expected = std::isfinite(v) ? v : 0.0;
        const double read = kvexchange::dNumberField(CString(f));
        EXPECT_EQ(read, expected) << CString(f).GetString();
        // signbit distinguishes -0 from 0, which EXPECT_EQ treats as equal, so "-0" must stay
        // negative.
        EXPECT_EQ(std::signbit(read), std::signbit(expected)) << CString(f).GetString();
    }
}

TEST(PointListTexts, HemisphereAnglesMatchTheAngleText) {
    const double degrees[] = {0.0,   -0.0,        31.5,          -31.5,        121.0,   -0.5,      59.999999999999,
                              1e-12, 179.999999999999, -89.99999999999, 45.1234567, 2e9, -2e9, kInf, -kInf, kNaN};
    for (double d : degrees) {
        const double r = d * kDeg;
        // The letter is chosen by r >= 0 on the signed value. So -0.0 gets N and E, while NaN
        // fails the test and gets S and W.
        const std::wstring angle = strAngleToDMS(std::fabs(r)).str();
        EXPECT_EQ(kvexchange::strLatitudeText(r).str(), angle + (r >= 0 ? L"N" : L"S")) << d;
        EXPECT_EQ(kvexchange::strLongitudeText(r).str(), angle + (r >= 0 ? L"E" : L"W")) << d;
    }
}

TEST(PointListTexts, ObservationTimesMatchThePrintfForm) {
    // One printf form per language index 0 to 2, each with the seconds rounded to zero decimals by
    // %02.f.
    const wchar_t* const kForms[] = {L"%4d年%02d月%02d日%02d时%02d分%02.f秒", L"%4dY%02dM%02dD%02dH%02dM%02.fS",
                                     L"%4d年%02d月%02d日%02d時%02d分%02.f秒"};
    // Second 0, a half second rounding to even, 59.5 s, a day boundary shifted
    // by the zone, the last millisecond of a week.
    const PointTime times[] = {{2345, 0u}, {2345, 1500u}, {2345, 2500u}, {2345, 59500u}, {2345, 345678900u},
                               {1, 57600000u}, {2345, 604799999u}, {0, 0u}};
    // vSetTimeZone and nSetLang each return the previous setting, which is put back after the
    // loops.
    const float zone = vSetTimeZone(8.0f);
    for (int lang = 0; lang < 3; ++lang) {
        const int oldLang = nSetLang(lang);
        for (const PointTime& t : times) {
            int year = 0, month = 0, day = 0, hour = 0, minute = 0;
            double second = 0;
            // The expected text adds the zone offset before converting. For example, week 1 with
            // 57600000 ms is 57600 s; adding 8 h (28800 s) gives 86400 s, which rolls over to the
            // next day.
            gps_to_ymdhms(t.usGPSWeek, t.ulMillisecs / 1000.0 + static_cast<double>(lngGetTimeZoneSec()), year, month,
                          day, hour, minute, second);
            wchar_t expected[128];
            std::swprintf(expected, 128, kForms[lang], year, month, day, hour, minute, second);
            EXPECT_EQ(kvexchange::strListDateTime(t, false).str(), expected) << lang << " " << t.ulMillisecs;
            // With true the same text is followed by a comma.
            EXPECT_EQ(kvexchange::strListDateTime(t, true).str(), std::wstring(expected) + L",");
        }
        nSetLang(oldLang);
    }
    vSetTimeZone(zone);
}

}  // namespace
