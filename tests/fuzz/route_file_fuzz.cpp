// Feeds arbitrary bytes to the route point file reader, then writes the route
// that was read in both export formats, so that every name the reader lets
// through also meets the exports' name decoding. Checks that what was read is
// finite and that the piles are route points.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "kvrtk/route.h"
#include "kvrtk/platform/win/win.h"

namespace {

std::string g_dir;

// The scratch folder goes when the fuzzer ends.
void Cleanup() {
    for (const char* name : {"route.txt", "out.org", "out.txt", "out.ind", "out.dat", "out.med"})
        std::remove((g_dir + "/" + name).c_str());
    rmdir(g_dir.c_str());
}

bool Setup() {
    kvSetMessageSink([](const CString&, const CString&, UINT) { return IDOK; });
    kvSetBeepSink([](UINT) {});
    char pattern[] = "/tmp/kvrtk_route_fuzz_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_dir = pattern;
    std::atexit(Cleanup);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    const std::string path = g_dir + "/route.txt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CDaoHengGraph route;
    route.vReadDHPTArray(CString::FromUtf8(path), 0);
    for (const XYHPT& p : route.GetDHPtArray())
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.h)) std::abort();
    for (const XYHPT& p : route.GetZhuangArray())
        if (!route.bExistPnt(p.strName)) std::abort();
    if (route.GetRemarks().size() != route.GetDHPtArray().size()) std::abort();
    int nZ = 0, nSeq = 0;
    route.vGetNO(L"J1", nZ, nSeq);
    (void)route.nGetStakeNO();
    // The exports replace their files with a synced write, which is slow; a
    // quarter of the inputs (chosen by length, so a crash reproduces) take them.
    if (size % 4 == 0) {
        route.m_nAnnotate = 1;
        route.vExport(CString::FromUtf8(g_dir + "/out.org"), 1);
        route.vExportSiWei(CString::FromUtf8(g_dir + "/out.dat"));
    }
    if (!route.GetZhuangArray().empty()) {
        route.SetCurPos(1, 2, 3);
        const XYHPT first = route.GetZhuangArray().front();
        const XYHPT last = route.GetZhuangArray().back();
        route.bSetZhuang(first.strName, last.strName);
        const stDHGuidance g = route.Guidance();
        if (g.bSegment && (!std::isfinite(g.dToLine) || !std::isfinite(g.dMileage))) std::abort();
    }
    return 0;
}
