// LandXML 1.2 points out: see kvrtk/exchange/landxml.h.
#include <cmath>
#include <cstdio>
#include <string>

#include "exchange/document_stream.h"
#include "exchange/export_text.h"
#include "kvrtk/exchange/gis_export.h"
#include "kvrtk/exchange/landxml.h"
#include "kvrtk/exchange_documents.h"
#include "kvrtk/job.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/win/win.h"
#include "kvrtk/support/progress.h"

namespace kvexchange {

namespace {

void AppendNumber(std::string& out, double value) {
    std::wstring wide;
    vAppendFixed(wide, value, 4);
    for (wchar_t c : wide) out += static_cast<char>(c);
}

}  // namespace

bool bExportLandXml(CRTKDoc& doc, const CString& path, std::string& error, long long* written) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "date=\"%04u-%02u-%02u\" time=\"%02u:%02u:%02u\"", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond);
    // Written to the file point by point: the memory taken does not grow with
    // the job.
    CDocumentStream file(path);
    if (!file.bOpen()) {
        error = path.ToUtf8() + ": cannot be written";
        return false;
    }
    std::string& out = file.out();
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" version=\"1.2\" ";
    out += stamp;
    out += ">\n  <Units>\n    <Metric linearUnit=\"meter\" areaUnit=\"squareMeter\" volumeUnit=\"cubicMeter\" "
           "angularUnit=\"decimal degrees\" directionUnit=\"decimal degrees\"/>\n  </Units>\n";
    if (const int epsg = nEpsgCodeOfSystem(doc.m_pCurDatumNew))
        out += "  <CoordinateSystem name=\"" + kvrtk::strMarkupEscape(doc.m_pCurDatumNew->strName).ToUtf8() +
               "\" epsgCode=\"" + std::to_string(epsg) + "\"/>\n";
    out += "  <CgPoints>\n";
    long long count = 0;
    CGPSPoints* library = doc.m_pGPSPoints;
    CProgressCounter progress(kvprogress::kWritingPoints);
    for (INT_PTR g = 0; library && g < library->GetGroupCount(); ++g) {
        CGPSPointArray* group = library->GetGroup(g);
        if (!group) continue;
        XYH previous;
        group->m_RefPt.bComShiftPar(&previous);
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            progress.vStep();
            const CPointArray* p = group->GetAt(i);
            if (!p || !p->bShowPoint()) continue;
            const unsigned long failures = nGetConvertFailures();
            const XYH grid = p->m_GPSPoint.XYHGet();
            if (nGetConvertFailures() != failures || !std::isfinite(grid.x) || !std::isfinite(grid.y) ||
                !std::isfinite(grid.h))
                continue;
            out += "    <CgPoint name=\"" + kvrtk::strMarkupEscape(p->m_strName).ToUtf8() + "\"";
            if (!p->m_strCode.IsEmpty()) out += " code=\"" + kvrtk::strMarkupEscape(p->m_strCode).ToUtf8() + "\"";
            out += ">";
            AppendNumber(out, grid.x);
            out += ' ';
            AppendNumber(out, grid.y);
            out += ' ';
            AppendNumber(out, grid.h);
            out += "</CgPoint>\n";
            file.vFlushIfFull();
            ++count;
        }
        SetShiftPar(previous);
    }
    out += "  </CgPoints>\n</LandXML>\n";
    if (!file.bCommit()) {
        error = path.ToUtf8() + ": cannot be written";
        return false;
    }
    if (written) *written = count;
    return true;
}

}  // namespace kvexchange
