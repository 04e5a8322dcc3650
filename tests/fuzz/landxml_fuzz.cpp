// Feeds arbitrary documents to the LandXML point reader. Promises: a
// document with a type declaration is never read; a document read gives
// named points at finite positions; a refused one gives no point and one
// line that names the file.
#include <cmath>
#include <string>

#include "kvrtk/exchange/landxml.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = kvfuzz::Setup();
    (void)ready;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<CPointArray> points;
    std::string error;
    if (kvexchange::bReadLandXml(bytes, "fuzz.xml", 0, points, error)) {
        kvfuzz::Check(bytes.find("<!DOCTYPE") == std::string::npos, "no document type declaration read");
        for (const CPointArray& p : points) {
            const XYH g = p.m_GPSPoint.XYHGet();
            kvfuzz::Check(!p.m_strName.IsEmpty(), "a named point");
            kvfuzz::Check(std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.h), "a finite position");
        }
    } else {
        kvfuzz::Check(points.empty(), "nothing from a refused document");
        kvfuzz::Check(error.rfind("fuzz.xml", 0) == 0 && error.find('\n') == std::string::npos, "one line naming the file");
    }
    return 0;
}
