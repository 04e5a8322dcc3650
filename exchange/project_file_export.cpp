// Writing of the project file (the frame is described in
// project_file_labels.h; each section's content is its owner's text form).
#include "kvrtk/platform/base/stdiofilece.h"
#include "exchange/project_file_labels.h"
#include "kvrtk/exchange_documents.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/options.h"
#include "kvrtk/stakeout/stake_points.h"

namespace {

void WriteLine(CStdioFileCe& file, const CString& text) {
    file.WriteString(text.GetString());
    file.WriteString(L"\n");
}

void WriteNumber(CStdioFileCe& file, int value) {
    CString text;
    text.Format(L"%d\n", value);
    file.WriteString(text.GetString());
}

}  // namespace

BOOL CRTKDoc::bExportPrjFile(const CString& path) {
    const CString target = kvrtk::strDocumentPath(path, L".rpt");
    CStdioFileCe file;
    if (!file.Open(target.GetString(), "wt")) return FALSE;

    WriteLine(file, kvprj::strOneLine(GetTitle()));
    WriteLine(file, strGetTimeZoneIndex());
    WriteLine(file, kvprj::Pick(kvprj::kWarning));
    WriteLine(file, kvprj::Pick(kvprj::kVersion));
    WriteNumber(file, m_nArchiveVersion);
    WriteLine(file, kvprj::Pick(kvprj::kOption));
    WriteNumber(file, m_wSectionMask);

    for (const kvprj::Section& section : kvprj::kProjectSections) {
        if (!(m_wSectionMask & section.code)) continue;
        WriteLine(file, kvprj::Pick(section.title));
        WriteNumber(file, section.code);
        switch (section.code) {
            case kvprj::kJob:
                WriteLine(file, kvprj::Pick(kvprj::kDescription));
                WriteLine(file, kvprj::strOneLine(m_strDescription));
                WriteLine(file, kvprj::Pick(kvprj::kOperator));
                WriteLine(file, kvprj::strOneLine(m_strOperator));
                WriteLine(file, kvprj::Pick(kvprj::kNotes));
                WriteLine(file, kvprj::strOneLine(m_strNotes));
                break;
            case kvprj::kMeasureOptions:
                m_pTopoOption->vWriteFile(file);
                m_pObsCtrlOption->vWriteFile(file);
                m_pRapidOption->vWriteFile(file);
                m_pContOption->vWriteFile(file);
                break;
            case kvprj::kRover: m_pRoverConfig->vWriteFile(file); break;
            case kvprj::kBase: m_pBaseConfig->vWriteFile(file); break;
            case kvprj::kAntenna: g_Antenna.vWriteFile(file); break;
            case kvprj::kDatum:
                m_Datum.vWriteFile(file);
                if (m_pCurDatumNew) m_pCurDatumNew->vWriteFile(file);
                else CDatumNew().vWriteFile(file);
                break;
            case kvprj::kCalibration: m_pPointCheck->vWriteFile(file); break;
            case kvprj::kPoints: m_pGPSPoints->vWriteFile(file); break;
            case kvprj::kLines: m_pLines->vWriteFile(file); break;
            default: break;  // the road section has no content
        }
        WriteLine(file, CString());
    }
    // The stake points, after the frame (see project_file_labels.h).
    const int stakes = m_pStakePoints ? m_pStakePoints->GetSize() : 0;
    if ((m_wSectionMask & kvprj::kPoints) && stakes > 0) {
        WriteLine(file, kvprj::Pick(kvprj::kStakeTitle));
        WriteNumber(file, kvprj::kStakeCode);
        WriteLine(file, kvprj::Pick(kvprj::kStakeCount));
        WriteNumber(file, stakes);
        for (int i = 0; i < stakes; ++i) {
            m_pStakePoints->pGetStakePt(i)->vWriteFile(file);
            WriteLine(file, CString());
        }
    }
    return file.Close();
}
