// Feeds arbitrary bytes as a track file to both track readers; every point
// they give back must be finite, the whole-file reader either reads to the end
// or names a line, and what it read before stopping is what the lenient
// reader keeps too.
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
    std::vector<XYH> whole;
    int badLine = -1;
    std::string reason;
    const BOOL ok = CSaveTrack::bReadTrackFile(CString::FromUtf8(path), whole, badLine, reason);
    if (ok ? badLine != 0 || !reason.empty() : badLine <= 0 || reason.empty()) std::abort();
    if (whole.size() > points.size()) std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (whole[i].x != points[i].x || whole[i].y != points[i].y || whole[i].h != points[i].h) std::abort();
    std::remove(path.c_str());
    return 0;
}
