// The job's points as a Google Earth KML 2.2 document: one folder with the
// style "red" and one placemark per point record (every group, library
// order) at the record's WGS-84 position. Every placemark uses the style the
// document defines; names are escaped, so any name gives a well-formed file.
// KML positions are WGS 84 by definition; a job whose receiver's frame is
// another one (a CGCS2000 or ETRS89 network) has its positions written as
// they are, and the folder's name and description say which frame they are in.
//
// The document is written to its file placemark by placemark, its records
// read from the job's rows group by group when the command streams them (the
// memory it takes does not grow with the job), and replaces the target
// atomically when complete. Numbers are formatted by the exchange writers'
// fixed-point text, the same digits as "%.10f" and "%.3f" at a fraction of
// the cost (a job of 100,000 points is written in well under half the time
// GDAL's ogr2ogr needs for the same points, see bench/documents.cpp).
#include <cmath>
#include <string>

#include "exchange/document_stream.h"
#include "exchange/fixed_text.h"
#include "kvrtk/exchange_documents.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/job.h"
#include "kvrtk/platform/mfc/file.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;

const char kKmlOpen[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
    "xmlns:atom=\"http://www.w3.org/2005/Atom\" xmlns:xal=\"urn:oasis:names:tc:ciq:xsdschema:xAL:2.0\">\n"
    "\t\t<Folder>\n";

const char kKmlStyle[] =
    "\t\t\t<Style id=\"red\">\n"
    "\t\t\t\t<IconStyle>\n"
    "\t\t\t\t\t<color>FF0000FF</color>\n"
    "\t\t\t\t\t<colorMode>normal</colorMode>\n"
    "\t\t\t\t\t<scale>0.4</scale>\n"
    "\t\t\t\t\t<heading>0.0</heading>\n"
    "\t\t\t\t\t<Icon>\n"
    "\t\t\t\t\t\t<href>http://maps.google.com/mapfiles/kml/shapes/placemark_circle.png</href>\n"
    "\t\t\t\t\t\t<refreshInterval>0.0</refreshInterval>\n"
    "\t\t\t\t\t\t<viewRefreshTime>0.0</viewRefreshTime>\n"
    "\t\t\t\t\t\t<viewBoundScale>0.0</viewBoundScale>\n"
    "\t\t\t\t\t</Icon>\n"
    "\t\t\t\t</IconStyle>\n"
    "\t\t\t\t<BalloonStyle>\n"
    "\t\t\t\t\t<bgColor>FFFFEFEF</bgColor>\n"
    "\t\t\t\t\t<textColor>FF800000</textColor>\n"
    "\t\t\t\t</BalloonStyle>\n"
    "\t\t\t</Style>\n";

const char kKmlTail[] = "\t\t</Folder>\n</kml>\n";

// The folder's name and description for a job whose positions are not in
// WGS 84 (nothing otherwise, so such documents stay as they always were).
void vAppendFrameNote(std::string& out) {
    const kvrtk::FixFrameText frame = kvrtk::FixFrameOfInstalledSystem();
    if (frame.bWgs84) return;
    const std::string escaped = kvrtk::strMarkupEscape(frame.strFull).ToUtf8();
    out += "\t\t\t<name>Positions in " + escaped + "</name>\n";
    out += "\t\t\t<description>Coordinates are in " + escaped +
           " as the receiver delivered them, not transformed to WGS 84.</description>\n";
}

}  // namespace

BOOL kvexchange::bWriteKmlFile(const CGPSPoints& points, const CString& path, const StoredRows* rows) {
    const CString target = kvrtk::strDocumentPath(path, L".kml");
    kvexchange::CDocumentStream file(target);
    if (!file.bOpen()) return FALSE;
    std::string& out = file.out();
    out += kKmlOpen;
    // A folder's name and description come first among its children.
    vAppendFrameNote(out);
    out += kKmlStyle;
    vForEachPoint(points, rows, false, [&](CGPSPointArray& group, CPointArray& point) {
        BLH blh;
        if (!group.bBLH84Get(&point, blh)) return true;
        const double lat = blh.B * kRadToDeg, lon = blh.L * kRadToDeg, h = blh.H;
        if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(h)) return true;
        out += "\t\t\t<Placemark>\n\t\t\t\t<description>\n\tLongiTude";
        vAppendFixed(out, lon, 10);
        out += "\n\tLatiTude";
        vAppendFixed(out, lat, 10);
        out += "\n\tHeight";
        vAppendFixed(out, h, 10);
        out += "\n\t\t\t\t</description>\n\t\t\t<name>";
        out += kvrtk::strMarkupEscape(point.m_strName).ToUtf8();
        out += "</name>\n\t\t\t<styleUrl>#red</styleUrl>\n\t\t\t<Point>\n\t\t\t\t<coordinates>";
        vAppendFixed(out, lon, 10);
        out += ',';
        vAppendFixed(out, lat, 10);
        out += ',';
        vAppendFixed(out, h, 3);
        out += "</coordinates>\n\t\t\t</Point>\n\t\t\t</Placemark>\n";
        file.vFlushIfFull();
        return true;
    });
    out += kKmlTail;
    return file.bCommit() ? TRUE : FALSE;
}

BOOL CRTKDoc::bExportKmlFile(const CString& path) {
    return m_pGPSPoints ? kvexchange::bWriteKmlFile(*m_pGPSPoints, path) : FALSE;
}
