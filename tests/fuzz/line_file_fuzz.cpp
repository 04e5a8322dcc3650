// Line exchange file: arbitrary bytes imported into a line library that
// already holds two lines. The import takes every well-formed line sentence
// whose name is new; the lines held before stay exactly as they were, names
// stay unique without regard to letter case, and what the library exports
// imports again into an empty library line for line.
#include <set>
#include <string>

#include "fuzz_support.h"
#include "seed_records.h"

namespace {

std::wstring Key(const CString& name) {
    CString up(name);
    up.MakeUpper();
    return up.str();
}

void FillStart(CLines& lines) {
    CLineArray a = kvfuzz::SeedTwoPointLine(L"Line0001");
    CLineArray b = kvfuzz::SeedAngleLengthLine(L"断层线1");
    lines.bAddOneLine(&a);
    lines.bAddOneLine(&b);
}

void WriteSeeds(const kvfuzz::Seeds& seeds) {
    CLines lines;
    FillStart(lines);
    CLineArray c = kvfuzz::SeedTwoPointLine(L"line0001");  // same name in other case
    CLineArray d = kvfuzz::SeedAngleLengthLine(L"斷層線2");
    lines.bAddOneLine(&c);
    lines.bAddOneLine(&d);
    CLineArray e = kvfuzz::SeedTwoPointLine(L"L3");
    e.m_strName = L"L3";
    lines.bAddOneLine(&e);
    const std::string path = kvfuzz::Folder() + "/lines.txt";
    lines.bExportLineFile(CString::FromUtf8(path));
    seeds.Add("lines-mixed", kvfuzz::ReadBytes(path) + "@short,1,2\r\nnot a sentence\n@L9,3,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::SeedModeIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = kvfuzz::Setup();
    (void)ready;
    CLines lines;
    FillStart(lines);
    const std::vector<BYTE> first = kvfuzz::Bytes(*lines.GetAt(0));
    const std::vector<BYTE> second = kvfuzz::Bytes(*lines.GetAt(1));

    kvfuzz::Check(lines.bImportLine(kvfuzz::InputFile(data, size)) == TRUE, "an import that opens its file succeeds");
    kvfuzz::Check(lines.GetSize() >= 2, "lines held before stay");
    kvfuzz::Check(kvfuzz::Bytes(*lines.GetAt(0)) == first && kvfuzz::Bytes(*lines.GetAt(1)) == second,
                  "lines held before are unchanged");
    std::set<std::wstring> names;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        kvfuzz::Check(names.insert(Key(lines.GetAt(i)->m_strName)).second, "line names are unique");

    // What is exported reads back, one line per line.
    const std::string out = kvfuzz::Folder() + "/export.txt";
    kvfuzz::Check(lines.bExportLineFile(CString::FromUtf8(out)) == TRUE, "the export is written");
    CLines again;
    kvfuzz::Check(again.bImportLine(CString::FromUtf8(out)) == TRUE, "the export opens");
    kvfuzz::Check(again.GetSize() == lines.GetSize(), "the export imports line for line");
    return 0;
}
