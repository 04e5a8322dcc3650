// Feeds arbitrary drawings to the design reader (GDAL's DXF driver under
// it). Promises: a drawing read gives stake points or lines with names that
// fit and finite positions; a refused one gives nothing and one line that
// names the file.
#include <cmath>

#include "kvrtk/exchange/dxf_design.h"
#include "kvrtk/exchange/list_fields.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = kvfuzz::Setup();
    (void)ready;
    const CString path = kvfuzz::InputFile(data, size, "design.dxf");
    kvexchange::DesignDrawing drawing;
    std::string error;
    if (kvexchange::bReadDxfDesign(path, 0.01, nullptr, drawing, error)) {
        kvfuzz::Check(!drawing.stakePoints.empty() || !drawing.lines.empty(), "something taken");
        for (const CPointArray& p : drawing.stakePoints) {
            const XYH g = p.m_GPSPoint.XYHGet();
            kvfuzz::Check(kvexchange::bNameFits(p.m_strName), "a stored name");
            kvfuzz::Check(std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.h), "a finite position");
        }
        for (const CLineArray& l : drawing.lines) {
            XYH a, b;
            kvfuzz::Check(l.bGetStartPt(a) && l.bGetEndPt(b), "a two-point line");
            kvfuzz::Check(std::isfinite(a.x) && std::isfinite(b.y), "finite ends");
        }
    } else {
        kvfuzz::Check(drawing.stakePoints.empty() && drawing.lines.empty(), "nothing from a refused drawing");
        kvfuzz::Check(error.find(path.ToUtf8()) == 0 && error.find('\n') == std::string::npos, "one line naming the file");
    }
    return 0;
}
