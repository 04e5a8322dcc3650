// Stored single-precision values (PDOP, antenna heights, elevation masks)
// print as the decimal they stand for, not as their binary value widened.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "exchange/export_text.h"
#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/platform/mfc/cstring.h"

namespace {

std::string Printed(const wchar_t* format, double value) {
    CString text;
    text.Format(format, value);
    return text.ToUtf8();
}

}  // namespace

TEST(FloatValue, PrintsTheShortestDecimalInTheReportsFormats) {
    const struct {
        float stored;
        const wchar_t* format;
        const char* text;
    } cases[] = {
        {1.3f, L"%.8f", "1.30000000"},  // widened: 1.29999995
        {1.802f, L"%.8f", "1.80200000"},  // widened: 1.80200005
        {0.1f, L"%.10f", "0.1000000000"},
        {1.7f, L"%.6f", "1.700000"},
        {-2.35f, L"%.8f", "-2.35000000"},
        {1.5f, L"%.8f", "1.50000000"},  // exact in binary: unchanged
        {16777217.0f, L"%.1f", "16777216.0"},  // what the float holds, not what was meant
        {3.4028235e38f, L"%.9e", "3.402823500e+38"},  // widened: 3.402823466e+38
        {-0.0f, L"%.1f", "-0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Printed(c.format, kvexchange::dFloatValue(c.stored)), c.text) << c.text;
    EXPECT_TRUE(std::isnan(kvexchange::dFloatValue(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(kvexchange::dFloatValue(std::numeric_limits<float>::infinity()), std::numeric_limits<double>::infinity());
}

// The decimal reads back as the very float it came from, over every binade
// and the subnormals, so nothing stored is changed by printing it fully.
TEST(FloatValue, ReadsBackAsTheSameFloat) {
    for (uint32_t bits = 1; bits < 0x7f800000u; bits += 0x00012345u) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        EXPECT_EQ(static_cast<float>(kvexchange::dFloatValue(f)), f) << bits;
    }
}

// Antenna heights are reduced from the decimal heights and offsets.
TEST(FloatValue, AntennaHeightFromTheDecimalHeights) {
    CAntType antenna;
    antenna.nSurveyTo = CAntType::measureToMark;
    antenna.fHeight = 1.802f;
    antenna.fH1 = 0.061f;
    antenna.fH2 = 0.0667f;
    EXPECT_EQ(Printed(L"%.8f", kvexchange::dAntennaHeightValue(antenna)), Printed(L"%.8f", 1.802 - 0.061 + 0.0667));
    EXPECT_NE(Printed(L"%.8f", antenna.dGetAntHeight()), Printed(L"%.8f", 1.802 - 0.061 + 0.0667))
        << "the widened floats would show their noise";
}
