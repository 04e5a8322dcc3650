// The one language choice: 1 English, 2 Traditional Chinese, any other
// setting Simplified Chinese.
#include <gtest/gtest.h>

#include "common/language_scope.h"
#include "support/language_label.h"

TEST(LanguageLabel, EveryLanguageSettingPicksItsText) {
    const struct {
        int lang;
        int set;
        const wchar_t* text;
    } cases[] = {{1, 0, L"Name"}, {2, 2, L"點名"}, {0, 1, L"点名"}, {3, 1, L"点名"}, {-1, 1, L"点名"}};
    const wchar_t* const labels[3] = {L"Name", L"点名", L"點名"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        kvtest::LanguageScope scope(c.lang);
        EXPECT_EQ(kvsupport::nLabelSet(), c.set);
        EXPECT_STREQ(kvsupport::pszLabel(L"Name", L"点名", L"點名"), c.text);
        EXPECT_STREQ(kvsupport::pszLabel(labels), c.text);
    }
}

TEST(LanguageLabel, ScopeRestoresTheLanguageBefore) {
    const int before = nGetLang();
    {
        kvtest::LanguageScope outer(2);
        {
            kvtest::LanguageScope inner(1);
            EXPECT_EQ(nGetLang(), 1);
        }
        EXPECT_EQ(nGetLang(), 2);
    }
    EXPECT_EQ(nGetLang(), before);
}
