// kvrtk draw: the map window of a job, rendered off-screen to a PNG picture.
#include <cmath>
#include <cstdio>
#include <vector>

#include "commands.h"
#include "file_checks.h"
#include "job_access.h"
#include "kvrtk/job.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/win/win.h"
#include "kvrtk/views/map_graph.h"
#include "option_number.h"

namespace kvtool {
namespace {

// 16384 x 16384 pixels (1 GiB of 32-bit pixels) at the most.
const OptionRange kSize{"--size", "WIDTHxHEIGHT", 1, 16384};
// No bounds are given here; RunDraw reads exactly two numbers for this option through
// ReadOptionNumbers.
const OptionRange kCenter{"--center", "X,Y (grid north, east) in metres"};
// The scale is accepted between 0 and HUGE_VAL.
const OptionRange kScale{"--scale", "a number of metres per pixel", 0, HUGE_VAL, true};

// True when both paths name the same file (or would once created).
bool SameFile(const std::string& a, const std::string& b) {
    // An empty canonical form never counts as a match, so two paths that both fail to resolve are
    // not taken as the same file.
    const CString pa = kvCanonicalPath(CString::FromUtf8(a));
    return !pa.IsEmpty() && pa == kvCanonicalPath(CString::FromUtf8(b));
}

// Parses the options, refuses an output that would land on the job's files, opens the job, renders
// it off-screen and saves the result as a PNG.
int RunDraw(const Args& args) {
    const Command& cmd = CommandNamed("draw");
    std::vector<std::string> pos;
    // These defaults give the 800x600 picture named in the command's help.
    int width = 800, height = 600;
    bool names = false, codes = false, haveCenter = false, haveScale = false;
    double cx = 0, cy = 0, scale = 0;
    std::string overlay;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // hasValue guards each args[++i] below, so an option given last without its value is
        // refused.
        bool hasValue = i + 1 < args.size();
        if (a == "--names") {
            names = true;
        } else if (a == "--codes") {
            codes = true;
        } else if (a == "--size") {
            if (!hasValue || !ReadOptionSize(args[++i], kSize, width, height)) return BadOption(kSize);
        } else if (a == "--center") {
            std::vector<double> xy;
            if (!hasValue || !ReadOptionNumbers(args[++i], kCenter, 2, 2, xy)) return BadOption(kCenter);
            // ReadOptionNumbers was asked for exactly two values, so both indexes exist.
            cx = xy[0], cy = xy[1];
            haveCenter = true;
        } else if (a == "--scale") {
            if (!hasValue || !ReadOptionNumber(args[++i], kScale, scale)) return BadOption(kScale);
            haveScale = true;
        } else if (a == "--overlay" && hasValue) {
            overlay = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(cmd);
        } else {
            pos.push_back(a);
        }
    }
    if (pos.size() != 2) return Usage(cmd);
    // The center and scale set the view together, so giving only one of them exits with status 2.
    if (haveCenter != haveScale) {
        std::fprintf(stderr, "kvrtk: --center and --scale go together\n");
        return 2;
    }
    const std::string& jobPath = pos[0];
    const std::string& out = pos[1];
    const JobFiles files = JobFilesOf(jobPath);
    // Both the archive and the database file are compared before anything is written, so the
    // picture can never replace either one.
    if (SameFile(out, files.archive) || SameFile(out, files.database))
        return Fail("the picture would overwrite the job: " + out);

    std::vector<XYHPT> named;
    std::string error;
    // Both files are checked before the job is opened, so a bad path fails without loading
    // anything.
    if (!overlay.empty() && !CheckInputFile(overlay, error)) return Fail(error);
    if (!CheckOutputFile(out, error)) return Fail(error);
    if (!overlay.empty() && !CMapGraph::vReadXYHPTArray(overlay, named))
        return Fail("cannot read the named points of " + overlay);

    std::unique_ptr<CRTKDoc> doc = OpenJob(jobPath, error);
    if (!doc) return Fail(error);
    // Label switches for this picture only; the job is not saved.
    doc->m_pGPSPoints->vSetShowPtName(names ? TRUE : FALSE);
    doc->m_pGPSPoints->vSetShowPtCode(codes ? TRUE : FALSE);

    CMapGraph map;
    map.m_pDoc = doc.get();
    map.m_aNamedPts = std::move(named);
    // Create renders at the requested size; a missing picture after Create counts as a failure as
    // well.
    if (!map.Create(nullptr, CRect(0, 0, width, height)) || !map.pGetPicture())
        return Fail("cannot make a picture of " + std::to_string(width) + "x" + std::to_string(height));
    // Without --center, the view set up by Create (the whole job) is kept.
    if (haveCenter) {
        // The range is centred on (cx, cy) at `scale` metres per pixel over the picture rectangle,
        // and Redraw repaints with it before the picture is saved.
        map.m_rectRange.vModiTheRange(cx, cy, CRect(0, 0, width, height), scale);
        map.Redraw(FALSE);
    }
    if (!map.SaveAsPng(out)) return Fail("cannot write " + out);
    // For example, "map: site.png (800x600)".
    std::printf("map: %s (%dx%d)\n", out.c_str(), width, height);
    return 0;
}

// The help text is the one printed by Usage(cmd) through CommandNamed("draw").
const CommandRegistration reg({"draw",
                               "kvrtk draw JOB.rpb OUT.png [--size WxH] [--names] [--codes] "
                               "[--center X,Y --scale METRES_PER_PIXEL] [--overlay NAMED_POINTS_FILE]",
                               "Renders the map of the job (points, lines, background drawing, scale label and "
                               "compass) to a PNG picture. The picture is 800x600 pixels and shows the whole job "
                               "unless --size, --center and --scale say otherwise; X,Y is grid north and east in "
                               "metres. --names and --codes label the points. --overlay adds named points from a text "
                               "file of lines \"name,x,y,h\" or \"name,code,x,y,h\". The job is not changed.",
                               RunDraw, 60});

}  // namespace
}  // namespace kvtool
