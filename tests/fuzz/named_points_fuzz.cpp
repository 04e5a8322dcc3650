// Feeds arbitrary bytes to the named-point reader of the map window, then
// draws what was read on a small map: no crash, no hang, at most one point
// per line with three commas, and every point drawn from what is valid.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "kvrtk/views/map_graph.h"
#include "kvrtk/platform/win/win.h"

// Fontconfig's font-fallback cache lives as long as the process; not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string TempPath() {
    char name[] = "/tmp/kvrtk-named-points-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        kvSetMessageSink([](const CString&, const CString&, UINT) { return IDOK; });
        return TempPath();
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<XYHPT> points = {XYHPT(CString(L"before"), 1.0, 2.0, 3.0)};
    if (!CMapGraph::vReadXYHPTArray(path, points)) std::abort();  // the file is there
    // Each point comes from one line that holds at least three commas.
    size_t commas = 0;
    for (size_t i = 0; i < size; ++i) commas += data[i] == ',';
    if (points.size() * 3 > commas) std::abort();
    static CMapGraph map;
    static bool created = map.Create(nullptr, CRect(0, 0, 64, 48));
    if (!created) std::abort();
    map.m_aNamedPts = points;
    map.m_aLineA.assign(points.begin(), points.end());
    map.Redraw(TRUE);
    return 0;
}
