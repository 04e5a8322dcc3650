// Feeds arbitrary bytes as a track file to the track reader; every point it
// gives back must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "kvrtk/support/save_track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/kvrtk_track_fuzz_" + std::to_string(::getpid()) + ".trk";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<XYH> points;
    CSaveTrack::vReadXYHArray(CString::FromUtf8(path), points);
    for (const XYH& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.h)) std::abort();
    std::remove(path.c_str());
    return 0;
}
