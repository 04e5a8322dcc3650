// The UTF-8 encoder behind every written text file: ASCII runs are copied in
// bulk, so the boundaries between runs and other characters, and the values
// that are not characters at all, must still come out byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "kvrtk/platform/base/textcodec.h"

namespace {

TEST(TextCodecUtf8, AsciiRunsAndOtherCharactersInterleave) {
    const struct {
        const char* what;
        std::wstring text;
        std::string bytes;
    } cases[] = {
        {"empty", L"", ""},
        {"ASCII only", L"PT1,\t3456789.000\r\n", "PT1,\t3456789.000\r\n"},
        {"CJK between ASCII runs", L"a点b",
         "a\xE7\x82\xB9"
         "b"},
        {"CJK first and last", L"点,电杆", "\xE7\x82\xB9,\xE7\x94\xB5\xE6\x9D\x86"},
        {"two-byte and four-byte forms", L"\u00E9x\U0001D11E", "\xC3\xA9x\xF0\x9D\x84\x9E"},
        {"DEL and NUL are ASCII", std::wstring(L"\x7F\0z", 3), std::string("\x7F\0z", 3)},
        {"lone surrogates", std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"b" + static_cast<wchar_t>(0xDFFF),
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"beyond U+10FFFF and negative",
         std::wstring(1, static_cast<wchar_t>(0x110000)) + static_cast<wchar_t>(-1) + L"z",
         "\xEF\xBF\xBD\xEF\xBF\xBDz"},
    };
    for (const auto& c : cases) {
        std::string out = "head:";
        kvbase::AppendUtf8(c.text, out);
        EXPECT_EQ(out, "head:" + c.bytes) << c.what;
    }
}

TEST(TextCodecUtf8, LongMixedTextRoundTrips) {
    std::wstring text;
    for (int i = 0; i < 5000; ++i) text += (i % 7 == 0) ? L"测量点" : L"PT,1.234\t";
    std::string bytes;
    kvbase::AppendUtf8(text, bytes);
    std::wstring back;
    const size_t used =
        kvbase::DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), true, back);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(back, text);
}

}  // namespace
