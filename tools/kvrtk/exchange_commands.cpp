// kvrtk import | export: point lists into a job, and the job's point lists,
// reports and raw file out of it.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "kvrtk/exchange/list_fields.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/geometry.h"
#include "kvrtk/geometry/point_check.h"
#include "kvrtk/job.h"
#include "kvrtk/job_database.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/win/win.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/document_exports.h"
#include "tools/kvrtk/file_checks.h"
#include "tools/kvrtk/gis_exchange.h"
#include "tools/kvrtk/job_access.h"
#include "tools/kvrtk/option_number.h"
#include "tools/kvrtk/progress_bar.h"

namespace kvtool {

namespace {

// Declared ahead so the registrations below can name them.
int RunImport(const Args& args);
int RunExport(const Args& args);

// A file-scope registration; RunImport prints this synopsis through CommandNamed("import").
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
    "  --project    a project file (.rpt): the job's texts, survey options, receiver settings,\n"
    "               antenna, coordinate system, calibration pairs, points with their stations,\n"
    "               stake points and lines. It does not carry the recycle bin, the background\n"
    "               drawing, which points are hidden, echo heights, route properties, the list\n"
    "               of other systems, nor the system's receiver frame, grid unit, height system\n"
    "               and PROJ definition (a job made with --fix-frame, --site, --epsg of a system\n"
    "               in feet or of a PROJ-defined projection): make the new job with the same\n"
    "               `new` options first; its system is then replaced by the file's classic one.\n"
    "Every line is a point; blank lines are passed over, and so is a first line whose\n"
    "number fields are not numbers (a header, said on stderr). A line that does not read\n"
    "as a point (a field that is not a number or is missing, an angle with 60 or more\n"
    "minutes or seconds, a position off the globe, a name longer than 200 bytes) refuses\n"
    "the whole file with its line number: a file is read whole or not at all.\n"
    "Grid X and Y (and the n and e columns) are in the unit of the job's system: US survey\n"
    "feet for a State Plane system in feet, and so on (`kvrtk info` names it); heights are\n"
    "always metres, since a projected system states no vertical unit.\n"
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
    "               INSERT's first attribute or the TEXT within 1 drawing unit), LINEs and\n"
    "               polyline segments lines named LAYER-n; arcs, circles and bulges are cut\n"
    "               into chords within the tolerance. Drawing X is grid east, Y grid north,\n"
    "               both in the unit of the job's system (as its own drawings are written).\n"
    "  --tolerance M  chord tolerance of a drawing's curves in metres (default 0.01)",
    RunImport, 300});

// A file-scope registration; RunExport prints this synopsis through CommandNamed("export").
const CommandRegistration exportCommand({
    "export", "kvrtk export JOB.rpb FORMAT OUT",
    "Writes the job in FORMAT to OUT and prints the name of the file written. OUT\n"
    "is used as given when its name has an extension; otherwise the format's own\n"
    "extension (in brackets) is added. FORMAT, and the points each one takes:\n"
    "  grid:N          grid list in layout N (0-15 without 13) [.csv for the comma-separated\n"
    "                  layouts 1 3 5 7 9 11 14 15, else .dat]: all shown points with a grid position\n"
    "  geodetic        WGS-84 latitude, longitude and height [.dat]: all shown points\n"
    "  local-geodetic  latitude, longitude and height on the job's ellipsoid [.dat]: all shown points\n"
    "  ecef            WGS-84 Earth-centred X, Y, Z [.dat]: all shown points\n"
    "  wgs84, wgs84-tab  WGS-84 list [.csv]: measured points\n"
    "  measured, measured-tab  measured-point report [.csv]: measured points\n"
    "  stake           stake-result report [.csv]: staked points\n"
    "  stake-line      staked points against their lines [.txt]: staked points whose code names a line\n"
    "  hydro           sounding list [.txt]: all shown points\n"
    "  power           power-line list [.csv]: shown points coded POWER or DAOHENG\n"
    "  check           calibration report [.csv]: the point check's pairs\n"
    "  raw             raw observation file [.raw]: points measured from a reference station\n"
    "  project [.rpt], html (field book, measured points) [.html], kml (all points) [.kml],\n"
    "  dxf (points, lines and background drawing) [.dxf]: the whole job\n"
    "  gpkg [.gpkg], geojson [.geojson]: shown points, stake points and lines with every\n"
    "                  attribute, for GIS (GeoJSON: RFC 7946, WGS 84; .json is kept too)\n"
    "  landxml [.xml]  LandXML 1.2 CgPoints (northing, easting, elevation): shown points\n"
    "Grid north and east (grid lists, reports, the power list, the DXF drawing's X and Y)\n"
    "are written in the unit of the job's system (`kvrtk info` names it), heights in metres;\n"
    "a DXF drawing in feet, inches or yards names its unit in the header ($INSUNITS).\n"
    "A format with nothing to write says so and exits 1 without touching OUT.\n"
    "A file already at OUT is replaced only once the new one is complete.",
    RunExport, 310});

// Lines of a file (a last line without its end counts); -1 when it cannot be read.
long long CountLines(const std::string& path) {
    // The file is opened in binary so that only '\n' bytes are counted; CRLF files give the same
    // count.
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    long long lines = 0;
    // Starting at '\n' makes an empty file count as 0 lines instead of 1.
    char last = '\n';
    char buffer[1 << 16];
    // The last read fails once it hits end of file, yet still delivers a partial block through
    // gcount; the loop stops when a read delivers nothing.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) lines += buffer[i] == '\n';
        // gcount is positive inside the loop, so the index is at least 0; last ends up as the
        // file's final byte, and "a\nb" counts 1 + 1 = 2 lines.
        last = buffer[in.gcount() - 1];
    }
    return lines + (last != '\n');
}

// Line formats run from 0 to kvexchange::kLastImportFormat.
const OptionRange kImportFormat{"--format", "a line format", 0, kvexchange::kLastImportFormat};
// " without 13" only words the message; RunExport itself rejects a layout in 0-15 that
// bIsGridLayout does not accept.
const OptionRange kGridLayout{"grid:N", "a layout", 0, 15, false, true, " without 13"};

// A whole number in the range, for an int.
bool ReadOptionInt(const std::string& text, const OptionRange& range, int& value) {
    long long v = 0;
    if (!ReadOptionWhole(text, range, v)) return false;
    // The cast relies on the range given by the caller fitting in an int.
    value = static_cast<int>(v);
    return true;
}

// Reads a plain, WGS-84, power-line or project list into the job under the job's write lock,
// committing through ChangeJob, and prints how many points were gained.
int RunImport(const Args& args) {
    const Command& cmd = CommandNamed("import");
    // Named-column lists, LandXML and design drawings (gis_exchange.cpp).
    if (int status = 0; RunExchangeImport(args, status)) return status;
    std::vector<std::string> pos;
    std::string formatText;
    bool wgs84 = false, toWgs84 = false, power = false, project = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // A --format given last, with no value, falls to the dash branch and is refused.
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
    // The four kind flags exclude one another; with none set, the list is a grid list.
    const int kinds = (wgs84 ? 1 : 0) + (toWgs84 ? 1 : 0) + (power ? 1 : 0) + (project ? 1 : 0);
    if (pos.size() != 2 || kinds > 1) return Usage(cmd);
    // A power-line list has its own fields; a format given with it is checked and not used.
    const bool needsFormat = !power && !project;
    // A format is required for grid and WGS-84 lists, refused with --project, and optional with
    // --power.
    if ((needsFormat && formatText.empty()) || (project && !formatText.empty())) return Usage(cmd);
    int format = 0;
    // A format given with --power is still range-checked, so a bad one fails even though it goes
    // unused.
    if (!formatText.empty() && !ReadOptionInt(formatText, kImportFormat, format)) return BadOption(kImportFormat);
    const std::string& jobPath = pos[0];
    const std::string& file = pos[1];
    std::string error;
    // The file is checked before the lock is taken, so an unreadable input never locks the job.
    if (!CheckReadableFile(file, error)) return Fail(error);

    // Declared before doc, so the job object is destroyed before the lock is released on every
    // return path.
    JobWriteLock lock;  // held until the points are stored
    if (!lock.Take(jobPath, error)) return Fail(error);
    auto doc = OpenJob(jobPath, error);
    if (!doc) return Fail(error);
    // The file's points and everything else it brings are committed only
    // once the archive has been replaced (ChangeJob).
    if (project) {
        // The import runs inside ChangeJob; a failure reason written to why comes back in error.
        if (!ChangeJob(*doc, jobPath, [&](std::string& why) { return ImportProjectFile(*doc, file, why); }, error))
            return Fail(error);
        std::printf("project file %s read\n", file.c_str());
        return 0;
    }
    CGPSPoints& points = *doc->m_pGPSPoints;
    // The count before the import is kept so the gained number can be reported as a difference.
    const int before = points.GetSize(FALSE);
    // The count is used only to decide whether to show a progress bar; -1 (unreadable) never shows
    // one.
    const long long lines = CountLines(file);
    std::unique_ptr<ProgressBar> progress;
    // A bar appears only when stderr is a terminal and the file has more than 20000 lines; a
    // 15000-line file runs without one.
    if (::isatty(STDERR_FILENO) && lines > 20000) progress = std::make_unique<ProgressBar>(lines);
    const CString path = CString::FromUtf8(file);
    using kvexchange::PointListKind;
    // At most one flag is set (checked above), so this chain picks that flag's kind, or Grid when
    // none is set.
    const PointListKind kind = power   ? PointListKind::Power
                               : wgs84 ? PointListKind::Wgs84
                               : toWgs84 ? PointListKind::ToWgs84
                                         : PointListKind::Grid;
    long long headerLine = 0;
    const bool stored = ChangeJob(*doc, jobPath, [&](std::string& why) {
        // The whole list is read and checked before a point is stored.
        const kvexchange::PointListRead list = kvexchange::ReadPointList(path, kind, format);
        // The bar is destroyed as soon as the read ends, before any error is returned or any point
        // is stored.
        progress.reset();
        if (!list.error.empty()) {
            why = list.error + "; the job is unchanged";
            return false;
        }
        // Copied out of the lambda so the header note can be printed after the commit has
        // succeeded.
        headerLine = list.headerLine;
        // Power lists pass FALSE as the second argument and every other list passes TRUE.
        if (!points.bAddListPoints(list.points, power ? FALSE : TRUE)) {
            why = file + ": the job database refused the points; the job is unchanged";
            return false;
        }
        return true;
    }, error);
    if (!stored) return Fail(error);
    // The header note is printed only after the points were stored.
    if (headerLine > 0) std::fprintf(stderr, "kvrtk: %s: line %lld: header line skipped\n", file.c_str(), headerLine);
    // The difference of GetSize(FALSE) before and after, so for example 12 points before and 19
    // after prints "7 points added".
    const int gained = points.GetSize(FALSE) - before;
    std::printf("%d point%s added\n", gained, gained == 1 ? "" : "s");
    return 0;
}

// Identity of the file at a path (0 when there is none), to tell whether an
// export replaced it.
unsigned long long FileIdentity(const std::string& path) {
    KvFileInfo info;
    // A missing path, and anything that is not an ordinary file such as a folder, give 0.
    return kvGetFileInfo(CString::FromUtf8(path), info) && info.bOrdinaryFile ? info.uFileIndex : 0;
}

// True when some shown point of the job gives what `has` asks its group for.
template <class Has>
bool AnyShown(CGPSPoints& points, Has has, const kvexchange::StoredRows* rows = nullptr) {
    bool any = false;
    kvexchange::vForEachShownPoint(points, rows, [&](CGPSPointArray& group, CPointArray& point) {
        // Each call returns !any, so the walk is told to stop at the first point that satisfies
        // has.
        any = has(group, point);
        return !any;
    });
    return any;
}

bool HasGrid(CGPSPointArray& group, const CPointArray& point) {
    XYH xyh;
    // A point has a grid position exactly when bXYHGet succeeds for it.
    return group.bXYHGet(&point, xyh) != FALSE;
}

// What a point-list format writes: its own extension, whether the library
// writer adds that extension itself to a name that lacks it, and what is
// missing when the job holds nothing for it (null: never empty).
struct ListFormat {
    const char* name;
    const wchar_t* extension;
    // When true, WriteUnderName gets the extension and stages a hidden file so that the result
    // lands exactly on the final name.
    bool writerAddsExtension;
};

// RunExport looks up every format except grid:N and the whole-job documents here, by exact name.
const ListFormat kListFormats[] = {
    {"geodetic", L".dat", false}, {"local-geodetic", L".dat", false}, {"ecef", L".dat", false},
    {"wgs84", L".csv", false},    {"wgs84-tab", L".csv", false},      {"measured", L".csv", false},
    {"measured-tab", L".csv", false}, {"stake", L".csv", false},      {"stake-line", L".txt", true},
    {"hydro", L".txt", true},     {"power", L".csv", false},          {"check", L".csv", true},
    {"raw", L".raw", false},
};

// Why the format has nothing to write from this job; null when it has.
const char* NothingToExport(CRTKDoc& doc, const std::string& format, int layout, const kvexchange::StoredRows* rows) {
    CGPSPoints& points = *doc.m_pGPSPoints;
    // Every grid layout has the same test: at least one shown point with a grid position.
    if (layout >= 0) return AnyShown(points, HasGrid, rows) ? nullptr : "no points with a grid position to export";
    if (format == "hydro")
        return AnyShown(points, [](CGPSPointArray&, const CPointArray&) { return true; }) ? nullptr
                                                                                          : "no points to export";
    if (format == "geodetic")
        return AnyShown(points, [](CGPSPointArray& g, const CPointArray& p) {
                   BLH blh;
                   return g.bBLH84Get(&p, blh) != FALSE;
               }, rows)
                   ? nullptr
                   : "no points to export";
    if (format == "local-geodetic")
        return AnyShown(points, [](CGPSPointArray& g, const CPointArray& p) {
                   BLH blh;
                   return g.bBLHGet(&p, blh) != FALSE;
               }, rows)
                   ? nullptr
                   : "no points to export";
    if (format == "ecef")
        return AnyShown(points, [](CGPSPointArray& g, const CPointArray& p) {
                   XYZ xyz;
                   return g.bXYZ84Get(&p, xyz) != FALSE;
               }, rows)
                   ? nullptr
                   : "no points to export";
    if (format == "wgs84" || format == "wgs84-tab")
        return AnyShown(points, [](CGPSPointArray& g, const CPointArray& p) {
                   BLH blh;
                   return kvexchange::bIsMeasuredType(p.uGetPointype()) && g.bBLH84Get(&p, blh) != FALSE;
               })
                   ? nullptr
                   : "no measured points to export";
    if (format == "measured" || format == "measured-tab")
        return points.bHasMeaPt() ? nullptr : "no measured points to export";
    if (format == "stake")
        return AnyShown(points, [](CGPSPointArray& g, const CPointArray& p) {
                   // Only staked points that also have a grid position count.
                   return p.uGetPointype() == CPointArray::kAsStaked && HasGrid(g, p);
               })
                   ? nullptr
                   : "no staked points to export";
    if (format == "stake-line")
        return AnyShown(points, [&doc](CGPSPointArray& g, const CPointArray& p) {
                   // The point's code must name a line of the job's line library, and a job
                   // without a library has none to match.
                   return p.uGetPointype() == CPointArray::kAsStaked && doc.m_pLines &&
                          doc.m_pLines->pGetLine(p.m_strCode) != nullptr && HasGrid(g, p);
               })
                   ? nullptr
                   : "no staked points on the job's lines to export";
    if (format == "power")
        return AnyShown(points, [](CGPSPointArray& g, const CPointArray& p) {
                   // The code test is bIsPowerCode, plus a grid position.
                   return kvexchange::bIsPowerCode(p.m_strCode) && HasGrid(g, p);
               })
                   ? nullptr
                   : "no power-line points to export";
    if (format == "check")
        return doc.m_pPointCheck && doc.m_pPointCheck->nGetPairCount() > 0 ? nullptr : "no check points to export";
    if (format == "raw") {
        // The first record of a station's group names the station; group 0
        // holds the points added without one.
        for (INT_PTR g = 1; g < points.GetGroupCount(); ++g) {
            CGPSPointArray* group = points.GetGroup(g);
            for (INT_PTR i = 1; group && i < group->GetSize(); ++i)
                if (HasGrid(*group, *group->GetAt(i))) return nullptr;
        }
        return "no points measured from a reference station to export";
    }
    // Only formats already checked in RunExport arrive here, so this fallback is never reached for
    // an unknown name.
    return nullptr;
}

// Writes the point list to exactly `path`; false when the writer says it failed.
bool WriteList(CRTKDoc& doc, const std::string& format, int layout, const CString& path,
               const kvexchange::StoredRows* rows) {
    CGPSPoints& points = *doc.m_pGPSPoints;
    if (layout >= 0) {
        // Every grid layout is written by the same writer, with the layout number passed through.
        return kvexchange::bWriteLocalPtFile(points, path, layout, rows) != FALSE;
    } else if (format == "geodetic" || format == "local-geodetic" || format == "ecef") {
        // Maps the three names to the kind codes 0, 1 and 3 that bWritePtFile takes.
        const int kind = format == "geodetic" ? 0 : format == "local-geodetic" ? 1 : 3;
        // The current system's name is passed when the job has one, and an empty name otherwise.
        return kvexchange::bWritePtFile(points, path, kind, doc.m_pCurDatumNew ? doc.m_pCurDatumNew->strName : CString(),
                                        rows) != FALSE;
    } else if (format == "wgs84" || format == "wgs84-tab") {
        // This writer returns nothing, so the branch falls through to true; RunExport's
        // file-identity check is what detects a missed write.
        points.vExport84PtFile(path, format == "wgs84-tab" ? TRUE : FALSE);
    } else if (format == "measured" || format == "measured-tab") {
        return points.bExportMeaPtFile(path, format == "measured-tab") != FALSE;
    } else if (format == "stake") {
        return points.bExportStakeFile(path) != FALSE;
    } else if (format == "stake-line") {
        return doc.bExportStakeLinePtFile(path) != FALSE;
    } else if (format == "hydro") {
        return doc.bExportHydroFile(path) != FALSE;
    } else if (format == "power") {
        points.vExportPowerFile(path);
    } else if (format == "check") {
        return doc.bExportCheckFile(path) != FALSE;
    } else {
        // raw is the only remaining format that can reach this branch.
        doc.vExportRAWFile(path);
    }
    return true;
}

// Checks the format before opening the job, then either writes a whole-job document or a point
// list, the latter only when the job has something for it.
int RunExport(const Args& args) {
    const Command& cmd = CommandNamed("export");
    // The command takes no options at all, so any argument starting with '-' (a path or a format
    // as well) is refused.
    for (const auto& a : args)
        if (!a.empty() && a[0] == '-') return Usage(cmd);
    if (args.size() != 3) return Usage(cmd);
    const std::string& jobPath = args[0];
    const std::string& format = args[1];
    const std::string& out = args[2];

    // The format is checked before the job is opened: an unknown one changes nothing.
    int layout = -1;
    const ListFormat* list = nullptr;
    const bool gisFormat = IsGisExportFormat(format);
    const bool document =
        format == "project" || format == "html" || format == "kml" || format == "dxf" || gisFormat;
    // The layout is read after the five-character "grid:" prefix, so "grid:7" gives layout 7,
    // which must also pass bIsGridLayout.
    if (format.rfind("grid:", 0) == 0) {
        if (!ReadOptionInt(format.substr(5), kGridLayout, layout) || !kvexchange::bIsGridLayout(layout))
            return BadOption(kGridLayout);
    } else if (!document) {
        for (const ListFormat& f : kListFormats)
            if (format == f.name) list = &f;
        // Reached before the job is opened, so an unknown format leaves everything untouched.
        if (!list) return Fail("unknown export format '" + format + "'");
    }

    // The lists of names, codes and positions read only those columns of the
    // rows, group by group, without loading the job's points.
    const bool streamed =
        layout >= 0 || format == "geodetic" || format == "local-geodetic" || format == "ecef" || format == "kml";
    std::string error;
    // Streamed formats open the job without loading its point rows; all other formats open it for
    // change.
    auto doc = OpenJob(jobPath, error, streamed ? JobUse::ReadWithoutRows : JobUse::Change);
    if (!doc) return Fail(error);
    kvexchange::StoredRows storedRows;
    const kvexchange::StoredRows* rows = nullptr;
    // Shared by the three places below that can hit a database error, so all of them give the same
    // message.
    const auto unreadable = [&](const CppSQLite3Exception& e) {
        return Fail(jobPath + ": the job database " + JobFilesOf(jobPath).database + " cannot be read: " +
                    DatabaseReason(e.errorMessage()));
    };
    // A job of an older version has its points loaded by the upgrade: they are listed from memory.
    bool loaded = false;
    // Once one non-empty group is found, the || skips the remaining GetSize calls.
    for (INT_PTR g = 0; g < doc->m_pGPSPoints->GetGroupCount(); ++g)
        loaded = loaded || doc->m_pGPSPoints->GetGroup(g)->GetSize() > 0;
    // Rows are used only when streaming and nothing was loaded; otherwise rows stays null and the
    // writers read the points held in memory.
    if (streamed && !loaded) {
        try {
            CJobDatabase::DataBase_Check_Rows();  // a damaged job is refused as a loading open refuses it
            // The rows are checked first, so a damaged database is refused before any writer reads
            // from it.
            storedRows = {kvGetPointRowStore(), CJobDatabase::DataBase_Base_Numbers()};
        } catch (CppSQLite3Exception& e) {
            return unreadable(e);
        }
        // A missing row store is refused here instead of being handed to the writers.
        if (!storedRows.store) return Fail(jobPath + ": the job database is not open");
        rows = &storedRows;
    }
    if (document) {
        // The document is checked against OUT, not the final name, which ExportDocument or
        // ExportGisDocument computes.
        if (!CheckOutputFile(out, error)) return Fail(error);
        std::string written;
        // GeoPackage, GeoJSON and LandXML are written in gis_exchange.cpp.
        errno = 0;
        const DocumentExport result = gisFormat ? ExportGisDocument(*doc, format, out, written, error)
                                                : ExportDocument(*doc, format, out, written, error, rows);
        // errno is saved at once, before later calls can change it.
        const int writeErrno = errno;
        // A writer that says what failed but not why gets the system's reason.
        if (result == DocumentExport::Failed && !error.empty() && error.find('(') == std::string::npos) {
            const std::string why = WriteFailureReason(out, writeErrno);
            if (!why.empty()) error += " (" + why + ")";
        }
        switch (result) {
        case DocumentExport::Written: std::printf("%s\n", written.c_str()); return 0;
        case DocumentExport::UnknownFormat: return Fail("export format '" + format + "' is not available");
        // A failure without any message falls back to the generic WriteFailure text for OUT and
        // the saved errno.
        default: return Fail(error.empty() ? WriteFailure(out, writeErrno) : error);
        }
    }

    // A list with nothing in it is not written: OUT stays as it was.
    const char* nothing = nullptr;
    try {
        // The walk may read the stored rows, so database errors are caught here as well.
        nothing = NothingToExport(*doc, format, layout, rows);
    } catch (CppSQLite3Exception& e) {
        return unreadable(e);
    }
    // OUT is not touched when the job holds nothing for the format.
    if (nothing) return Fail(nothing);

    // Grid layouts take their extension from strExportExtension; the other lists take it from
    // their table row.
    const wchar_t* extension = layout >= 0 ? kvexchange::strExportExtension(2, layout) : list->extension;
    const std::string finalPath = ExportFileName(out, extension);
    // The final name is checked here, since it can differ from OUT by the added extension.
    if (!CheckOutputFile(finalPath, error)) return Fail(error);
    // The identity is taken before writing, so a file left in place can be told apart from a
    // replaced one.
    const unsigned long long before = FileIdentity(finalPath);
    // Grid layouts never stage through a hidden file; only table rows flagged writerAddsExtension
    // do.
    const bool adds = layout < 0 && list->writerAddsExtension;
    bool ok = false;
    errno = 0;
    try {
        // With a null extension, WriteUnderName calls the writer on finalPath directly.
        ok = WriteUnderName(finalPath, adds ? extension : nullptr, [&](const CString& path) {
            return WriteList(*doc, format, layout, path, rows);
        });
    } catch (CppSQLite3Exception& e) {
        return unreadable(e);
    }
    const int writeErrno = errno;
    // The exporters replace a file by renaming a complete new one over it: a
    // file that is missing, or still the old one, was not written.
    const unsigned long long after = FileIdentity(finalPath);
    // Success needs the writer's true and a different ordinary file at the final name: an identity
    // of 0 means no file was written, and the same identity as before means the old file is still
    // there.
    if (!ok || after == 0 || after == before) return Fail(WriteFailure(finalPath, writeErrno));
    // Only the final path goes to stdout, such as "pts.csv" for OUT "pts" in a comma-separated
    // layout.
    std::printf("%s\n", finalPath.c_str());
    return 0;
}

}  // namespace

}  // namespace kvtool
