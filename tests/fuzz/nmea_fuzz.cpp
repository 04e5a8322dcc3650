// Feeds arbitrary bytes to the NMEA reader, in two pieces split where the
// first byte says, and checks that every fix it gives is sound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kvrtk/platform/comm/nmea_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CNmeaReader reader;
    const char* text = reinterpret_cast<const char*>(data);
    const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
    reader.vFeed(text, split);
    reader.vFeed(text + split, size - split);
    reader.vEndOfInput();
    KvGpsFix fix;
    while (reader.bPopFix(fix)) {
        if (fix.bHas(KvGpsFix::kPosition) &&
            (!std::isfinite(fix.dLat) || !std::isfinite(fix.dLon) || std::fabs(fix.dLat) > 1.5708 ||
             std::fabs(fix.dLon) > 3.1416))
            std::abort();
        if (fix.bHasGpsTime() && (fix.dSecondsOfWeek < 0 || fix.dSecondsOfWeek >= 604800.0)) std::abort();
        // A height needs the height above sea level it was made from.
        if (fix.bHas(KvGpsFix::kHeight) &&
            (!fix.bHas(KvGpsFix::kAltitude) || !std::isfinite(fix.dHeight) ||
             fix.dHeight != fix.dAltitude + fix.dGeoidSep))
            std::abort();
    }
    return 0;
}
