// Reading of the project file into the open job (the frame is described in
// project_file_labels.h). Sections are read by their codes, in the order the
// file holds them, until the codes read add up to the mask; the end of the
// file or a code line without a number ends the import with FALSE.
//
// A section that fails stops the import with its message. Whatever earlier
// sections read stays in the job; the failing section itself leaves the
// job's points, lines, coordinate systems and antenna as they were (the
// point reader takes back its own work, lines added by a failing section are
// removed, and the systems and the antenna are read into copies first).
#include "kvrtk/platform/base/stdiofilece.h"
#include "exchange/project_file_labels.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/options.h"
#include "kvrtk/platform/win/win.h"

namespace {

BOOL Fail(const kvprj::Texts& message) {
    MessageBox(nullptr, kvprj::Pick(message), kvprj::Pick(kvprj::kCaption), MB_OK | MB_ICONERROR);
    return FALSE;
}

bool SkipLine(CStdioFileCe& file) {
    CString line;
    return file.ReadString(line) != FALSE;
}

bool ReadLine(CStdioFileCe& file, CString& value) { return file.ReadString(value) != FALSE; }

}  // namespace

BOOL CRTKDoc::bImportPrjFile(const CString& path) {
    CStdioFileCe file;
    if (!file.Open(path.GetString(), "rt")) return FALSE;

    for (int i = 0; i < 4; ++i)
        if (!SkipLine(file)) return FALSE;
    int ok = 0;
    const int version = file.ReadInt(&ok);
    if (!ok) return FALSE;
    if (version >= kvprj::kFirstNewerVersion) {
        MessageBox(nullptr, kvprj::Pick(kvprj::kTooNew), kvprj::Pick(kvprj::kCaption), MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    CString option;
    if (!ReadLine(file, option) || option.Trim() != CString(kvprj::Pick(kvprj::kOption))) return FALSE;
    const int mask = file.ReadInt(&ok);
    if (!ok) return FALSE;
    m_nArchiveVersion = version;
    m_wSectionMask = static_cast<WORD>(mask);

    WORD sum = 0;
    while (sum != m_wSectionMask) {
        if (!SkipLine(file)) return FALSE;  // the end of the file before the mask was met
        const int code = file.ReadInt(&ok);
        if (!ok) return FALSE;
        sum = static_cast<WORD>(sum + static_cast<unsigned>(code));  // 16-bit sum, as the mask
        switch (code) {
            case kvprj::kJob: {
                CString description, op, notes;
                if (!SkipLine(file) || !ReadLine(file, description) || !SkipLine(file) || !ReadLine(file, op) ||
                    !SkipLine(file) || !ReadLine(file, notes))
                    return FALSE;
                m_strDescription = description;
                m_strOperator = op;
                m_strNotes = notes;
                SkipLine(file);
                continue;
            }
            case kvprj::kMeasureOptions:
                if (!m_pTopoOption->bReadFile(file)) return Fail(kvprj::kTopoFailed);
                if (!m_pObsCtrlOption->bReadFile(file)) return Fail(kvprj::kObsCtrlFailed);
                if (!m_pRapidOption->bReadFile(file)) return Fail(kvprj::kRapidFailed);
                if (!m_pContOption->bReadFile(file)) return Fail(kvprj::kContFailed);
                break;
            case kvprj::kRover:
                if (!m_pRoverConfig->bReadFile(file)) return Fail(kvprj::kRoverFailed);
                break;
            case kvprj::kBase:
                if (!m_pBaseConfig->bReadFile(file)) return Fail(kvprj::kBaseFailed);
                break;
            case kvprj::kAntenna: {
                CAntType antenna = g_Antenna;
                if (!antenna.bReadFile(file)) return Fail(kvprj::kAntennaFailed);
                g_Antenna = antenna;
                break;
            }
            case kvprj::kDatum: {
                CDatum classic = m_Datum;
                if (!classic.bReadFile(file)) return Fail(kvprj::kDatumFailed);
                m_Datum = classic;
                // The new-form system follows; a file without a readable one
                // keeps the job's current new-form system.
                CDatumNew current = m_pCurDatumNew ? *m_pCurDatumNew : CDatumNew();
                if (current.bReadFile(file)) {
                    if (!m_pCurDatumNew) m_pCurDatumNew = new CDatumNew;
                    *m_pCurDatumNew = current;
                }
                // Both systems go to the job database, so that the job opens
                // again with the systems it was given.
                if (!DataBase_Record_CurDatum()) return FALSE;
                if (m_pCurDatumNew && !DataBase_Record_CurNewDatum()) return FALSE;
                vInstallCoordinateSystem();
                vInitGeoid();
                break;
            }
            case kvprj::kCalibration:
                if (!m_pPointCheck->bReadFile(file)) return Fail(kvprj::kCalibrationFailed);
                break;
            case kvprj::kPoints:
                if (!m_pGPSPoints->bReadFile(file)) return Fail(kvprj::kPointsFailed);
                break;
            case kvprj::kLines: {
                const INT_PTR before = m_pLines->GetSize();
                if (!m_pLines->bReadFile(file)) {
                    while (m_pLines->GetSize() > before) m_pLines->bRemoveAt(m_pLines->GetSize() - 1);
                    return Fail(kvprj::kLinesFailed);
                }
                break;
            }
            case kvprj::kRoad:
                break;  // no content; its empty line follows
            default:
                continue;  // a section this reader does not know: nothing is read
        }
        SkipLine(file);
    }
    return TRUE;
}
