// Quake-line file: arbitrary bytes imported into a quake line that already
// holds a line and a point. A file that fails (empty, or a first line that is
// not a line sentence of type 1 or 2 with numbers where numbers belong)
// leaves the line and its points as they were; one that succeeds holds only
// points with finite coordinates.
#include <cmath>

#include "fuzz_support.h"
#include "seed_records.h"

namespace {

void FillStart(CQuakLine& quake) {
    static_cast<CLineArray&>(quake) = kvfuzz::SeedTwoPointLine(L"OLD");
    XYHPT pt;
    pt.strName = L"KEEP";
    pt.x = 1;
    pt.y = 2;
    pt.h = 3;
    quake.m_PtArray.Add(pt);
}

void WriteSeeds(const kvfuzz::Seeds& seeds) {
    // The line sentence of each kind, cut to the quake file's eight fields,
    // followed by named points.
    const char* points = "@观测点1,3021410.5,512011.25,10.1\r\n@P2,3021420.5,512021.25,10.2\r\n@bad,x,1,2\r\n";
    seeds.Add("quake-two-point", "@F1,1,3021400.000,512000.000,10.000,3021500.000,512100.000,11.000\r\n" +
                                     std::string(points));
    seeds.Add("quake-angle-length", "@斷層線2,2,3021400,512000,10,45.3000,150,-0.0130\n" + std::string(points));
    seeds.Add("quake-bad-end", "@F1,1,3021400,512000,10,x,512100,11\r\n");
    seeds.Add("quake-type-3", "@F1,3,3021400,512000,10,3021500,512100,11\r\n@P,1,2,3\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::SeedModeIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = kvfuzz::Setup();
    (void)ready;
    CQuakLine quake;
    FillStart(quake);
    const std::vector<BYTE> before = kvfuzz::Bytes(quake);
    if (!quake.bImport(kvfuzz::InputFile(data, size))) {
        kvfuzz::Check(kvfuzz::Bytes(quake) == before, "a failed import leaves the line as it was");
        kvfuzz::Check(quake.m_PtArray.GetSize() == 1 && quake.m_PtArray[0].strName == CString(L"KEEP"),
                      "a failed import leaves the points as they were");
        return 0;
    }
    for (INT_PTR i = 0; i < quake.m_PtArray.GetSize(); ++i) {
        const XYHPT& pt = quake.m_PtArray[i];
        kvfuzz::Check(std::isfinite(pt.x) && std::isfinite(pt.y) && std::isfinite(pt.h), "points are finite");
    }
    return 0;
}
