// kvrtk draw: the map window of a job, rendered off-screen to a PNG picture.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "file_checks.h"
#include "job_access.h"
#include "kvrtk/job.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/win/win.h"
#include "kvrtk/views/map_graph.h"

namespace kvtool {
namespace {

constexpr long kMaxSide = 16384;
constexpr long long kMaxPixels = 1LL << 28;

bool ReadNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

bool ReadSize(const std::string& text, int& w, int& h) {
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    double a, b;
    if (!ReadNumber(text.substr(0, x), a) || !ReadNumber(text.substr(x + 1), b)) return false;
    if (a != std::floor(a) || b != std::floor(b) || a < 1 || b < 1 || a > kMaxSide || b > kMaxSide) return false;
    if (static_cast<long long>(a) * static_cast<long long>(b) > kMaxPixels) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool ReadPair(const std::string& text, double& x, double& y) {
    size_t comma = text.find(',');
    return comma != std::string::npos && ReadNumber(text.substr(0, comma), x) && ReadNumber(text.substr(comma + 1), y);
}

// True when both paths name the same file (or would once created).
bool SameFile(const std::string& a, const std::string& b) {
    const CString pa = kvCanonicalPath(CString::FromUtf8(a));
    return !pa.IsEmpty() && pa == kvCanonicalPath(CString::FromUtf8(b));
}

int RunDraw(const Args& args) {
    const Command& cmd = CommandNamed("draw");
    std::vector<std::string> pos;
    int width = 800, height = 600;
    bool names = false, codes = false, haveCenter = false, haveScale = false;
    double cx = 0, cy = 0, scale = 0;
    std::string overlay;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--names") {
            names = true;
        } else if (a == "--codes") {
            codes = true;
        } else if (a == "--size" && hasValue) {
            if (!ReadSize(args[++i], width, height)) {
                std::fprintf(stderr, "kvrtk: --size takes WxH, whole pixels from 1 to %ld, at most %lld pixels\n", kMaxSide,
                             kMaxPixels);
                return 2;
            }
        } else if (a == "--center" && hasValue) {
            if (!ReadPair(args[++i], cx, cy)) {
                std::fprintf(stderr, "kvrtk: --center takes X,Y (grid north, east) in metres\n");
                return 2;
            }
            haveCenter = true;
        } else if (a == "--scale" && hasValue) {
            if (!ReadNumber(args[++i], scale) || !(scale > 0)) {
                std::fprintf(stderr, "kvrtk: --scale takes the metres per pixel, a number above 0\n");
                return 2;
            }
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
    if (haveCenter != haveScale) {
        std::fprintf(stderr, "kvrtk: --center and --scale go together\n");
        return 2;
    }
    const std::string& jobPath = pos[0];
    const std::string& out = pos[1];
    const JobFiles files = JobFilesOf(jobPath);
    if (SameFile(out, files.archive) || SameFile(out, files.database))
        return Fail("the picture would overwrite the job: " + out);

    std::vector<XYHPT> named;
    std::string error;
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
    if (!map.Create(nullptr, CRect(0, 0, width, height)) || !map.pGetPicture())
        return Fail("cannot make a picture of " + std::to_string(width) + "x" + std::to_string(height));
    if (haveCenter) {
        map.m_rectRange.vModiTheRange(cx, cy, CRect(0, 0, width, height), scale);
        map.Redraw(FALSE);
    }
    if (!map.SaveAsPng(out)) return Fail("cannot write " + out);
    std::printf("map: %s (%dx%d)\n", out.c_str(), width, height);
    return 0;
}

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
