// kvrtk import | export: point lists into a job, and the job's point lists,
// reports and raw file out of it.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/geometry/point_check.h"
#include "kvrtk/job.h"
#include "kvrtk/platform/win/win.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/document_exports.h"
#include "tools/kvrtk/gis_exchange.h"
#include "tools/kvrtk/job_access.h"

namespace kvtool {

namespace {

int RunImport(const Args& args);
int RunExport(const Args& args);

const CommandRegistration importCommand({
    "import", "kvrtk import JOB.rpb FILE [--format N] [--wgs84 | --to-wgs84 | --power | --project]\n"
    "       kvrtk import JOB.rpb FILE (--columns COLUMNS | --landxml [--design] | --design [--tolerance M])",
    "Reads a point list into the job and prints how many points the job gained.\n"
    "  --format N   line format of a grid or WGS-84 list (required for them):\n"
    "               0 name,X,Y,H   1 name,code,X,Y,H   2 X,Y,H,name  (comma separated)\n"
    "               3 name X Y H   4 name code X Y H   5 X Y H name  (blank separated)\n"
    "               6 name Y X H   7 name Y X H code\n"
    "               X is grid north, Y grid east; WGS-84 lists hold latitude and longitude\n"
    "               as DDD.MMSSsss in place of X and Y and the ellipsoidal height.\n"
    "  --wgs84      the list holds WGS-84 positions\n"
    "  --to-wgs84   a grid list whose points are stored as WGS-84 positions\n"
    "  --power      a power-line list X,Y,H,name (a format may be given and is not used)\n"
    "  --project    a project file (.rpt)\n"
    "Every line is a point, blank lines included; a file is read whole or not at all.\n"
    "  --columns COLUMNS  a list with named columns, comma, semicolon or tab separated,\n"
    "               quoted fields as RFC 4180 has them: COLUMNS is name,code,n,e,h in the\n"
    "               file's order (- passes a column over; code may be left out), or\n"
    "               'header' to take them from the header line (name, code, n/north/northing,\n"
    "               e/east/easting, h/height/elevation/z; other columns are passed over).\n"
    "               Blank lines are passed over; a fault refuses the list with its line.\n"
    "  --landxml    the CgPoints of a LandXML file (metric or imperial units, pntRef and\n"
    "               nested groups); documents with a DTD are refused\n"
    "  --design     stake points: from a LandXML file with --landxml, or a CAD drawing\n"
    "               (DXF): POINTs and block INSERTs become stake points (named by the\n"
    "               INSERT's first attribute or the TEXT within 1 m), LINEs and polyline\n"
    "               segments lines named LAYER-n; arcs, circles and bulges are cut into\n"
    "               chords within the tolerance. Drawing X is grid east, Y grid north.\n"
    "  --tolerance M  chord tolerance of a drawing's curves in metres (default 0.01)",
    RunImport, 300});

const CommandRegistration exportCommand({
    "export", "kvrtk export JOB.rpb FORMAT OUT",
    "Writes the job's points to OUT and prints the name of the file written; the\n"
    "format may add an extension. FORMAT is one of:\n"
    "  grid:N          grid list in layout N (0-15 without 13)\n"
    "  geodetic        WGS-84 latitude, longitude and height\n"
    "  local-geodetic  latitude, longitude and height on the job's ellipsoid\n"
    "  ecef            WGS-84 Earth-centred X, Y, Z\n"
    "  wgs84, wgs84-tab  WGS-84 list of the measured points\n"
    "  measured, measured-tab  measured-point report\n"
    "  stake           stake-result report\n"
    "  stake-line      staked points against their lines\n"
    "  hydro           sounding list\n"
    "  power           power-line points\n"
    "  check           calibration report of the point check\n"
    "  raw             raw observation file\n"
    "  project, html, kml, dxf  project file, field-book report, drawings\n"
    "  gpkg, geojson   points, stake points and lines with every attribute for GIS\n"
    "                  (GeoJSON: RFC 7946, WGS 84)\n"
    "  landxml         LandXML 1.2 CgPoints (northing, easting, elevation)\n"
    "A file already at OUT is replaced only once the new one is complete.",
    RunExport, 310});

// A progress bar on stderr for a long read at a terminal.
class ProgressBar {
public:
    explicit ProgressBar(long long total) : m_total(total) {
        m_old = kvexchange::SetImportProgress([this](long long lines) { Draw(lines); });
    }
    ~ProgressBar() {
        kvexchange::SetImportProgress(std::move(m_old));
        std::fputc('\n', stderr);
    }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

private:
    void Draw(long long lines) {
        const int width = 40;
        const long long done = m_total > 0 ? std::min(lines, m_total) * width / m_total : width;
        std::string bar(static_cast<size_t>(done), '#');
        bar.resize(width, ' ');
        std::fprintf(stderr, "\r[%s] %lld lines", bar.c_str(), lines);
        std::fflush(stderr);
    }
    long long m_total;
    kvexchange::ImportProgress m_old;
};

// Lines of a file (a last line without its end counts); -1 when it cannot be read.
long long CountLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    long long lines = 0;
    char last = '\n';
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) lines += buffer[i] == '\n';
        last = buffer[in.gcount() - 1];
    }
    return lines + (last != '\n');
}

bool IsRegularFile(const std::string& path) {
    KvFileInfo info;
    return kvGetFileInfo(CString::FromUtf8(path), info) && info.bOrdinaryFile;
}

bool ParseInt(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::atoi(text.c_str());
    return true;
}

int RunImport(const Args& args) {
    const Command& cmd = CommandNamed("import");
    // Named-column lists, LandXML and design drawings (gis_exchange.cpp).
    if (int status = 0; RunExchangeImport(args, status)) return status;
    std::vector<std::string> pos;
    std::string formatText;
    bool wgs84 = false, toWgs84 = false, power = false, project = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format" && i + 1 < args.size()) {
            formatText = args[++i];
        } else if (args[i] == "--wgs84") {
            wgs84 = true;
        } else if (args[i] == "--to-wgs84") {
            toWgs84 = true;
        } else if (args[i] == "--power") {
            power = true;
        } else if (args[i] == "--project") {
            project = true;
        } else if (!args[i].empty() && args[i][0] == '-') {
            return Usage(cmd);
        } else {
            pos.push_back(args[i]);
        }
    }
    const int kinds = (wgs84 ? 1 : 0) + (toWgs84 ? 1 : 0) + (power ? 1 : 0) + (project ? 1 : 0);
    if (pos.size() != 2 || kinds > 1) return Usage(cmd);
    // A power-line list has its own fields; a format given with it is checked and not used.
    const bool needsFormat = !power && !project;
    if ((needsFormat && formatText.empty()) || (project && !formatText.empty())) return Usage(cmd);
    int format = 0;
    if (!formatText.empty() && !ParseInt(formatText, format)) return Usage(cmd);
    if (!formatText.empty() && format > kvexchange::kLastImportFormat)
        return Fail("unknown line format " + formatText + " (0-7)");
    const std::string& jobPath = pos[0];
    const std::string& file = pos[1];
    if (!IsRegularFile(file)) return Fail(file + ": no such file");

    std::string error;
    auto doc = OpenJob(jobPath, error);
    if (!doc) return Fail(error);
    if (project) {
        if (!ImportProjectFile(*doc, file, error)) return Fail(error);
        if (!SaveJob(*doc, error)) return Fail(error);
        std::printf("project file %s read\n", file.c_str());
        return 0;
    }
    CGPSPoints& points = *doc->m_pGPSPoints;
    const int before = points.GetSize(FALSE);
    const long long lines = CountLines(file);
    std::unique_ptr<ProgressBar> progress;
    if (::isatty(STDERR_FILENO) && lines > 20000) progress = std::make_unique<ProgressBar>(lines);
    const CString path = CString::FromUtf8(file);
    BOOL ok = FALSE;
    if (power)
        ok = points.bGetPowerPtFromFile(path);
    else if (wgs84)
        ok = points.bGet84PtFromFile(path, format);
    else
        ok = points.bGetPtFromFile(path, format, toWgs84 ? TRUE : FALSE);
    progress.reset();
    if (!ok) return Fail(file + ": the job database refused the points; the job is unchanged");
    if (!SaveJob(*doc, error)) return Fail(error);
    const int gained = points.GetSize(FALSE) - before;
    std::printf("%d point%s added\n", gained, gained == 1 ? "" : "s");
    return 0;
}

// Identity of the file at a path (0 when there is none), to tell whether an
// export replaced it.
unsigned long long FileIdentity(const std::string& path) {
    KvFileInfo info;
    return kvGetFileInfo(CString::FromUtf8(path), info) && info.bOrdinaryFile ? info.uFileIndex : 0;
}

int RunExport(const Args& args) {
    const Command& cmd = CommandNamed("export");
    for (const auto& a : args)
        if (!a.empty() && a[0] == '-') return Usage(cmd);
    if (args.size() != 3) return Usage(cmd);
    const std::string& jobPath = args[0];
    const std::string& format = args[1];
    const std::string& out = args[2];

    // The format is checked before the job is opened: an unknown one changes nothing.
    int layout = -1;
    static const char* const kFormats[] = {"geodetic", "local-geodetic", "ecef", "wgs84", "wgs84-tab",
                                           "measured", "measured-tab", "stake", "stake-line", "hydro",
                                           "power", "check", "raw", "project", "html", "kml", "dxf"};
    const bool gisFormat = IsGisExportFormat(format);
    if (format.rfind("grid:", 0) == 0) {
        if (!ParseInt(format.substr(5), layout) || !kvexchange::bIsGridLayout(layout))
            return Fail("unknown grid layout '" + format.substr(5) + "' (0-15 without 13)");
    } else if (!gisFormat && std::find(std::begin(kFormats), std::end(kFormats), format) == std::end(kFormats)) {
        return Fail("unknown export format '" + format + "'");
    }

    std::string error;
    auto doc = OpenJob(jobPath, error);
    if (!doc) return Fail(error);
    if (format == "project" || format == "html" || format == "kml" || format == "dxf" || gisFormat) {
        std::string written;
        // GeoPackage, GeoJSON and LandXML are written in gis_exchange.cpp.
        const DocumentExport result = gisFormat ? ExportGisDocument(*doc, format, out, written, error)
                                                : ExportDocument(*doc, format, out, written, error);
        switch (result) {
        case DocumentExport::Written: std::printf("%s\n", written.c_str()); return 0;
        case DocumentExport::UnknownFormat: return Fail("export format '" + format + "' is not available");
        default: return Fail(error.empty() ? out + ": cannot be written" : error);
        }
    }

    CGPSPoints& points = *doc->m_pGPSPoints;
    // Reports with nothing to report write no file.
    const char* nothing = nullptr;
    if ((format == "measured" || format == "measured-tab") && !points.bHasMeaPt())
        nothing = "the job has no measured points to report";
    else if (format == "stake" && !points.bHasStakePt())
        nothing = "the job has no staked points to report";
    else if (format == "hydro" && points.GetSize(FALSE) == 0)
        nothing = "the job has no points to list";
    else if (format == "check" && (!doc->m_pPointCheck || doc->m_pPointCheck->nGetPairCount() == 0))
        nothing = "the job has no check points";
    if (nothing) return Fail(nothing);

    const CString target = CString::FromUtf8(out);
    CString written = target;
    auto extended = [&](const wchar_t* ext) { return kvexchange::strWithExtension(target, ext); };
    if (layout >= 0)
        written = extended(kvexchange::strExportExtension(2, layout));
    else if (format == "geodetic" || format == "local-geodetic" || format == "ecef")
        written = extended(L".dat");
    else if (format == "measured" || format == "measured-tab" || format == "stake" || format == "check")
        written = extended(L".csv");
    else if (format == "stake-line" || format == "hydro")
        written = extended(L".txt");
    else if (format == "raw")
        written = extended(L".raw");
    const std::string finalPath = written.ToUtf8();
    const unsigned long long before = FileIdentity(finalPath);

    BOOL ok = TRUE;
    if (layout >= 0) {
        points.vExportLocalPTFile(written, layout);
    } else if (format == "geodetic" || format == "local-geodetic" || format == "ecef") {
        const int kind = format == "geodetic" ? 0 : format == "local-geodetic" ? 1 : 3;
        points.vExportPtFile(written, kind, doc->m_pCurDatumNew ? doc->m_pCurDatumNew->strName : CString());
    } else if (format == "wgs84" || format == "wgs84-tab") {
        points.vExport84PtFile(written, format == "wgs84-tab" ? TRUE : FALSE);
    } else if (format == "measured" || format == "measured-tab") {
        ok = points.bExportMeaPtFile(written, format == "measured-tab");
    } else if (format == "stake") {
        ok = doc->bExportStakeFile(written);
    } else if (format == "stake-line") {
        ok = doc->bExportStakeLinePtFile(written);
    } else if (format == "hydro") {
        ok = doc->bExportHydroFile(written);
    } else if (format == "power") {
        points.vExportPowerFile(written);
    } else if (format == "check") {
        ok = doc->bExportCheckFile(written);
    } else {
        doc->vExportRAWFile(written);
    }
    // The exporters replace a file by renaming a complete new one over it: a
    // file that is missing, or still the old one, was not written.
    const unsigned long long after = FileIdentity(finalPath);
    if (!ok || after == 0 || after == before) return Fail(finalPath + ": cannot be written");
    std::printf("%s\n", finalPath.c_str());
    return 0;
}

}  // namespace

}  // namespace kvtool
