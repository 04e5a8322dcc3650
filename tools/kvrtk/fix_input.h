// The fix source of the commands that read a receiver: "--nmea FILE" (a log
// file, a FIFO, a serial device, or "-" for standard input) or "--gpsd
// [HOST[:PORT]]" (a running gpsd, 127.0.0.1:2947 unless named), with
// "--fixes N" (stop after N fixes) and "--timeout SECONDS" (stop after so
// long without a fix; 5 unless given).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "kvrtk/platform/comm/gps_fix.h"
#include "tools/kvrtk/commands.h"

namespace kvtool {

struct FixInput {
    std::string nmeaPath;
    bool gpsd = false;
    std::string gpsdAddress;
    long maxFixes = -1;
    double timeoutSeconds = 5.0;
    bool valueRefused = false;  // TakeFixInput refused the number of --fixes or --timeout
};

// Takes the fix-source options out of args (the rest stays, in order);
// false with the reason on bad or missing options.
bool TakeFixInput(Args& args, FixInput& input, std::string& error);

// What a command does when TakeFixInput refused its options: prints the
// reason, then the synopsis unless the reason is a refused number (that line
// says all), and returns 2.
int RefuseFixInput(const FixInput& input, const std::string& error, const Command& cmd);

// Opens the source and hands each fix to `each`; stops at the end of the
// source, after the fix count, or after the time-out (the epoch still being
// gathered then comes as the last fix). Every fix has been through
// CompleteFix. Returns 0, or 1 with the reason in `error` (a source that
// cannot be opened or that failed). `summary` receives the counts of skipped
// sentences or reports, if any; `timedOut` (when given) tells whether the
// time-out ended the reading.
int ReadFixes(const FixInput& input, const std::function<void(const KvGpsFix&)>& each, std::string& error,
              std::string& summary, bool* timedOut = nullptr);

// A fix whose receiver gave the height above sea level without the geoid
// separation gets the EGM96 separation; the first such fix of the run is
// noted once on stderr.
void CompleteFix(KvGpsFix& fix);

// "skipped sentences: N (...)" for an NMEA source, "skipped reports: N
// (position off the globe)" for gpsd; empty when nothing was skipped.
std::string SkippedSummary(const CFixSource& source);

// Seconds for a message: "5", "0.5".
std::string SecondsText(double seconds);

// The words of a printed fix row: the quality ("fixed", "float", "dgps",
// "single", "none") and the UTC time of day ("hh:mm:ss.ss", or "-" untimed).
const char* FixQualityWord(FixQuality quality);
std::string FixTimeText(const KvGpsFix& fix);

// The --help sentences shared by the commands that print or store fix heights.
#define KVRTK_FIX_HEIGHT_HELP                                                                              \
    "Heights are ellipsoidal (WGS-84): the receiver's height above sea level plus its geoid\n"             \
    "separation, or plus the EGM96 separation when the receiver leaves that out (said once\n"              \
    "on stderr)."

}  // namespace kvtool
