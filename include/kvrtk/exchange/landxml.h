// LandXML 1.2 points, both ways.
//
// Written: <LandXML> (version 1.2, date and time of writing) with
// <Units><Metric .../></Units>, a <CoordinateSystem epsgCode="..."/> when the
// job's system is an EPSG system known by its name (see gis_export.h), and
// one <CgPoints> of the shown points of the point library, each
// <CgPoint name="..." code="...">northing easting elevation</CgPoint> in the
// job's grid (metres, 4 decimals, northing first as LandXML orders them).
// Every text is escaped, so any name gives a well-formed document.
//
// Read: every <CgPoint> inside <CgPoints> (groups may nest), in document
// order, through libxml2's reader. A document type declaration is refused
// before anything in it is used, so entities (internal or external) are
// never expanded and no external file or address is ever opened. Units:
// Metric (meter, millimeter, centimeter, kilometer) or Imperial (foot,
// USSurveyFoot, inch, mile) linear units are converted to metres. A point
// with pntRef takes the coordinates of the point it names (wherever that
// stands in the document); a pntRef point without a name of its own, or with
// the name of the point it refers to, only lists that point in a group and
// adds none. The document is read whole before anything is stored; the
// first fault refuses it with its line: malformed XML, a point without a
// name or without three coordinates, two points of the same name, a pntRef
// that names no point (or a loop of them), a name too long, a position off
// the globe, or a coordinate system whose EPSG code is not the job's.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <string>
#include <vector>

#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

class CRTKDoc;

namespace kvexchange {

// Writes the document; false with a one-line reason. The file is replaced
// atomically. `written` (may be null) receives the number of points.
bool bExportLandXml(CRTKDoc& doc, const CString& path, std::string& error, long long* written = nullptr);

// The points of a LandXML document held in memory; `file` names it in the
// reason. `jobEpsg` is the job's EPSG code (0: not known, no check). The
// points are in grid form, type "normal keyed".
bool bReadLandXml(const std::string& bytes, const std::string& file, int jobEpsg, std::vector<CPointArray>& points,
                  std::string& error);
bool bReadLandXmlFile(const CString& path, int jobEpsg, std::vector<CPointArray>& points, std::string& error);

}  // namespace kvexchange

KVRTK_API_END
