// kvrtk track: records a track from receiver fixes, or lists a track file.
#include <cstdio>
#include <string>
#include <vector>

#include "kvrtk/job.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/win/win.h"
#include "kvrtk/support/save_track.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/file_checks.h"
#include "tools/kvrtk/fix_input.h"
#include "tools/kvrtk/job_access.h"

namespace kvtool {

namespace {

// Declared ahead so that kTrack below can name it as the command's entry point.
int RunTrack(const Args& given);

const Command kTrack{"track", "kvrtk track JOB.rpb (--nmea FILE | --gpsd [HOST[:PORT]]) OUT.trk [--fixes N] [--timeout S]\n"
                              "       kvrtk track JOB.rpb --read FILE.trk",
                     "Records the track walked by the rover: every fix more than 0.5 m from the last one kept\n"
                     "is written to OUT.trk (latitude, longitude, height), and the count of fixes with a\n"
                     "position, the track's point count and its length are printed; fixes without a height\n"
                     "are left out of the track. With --read, lists the grid points of a track file in the\n"
                     "job's coordinate system (x north, y east, h); a file that does not read to its end is\n"
                     "an error that names the line.\n"
                     "--timeout S ends the reading after S seconds without a fix (5 unless given).\n"
                     KVRTK_FIX_HEIGHT_HELP,
                     RunTrack, 300};

// Checks the path and opens it once with a probe file, closed at the end of the block, so an
// unreadable file gives a plain error before the parser runs.
int ReadTrack(const std::string& trackPath) {
    std::string error;
    if (!CheckInputFile(trackPath, error)) return Fail(error);
    {
        CFile probe;
        if (!probe.Open(CString::FromUtf8(trackPath), CFile::modeRead)) return Fail("cannot read track file " + trackPath);
    }
    std::vector<XYH> points;
    int badLine = 0;
    std::string reason;
    if (!CSaveTrack::bReadTrackFile(CString::FromUtf8(trackPath), points, badLine, reason)) {
        // A line number of 0 means the failure is not tied to a line, so only the generic message
        // is given; otherwise the line and reason are named.
        if (badLine == 0) return Fail("cannot read track file " + trackPath);
        return Fail(trackPath + ", line " + std::to_string(badLine) + ": " + reason);
    }
    for (const XYH& p : points) std::printf("%.3f %.3f %.3f\n", p.x, p.y, p.h);
    std::printf("points: %zu\n", points.size());
    return 0;
}

// In the --read form the arguments must be exactly three. "--read" and its file are removed, e.g.
// {"j.rpb","--read","t.trk"} leaves {"j.rpb"} with readPath "t.trk".
int RunTrack(const Args& given) {
    Args args = given;
    std::string readPath;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--read") {
            if (i + 1 >= args.size() || args.size() != 3) return Usage(kTrack);
            readPath = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    FixInput input;
    std::string error;
    // Fix-source options are taken only when recording. The words left must then be JOB and OUT,
    // or JOB alone for --read.
    if (readPath.empty() && !TakeFixInput(args, input, error)) return RefuseFixInput(input, error, kTrack);
    const std::size_t positional = readPath.empty() ? 2 : 1;
    if (args.size() != positional) return Usage(kTrack);
    // Any leftover word starting with '-' is an option that was not recognised, so the usage text
    // is shown.
    for (const auto& a : args)
        if (a.empty() || a[0] == '-') return Usage(kTrack);

    // The job must open in both modes, and it stays open while a track file is listed.
    std::unique_ptr<CRTKDoc> doc = OpenJob(args[0], error);
    if (!doc) return Fail(error);
    if (!readPath.empty()) return ReadTrack(readPath);

    // The output path is checked before any fix is read, so a bad path fails at once instead of
    // after a long recording.
    if (!CheckOutputFile(args[1], error)) return Fail(error);
    CSaveTrack track;
    track.m_strFilePath = CString::FromUtf8(args[1]);
    track.m_bEnable = 1;
    // Fixes are counted as the chart counts them: those with a position.
    long fixes = 0, withoutHeight = 0;
    std::string summary;
    bool timedOut = false;
    const int status = ReadFixes(
        input,
        [&](const KvGpsFix& fix) {
            // Fixes without a position are neither counted nor written.
            if (!fix.bHasPosition()) return;
            ++fixes;
            if (fix.bHas(KvGpsFix::kHeight))
                track.vWriteBLH84(BLH(fix.dLat, fix.dLon, fix.dHeight));
            else
                ++withoutHeight;
        },
        error, summary, &timedOut);
    if (!summary.empty()) std::fprintf(stderr, "kvrtk: %s\n", summary.c_str());
    // A source failure with no fix delivered is reported as a plain error. One that failed after
    // fixes arrived still saves the track, and is reported last.
    if (status != 0 && fixes == 0) return Fail(error);
    if (track.m_nPtNum == 0)
        return Fail(std::string("no fix with a position and height to record") +
                    (timedOut ? " (stopped after " + SecondsText(input.timeoutSeconds) + " s without a fix)" : ""));
    // The track file is completed only here; if closing fails, nothing is reported as recorded.
    if (!track.bClose()) return Fail("cannot write track file " + args[1]);
    std::printf("fixes: %ld\npoints: %d\nlength: %.3f m\n", fixes, track.m_nPtNum, track.m_dLength);
    if (withoutHeight > 0)
        std::fprintf(stderr, "kvrtk: %ld fixes without a height are not in the track\n", withoutHeight);
    // A source that failed after delivering fixes: the track so far is kept.
    if (status != 0) return Fail(error + " (the track so far is saved)");
    return 0;
}

const CommandRegistration reg(kTrack);

}  // namespace

}  // namespace kvtool
