// CPointPair: one calibration pair, a measured GPS point and the known grid
// point it stands on, with its use in the fits.
#include "kvrtk/geometry/point_check.h"
#include "support/language_label.h"

IMPLEMENT_SERIAL(CPointPair, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr int kPairVersion = 1;

// Labels by language set: English, Simplified Chinese, Traditional Chinese.
const wchar_t* const kVersionLabel[3] = {L"Point pair version:\r\n", L"校正点对的版本:\r\n",
                                         L"校正點對的版本:\r\n"};
const wchar_t* const kTypeLabel[3] = {L"Point pair type:\r\n", L"校正点对的类型:\r\n",
                                      L"校正點對的類型:\r\n"};

using kvsupport::nLabelSet;

}  // namespace

CPointPair::CPointPair() = default;

CPointPair::CPointPair(const CPointArray& gpsPoint, const CPointArray& gridPoint, BYTE useType)
    : m_GPSPoint(gpsPoint), m_GridPoint(gridPoint), m_uUseType(useType) {}

CPointPair::CPointPair(const CPointPair& other)
    : CObject(), m_GPSPoint(other.m_GPSPoint), m_GridPoint(other.m_GridPoint), m_uUseType(other.m_uUseType) {}

CPointPair& CPointPair::operator=(const CPointPair& other) {
    if (this != &other) {
        m_GPSPoint = other.m_GPSPoint;
        m_GridPoint = other.m_GridPoint;
        m_uUseType = other.m_uUseType;
    }
    return *this;
}

CPointPair::~CPointPair() = default;

void CPointPair::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kPairVersion << m_uUseType;
        m_GPSPoint.Serialize(ar);
        m_GridPoint.Serialize(ar);
    } else {
        int version = 0;  // read and not tested: every stored form has the same layout
        ar >> version >> m_uUseType;
        m_GPSPoint.Serialize(ar);
        m_GridPoint.Serialize(ar);
    }
}

void CPointPair::vWriteFile(CStdioFileCe& file) const {
    const int set = nLabelSet();
    file.WriteString(kVersionLabel[set]);
    file.WriteString(L"1\r\n");
    file.WriteString(kTypeLabel[set]);
    CString line;
    line.Format(L"%d\r\n", static_cast<int>(m_uUseType));
    file.WriteString(line);
    m_GPSPoint.vWriteFile(file);
    m_GridPoint.vWriteFile(file);
}

BOOL CPointPair::bReadFile(CStdioFileCe& file, BOOL* pbAtEnd) {
    if (pbAtEnd) *pbAtEnd = FALSE;
    CString label;
    if (!file.ReadString(label)) {
        if (pbAtEnd) *pbAtEnd = TRUE;
        return FALSE;
    }
    int versionOk = 0;
    const int version = file.ReadInt(&versionOk);
    if (!versionOk) return FALSE;
    int ok = 0;
    if (!file.ReadString(label)) return FALSE;
    const int useType = file.ReadInt(&ok);
    if (!ok) return FALSE;
    // Read into fresh records so that a failure leaves this pair untouched.
    CPointArray gps;
    CPointArray grid;
    if (!gps.bReadFile(file) || !grid.bReadFile(file)) return FALSE;
    // A block of another version is read to its end all the same, so that
    // the blocks after it stay in step; it is not taken.
    if (version != kPairVersion) return FALSE;
    m_GPSPoint = gps;
    m_GridPoint = grid;
    m_uUseType = static_cast<BYTE>(useType & 0xFF);
    return TRUE;
}
