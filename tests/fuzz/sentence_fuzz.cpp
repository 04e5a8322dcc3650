// Comma sentences of the line files: any line, read as UTF-8, splits into
// fields that joined with commas give the sentence back (the line without its
// line end, and without the blanks and "@" before the first field when the
// marker is there); the last field index is the number of commas; the number
// readers take any field.
#include <algorithm>
#include <string>

#include "kvrtk/platform/comm/kvcomm.h"
#include "fuzz_support.h"
#include "kvrtk/geometry.h"
#include "seed_records.h"

namespace {

void WriteSeeds(const kvfuzz::Seeds& seeds) {
    CLineArray two = kvfuzz::SeedTwoPointLine(L"断层线1");
    CLineArray angle = kvfuzz::SeedAngleLengthLine(L"L2");
    seeds.Add("two-point", kvfuzz::TextOf([&](CStdioFileCe& f) { two.bWriteSentenceFile(f); }));
    seeds.Add("angle-length", kvfuzz::TextOf([&](CStdioFileCe& f) { angle.bWriteSentenceFile(f); }));
    seeds.Add("quake-point", "@观测点1,3021410.5,512011.25,10.1\r\n");
    seeds.Add("no-marker", "  a,,b, c ,-1e308,0x10,\n");
    seeds.Add("blank-marker", " \t@,,\r\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::SeedModeIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = kvfuzz::Setup();
    (void)ready;
    const CString line = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    const CSentence sentence(line);

    std::wstring expected = line.str();
    while (!expected.empty() && (expected.back() == L'\r' || expected.back() == L'\n')) expected.pop_back();
    const size_t start = expected.find_first_not_of(L" \t");
    const bool marker = start != std::wstring::npos && expected[start] == L'@';
    kvfuzz::Check(sentence.bHasMarker() == (marker ? TRUE : FALSE), "the marker is seen where it stands");
    if (marker) expected.erase(0, start + 1);

    std::wstring joined;
    const int last = sentence.GetNumberOfDataFields();
    for (int i = 0; i <= last; ++i) {
        if (i > 0) joined += L',';
        joined += sentence.Field(i).str();
        sentence.Integer(i);
        sentence.Double(i);
    }
    kvfuzz::Check(joined == expected, "the fields joined with commas give the sentence back");
    kvfuzz::Check(static_cast<size_t>(last) == static_cast<size_t>(std::count(expected.begin(), expected.end(), L',')),
                  "the last field index is the number of commas");
    kvfuzz::Check(sentence.Field(last + 1).IsEmpty() && sentence.Field(-1).IsEmpty(), "fields beyond the ends are empty");

    // A line sentence read from it writes a sentence that reads again (the
    // writers cut a text at a NUL, as the framework does).
    CLineArray read;
    const bool writable = line.str().find(L'\0') == std::wstring::npos;
    if (writable && (last == 14 || last == 12) && read.bReadSentence(const_cast<CSentence&>(sentence))) {
        const std::string text = kvfuzz::TextOf([&](CStdioFileCe& f) { read.bWriteSentenceFile(f); });
        CSentence again(CString::FromUtf8(text));
        CLineArray back;
        kvfuzz::Check(back.bReadSentence(again) != FALSE, "a written line sentence reads again");
    }
    return 0;
}
