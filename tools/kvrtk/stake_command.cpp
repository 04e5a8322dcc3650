// kvrtk stake: replays a stakeout from a receiver. Every fix goes to the
// guidance window of the chosen target, one line of guidance is printed per
// fix, the window's picture can be written per fix, and the last RTK fixed
// position can be stored in the job as a staked point with its stake error.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "kvrtk/platform/comm/gpsd_source.h"
#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/exchange/list_fields.h"
#include "kvrtk/job.h"
#include "kvrtk/model.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/support.h"
#include "kvrtk/model/fix_point.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/fix_input.h"
#include "tools/kvrtk/grid_unit.h"
#include "tools/kvrtk/job_access.h"
#include "tools/kvrtk/option_number.h"
#include "tools/kvrtk/stake_targets.h"

namespace kvtool {

namespace {

constexpr double kDeg = 180.0 / 3.14159265358979323846;

const OptionRange kStation{"--station", "a station in the job's grid unit"};
const OptionRange kOffset{"--offset", "an offset in the job's grid unit"};
const OptionRange kSize{"--size", "WIDTHxHEIGHT", 16, 4096};
const OptionRange kTimeout{"--timeout", "a number of seconds", 0, HUGE_VAL, true};

struct Options {
    std::string job, nmea, gpsd, frames, record;
    bool useGpsd = false;
    bool told = false;   // parseArgs has said what was wrong
    double timeout = 0;  // seconds without a fix that end the run; 0: wait for the source to end
    StakeTargetChoice target;
};

// Reads the arguments; false for bad usage (message already printed when it helps).
bool parseArgs(const Args& args, Options& o) {
    // A number that cannot be read names its option and range.
    auto refuse = [&o](const OptionRange& range) {
        BadOption(range);
        o.told = true;
        return false;
    };
    auto number = [&](const OptionRange& range, bool given, const std::string& text, double& out) {
        return (given && ReadOptionNumber(text, range, out)) || refuse(range);
    };
    int targets = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--point") {
            if (!value(o.target.name)) return false;
            o.target.kind = StakeTargetChoice::kPoint, ++targets;
        } else if (a == "--line") {
            if (!value(o.target.name)) return false;
            o.target.kind = StakeTargetChoice::kLine, ++targets;
        } else if (a == "--nearest-line") {
            o.target.kind = StakeTargetChoice::kNearestLine, ++targets;
        } else if (a == "--ref-line") {
            if (!value(v)) return false;
            const size_t comma = v.find(',');
            if (comma == std::string::npos || comma == 0 || comma + 1 == v.size()) return false;
            o.target.name = v.substr(0, comma);
            o.target.second = v.substr(comma + 1);
            o.target.kind = StakeTargetChoice::kRefLine, ++targets;
        } else if (a == "--quake-line") {
            if (!value(o.target.name)) return false;
            o.target.kind = StakeTargetChoice::kQuakeLine, ++targets;
        } else if (a == "--station") {
            if (!number(kStation, value(v), v, o.target.station)) return false;
            o.target.hasStation = true;
        } else if (a == "--offset") {
            if (!number(kOffset, value(v), v, o.target.offset)) return false;
            o.target.hasOffset = true;
        } else if (a == "--nmea") {
            if (!value(o.nmea)) return false;
        } else if (a == "--gpsd") {
            o.useGpsd = true;
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.gpsd = args[++i];
        } else if (a == "--frames") {
            if (!value(o.frames)) return false;
        } else if (a == "--size") {
            if (!value(v) || !ReadOptionSize(v, kSize, o.target.width, o.target.height)) return refuse(kSize);
        } else if (a == "--timeout") {
            if (!number(kTimeout, value(v), v, o.timeout)) return false;
        } else if (a == "--record") {
            if (!value(o.record) || o.record.empty()) return false;
        } else if (a.rfind("--", 0) == 0 || !o.job.empty()) {
            return false;
        } else {
            o.job = a;
        }
    }
    if (o.job.empty() || targets != 1) return false;
    if (o.useGpsd == !o.nmea.empty()) return false;  // exactly one source
    if (o.target.hasOffset && !o.target.hasStation) return false;
    if (o.target.hasStation && o.target.kind != StakeTargetChoice::kLine) return false;
    return true;
}

// Grid lengths (position, distance, offsets, station) in the job's grid
// unit; heights in metres.
void printRow(const KvGpsFix& fix, const XYH* pos, const StakeGuidance* g, const GridUnit& u) {
    std::printf("%s %s", FixTimeText(fix).c_str(), FixQualityWord(fix.quality));
    if (!pos || !g) {
        std::printf(" - - - - - - - - - - - -\n");
        return;
    }
    // Without a height the fix gives no height and no cut or fill.
    const bool height = fix.bHas(KvGpsFix::kHeight);
    std::printf(" %.3f %.3f", u.Show(pos->x), u.Show(pos->y));
    if (height) std::printf(" %.3f", pos->h);
    else std::printf(" -");
    std::printf(" %.3f %.4f %.3f %.3f", u.Show(g->distance), g->azimuth * kDeg, u.Show(g->target.x - pos->x),
                u.Show(g->target.y - pos->y));
    if (height) std::printf(" %.3f", g->target.h - pos->h);
    else std::printf(" -");
    if (g->hasStation)
        std::printf(" %.3f %.3f", u.Show(g->station), u.Show(g->offset));
    else
        std::printf(" - -");
    std::printf(" %s %s\n", g->view, g->line.empty() ? "-" : g->line.c_str());
}

// The name of a staked point to record: one that the job's name field holds
// whole and that no point and no stake point of the job has yet.
bool RecordNameFree(CRTKDoc& doc, const std::string& name, std::string& error) {
    const CString wide = CString::FromUtf8(name);
    if (!kvexchange::bNameFits(wide)) {
        error = "the name is longer than the " + std::to_string(kvexchange::nMaxNameBytes()) +
                " bytes a point name can hold; the job is unchanged";
        return false;
    }
    CPointArray* existing = nullptr;
    CRefPt* ref = nullptr;
    if (doc.m_pGPSPoints->bGetPoint(wide, &existing, &ref) && existing) {
        error = "a point named \"" + name + "\" is already in the job; the job is unchanged";
        return false;
    }
    if (doc.m_pStakePoints && doc.m_pStakePoints->pGetStakePt(wide)) {
        error = "a stake point named \"" + name + "\" is already in the job; the job is unchanged";
        return false;
    }
    return true;
}

int RunStake(const Args& args) {
    const Command& cmd = CommandNamed("stake");
    Options o;
    if (!parseArgs(args, o)) return o.told ? 2 : Usage(cmd);
    std::string host, port;
    if (o.useGpsd && !CGpsdSource::bParseAddress(o.gpsd, host, port)) return Usage(cmd);
    // Without frames the windows keep no picture: the guidance is the same and
    // no time goes into drawing what nobody sees.
    if (o.frames.empty()) o.target.width = o.target.height = 0;

    std::string error;
    auto doc = OpenJob(o.job, error);
    if (!doc) return Fail(error);
    if (!o.record.empty() && !RecordNameFree(*doc, o.record, error)) return Fail(error);
    const GridUnit unit = GridUnitOf(*doc);
    o.target.station = unit.Keep(o.target.station);
    o.target.offset = unit.Keep(o.target.offset);
    std::unique_ptr<StakeTarget> target = MakeStakeTarget(*doc, o.target, error);
    if (!target) return Fail(error);

    // The receiver: a log file, a pipe or a serial device, or a running gpsd.
    CNmeaReader nmea;
    CGpsdSource gpsd;
    CFixSource& reader = o.useGpsd ? static_cast<CFixSource&>(gpsd) : nmea;
    const std::string source = o.useGpsd ? "gpsd " + host + ":" + port : o.nmea;
    if (o.useGpsd ? !gpsd.bOpen(host, port) : !nmea.bOpen(o.nmea)) return Fail(source + ": " + reader.strError());

    std::printf("# stake %s\n", target->strDescribe().c_str());
    if (!unit.bMetre()) std::printf("# grid unit %s; h and up in metres\n", unit.Describe().c_str());
    std::printf("# time quality x y h distance azimuth north east up station offset view line\n");
    KvGpsFix fix;
    long fixes = 0, positions = 0, frames = 0, heightlessFrames = 0;
    bool haveRecord = false;
    KvGpsFix recordFix;
    StakeGuidance recordGuidance;
    XYH recordPos;
    using Clock = std::chrono::steady_clock;
    auto lastFix = Clock::now();
    bool timedOut = false;
    for (FixRead r; (r = reader.Next(fix, o.timeout > 0 ? 200 : -1)) != FixRead::kEnd;) {
        if (r == FixRead::kTimeout) {
            // Time is up: the epoch still open comes as the last fix, as at
            // the end of a log.
            if (!timedOut && std::chrono::duration<double>(Clock::now() - lastFix).count() >= o.timeout) {
                reader.vStop();
                timedOut = true;
            }
            continue;
        }
        if (r == FixRead::kFix) lastFix = Clock::now();
        if (r == FixRead::kError) {
            // A gpsd stream has no end of its own: the daemon going away ends
            // it, and the fixes that came before stand as at the end of a log
            // (the last fixed one can still be recorded).
            if (o.useGpsd && fixes > 0) {
                std::fflush(stdout);
                std::fprintf(stderr, "kvrtk: %s: %s; the stakeout ends with the fixes so far\n", source.c_str(),
                             reader.strError().c_str());
                break;
            }
            return Fail(source + ": " + reader.strError());
        }
        if (r != FixRead::kFix) continue;
        ++fixes;
        CompleteFix(fix);
        StakeGuidance g;
        XYH pos;
        bool ok = fix.bHasPosition();
        if (ok) {
            pos = XYHFromFix(fix);
            ok = bGetLastConvertOk() && std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(pos.h);
        }
        ok = ok && target->bProcess(pos, g);
        printRow(fix, ok ? &pos : nullptr, ok ? &g : nullptr, unit);
        if (o.useGpsd) std::fflush(stdout);  // a live stream: each row as it comes
        if (!ok) continue;
        ++positions;
        // The point window shows the position's height and the vertical
        // angle to the target: a fix without a height draws no frame there,
        // rather than a picture of a height it does not have.
        const bool drawsHeight = o.target.kind == StakeTargetChoice::kPoint;
        if (!o.frames.empty() && drawsHeight && !fix.bHas(KvGpsFix::kHeight)) {
            ++heightlessFrames;
        } else if (!o.frames.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%05ld.png", ++frames);
            if (!target->bSavePicture(o.frames + name)) return Fail(o.frames + name + ": cannot write the picture");
        }
        if (fix.quality == FixQuality::kRtkFixed) {
            haveRecord = true;
            recordFix = fix;
            recordGuidance = g;
            recordPos = pos;
        }
    }
    std::fflush(stdout);
    if (heightlessFrames > 0)
        std::fprintf(stderr, "kvrtk: %ld fix%s without a height drew no frame\n", heightlessFrames,
                     heightlessFrames == 1 ? "" : "es");
    const std::string skipped = SkippedSummary(reader);
    if (!skipped.empty()) std::fprintf(stderr, "kvrtk: %s\n", skipped.c_str());
    const std::string within = timedOut ? " (stopped after " + SecondsText(o.timeout) + " s without a fix)" : "";
    if (fixes == 0) return Fail(source + ": no fixes" + within);
    if (positions == 0) return Fail(source + ": no fix with a position to guide from" + within);
    if (o.record.empty()) return 0;
    if (!haveRecord) return Fail("no RTK fixed position to record; the job is unchanged");
    if (!recordFix.bHas(KvGpsFix::kHeight))
        return Fail("the last RTK fixed position has no height to record; the job is unchanged");

    // Another program may have written the job while the fixes came in: the
    // point goes into the job as it is now, read again under the job's write
    // lock, so that nothing written meanwhile is undone.
    const CString code = CString::FromUtf8(target->strCode());
    target.reset();
    doc.reset();
    JobWriteLock lock;
    if (!lock.Take(o.job, error)) return Fail(error);
    doc = OpenJob(o.job, error);
    if (!doc) return Fail(error);
    if (!RecordNameFree(*doc, o.record, error)) return Fail(error);
    CPointArray staked(GpsPointFromFix(recordFix), CPointArray::kAsStaked, CString::FromUtf8(o.record), code);
    // Stake error: how far the mark is from the design point, design minus staked.
    staked.vSetStakeError(recordGuidance.target.x - recordPos.x, recordGuidance.target.y - recordPos.y,
                          recordGuidance.target.h - recordPos.h);
    // The point and the archive change together (ChangeJob).
    const bool stored = ChangeJob(*doc, o.job, [&](std::string& why) {
        if (!doc->m_pGPSPoints->bAddOnePt(staked, nullptr, FALSE)) {
            why = o.job + ": the job database refused the point";
            return false;
        }
        doc->m_strLastPtName = staked.m_strName;
        return true;
    }, error);
    if (!stored) return Fail(error);
    std::fprintf(stderr, "kvrtk: recorded %s, stake error %.3f %.3f %.3f\n", o.record.c_str(),
                 unit.Show(recordGuidance.target.x - recordPos.x), unit.Show(recordGuidance.target.y - recordPos.y),
                 recordGuidance.target.h - recordPos.h);
    return 0;
}

const CommandRegistration reg({"stake",
                               "kvrtk stake JOB.rpb TARGET (--nmea FILE | --gpsd [HOST[:PORT]]) [--frames DIR] "
                               "[--size WxH] [--record NAME] [--timeout S]",
                               "Replays a stakeout: every fix of the receiver goes to the guidance window of the\n"
                               "target, and one line of guidance is printed for it. Fixes come from NMEA 0183\n"
                               "(--nmea: a log file, a pipe or a serial device) or from a running gpsd\n"
                               "(--gpsd, default 127.0.0.1:2947); the run ends with the source (for gpsd, when\n"
                               "gpsd closes the connection after its fixes).\n"
                               "\n"
                               "TARGET is one of\n"
                               "  --point NAME                      a stake point (else a surveyed point)\n"
                               "  --line NAME [--station S [--offset O]]\n"
                               "                                    nearest point of the line, or station S\n"
                               "                                    (offset O, positive to the right)\n"
                               "  --nearest-line                    nearest point of the nearest line\n"
                               "  --ref-line A,B                    the line through points A and B\n"
                               "  --quake-line FILE                 nearest point of a quake line\n"
                               "\n"
                               "Output: two lines starting with \"#\" (the target, the column names), then one\n"
                               "line per fix with 14 columns separated by one space:\n"
                               "  time      UTC time of the fix, hh:mm:ss.ss, or -\n"
                               "  quality   fixed, float, dgps, single or none\n"
                               "  x y h     grid position of the fix (north, east, height; metres)\n"
                               "  distance  horizontal distance to go to the target (m)\n"
                               "  azimuth   direction to go, degrees clockwise from grid north [0, 360)\n"
                               "  north east  grid north and east to go (target minus position, m)\n"
                               "  up        target height minus position height: positive fill, negative cut\n"
                               "  station offset  the position on the line (m; offset positive right); - for a point\n"
                               "  view      map, close (close-range view) or far\n"
                               "  line      the line the guidance refers to; - for a point\n"
                               "A fix without a usable position prints its time and quality and - for the rest.\n"
                               KVRTK_FIX_HEIGHT_HELP "\n"
                               "A fix without a height prints - for h and up, and --record refuses it.\n"
                               "\n"
                               "--frames DIR    writes the window's picture for each fix as DIR/frame_NNNNN.png (a\n"
                               "                point target's window shows heights: a fix without one draws none)\n"
                               "--size WxH      size of the frames, 16 to 4096 pixels each (default 320x240)\n"
                               "--record NAME   stores the last RTK fixed position as a staked point (type 1)\n"
                               "                with its stake error (design minus staked) and saves the job;\n"
                               "                a name already in the job is refused\n"
                               "--timeout S     ends the run after S seconds without a fix (a live receiver or\n"
                               "                gpsd), the last epoch read still counting as a fix; without\n"
                               "                it the run waits for the source to end\n"
                               "Exit status 1 when the target does not exist or cannot be staked, or the log\n"
                               "holds no fix; the job changes only with --record.",
                               RunStake, 160});

}  // namespace

}  // namespace kvtool
