// Labelled text forms of the job's records: the first input byte picks the
// record (line, line library, point pair, point check, the four survey
// options, network-RTK rover, position, point, reference station, point
// group, antenna, work mode, base and rover configuration), the rest is its
// text. A failed read leaves the record as it was (the line library keeps the
// lines it held and the lines read before the failure, with unique names); a
// successful one writes a text that reads back to a record writing the same
// text.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "kvrtk/platform/comm/kvcomm.h"
#include "fuzz_support.h"
#include "text_form_check.h"
#include "kvrtk/geometry.h"
#include "kvrtk/model.h"
#include "kvrtk/options.h"
#include "seed_records.h"

namespace {

using kvfuzz::Kind;
using kvfuzz::Plain;
using kvfuzz::Record;
using kvfuzz::ScratchPath;

std::wstring Key(const CString& name) {
    CString up(name);
    up.MakeUpper();
    return up.str();
}

void FillLines(CLines& lines) {
    CLineArray a = kvfuzz::SeedTwoPointLine(L"Line0001");
    CLineArray b = kvfuzz::SeedAngleLengthLine(L"斷層線2");
    lines.bAddOneLine(&a);
    lines.bAddOneLine(&b);
}

// A line keeps the fields read before a failure (the line library reads
// into a line of its own and drops it); whatever the read left must still be
// a usable line: stored, written and measured against without harm. A line
// read whole writes a text that reads back to the same text.
void RunLine(const CString& path) {
    CLineArray line = kvfuzz::SeedTwoPointLine(L"Line0001");
    BOOL ok = FALSE;
    {
        CStdioFileCe in;
        if (!in.Open(path.GetString(), "rt")) return;
        ok = line.bReadFile(in);
    }
    // After a failure the type may announce an end point or angle-length
    // values that the read never reached; the line's own code tests for them.
    kvfuzz::Bytes(line);  // a half-read line still stores
    const std::string text = kvfuzz::TextOf([&](CStdioFileCe& f) { line.vWriteFile(f); });
    double station = 0, offset = 0, dh = 0;
    XYH end;
    line.FS(3'021'450.0, 512'050.0, 10.0, &station, &offset, &dh);
    line.bGetEndPt(end);
    if (!ok || kvfuzz::HasUnwritable(path)) return;
    CLineArray again;
    CStdioFileCe in;
    kvfuzz::InputFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "again.txt");
    kvfuzz::Check(in.Open(ScratchPath().GetString(), "rt") != FALSE, "scratch file reopens");
    kvfuzz::Check(again.bReadFile(in) != FALSE, "a line reads its own text");
    kvfuzz::Check(kvfuzz::TextOf([&](CStdioFileCe& f) { again.vWriteFile(f); }) == text, "a line reads back the same");
}

// The line library keeps what it held and what was read before a failure.
void RunLines(const CString& path) {
    CLines lines;
    FillLines(lines);
    const std::vector<BYTE> first = kvfuzz::Bytes(*lines.GetAt(0));
    const std::vector<BYTE> second = kvfuzz::Bytes(*lines.GetAt(1));
    CStdioFileCe in;
    if (!in.Open(path.GetString(), "rt")) return;
    const BOOL ok = lines.bReadFile(in);
    kvfuzz::Check(lines.GetSize() >= 2 && kvfuzz::Bytes(*lines.GetAt(0)) == first &&
                      kvfuzz::Bytes(*lines.GetAt(1)) == second,
                  "the lines held before stay as they were");
    std::set<std::wstring> names;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        kvfuzz::Check(names.insert(Key(lines.GetAt(i)->m_strName)).second, "line names are unique");
    if (!ok || kvfuzz::HasUnwritable(path)) return;
    {
        CStdioFileCe out;
        out.Open(ScratchPath().GetString(), "wt");
        lines.vWriteFile(out);
        out.Close();
    }
    CLines again;
    CStdioFileCe back;
    back.Open(ScratchPath().GetString(), "rt");
    kvfuzz::Check(again.bReadFile(back) != FALSE, "the line library reads its own text");
    kvfuzz::Check(kvfuzz::TextOf([&](CStdioFileCe& f) { again.vWriteFile(f); }) ==
                      kvfuzz::TextOf([&](CStdioFileCe& f) { lines.vWriteFile(f); }),
                  "the line library reads back the same");
}

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        Kind{"line", RunLine,
             [](CStdioFileCe& f) {
                 kvfuzz::SeedTwoPointLine(L"Line0001").vWriteFile(f);
                 kvfuzz::SeedAngleLengthLine(L"Line0002").vWriteFile(f);
             }},
        Kind{"lines", RunLines,
             [](CStdioFileCe& f) {
                 CLines lines;
                 FillLines(lines);
                 lines.vWriteFile(f);
             }},
        Plain<CPointPair>("point-pair",
                          [](CPointPair& p) {
                              p = CPointPair(kvfuzz::SeedMeasuredPoint(L"K1"), kvfuzz::SeedGridPoint(L"K1"),
                                             CPointPair::kUseBoth);
                          }),
        Plain<CPointCheck>("point-check",
                           [](CPointCheck& c) {
                               CPointPair pair(kvfuzz::SeedMeasuredPoint(L"K1"), kvfuzz::SeedGridPoint(L"K1"),
                                               CPointPair::kUseHorizontal);
                               c.bAddOnePointPair(pair, 0);
                           }),
        Plain<CTopoOption>("topo-option", [](CTopoOption&) {}),
        Plain<CRapidOption>("rapid-option", [](CRapidOption&) {}),
        Plain<CContOption>("cont-option", [](CContOption&) {}),
        Plain<CObsCtrlOption>("obs-ctrl-option", [](CObsCtrlOption&) {}),
        Record<CVRSRoverConfig>(
            "vrs-rover",
            [] {
                // The record reads its side file when made and writes it when
                // it goes: every run starts without one, so that a run never
                // depends on the runs before it.
                std::remove((kvfuzz::Folder() + "/InnerNet.ini").c_str());
                auto r = std::make_unique<CVRSRoverConfig>();
                r->m_strD = L"mount";
                r->m_strE = L"user";
                return r;
            },
            [] { return std::make_unique<CVRSRoverConfig>(); },
            [](CVRSRoverConfig& r, CStdioFileCe& f) { return r.bGetFromFile(f) ? TRUE : FALSE; },
            [](CVRSRoverConfig& r, CStdioFileCe& f) { r.vWriteFile(f); }),
        Plain<CGPSPoint>("position", [](CGPSPoint& p) { p = kvfuzz::SeedMeasuredPoint(L"P").m_GPSPoint; }),
        Plain<CPointArray>("point", [](CPointArray& p) { p = kvfuzz::SeedMeasuredPoint(L"测点1"); }),
        Plain<CRefPt>("station", [](CRefPt& r) { r = kvfuzz::SeedStation(); }),
        Record<CGPSPointArray>(
            "group",
            [] {
                auto g = std::make_unique<CGPSPointArray>(kvfuzz::SeedStation());
                g->m_PointArray.Add(new CPointArray(kvfuzz::SeedGridPoint(L"G1")));
                return g;
            },
            [] {
                auto g = std::make_unique<CGPSPointArray>(kvfuzz::SeedStation());
                g->m_PointArray.Add(new CPointArray(kvfuzz::SeedGridPoint(L"G1")));
                return g;
            },
            [](CGPSPointArray& g, CStdioFileCe& f) { return g.bReadFile(f); },
            [](CGPSPointArray& g, CStdioFileCe& f) {
                // The group's own records were there before; only those read
                // are written, so that reading them again appends the same.
                CGPSPointArray tail(g.m_RefPt);
                for (INT_PTR i = 1; i < g.GetSize(); ++i) tail.m_PointArray.Add(new CPointArray(*g.GetAt(i)));
                tail.vWriteFile(f);
            }),
        Plain<CAntType>("antenna",
                        [](CAntType& a) {
                            a.strType = L"HX-CSX601A";
                            a.nSurveyTo = CAntType::measureSlant;
                            a.fHeight = 1.8f;
                            a.fH0 = 0.0625f;
                        }),
        Plain<CWorkModeParam>("work-mode", [](CWorkModeParam&) {}),
        Plain<CBaseConfig>("base-config", [](CBaseConfig&) {}),
        Plain<CRoverConfig>("rover-config", [](CRoverConfig&) {}),
    };
    return kinds;
}

void WriteSeeds(const kvfuzz::Seeds& seeds) {
    const auto& kinds = Kinds();
    for (size_t k = 0; k < kinds.size(); ++k)
        seeds.AddInLanguages(kinds[k].name, kinds[k].seed, std::string(1, static_cast<char>(k)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::SeedModeIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = kvfuzz::Setup();
    (void)ready;
    if (size == 0) return 0;
    const auto& kinds = Kinds();
    const Kind& kind = kinds[data[0] % kinds.size()];
    kind.run(kvfuzz::InputFile(data + 1, size - 1));
    return 0;
}
