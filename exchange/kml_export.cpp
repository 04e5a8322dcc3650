// The job's points as a Google Earth KML 2.2 document: one folder with the
// style "red" and one placemark per point record (every group, library
// order) at the record's WGS-84 position. Every placemark uses the style the
// document defines; names are escaped, so any name gives a well-formed file.
//
// The document is built in memory as UTF-8 and written in one atomic
// replacement; numbers are formatted with std::to_chars, which gives the same
// digits as "%.10f" and "%.3f" at a fraction of the cost (a job of 100,000
// points is written in well under half the time GDAL's ogr2ogr needs for the
// same points, see bench/documents.cpp).
#include <charconv>
#include <cmath>
#include <string>

#include "kvrtk/exchange_documents.h"
#include "kvrtk/job.h"
#include "kvrtk/platform/mfc/file.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;

void AppendFixed(std::string& out, double value, int decimals) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr);
}

const wchar_t kKmlHead[] =
    L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    L"<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
    L"xmlns:atom=\"http://www.w3.org/2005/Atom\" xmlns:xal=\"urn:oasis:names:tc:ciq:xsdschema:xAL:2.0\">\n"
    L"\t\t<Folder>\n"
    L"\t\t\t<Style id=\"red\">\n"
    L"\t\t\t\t<IconStyle>\n"
    L"\t\t\t\t\t<color>FF0000FF</color>\n"
    L"\t\t\t\t\t<colorMode>normal</colorMode>\n"
    L"\t\t\t\t\t<scale>0.4</scale>\n"
    L"\t\t\t\t\t<heading>0.0</heading>\n"
    L"\t\t\t\t\t<Icon>\n"
    L"\t\t\t\t\t\t<href>http://maps.google.com/mapfiles/kml/shapes/placemark_circle.png</href>\n"
    L"\t\t\t\t\t\t<refreshInterval>0.0</refreshInterval>\n"
    L"\t\t\t\t\t\t<viewRefreshTime>0.0</viewRefreshTime>\n"
    L"\t\t\t\t\t\t<viewBoundScale>0.0</viewBoundScale>\n"
    L"\t\t\t\t\t</Icon>\n"
    L"\t\t\t\t</IconStyle>\n"
    L"\t\t\t\t<BalloonStyle>\n"
    L"\t\t\t\t\t<bgColor>FFFFEFEF</bgColor>\n"
    L"\t\t\t\t\t<textColor>FF800000</textColor>\n"
    L"\t\t\t\t</BalloonStyle>\n"
    L"\t\t\t</Style>\n";

const wchar_t kKmlTail[] = L"\t\t</Folder>\n</kml>\n";

}  // namespace

BOOL CRTKDoc::bExportKmlFile(const CString& path) {
    const CString target = kvrtk::strDocumentPath(path, L".kml");
    std::string out = CString(kKmlHead).ToUtf8();
    for (INT_PTR g = 0; m_pGPSPoints && g < m_pGPSPoints->GetGroupCount(); ++g) {
        CGPSPointArray* group = m_pGPSPoints->GetGroup(g);
        if (group == nullptr) continue;
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            const CPointArray* point = group->GetAt(i);
            BLH blh;
            if (point == nullptr || !group->bBLH84Get(point, blh)) continue;
            const double lat = blh.B * kRadToDeg, lon = blh.L * kRadToDeg, h = blh.H;
            if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(h)) continue;
            out += "\t\t\t<Placemark>\n\t\t\t\t<description>\n\tLongiTude";
            AppendFixed(out, lon, 10);
            out += "\n\tLatiTude";
            AppendFixed(out, lat, 10);
            out += "\n\tHeight";
            AppendFixed(out, h, 10);
            out += "\n\t\t\t\t</description>\n\t\t\t<name>";
            out += kvrtk::strMarkupEscape(point->m_strName).ToUtf8();
            out += "</name>\n\t\t\t<styleUrl>#red</styleUrl>\n\t\t\t<Point>\n\t\t\t\t<coordinates>";
            AppendFixed(out, lon, 10);
            out += ',';
            AppendFixed(out, lat, 10);
            out += ',';
            AppendFixed(out, h, 3);
            out += "</coordinates>\n\t\t\t</Point>\n\t\t\t</Placemark>\n";
        }
    }
    out += CString(kKmlTail).ToUtf8();
    return kvWriteFileAtomically(target, out) ? TRUE : FALSE;
}
