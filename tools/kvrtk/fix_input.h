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
};

// Takes the fix-source options out of args (the rest stays, in order);
// false with the reason on bad or missing options.
bool TakeFixInput(Args& args, FixInput& input, std::string& error);

// Opens the source and hands each fix to `each`; stops at the end of the
// source, after the fix count, or after the time-out. Returns 0, or 1 with
// the reason in `error` (a source that cannot be opened or that failed).
// `summary` receives the reader's counts of skipped sentences, if any.
int ReadFixes(const FixInput& input, const std::function<void(const KvGpsFix&)>& each, std::string& error,
              std::string& summary);

}  // namespace kvtool
