#include <gtest/gtest.h>

#include "kvrtk/exchange_documents.h"

TEST(DocumentText, FinalNameKeepsTheExtensionInAnyCase) {
    const struct {
        const wchar_t* path;
        const wchar_t* ext;
        const wchar_t* final;
    } cases[] = {
        {L"/j/site", L".rpt", L"/j/site.rpt"},   {L"/j/site.RPT", L".rpt", L"/j/site.RPT"},
        {L"/j/site.Kml", L".kml", L"/j/site.Kml"}, {L"/j/site.kml.bak", L".kml", L"/j/site.kml.bak.kml"},
        {L"kml", L".kml", L"kml.kml"},            {L"", L".dxf", L".dxf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvrtk::strDocumentPath(c.path, c.ext), CString(c.final)) << CString(c.path).ToUtf8();
}

TEST(DocumentText, MarkupEscapingGivesWellFormedText) {
    const struct {
        const wchar_t* text;
        const wchar_t* escaped;
    } cases[] = {
        {L"PT1", L"PT1"},
        {L"<b>&\"'", L"&lt;b&gt;&amp;&quot;&#39;"},
        {L"&amp;", L"&amp;amp;"},  // an entity typed as a name is shown as typed
        {L"测站", L"测站"},
        {L"a\x01" L"b\tc", L"a\xFFFD" L"b\tc"},  // XML 1.0 cannot carry U+0001
        {L"\xD800", L"\xFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(kvrtk::strMarkupEscape(c.text), CString(c.escaped));
}
