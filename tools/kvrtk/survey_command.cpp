// kvrtk survey: measures a point (topo, rapid, observed control) or a line of
// continuous points with the receiver, under the job's survey option records
// (the command line overrides them for this run), and stores what it
// measured. The job is read first for its options and opened again under its
// write lock for each store, so that a long occupation never keeps other
// programs from the job.
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/model.h"
#include "kvrtk/platform/comm/gpsd_source.h"
#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/survey.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/field_text.h"
#include "tools/kvrtk/fix_input.h"
#include "tools/kvrtk/grid_unit.h"
#include "tools/kvrtk/job_access.h"
#include "tools/kvrtk/option_number.h"

namespace kvtool {

namespace {

constexpr double kDeg = 180.0 / 3.14159265358979323846;

volatile std::sig_atomic_t g_stop = 0;
extern "C" void onStopSignal(int) { g_stop = 1; }

// SIGINT and SIGTERM raise the stop flag for the time of the run; the
// handlers that were there come back afterwards.
class StopSignals {
public:
    // sa is zero-initialised, so sa_flags carries no SA_RESTART and the mask is emptied
    // explicitly; the previous dispositions of both signals are saved into m_int and m_term for
    // the destructor.
    StopSignals() {
        struct sigaction sa{};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &m_int);
        sigaction(SIGTERM, &sa, &m_term);
    }
    // Puts back exactly the handlers saved by the constructor, so the stop flag is raised only
    // while an instance is alive, that is, only during RunSurvey.
    ~StopSignals() {
        sigaction(SIGINT, &m_int, nullptr);
        sigaction(SIGTERM, &m_term, nullptr);
    }
    // Copying is refused because two instances would each restore the saved handlers, and the
    // second restore could undo a later change.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction m_int{}, m_term{};
};

// Each range carries the option's name and a description of what it takes, which BadOption prints
// when ReadOptionNumber rejects a word; the two numbers are the accepted bounds.
const OptionRange kAntennaHeight{"--antenna-height", "a height in metres", 0.0, 100.0};
const OptionRange kTime{"--time", "a number of seconds", 0.0, 86400.0, true};
const OptionRange kEpochs{"--epochs", "a number of epochs", 1, 1000000, false, true};
const OptionRange kHPrecision{"--h-precision", "a precision in metres", 0.0, 1000.0, true};
const OptionRange kVPrecision{"--v-precision", "a precision in metres", 0.0, 1000.0, true};
const OptionRange kTimeout{"--timeout", "a number of seconds", 0.0, 1e6, true};

// Filled by parseArgs. Each has* flag marks a value given on the command line, and applyOverrides
// copies only those onto the job's settings; unflagged numbers stay 0 and are ignored.
struct Options {
    bool told = false;  // parseArgs has said what was wrong
    std::string job, name, nmea, gpsd, code;
    bool useGpsd = false;
    SurveyMethod method = SurveyMethod::kTopo;
    bool hasAntenna = false, hasTime = false, hasEpochs = false, hasH = false, hasV = false;
    double antenna = 0, time = 0, h = 0, v = 0, timeout = 0;
    long epochs = 0;
    int solution = 0;  // 1 fixed only, -1 any solution, 0 the job's setting
};

// Options may come in any order around the two positional words, JOB then NAME. False means a
// usage error; when o.told is also set, a message naming the option has already been printed, so
// the caller exits with 2 instead of printing usage.
bool parseArgs(const Args& args, Options& o) {
    int sources = 0, positional = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        // Takes the following argument into v and advances i past it; false when the option is the
        // last word.
        auto value = [&]() {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        // A number that cannot be read names its option and range.
        auto number = [&](double& out, const OptionRange& range) {
            if (value() && ReadOptionNumber(v, range, out)) return true;
            BadOption(range);
            o.told = true;
            return false;
        };
        if (a == "--nmea") {
            if (!value()) return false;
            o.nmea = v, ++sources;
        } else if (a == "--gpsd") {
            o.useGpsd = true, ++sources;
            // The host is optional. The next word is taken as HOST only when it does not start
            // with "--" and JOB and NAME were already seen. So "job.rpb P1 --gpsd h:2947" sets
            // o.gpsd, while "--gpsd job.rpb P1" leaves it empty and job.rpb is read as JOB.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0 && positional >= 2) o.gpsd = args[++i];
        } else if (a == "--method") {
            if (!value() || !bSurveyMethodFromName(v, o.method)) return false;
        } else if (a == "--code") {
            if (!value()) return false;
            o.code = v;
        } else if (a == "--antenna-height") {
            if (!number(o.antenna, kAntennaHeight)) return false;
            o.hasAntenna = true;
        } else if (a == "--time") {
            if (!number(o.time, kTime)) return false;
            o.hasTime = true;
        } else if (a == "--epochs") {
            // Read as a double and truncated. The range keeps it between 1 and 1000000, so it fits
            // both long here and the int cast in applyOverrides.
            double epochs = 0;
            if (!number(epochs, kEpochs)) return false;
            o.epochs = static_cast<long>(epochs);
            o.hasEpochs = true;
        } else if (a == "--h-precision") {
            if (!number(o.h, kHPrecision)) return false;
            o.hasH = true;
        } else if (a == "--v-precision") {
            if (!number(o.v, kVPrecision)) return false;
            o.hasV = true;
        } else if (a == "--fixed-only" || a == "--any-solution") {
            const int s = a == "--fixed-only" ? 1 : -1;
            // Repeating the same flag is accepted; giving --fixed-only together with
            // --any-solution is a usage error.
            if (o.solution != 0 && o.solution != s) return false;
            o.solution = s;
        } else if (a == "--timeout") {
            // No has-flag: the value goes straight to the run control in RunSurveyCommand, and 0
            // is what it gets when the option is absent.
            if (!number(o.timeout, kTimeout)) return false;
        } else if (a.rfind("--", 0) == 0) {
            return false;
        } else if (positional == 0) {
            o.job = a, ++positional;
        } else if (positional == 1) {
            o.name = a, ++positional;
        } else {
            return false;
        }
    }
    // Exactly one source is required, so two --nmea options, or --nmea with --gpsd, are refused.
    if (positional != 2 || o.name.empty() || sources != 1) return false;
    if (o.hasTime && o.hasEpochs) return false;
    // An occupation length only makes sense for methods that occupy a mark, so --time or --epochs
    // with rapid or continuous is a usage error.
    const bool occupies = o.method == SurveyMethod::kTopo || o.method == SurveyMethod::kControl;
    if ((o.hasTime || o.hasEpochs) && !occupies) return false;
    return true;
}

void applyOverrides(const Options& o, SurveySettings& s) {
    if (o.hasAntenna) s.antenna.vSetHeight(static_cast<float>(o.antenna));
    if (o.hasTime) s.occupySeconds = o.time;
    // occupySeconds is cleared because describe, and presumably the session, read a positive time
    // ahead of the epoch count; an --epochs override must win over the job's occupation time.
    if (o.hasEpochs) s.occupySeconds = 0.0, s.epochs = static_cast<int>(o.epochs);
    if (o.hasH) s.hPrecision = o.h;
    if (o.hasV) s.vPrecision = o.v;
    // 1 forces fixed only and -1 allows any solution; 0 keeps the job's own flag.
    if (o.solution != 0) s.fixedOnly = o.solution > 0;
}

// Builds the header text, e.g. for topo with occupySeconds 5: "5 s, precision h 0.020 m v 0.030 m,
// RTK fixed only, antenna 1.800 m". Continuous shows its two tolerances instead of an occupation
// length.
std::string describe(const SurveySettings& s) {
    char text[256];
    std::string what;
    if (s.method == SurveyMethod::kContinuous)
        std::snprintf(text, sizeof text, "every %.3f m (h) or %.3f m (v)", s.hTolerance, s.vTolerance);
    else if (s.occupySeconds > 0.0)
        std::snprintf(text, sizeof text, "%g s", s.occupySeconds);
    else
        std::snprintf(text, sizeof text, "%d epoch%s", s.epochs, s.epochs == 1 ? "" : "s");
    what = text;
    std::snprintf(text, sizeof text, ", precision h %.3f m v %.3f m, %s, antenna %.3f m", s.hPrecision, s.vPrecision,
                  s.fixedOnly ? "RTK fixed only" : "any solution", s.antenna.dGetAntHeight());
    return what + text;
}

// Lists only the non-zero drop counts, in the fixed order of the verdicts below, as " (n name, m
// name)". The result is empty when nothing was dropped, so callers can append it unconditionally.
std::string droppedText(const CSurveySession& session) {
    std::string list;
    for (EpochVerdict v : {EpochVerdict::kNoPosition, EpochVerdict::kNoHeight, EpochVerdict::kNoTime,
                           EpochVerdict::kNotFixed, EpochVerdict::kNoPrecision, EpochVerdict::kOverLimit,
                           EpochVerdict::kOutlier}) {
        const int n = session.nDropped(v);
        if (n == 0) continue;
        list += (list.empty() ? "" : ", ") + std::to_string(n) + " " + strEpochVerdictName(v);
    }
    return list.empty() ? "" : " (" + list + ")";
}

// The stored point, as the job gives it back.
void printPoint(CRTKDoc& doc, const SurveyPoint& p, const CSurveySession& session, bool perPoint) {
    // x and y are printed in the job's grid unit, with the unit named when it is not metres; h is
    // always printed as stored.
    const GridUnit unit = GridUnitOf(doc);
    // bComShiftPar runs on a copy of the point's station and reports the parameters it replaced.
    // The grid coordinates are read between that call and SetShiftPar, so the earlier parameters
    // are back in place once the point is printed.
    CRefPt station = p.station;
    XYH previous;
    const BOOL shifted = station.bComShiftPar(&previous);
    const XYH grid = p.point.m_GPSPoint.XYHGet();
    if (shifted) SetShiftPar(previous);
    const std::string name = EscapeField(p.point.m_strName.ToUtf8());
    std::printf("point %s %s\n", name.c_str(), p.point.strGetPointTypeEng().ToUtf8().c_str());
    std::printf("grid x y h: %.3f %.3f %.3f%s\n", unit.Show(grid.x), unit.Show(grid.y), grid.h,
                unit.bMetre() ? "" : (" (x, y in " + unit.name + ")").c_str());
    std::printf("wgs84 lat lon h: %.9f %.9f %.4f\n", p.wgs84.B * kDeg, p.wgs84.L * kDeg, p.wgs84.H);
    // The precision shown is the larger of the receiver's stated value and the scatter of the
    // counted epochs, labelled "scatter" on the side where the scatter won.
    std::printf("precision h v: %.4f %.4f (h %s, v %s)\n", std::max(p.statedH, p.scatterH),
                std::max(p.statedV, p.scatterV), p.hFromScatter ? "scatter" : strPrecisionSourceName(p.source),
                p.vFromScatter ? "scatter" : strPrecisionSourceName(p.source));
    // For continuous points the per-point epoch counts are left out; the run's totals are printed
    // at the end instead.
    if (!perPoint)
        std::printf("epochs used %d dropped %d%s\n", p.used, p.dropped, droppedText(session).c_str());
    std::printf("station %s\n", p.hasStation ? p.station.m_strBaseID.ToUtf8().c_str() : "-");
    std::fflush(stdout);
}

// Stores the point under the job's write lock, reading the job again so that
// nothing another program wrote meanwhile is undone. With `countUp`, a name
// in use moves on to the next free name (continuous points).
bool storePoint(const Options& o, const SurveySettings& s, const CSurveySession& session, SurveyPoint& p,
                std::string& name, bool countUp, std::string& error) {
    // The lock is taken before the job is read again, so the read, the name choice and the write
    // all happen under it; it is released when `lock` leaves scope on every return.
    JobWriteLock lock;
    if (!lock.Take(o.job, error)) return false;
    std::unique_ptr<CRTKDoc> doc = OpenJob(o.job, error);
    if (!doc) return false;
    CString wide = CString::FromUtf8(name);
    // Name counting is done only for continuous points and only when same-name storage is off. It
    // stops after 100000 steps, after which bStoreSurveyPoint decides on whatever name is then in
    // use.
    if (countUp && !s.sameNameBeside)
        for (int tries = 0; doc->m_pGPSPoints->bExistPoint(wide) && tries < 100000; ++tries)
            wide = strIncName(wide, 1);
    p.point.m_strName = wide;
    p.point.m_strCode = CString::FromUtf8(o.code);
    const bool stored = ChangeJob(*doc, o.job, [&](std::string& why) {
        if (!bStoreSurveyPoint(*doc->m_pGPSPoints, p, s.sameNameBeside, why)) {
            // A duplicate-name message is passed through as it is; any other store error is
            // prefixed with the job path.
            if (why.find("already in the job") == std::string::npos) why = o.job + ": " + why;
            return false;
        }
        doc->m_strLastPtName = wide;
        return true;
    }, error);
    if (!stored) return false;
    // The name actually stored is handed back, so the next continuous point counts up from it
    // rather than from the requested name.
    name = wide.ToUtf8();
    printPoint(*doc, p, session, countUp);
    return true;
}

int RunSurveyCommand(const Args& args) {
    const Command& cmd = CommandNamed("survey");
    Options o;
    // Exit status 2 when parseArgs already named the bad option, otherwise the usage text.
    if (!parseArgs(args, o)) return o.told ? 2 : Usage(cmd);
    std::string host, port;
    if (o.useGpsd && !CGpsdSource::bParseAddress(o.gpsd, host, port)) return Usage(cmd);

    std::string error;
    SurveySettings s;
    {
        std::unique_ptr<CRTKDoc> doc = OpenJob(o.job, error, JobUse::Read);
        if (!doc) return Fail(error);
        s = SurveySettings::FromJob(*doc, o.method);
        applyOverrides(o, s);
        const std::string bad = s.strCheck();
        if (!bad.empty()) return Fail(bad);
        // The duplicate-name check is done early for single-point methods so a long occupation is
        // not wasted. Continuous points count up instead, and storePoint checks again under the
        // lock.
        if (o.method != SurveyMethod::kContinuous && !s.sameNameBeside &&
            doc->m_pGPSPoints->bExistPoint(CString::FromUtf8(o.name)))
            return Fail("a point named \"" + EchoOf(o.name) + "\" is already in the job");
    }

    CNmeaReader nmea;
    CGpsdSource gpsd;
    // Both sources live for the whole run; the reference picks the one that was opened below.
    CFixSource& reader = o.useGpsd ? static_cast<CFixSource&>(gpsd) : nmea;
    const std::string source = o.useGpsd ? "gpsd " + host + ":" + port : o.nmea;
    if (o.useGpsd ? !gpsd.bOpen(host, port) : !nmea.bOpen(o.nmea)) return Fail(source + ": " + reader.strError());

    std::printf("# survey %s %s: %s\n", EscapeField(o.name).c_str(), strSurveyMethodName(s.method),
                describe(s).c_str());
    std::printf("# time quality verdict h-precision v-precision source\n");
    // The progress counter is written only to a terminal, with "\r" overwriting the same line on
    // each epoch.
    const bool progress = ::isatty(STDERR_FILENO) != 0;
    CSurveySession session(s);
    SurveyRunControl control;
    control.timeoutSeconds = o.timeout;
    control.stop = &g_stop;
    control.prepare = CompleteFix;
    control.onEpoch = [&](const KvGpsFix& fix, const EpochReport& r) {
        std::printf("%s %s %s", FixTimeText(fix).c_str(), FixQualityWord(fix.quality), strEpochVerdictName(r.verdict));
        if (r.source != PrecisionSource::kNone)
            std::printf(" %.4f %.4f %s\n", r.hPrecision, r.vPrecision, strPrecisionSourceName(r.source));
        else
            std::printf(" - - -\n");
        // Flushed on every epoch when reading gpsd, so a live run shows each line as it arrives.
        if (o.useGpsd) std::fflush(stdout);
        if (progress) std::fprintf(stderr, "\r%d counted, %d dropped ", r.counted, r.dropped);
    };
    std::string name = o.name;
    int stored = 0;
    std::string storeError;
    // Called for each continuous point. The first uses NAME as given, and each later one starts
    // one step past the last stored name. Returning false with `why` ends the run as a store
    // failure.
    control.onPoint = [&](SurveyPoint& p, std::string& why) {
        if (stored > 0) name = strIncName(CString::FromUtf8(name), 1).ToUtf8();
        if (!storePoint(o, s, session, p, name, true, why)) return false;
        ++stored;
        return true;
    };
    // Cleared before the handlers are installed, so a stop raised earlier in the process does not
    // end this run.
    g_stop = 0;
    SurveyEnd end;
    std::string why;
    {
        StopSignals signals;
        end = RunSurvey(reader, session, control, why);
    }
    if (progress) std::fprintf(stderr, "\n");
    std::fflush(stdout);
    const std::string skipped = SkippedSummary(reader);
    if (!skipped.empty()) std::fprintf(stderr, "kvrtk: %s\n", skipped.c_str());
    if (end == SurveyEnd::kSourceError) return Fail(source + ": " + why);
    // The note tells the user that earlier continuous points stay in the job even though a later
    // one failed.
    if (end == SurveyEnd::kStoreFailed) return Fail(why + (stored ? "; the points before it are stored" : ""));
    const std::string after = end == SurveyEnd::kTimeout ? " (stopped after " + SecondsText(o.timeout) + " s without a fix)"
                              : end == SurveyEnd::kStopped ? " (stopped by a signal)"
                                                           : "";

    // A continuous run succeeds if at least one point was stored, whether it ended by the source,
    // a timeout or a signal.
    if (s.method == SurveyMethod::kContinuous) {
        std::printf("points stored: %d of %d epochs%s\n", stored, session.nEpochs(), droppedText(session).c_str());
        if (stored > 0) return 0;
        SurveyPoint none;
        // bFinish is called on a throwaway point only to obtain a reason; if it succeeds or gives
        // no reason, "no point" is reported.
        if (session.bFinish(none, why) || why.empty()) why = "no point";
        return Fail(why + after + "; the job is unchanged");
    }
    // For single-point methods a signal discards the partial occupation rather than storing a
    // point from fewer epochs.
    if (end == SurveyEnd::kStopped) return Fail("stopped by a signal before the occupation was complete; the job is unchanged");
    SurveyPoint p;
    if (!session.bFinish(p, why)) return Fail(why + after + "; the job is unchanged");
    // countUp is false, so NAME is stored as given and a duplicate is refused unless same-name
    // storage is on.
    if (!storePoint(o, s, session, p, name, false, error)) return Fail(error);
    return 0;
}

const CommandRegistration reg(
        {"survey",
         "kvrtk survey JOB.rpb NAME (--nmea FILE | --gpsd [HOST[:PORT]]) [--method topo|rapid|control|continuous]\n"
         "             [--code C] [--antenna-height M] [--time S | --epochs N] [--h-precision M]\n"
         "             [--v-precision M] [--fixed-only | --any-solution] [--timeout S]",
         "Measures a point with the receiver and stores it in the job: the method's rules come\n"
         "from the job's survey options (`kvrtk options`); the options below override them for\n"
         "this run only. Fixes come from NMEA 0183 (--nmea: a log file, a pipe or a serial\n"
         "device) or from a running gpsd (--gpsd, default 127.0.0.1:2947; its HOST is taken\n"
         "when --gpsd follows JOB.rpb and NAME).\n"
         "\n"
         "Methods:\n"
         "  topo        (Topo point, the default) occupies for the topo option's occupation time\n"
         "              (or its auto point step as an epoch count when the time is 0)\n"
         "  rapid       (Rapid point) one epoch within the rapid option's precision limits\n"
         "  control     (Observed point) the observed-control option's number of epochs\n"
         "  continuous  (Continuous points) a point each time the position has moved the\n"
         "              continuous option's horizontal or vertical tolerance, named NAME and\n"
         "              counted up from it (names in use are passed over); ends with the\n"
         "              source, on --timeout, or on SIGINT/SIGTERM, keeping every point stored\n"
         "An epoch counts when it has a position and a height, is RTK fixed (fixed only), and\n"
         "its precision is within the limits: the receiver's GST sigmas, else HDOP/VDOP times\n"
         "a nominal range error of the solution (RTK fixed 0.01 m, float 0.25 m, DGPS 0.5 m,\n"
         "single 2.5 m), else HDOP with twice that vertically. Once three epochs count, an\n"
         "epoch farther than three limits from the median of the latest 32 is an outlier. The\n"
         "point is the mean of the counted epochs (Earth-centred), lowered by the antenna\n"
         "height to the mark; its precision the larger of the receiver's and the scatter.\n"
         "\n"
         "Output: two lines starting with \"#\", then one line per epoch (UTC time, quality,\n"
         "counted / point / not moved or why it was dropped, horizontal and vertical precision,\n"
         "their source), then the stored point: name and type, grid x y h, WGS-84 latitude,\n"
         "longitude (degrees) and height of the mark, precision stored and where it came from,\n"
         "epochs used and dropped, reference station (the station ID of the corrections; the\n"
         "point joins that station's group).\n"
         KVRTK_FIX_HEIGHT_HELP "\n"
         "\n"
         "--code C             the point code\n"
         "--antenna-height M   antenna height (0 to 100 m), measured as the job's antenna says\n"
         "--time S | --epochs N  occupation (topo, control)\n"
         "--h-precision M --v-precision M  precision limits of an epoch\n"
         "--fixed-only | --any-solution   count only RTK fixed epochs, or any solution\n"
         "--timeout S          ends the run after S seconds without a fix\n"
         "A name already in the job is refused unless the topo option's same-name flag is set\n"
         "(then the point is stored beside it). Exit status 1, with the reason and the job\n"
         "unchanged, when no point could be stored.",
         RunSurveyCommand, 165});

}  // namespace

}  // namespace kvtool
