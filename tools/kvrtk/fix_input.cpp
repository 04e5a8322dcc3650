// Fix-source options of the kvrtk commands.
#include "tools/kvrtk/fix_input.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "kvrtk/platform/comm/gpsd_source.h"
#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/model/fix_point.h"
#include "tools/kvrtk/option_number.h"

namespace kvtool {

namespace {

const OptionRange kFixes{"--fixes", "a whole number of fixes", 1, 1e12};
const OptionRange kTimeout{"--timeout", "a number of seconds", 0, HUGE_VAL, true};

bool bEndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool bLooksLikeAddress(const std::string& s) {
    if (s.empty() || s[0] == '-') return false;
    for (const char* ext : {".rpb", ".trk", ".png", ".RPB", ".TRK", ".PNG"})
        if (bEndsWith(s, ext)) return false;
    return true;
}

}  // namespace

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

const char* FixQualityWord(FixQuality quality) {
    switch (quality) {
        case FixQuality::kRtkFixed: return "fixed";
        case FixQuality::kRtkFloat: return "float";
        case FixQuality::kDgps: return "dgps";
        case FixQuality::kSingle: return "single";
        default: return "none";
    }
}

std::string FixTimeText(const KvGpsFix& fix) {
    if (!fix.bHas(KvGpsFix::kTimeOfDay)) return "-";
    const double t = fix.dUtcSecondsOfDay;
    const int hh = static_cast<int>(t / 3600), mm = static_cast<int>((t - hh * 3600) / 60);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%05.2f", hh, mm, t - hh * 3600 - mm * 60);
    return text;
}

void CompleteFix(KvGpsFix& fix) {
    static bool noted = false;
    if (bFillGeoidSeparation(fix) && !noted) {
        noted = true;
        std::fprintf(stderr, "kvrtk: the receiver gives no geoid separation; ellipsoidal heights use the EGM96 geoid\n");
    }
}

std::string SkippedSummary(const CFixSource& source) {
    if (source.uSkipped() == 0) return "";
    if (const auto* nmea = dynamic_cast<const CNmeaReader*>(&source)) {
        const CNmeaReader::Counts& c = nmea->GetCounts();
        return "skipped sentences: " + std::to_string(c.uSkipped()) + " (" + std::to_string(c.uBadChecksum) +
               " bad checksums, " + std::to_string(c.uBadField) + " broken, " + std::to_string(c.uOverlong) +
               " too long)";
    }
    return "skipped reports: " + std::to_string(source.uSkipped()) + " (position off the globe)";
}

bool TakeFixInput(Args& args, FixInput& input, std::string& error) {
    Args rest;
    bool haveSource = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        if (a == "--nmea") {
            if (haveSource || !value(input.nmeaPath) || input.nmeaPath.empty()) {
                error = "--nmea needs one file, and only one source may be given";
                return false;
            }
            haveSource = true;
        } else if (a == "--gpsd") {
            if (haveSource) {
                error = "only one source may be given";
                return false;
            }
            haveSource = true;
            input.gpsd = true;
            // The address is optional: the next argument is one unless it is
            // an option or one of the files the commands take.
            if (i + 1 < args.size() && bLooksLikeAddress(args[i + 1])) input.gpsdAddress = args[++i];
        } else if (a == "--fixes") {
            std::string text;
            long long n = 0;
            if (!value(text) || !ReadOptionWhole(text, kFixes, n)) {
                error = OptionExpected(kFixes);
                input.valueRefused = true;
                return false;
            }
            input.maxFixes = static_cast<long>(n);
        } else if (a == "--timeout") {
            std::string text;
            if (!value(text) || !ReadOptionNumber(text, kTimeout, input.timeoutSeconds)) {
                error = OptionExpected(kTimeout);
                input.valueRefused = true;
                return false;
            }
        } else {
            rest.push_back(a);
        }
    }
    if (!haveSource) {
        error = "a source is needed: --nmea FILE or --gpsd [HOST[:PORT]]";
        return false;
    }
    args = rest;
    return true;
}

int RefuseFixInput(const FixInput& input, const std::string& error, const Command& cmd) {
    std::fprintf(stderr, "kvrtk: %s\n", error.c_str());
    return input.valueRefused ? 2 : Usage(cmd);
}

int ReadFixes(const FixInput& input, const std::function<void(const KvGpsFix&)>& each, std::string& error,
              std::string& summary, bool* timedOut) {
    if (timedOut) *timedOut = false;
    std::unique_ptr<CFixSource> source;
    if (input.gpsd) {
        std::string host, port;
        if (!CGpsdSource::bParseAddress(input.gpsdAddress, host, port)) {
            error = "not a gpsd address: " + input.gpsdAddress;
            return 1;
        }
        auto gpsd = std::make_unique<CGpsdSource>();
        if (!gpsd->bOpen(host, port)) {
            error = gpsd->strError();
            return 1;
        }
        source = std::move(gpsd);
    } else {
        auto reader = std::make_unique<CNmeaReader>();
        if (!reader->bOpen(input.nmeaPath)) {
            error = reader->strError();
            return 1;
        }
        source = std::move(reader);
    }
    using Clock = std::chrono::steady_clock;
    auto lastFix = Clock::now();
    long count = 0;
    int status = 0;
    KvGpsFix fix;
    bool stopped = false;
    for (;;) {
        if (input.maxFixes > 0 && count >= input.maxFixes) break;
        const FixRead r = source->Next(fix, 200);
        if (r == FixRead::kFix) {
            ++count;
            lastFix = Clock::now();
            CompleteFix(fix);
            each(fix);
            continue;
        }
        if (r == FixRead::kEnd) break;
        if (r == FixRead::kError) {
            error = source->strError();
            status = 1;
            break;
        }
        if (!stopped && std::chrono::duration<double>(Clock::now() - lastFix).count() >= input.timeoutSeconds) {
            // Time is up: the epoch still open is the last fix, as at the end of a file.
            source->vStop();
            stopped = true;
            if (timedOut) *timedOut = true;
        }
    }
    summary = SkippedSummary(*source);
    return status;
}

}  // namespace kvtool
