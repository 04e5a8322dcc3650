// kvrtk import --columns | --landxml | --design and kvrtk export gpkg |
// geojson | landxml. Every import reads its file whole first; points go into
// the job through the point library's list path (one transaction, all or
// nothing), stake points and lines are stored with the archive inside one
// database transaction, so a failure leaves the job as it was.
#include "tools/kvrtk/gis_exchange.h"

#include <cstdio>
#include <vector>

#include "kvrtk/exchange/csv_columns.h"
#include "kvrtk/exchange/dxf_design.h"
#include "kvrtk/exchange/gis_export.h"
#include "kvrtk/exchange/landxml.h"
#include "kvrtk/exchange_documents.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "tools/kvrtk/document_exports.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/stakeout.h"
#include "tools/kvrtk/field_text.h"
#include "tools/kvrtk/file_checks.h"
#include "tools/kvrtk/job_access.h"

namespace kvtool {

namespace {

struct ExchangeOptions {
    std::string columns;
    bool haveColumns = false, landxml = false, design = false;
    std::string tolerance;
    bool haveTolerance = false;
    std::vector<std::string> pos;
};

}  // namespace

bool StoreDesign(CRTKDoc& doc, const std::vector<CPointArray>& stakes, const std::vector<CLineArray>& lines,
                 std::string& error) {
    const std::string job = doc.GetPathName().ToUtf8();
    // Stake points, lines and the archive change together (ChangeJob): a
    // refused row or a failed save leaves the job as it was.
    return ChangeJob(doc, job, [&](std::string& why) {
        for (const CPointArray& p : stakes) {
            CPointArray copy(p);
            doc.m_pStakePoints->bAddOneStakePt(&copy);  // FALSE also for an update of a same-named point
        }
        for (const CLineArray& l : lines) {
            if (!doc.m_pLines->bAddOneLine(&l)) {
                why = job + ": line " + l.m_strName.ToUtf8() + " is already in the job";
                return false;
            }
        }
        return true;
    }, error);
}

namespace {

int RunImportOf(const ExchangeOptions& o) {
    const Command& cmd = CommandNamed("import");
    if (o.pos.size() != 2 || (o.haveColumns + o.landxml + (o.design && !o.landxml)) != 1) return Usage(cmd);
    if (o.haveTolerance && (!o.design || o.landxml || o.haveColumns)) return Usage(cmd);
    const std::string& job = o.pos[0];
    const std::string& file = o.pos[1];
    const CString path = CString::FromUtf8(file);
    kvexchange::ColumnLayout layout;
    std::string error;
    if (o.haveColumns && !kvexchange::bParseColumnLayout(o.columns, layout, error)) {
        std::fprintf(stderr, "kvrtk: --columns: %s\n", error.c_str());
        return 2;
    }
    double tolerance = kvexchange::kDefaultChordTolerance;
    if (o.haveTolerance && (!ParseNumber(o.tolerance, tolerance) || !(tolerance > 0))) {
        std::fprintf(stderr, "kvrtk: --tolerance takes a length in metres above 0, not '%s'\n", EchoOf(o.tolerance).c_str());
        return 2;
    }
    if (!CheckInputFile(file, error)) return Fail(error);
    if (!kvFileExists(path)) return Fail(file + ": no such file");
    JobWriteLock lock;  // held until the file's points are stored
    if (!lock.Take(job, error)) return Fail(error);
    auto doc = OpenJob(job, error);
    if (!doc) return Fail(error);

    std::vector<CPointArray> points;
    if (o.haveColumns) {
        if (!kvexchange::bReadColumnList(path, layout, points, error)) return Fail(error);
    } else if (o.landxml) {
        if (!kvexchange::bReadLandXmlFile(path, kvexchange::nEpsgCodeOfSystem(doc->m_pCurDatumNew), points, error))
            return Fail(error);
        if (points.empty()) return Fail(file + ": the LandXML file holds no point");
    } else {
        kvexchange::DesignDrawing drawing;
        if (!kvexchange::bReadDxfDesign(path, tolerance, doc->m_pLines, drawing, error)) return Fail(error);
        if (!StoreDesign(*doc, drawing.stakePoints, drawing.lines, error)) return Fail(error);
        std::printf("%zu stake point%s, %zu line%s", drawing.stakePoints.size(),
                    drawing.stakePoints.size() == 1 ? "" : "s", drawing.lines.size(), drawing.lines.size() == 1 ? "" : "s");
        std::printf(" (arcs, circles and bulged segments cut into chords within %s m", Fixed(tolerance, 3).c_str());
        if (drawing.curvedEntities) std::printf("; %d arc%s or circle%s", drawing.curvedEntities,
                                                drawing.curvedEntities == 1 ? "" : "s", drawing.curvedEntities == 1 ? "" : "s");
        std::printf(")\n");
        if (drawing.unusedTexts)
            std::printf("%d text%s named no point\n", drawing.unusedTexts, drawing.unusedTexts == 1 ? "" : "s");
        return 0;
    }
    if (o.design) {
        if (!StoreDesign(*doc, points, {}, error)) return Fail(error);
        std::printf("%zu stake point%s\n", points.size(), points.size() == 1 ? "" : "s");
        return 0;
    }
    CGPSPoints& library = *doc->m_pGPSPoints;
    const int before = library.GetSize(FALSE);
    // The points and the archive change together (ChangeJob).
    const bool stored = ChangeJob(*doc, job, [&](std::string& why) {
        if (library.bAddListPoints(points, TRUE)) return true;
        why = file + ": the job database refused the points; the job is unchanged";
        return false;
    }, error);
    if (!stored) return Fail(error);
    const int gained = library.GetSize(FALSE) - before;
    std::printf("%d point%s added\n", gained, gained == 1 ? "" : "s");
    return 0;
}

struct GisKind {
    const char* format;
    const wchar_t* extension;
    const char* what;
};
const GisKind kGisKinds[] = {
    {"gpkg", L".gpkg", "GeoPackage"},
    {"geojson", L".geojson", "GeoJSON file"},
    {"landxml", L".xml", "LandXML file"},
};

}  // namespace

bool RunExchangeImport(const Args& args, int& status) {
    ExchangeOptions o;
    bool ours = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--columns" && i + 1 < args.size() && !o.haveColumns) {
            o.columns = args[++i];
            o.haveColumns = ours = true;
        } else if (a == "--landxml") {
            o.landxml = ours = true;
        } else if (a == "--design") {
            o.design = ours = true;
        } else if (a == "--tolerance" && i + 1 < args.size() && !o.haveTolerance) {
            o.tolerance = args[++i];
            o.haveTolerance = true;
        } else if (!a.empty() && a[0] == '-') {
            if (ours || a == "--columns") {
                status = Usage(CommandNamed("import"));
                return true;
            }
            o.pos.push_back(a);  // another import's option: not ours unless ours follow
        } else {
            o.pos.push_back(a);
        }
    }
    if (!ours) return false;
    status = RunImportOf(o);
    return true;
}

bool IsGisExportFormat(const std::string& format) {
    for (const GisKind& k : kGisKinds)
        if (format == k.format) return true;
    return false;
}

DocumentExport ExportGisDocument(CRTKDoc& doc, const std::string& format, const std::string& out,
                                 std::string& finalPath, std::string& error) {
    for (const GisKind& kind : kGisKinds) {
        if (format != kind.format) continue;
        // OUT as given when it has an extension (".json" for GeoJSON too), else
        // the format's own: the rule of every export.
        finalPath = ExportFileName(out, kind.extension);
        const CString path = CString::FromUtf8(finalPath);
        if (out.empty()) {
            error = std::string("cannot write the ") + kind.what + " " + finalPath;
            return DocumentExport::Failed;
        }
        const bool ok = format == "landxml"
                            ? kvexchange::bExportLandXml(doc, path, error)
                            : kvexchange::bExportGis(doc, path,
                                                     format == "gpkg" ? kvexchange::GisFormat::GeoPackage
                                                                      : kvexchange::GisFormat::GeoJson,
                                                     error);
        return ok ? DocumentExport::Written : DocumentExport::Failed;
    }
    return DocumentExport::UnknownFormat;
}

}  // namespace kvtool
