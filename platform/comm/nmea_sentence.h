// Decoding of one NMEA 0183 sentence whose framing and checksum have been
// checked: the address field names the type, the other fields give the part
// of a fix that the sentence carries. Every field is checked; one broken field
// makes the whole sentence broken, so nothing of it reaches a fix.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kvrtk/platform/comm/gps_fix.h"

KVRTK_API_BEGIN

enum class NmeaKind { kGga, kRmc, kGst, kGsa, kVtg, kGns, kGll, kOther, kBroken };

struct NmeaPart {
    KvGpsFix fix;         // the values of this sentence, with their presence bits
    long long timeMs = -1;  // UTC time of day in milliseconds; -1 when the sentence has none
    // The sentence states the solution quality in fix.quality (a GGA with an
    // empty quality field, GST, GSA and VTG do not).
    bool qualityKnown = false;
};

// Most fields a sentence may have; one more makes it broken.
constexpr std::size_t kMaxNmeaFields = 40;

// `body` is the text between "$" and "*" (or the line end): "GPGGA,...".
// `part` must be freshly made: only what the sentence carries is written.
NmeaKind DecodeNmeaSentence(std::string_view body, NmeaPart& part);
// The same with the commas of `body` already found (while framing): their
// offsets in `body`, in order, `count` of them. Only the first
// kMaxNmeaFields offsets are read; a larger count makes the sentence broken.
NmeaKind DecodeNmeaSentence(std::string_view body, const std::uint32_t* commas, std::size_t count, NmeaPart& part);

KVRTK_API_END
