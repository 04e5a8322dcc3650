#include <gtest/gtest.h>

#include "kvrtk/platform/mfc/mfc.h"

TEST(CStringFormat, WideConventionsOfTheFramework) {
    struct Case {
        CString got;
        const wchar_t* want;
    };
    auto fmt = [](const wchar_t* f, auto... args) {
        CString s;
        s.Format(f, args...);
        return s;
    };
    const Case cases[] = {
        {fmt(L"[%s]", L"点名"), L"[点名]"},
        {fmt(L"[%10s|%-4s]", L"abc", L"d"), L"[       abc|d   ]"},
        {fmt(L"%c%c", L'中', L'x'), L"中x"},
        {fmt(L"%d %5d %-3d|", -42, 7, 1), L"-42     7 1  |"},
        {fmt(L"%.3f", 1.23456), L"1.235"},
        {fmt(L"%.3f", -0.0004), L"-0.000"},
        {fmt(L"%.20f", 0.1), L"0.10000000000000000555"},
        {fmt(L"%.20f", 2183432.123456789), L"2183432.12345678918063640594"},
        {fmt(L"%hs", "narrow"), L"narrow"},
        {fmt(L"%I64d", static_cast<long long>(1) << 40), L"1099511627776"},
        {fmt(L"100%%"), L"100%"},
        {fmt(L"%x %X %05.1f", 255, 255, 3.14159), L"ff FF 003.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, CString(c.want)) << CString(c.want).ToUtf8();
}

TEST(CStringFormat, LongOutputGrowsTheBuffer) {
    CString big(L'y', 5000);
    CString s;
    s.Format(L"<%s>", big.GetString());
    EXPECT_EQ(s.GetLength(), 5002);
    s.AppendFormat(L"%d", 12);
    EXPECT_EQ(s.Right(3), CString(L">12"));
}

TEST(CStringCase, MixedAsciiAndCjk) {
    CString s(L"pt测试abc-Ωé点z");
    s.MakeUpper();
    EXPECT_EQ(s, CString(L"PT测试ABC-ΩÉ点Z"));
    s.MakeLower();
    EXPECT_EQ(s, CString(L"pt测试abc-ωé点z"));
    EXPECT_EQ(CString(L"Base:a1").CompareNoCase(L"BASE:A1"), 0);
    EXPECT_LT(CString(L"a").Compare(L"b"), 0);
}

TEST(CStringPieces, SearchTrimAndReplace) {
    CString s(L"  P1, P2,,P3  ");
    EXPECT_EQ(CString(s).Trim(), CString(L"P1, P2,,P3"));
    EXPECT_EQ(s.Find(L','), 4);
    EXPECT_EQ(s.Find(L"P3"), 10);
    EXPECT_EQ(s.Find(L"zz"), -1);
    EXPECT_EQ(s.ReverseFind(L','), 9);
    EXPECT_EQ(s.Mid(2, 2), CString(L"P1"));
    EXPECT_EQ(s.Mid(50), CString());
    EXPECT_EQ(s.Left(-1), CString());
    EXPECT_EQ(s.Right(100), s);
    CString r(L"a,b,,c");
    EXPECT_EQ(r.Replace(L",", L";;"), 3);
    EXPECT_EQ(r, CString(L"a;;b;;;;c"));
    EXPECT_EQ(r.Remove(L';'), 6);
    EXPECT_EQ(r, CString(L"abc"));
    int pos = 0;
    CString t(L",x,,yz,");
    EXPECT_EQ(t.Tokenize(L",", pos), CString(L"x"));
    EXPECT_EQ(t.Tokenize(L",", pos), CString(L"yz"));
    EXPECT_EQ(t.Tokenize(L",", pos), CString());
    EXPECT_EQ(pos, -1);
}

TEST(CStringEncoding, Utf8AndUtf16RoundTrip) {
    CString s(L"Ab 测试 \U0001F600 é");
    EXPECT_EQ(CString::FromUtf8(s.ToUtf8()), s);
    EXPECT_EQ(CString::FromUtf16(s.ToUtf16()), s);
    EXPECT_EQ(s.ToUtf16().size(), 10u);
    // Invalid UTF-8 becomes replacement characters, nothing is dropped.
    EXPECT_EQ(CString::FromUtf8("a\xFF" "b\xE6\xB5"), CString(L"a\uFFFDb\uFFFD\uFFFD"));
}

TEST(Utf8Prefix, NeverCutsACharacter) {
    CString s(L"ab测试c");  // 2 + 3 + 3 + 1 bytes
    EXPECT_EQ(kvUtf8Prefix(s, 100), s.ToUtf8());
    EXPECT_EQ(kvUtf8Prefix(s, 2), "ab");
    EXPECT_EQ(kvUtf8Prefix(s, 3), "ab");
    EXPECT_EQ(kvUtf8Prefix(s, 4), "ab");
    EXPECT_EQ(kvUtf8Prefix(s, 5), "ab\xE6\xB5\x8B");
    EXPECT_EQ(kvUtf8Prefix(s, 0), "");
}

TEST(TextConversion, SystemCallContract) {
    const char* utf8 = "测a";
    int need = MultiByteToWideChar(CP_ACP, 0, utf8, -1, nullptr, 0);
    EXPECT_EQ(need, 3);  // two characters and the terminator
    wchar_t buf[3];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, -1, buf, 3), 3);
    EXPECT_EQ(std::wstring(buf), L"测a");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, -1, buf, 2), 0);  // too small
    char out[8];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"测a", -1, nullptr, 0, nullptr, nullptr), 5);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"测a", -1, out, 8, nullptr, nullptr), 5);
    EXPECT_STREQ(out, "测a");
}
