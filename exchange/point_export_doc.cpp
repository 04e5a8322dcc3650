// The job's point-list exports: file names and extensions, and the reports
// that need more of the job than its point library (the sounding list header
// with the coordinate system, the stake-on-line report with the line library).
#include <cmath>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/exchange/grid_unit.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/geometry.h"
#include "kvrtk/geometry/point_check.h"
#include "kvrtk/job.h"
#include "kvrtk/support.h"
#include "exchange/point_list_files.h"
#include "support/language_label.h"

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// The file name given by the host inside the job's folder. Only the last
// component of the name counts, so that a name can never place the file
// outside the folder of the job.
CString JobFolderFile(const CString& jobPath, const CString& name) {
    const CString folder = kvFolderOf(jobPath);
    const CString file = kvFileNameOf(name);
    return folder.IsEmpty() ? file : folder + L"/" + file;
}

void SetWritten(CString* written, const CString& path) {
    if (written) *written = path;
}

}  // namespace

BOOL CRTKDoc::bExportPtFile(const CString& name, int kind, int layout, CString* written) {
    // An unknown kind or grid layout writes nothing, and says so.
    if (!m_pGPSPoints || kind < 0 || kind > 3 || (kind == 2 && layout != 13 && !kvexchange::bIsGridLayout(layout)))
        return FALSE;
    const CString path =
        kvexchange::strWithExtension(JobFolderFile(GetPathName(), name), kvexchange::strExportExtension(kind, layout));
    SetWritten(written, path);
    // The new file replaces the old one only once it is complete; a file that
    // could not be written is reported, and the old one stays.
    if (kind == 2 && layout == 13) return kvexchange::bWriteRawFile(*this, path);
    if (kind == 2) return kvexchange::bWriteLocalPtFile(*m_pGPSPoints, path, layout);
    return kvexchange::bWritePtFile(*m_pGPSPoints, path, kind,
                                    m_pCurDatumNew ? m_pCurDatumNew->strName : CString());
}

BOOL CRTKDoc::bExportPtFile84(const CString& path) {
    if (!m_pGPSPoints) return FALSE;
    return kvexchange::bWrite84PtFile(*m_pGPSPoints, path, FALSE);
}

BOOL CRTKDoc::bExportMeaPtFile(const CString& path, CString* written) {
    if (!m_pGPSPoints) return FALSE;
    const CString target = kvexchange::strWithExtension(path, L".csv");
    SetWritten(written, target);
    return m_pGPSPoints->bExportMeaPtFile(target, false);
}

BOOL CRTKDoc::bExportStakeFile(const CString& path, CString* written) {
    if (!m_pGPSPoints) return FALSE;
    const CString target = kvexchange::strWithExtension(path, L".csv");
    SetWritten(written, target);
    return m_pGPSPoints->bExportStakeFile(target);
}

BOOL CRTKDoc::bExportHydroFile(const CString& path, CString* written) {
    if (!m_pGPSPoints) return FALSE;
    const CString target = kvexchange::strWithExtension(path, L".txt");
    SetWritten(written, target);
    // Nothing to list: no file is written.
    bool any = false;
    for (INT_PTR g = 0; !any && g < m_pGPSPoints->GetGroupCount(); ++g) {
        const CGPSPointArray* group = m_pGPSPoints->GetGroup(g);
        for (INT_PTR i = 0; !any && group && i < group->GetSize(); ++i) any = group->GetAt(i)->bShowPoint() != FALSE;
    }
    if (!any) return FALSE;
    CStdioFileCe file;
    if (!file.Open(target, L"wt")) return FALSE;
    double meridian = 0, falseEasting = 0;
    kvexchange::vCentralMeridian(m_pCurDatumNew, meridian, falseEasting);
    // The false easting in the unit the sounding lines give east in.
    falseEasting = kvexchange::InstalledGridUnit().Show(falseEasting);
    // A meridian west of Greenwich carries its sign once, in front.
    int d = 0, m = 0;
    double s = 0;
    vDegreeToDMS(std::fabs(meridian) * kRadToDeg, d, m, s);
    CString header;
    header.Format(meridian < 0 ? L"L0=-%d-%d-%.05f\nY0=%.3f\nbegin\n" : L"L0=%d-%d-%.05f\nY0=%.3f\nbegin\n", d, m,
                  s, falseEasting);
    file.WriteString(header);
    if (!m_pGPSPoints->bExportHydroFile(file)) return FALSE;
    return file.Close();
}

BOOL CRTKDoc::bExportPowerFile(const CString& path) {
    if (!m_pGPSPoints) return FALSE;
    return kvexchange::bWritePowerFile(*m_pGPSPoints, path);
}

BOOL CRTKDoc::bExportStakeLinePtFile(const CString& path, CString* written) {
    if (!m_pGPSPoints) return FALSE;
    const CString target = kvexchange::strWithExtension(path, L".txt");
    SetWritten(written, target);
    CStdioFileCe file;
    if (!file.Open(target, L"wt")) return FALSE;
    file.WriteString(kvsupport::pszLabel(
        L"Name,\tCode,\tX,\tY,\tH,\tTo Start,\tTo End,\tStation,\tTo Line,\tX precision,\tY "
        L"precision,\tHeight precision,\tTime\r\n",
        L"点名,\t代码,\t北坐标,\t东坐标,\t高程,\t距起点,\t距终点,\t累距,\t偏距,\tX精度,\tY精度,"
        L"\tH精度,\t采集时间\r\n",
        L"點名,\t代碼,\tX坐標,\tY坐標,\t高程,\t距起點,\t距終點,\t累距,\t偏距,\tX精度,\tY精度,"
        L"\t高程精度,\t采集時間\r\n"));
    for (INT_PTR g = 0; g < m_pGPSPoints->GetGroupCount(); ++g) {
        CGPSPointArray* group = m_pGPSPoints->GetGroup(g);
        for (INT_PTR i = 0; group && i < group->GetSize(); ++i) {
            const CPointArray* point = group->GetAt(i);
            if (!point->bShowPoint() || point->uGetPointype() != CPointArray::kAsStaked) continue;
            const CLineArray* line = m_pLines ? m_pLines->pGetLine(point->m_strCode) : nullptr;
            XYH p;
            if (!line || !group->bXYHGet(point, p)) continue;
            XYH start, end;
            line->bGetStartPt(start);
            line->bGetEndPt(end);
            double station = 0, offset = 0, dh = 0;
            line->FS(p.x, p.y, p.h, &station, &offset, &dh);
            XYH e;
            point->m_GPSPoint.bGetError(e);
            PointTime time;
            const CString when =
                point->m_GPSPoint.bGetTime(time) ? kvexchange::strListDateTime(time, false) : CString(L"?");
            CString text;
            text.Format(L"%s,\t%s,\t%.3f,\t%.3f,\t%.3f,\t%.3f,\t%.3f,\t%.3f,\t%.3f,\t%.3f,\t%.3f,\t%.3f,\t%s\r\n",
                        point->m_strName.GetString(), point->m_strCode.GetString(), p.x, p.y, p.h,
                        std::hypot(p.x - start.x, p.y - start.y), std::hypot(p.x - end.x, p.y - end.y), station,
                        offset, e.x, e.y, e.h, when.GetString());
            file.WriteString(text);
        }
    }
    return file.Close();
}

BOOL CRTKDoc::bExportCheckFile(const CString& path) {
    if (!m_pPointCheck) return FALSE;
    // The report is computed in the system the job converts with: the
    // installed new-form one when it is in use, else the classic form.
    if (bGetUseNewDatum() && pGetNewDatum()) return m_pPointCheck->bExportCheckFile(path, *pGetNewDatum());
    return m_pPointCheck->bExportCheckFile(path, m_Datum);
}
