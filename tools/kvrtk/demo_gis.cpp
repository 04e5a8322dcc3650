// Demo step: the job for the office. A small design drawing (a road centre
// line with a curve and three pegs beside it) comes in from CAD, its first
// peg is staked, and the job leaves as a GeoPackage, a GeoJSON file and a
// LandXML file.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "kvrtk/exchange/dxf_design.h"
#include "kvrtk/exchange/gis_export.h"
#include "kvrtk/exchange/landxml.h"
#include "kvrtk/job.h"
#include "kvrtk/stakeout.h"
#include "tools/kvrtk/demo_steps.h"
#include "tools/kvrtk/gis_exchange.h"
#include "tools/kvrtk/job_access.h"
#include "tools/kvrtk/stake_targets.h"

namespace kvtool {

namespace {

// An ASCII drawing of entities only, as a CAD program's minimal export
// writes it, around the grid point (north, east): a straight, a 90° curve
// of 40 m radius, a straight, and pegs DP1-DP3 named by texts on them.
std::string DesignDrawingText(double north, double east) {
    std::string out;
    auto group = [&](int code, const std::string& value) { out += std::to_string(code) + "\n" + value + "\n"; };
    auto number = [&](int code, double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4f", value);
        group(code, text);
    };
    const double x0 = east + 20, y0 = north + 20, r = 40;
    group(0, "SECTION");
    group(2, "ENTITIES");
    group(0, "LINE");
    group(8, "CL");
    number(10, x0), number(20, y0), number(30, 5.0), number(11, x0 + 60), number(21, y0), number(31, 5.0);
    group(0, "ARC");
    group(8, "CL");
    number(10, x0 + 60), number(20, y0 + r), number(30, 5.0), number(40, r), number(50, 270), number(51, 360);
    group(0, "LINE");
    group(8, "CL");
    number(10, x0 + 60 + r), number(20, y0 + r), number(30, 5.0), number(11, x0 + 60 + r), number(21, y0 + r + 60),
        number(31, 5.0);
    const double pegs[3][2] = {{x0 + 10, y0 - 5}, {x0 + 50, y0 - 5}, {x0 + 60 + r + 5, y0 + r + 30}};
    for (int i = 0; i < 3; ++i) {
        group(0, "POINT");
        group(8, "PEGS");
        number(10, pegs[i][0]), number(20, pegs[i][1]), number(30, 5.0);
        group(0, "TEXT");
        group(8, "PEG_NAMES");
        number(10, pegs[i][0]), number(20, pegs[i][1]), number(30, 0.0), number(40, 0.5);
        group(1, "DP" + std::to_string(i + 1));
    }
    group(0, "ENDSEC");
    group(0, "EOF");
    return out;
}

bool RunGisStep(DemoContext& context, std::string& error) {
    CRTKDoc& doc = context.doc;
    // The design lies beside the job's first point.
    XYH anchor;
    CGPSPoints& points = *doc.m_pGPSPoints;
    if (points.GetSize(FALSE) == 0 || !points.pGetPoint(0)) {
        error = "the demo job has no point to place the design beside";
        return false;
    }
    anchor = points.pGetPoint(0)->m_GPSPoint.XYHGet();
    const std::string drawingPath = context.dir + "/kowloon-design.dxf";
    {
        std::ofstream out(drawingPath, std::ios::binary | std::ios::trunc);
        out << DesignDrawingText(anchor.x, anchor.y);
        if (!out) {
            error = drawingPath + ": cannot be written";
            return false;
        }
    }
    kvexchange::DesignDrawing drawing;
    if (!kvexchange::bReadDxfDesign(CString::FromUtf8(drawingPath), kvexchange::kDefaultChordTolerance, doc.m_pLines,
                                    drawing, error))
        return false;
    if (!StoreDesign(doc, drawing.stakePoints, drawing.lines, error)) return false;
    char text[200];
    std::snprintf(text, sizeof text, "design drawing %s: %zu stake points, %zu lines (the curve in chords within 1 cm)",
                  drawingPath.c_str(), drawing.stakePoints.size(), drawing.lines.size());
    context.summary.push_back(text);

    // The first peg staked: the rover settles 12 mm south, 8 mm east and 5 mm
    // low of the mark, and the point is stored with its stake error.
    StakeTargetChoice choice;
    choice.kind = StakeTargetChoice::kPoint;
    choice.name = "DP1";
    std::unique_ptr<StakeTarget> target = MakeStakeTarget(doc, choice, error);
    if (!target) return false;
    const XYH design = drawing.stakePoints.front().m_GPSPoint.XYHGet();
    const XYH rover(design.x - 0.012, design.y + 0.008, design.h - 0.005);
    StakeGuidance guidance;
    if (!target->bProcess(rover, guidance)) {
        error = "no guidance to DP1";
        return false;
    }
    CGPSPoint at;
    at.XYHSet(rover);
    CPointArray staked(at, CPointArray::kAsStaked, L"DP1-S", L"PEGS");
    staked.vSetStakeError(guidance.target.x - rover.x, guidance.target.y - rover.y, guidance.target.h - rover.h);
    if (!points.bAddOnePt(staked, nullptr, FALSE)) {
        error = "the job database refused the staked point";
        return false;
    }
    if (!SaveJob(doc, error)) return false;
    std::snprintf(text, sizeof text, "staked DP1 as DP1-S: %.0f mm from the mark", guidance.distance * 1000);
    context.summary.push_back(text);

    const CString folder = CString::FromUtf8(context.dir);
    const CString gpkg = folder + L"/kowloon.gpkg", geojson = folder + L"/kowloon.geojson",
                  landxml = folder + L"/kowloon-landxml.xml";
    if (!kvexchange::bExportGis(doc, gpkg, kvexchange::GisFormat::GeoPackage, error) ||
        !kvexchange::bExportGis(doc, geojson, kvexchange::GisFormat::GeoJson, error) ||
        !kvexchange::bExportLandXml(doc, landxml, error))
        return false;
    context.summary.push_back("GeoPackage (points, stake_points, lines): " + gpkg.ToUtf8());
    context.summary.push_back("GeoJSON (RFC 7946): " + geojson.ToUtf8());
    context.summary.push_back("LandXML 1.2 points: " + landxml.ToUtf8());
    return true;
}

const DemoStepRegistration step({"GIS and CAD exchange", 400, RunGisStep});

}  // namespace

}  // namespace kvtool
