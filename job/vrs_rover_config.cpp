// CVRSRoverConfig: the network-RTK rover connection, with three of its strings
// kept in the side file "InnerNet.ini" next to the program so that they
// survive from one run to the next without a job.
#include <string>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/options.h"
#include "kvrtk/platform/mfc/file.h"

IMPLEMENT_SERIAL(CVRSRoverConfig, CObject, VERSIONABLE_SCHEMA | 1)

CVRSRoverConfig::CVRSRoverConfig() { vInit(); }

CVRSRoverConfig::~CVRSRoverConfig() {
    // A destructor must not throw; a side file that cannot be written keeps its
    // previous content (it is replaced atomically or not at all).
    try {
        bSaveSideFile();
    } catch (...) {
    }
}

CString CVRSRoverConfig::strSideFilePath() { return strGetExeFilePath() + L"\\InnerNet.ini"; }

void CVRSRoverConfig::vInit() {
    m_strA = L"TJVRS-RTCM23";
    m_strB.Empty();
    m_strC.Empty();
    m_byP = 0;
    m_wQ = 5;
    m_wR = 500;
    m_byS = 0;
    m_nT = 0;
    m_nU = 0;
    m_strD.Empty();
    m_strE.Empty();

    CStdioFileCe file;
    if (!file.Open(strSideFilePath(), "rt", 0)) return;
    CString line;
    if (file.ReadString(line)) m_strA = line;
    if (file.ReadString(line)) m_strB = line;
    if (file.ReadString(line)) m_strC = line;
    file.Close();
}

BOOL CVRSRoverConfig::bSaveSideFile() const {
    // The file is written whole to a temporary file and renamed over the old
    // one, so a process killed while writing leaves the old or the new three
    // lines, never a truncated file.
    const CString text = m_strA + L"\r\n" + m_strB + L"\r\n" + m_strC + L"\r\n";
    return kvWriteFileAtomically(strSideFilePath(), text.ToUtf8()) ? TRUE : FALSE;
}

void CVRSRoverConfig::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_byS << m_strA << m_strB << m_strC << m_byP << m_wQ << m_wR << m_nT << m_strD << m_strE;
    } else {
        int version = 0;
        ar >> version >> m_byS >> m_strA >> m_strB >> m_strC >> m_byP >> m_wQ >> m_wR >> m_nT >> m_strD >> m_strE;
    }
}

void CVRSRoverConfig::vWriteFile(CStdioFileCe& file) {
    file.WriteString(m_strD + L"\r\n");
    file.WriteString(m_strE + L"\r\n");
    file.WriteString(m_strB + L"\r\n");
    file.WriteString(m_strC + L"\r\n");
    CString s;
    s.Format(L"%d\r\n%d\r\n%d\r\n", static_cast<int>(m_byP), static_cast<int>(m_wQ), static_cast<int>(m_wR));
    file.WriteString(s);
}

int CVRSRoverConfig::bGetFromFile(CStdioFileCe& file) {
    CString line;
    if (file.ReadString(line)) m_strD = line;
    if (file.ReadString(line)) m_strE = line;
    if (file.ReadString(line)) m_strB = line;
    if (file.ReadString(line)) m_strC = line;
    file.ReadInt();
    file.ReadInt();
    file.ReadInt();
    m_byP = 0;
    m_wQ = 5;
    m_wR = 500;
    return 1;
}
