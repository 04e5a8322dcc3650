// The stored form of protected seven-parameter values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "kvrtk/platform/datum/kvdatum.h"

namespace {
uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
double FromBits(uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}
}  // namespace

TEST(Encrypt, StoredFormIsAnExactInverseOnRandomBitPatterns) {
    // The fixed seed makes failures reproducible, and random 64-bit patterns include NaNs,
    // infinities and subnormals.
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 100000; ++i) {
        const double v = FromBits(rng());
        // which cycles through 1 to 7 so that every parameter number is covered.
        const int which = 1 + i % 7;
        const double stored = CDatum::Encrypt_Data(v, which);
        ASSERT_EQ(Bits(CDatum::InEncrypt_Data(stored, which)), Bits(v)) << i;
    }
}

TEST(Encrypt, FiniteParametersStayFiniteAndSurviveThe30DigitText) {
    // The values include -0.0, a subnormal and 1e300, where a stored form could overflow or lose
    // bits.
    const double values[] = {0.0, -0.0, 1.0, -123.456789, 4.5e-7, 6378137.0, 1e300, -5e-324, 3.0};
    for (double v : values) {
        for (int which = 1; which <= 7; ++which) {
            const double stored = CDatum::Encrypt_Data(v, which);
            ASSERT_TRUE(std::isfinite(stored));
            EXPECT_NE(Bits(stored), Bits(v)) << v;  // the stored form differs
            char text[64];
            // Thirty significant digits are more than the 17 a double needs, so strtod recovers
            // the stored value exactly.
            std::snprintf(text, sizeof text, "%.30g", stored);
            const double read = std::strtod(text, nullptr);
            EXPECT_EQ(Bits(CDatum::InEncrypt_Data(read, which)), Bits(v)) << v << " " << which;
        }
    }
    // Each parameter number has its own form.
    EXPECT_NE(Bits(CDatum::Encrypt_Data(1.5, 1)), Bits(CDatum::Encrypt_Data(1.5, 2)));
}
