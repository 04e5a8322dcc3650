// Framing limits that the reader must hold however the bytes arrive: the
// longest sentence, the most fields, and numbers at the edge of the exact
// decimal path.
#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/platform/comm/nmea_sentence.h"
#include "tests/comm/nmea_log.h"

namespace {

CNmeaReader::Counts CountsInTwoPieces(const std::string& text, std::size_t cut) {
    CNmeaReader reader;
    reader.vFeed(text.data(), cut);
    reader.vFeed(text.data() + cut, text.size() - cut);
    reader.vEndOfInput();
    return reader.GetCounts();
}

// A well-formed GSV ("$" to the last checksum digit) of exactly `length` characters.
std::string GsvOfLength(std::size_t length) {
    const std::string head = "GPGSV,1,1,01,";
    std::string line = kvtest::NmeaLine(head + std::string(length - head.size() - 4, '7'));
    EXPECT_EQ(line.size(), length + 2);  // CR LF
    return line;
}

TEST(NmeaFraming, LimitsHoldWhereverTheInputIsCut) {
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t ignored, badField, overlong;
    };
    const Case cases[] = {
        {"longest sentence", GsvOfLength(CNmeaReader::kMaxSentence), 1, 0, 0},
        {"one character longer", GsvOfLength(CNmeaReader::kMaxSentence + 1), 0, 0, 1},
        {"most fields", kvtest::NmeaLine("GPGSV" + std::string(kMaxNmeaFields - 1, ',')), 1, 0, 0},
        {"one field more", kvtest::NmeaLine("GPGSV" + std::string(kMaxNmeaFields, ',')), 0, 1, 0},
    };
    for (const Case& c : cases) {
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << c.name << ", cut at " << cut);
            const CNmeaReader::Counts n = CountsInTwoPieces(c.text, cut);
            EXPECT_EQ(n.uIgnored, c.ignored);
            EXPECT_EQ(n.uBadField, c.badField);
            EXPECT_EQ(n.uOverlong, c.overlong);
            EXPECT_EQ(n.uBadChecksum, c.ignored + c.badField + c.overlong == 0 ? 1u : 0u);
            if (testing::Test::HasFailure()) return;
        }
    }
}

TEST(NmeaFraming, NumbersAreCorrectlyRoundedOnBothPaths) {
    // Around 2^53 and 22 decimals the decoder leaves its exact quick path.
    for (const char* altitude : {"545.4", "-0.001", "9007199254740992", "9007199254740993", "90071992547409.93",
                                 "0.1234567890123456789012", "1.00000000000000000000001", "+12.5",
                                 "123456789012345678901234567890.1"}) {
        SCOPED_TRACE(altitude);
        NmeaPart part;
        const std::string body =
            std::string("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,") + altitude + ",M,0,M,,";
        ASSERT_EQ(DecodeNmeaSentence(body, part), NmeaKind::kGga);
        const char* first = altitude[0] == '+' ? altitude + 1 : altitude;
        double expected = 0;
        std::from_chars(first, first + std::char_traits<char>::length(first), expected);
        EXPECT_EQ(part.fix.dAltitude, expected);
    }
}

}  // namespace
