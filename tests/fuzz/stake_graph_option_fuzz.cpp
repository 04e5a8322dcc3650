// Feeds arbitrary bytes to the reader of the road window's option file
// beside the program ("StakeGraphOption.ini"): whatever the file holds, the
// record ends up with a finite, non-negative tolerance, and the file it
// writes back reads again as the same values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kvrtk/stakeout.h"
#include "kvrtk/platform/win/win.h"

namespace {

std::string Setup() {
    char tmpl[] = "/tmp/kvrtk-fuzz-stakeopt-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) std::abort();
    kvSetProgramFolder(CString::FromUtf8(dir));
    return std::string(dir) + "/StakeGraphOption.ini";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = Setup();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    double tolerance = 0;
    BYTE a = 0, flags = 0, b = 0;
    {
        CStakeGraphOption option;
        if (!std::isfinite(option.m_dTolerance) || option.m_dTolerance < 0) std::abort();
        tolerance = option.m_dTolerance, a = option.m_byA, flags = option.m_byFlags, b = option.m_byB;
    }  // written back here
    CStakeGraphOption again;
    // The file keeps three decimals of the tolerance, rounded as "%.3f"
    // rounds the stored binary value (0.1215 is a little below the half).
    char kept[512];
    std::snprintf(kept, sizeof kept, "%.3f", tolerance);
    if (std::fabs(again.m_dTolerance - std::strtod(kept, nullptr)) > 1e-9 && tolerance < 1e15) std::abort();
    if (again.m_byA != a || again.m_byFlags != flags || again.m_byB != b) std::abort();
    return 0;
}
