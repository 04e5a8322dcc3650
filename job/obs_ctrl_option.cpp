// CObsCtrlOption: settings of observed control points.
#include "support/option_text.h"
#include "kvrtk/options.h"
#include "support/flag_bits.h"

IMPLEMENT_SERIAL(CObsCtrlOption, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

const wchar_t* const kTitle[3] = {L"Observed control point option\n", L"观测控制点选项\n",
                                  L"觀測控制點選項\n"};
const wchar_t* const kVersion[3] = {L"Observed control point option version:\n1\n",
                                    L"观测控制点选项版本:\n1\n", L"觀測控制點選項版本:\n1\n"};
const wchar_t* const kCount[3] = {L"Observed NO.:\n", L"观测次数:\n", L"觀測次數:\n"};
const wchar_t* const kSave[3] = {L"Save option:\n", L"存储选项:\n", L"存儲選項:\n"};
const wchar_t* const kHPrec[3] = {L"Horizontal precision(m):\n", L"水平精度(米):\n",
                                  L"水平精度(公尺):\n"};
const wchar_t* const kVPrec[3] = {L"Vertical precision(m):\n", L"垂直精度(米):\n",
                                  L"垂直精度(公尺):\n"};

}  // namespace

CObsCtrlOption::CObsCtrlOption() { vInit(); }

void CObsCtrlOption::vInit() {
    m_nObsCount = 180;
    m_dVPrecision = 0.04;
    m_dHPrecision = 0.03;
    m_bySaveFlags = 0x1F;
}

void CObsCtrlOption::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_bySaveFlags << m_nObsCount << m_dHPrecision << m_dVPrecision;
    } else {
        int version = 0;
        ar >> version >> m_bySaveFlags >> m_nObsCount >> m_dHPrecision >> m_dVPrecision;
    }
}

void CObsCtrlOption::vWriteFile(CStdioFileCe& file) {
    using namespace kvopt;
    file.WriteString(pszLabel(kTitle));
    file.WriteString(pszLabel(kVersion));
    file.WriteString(pszLabel(kCount));
    vWriteInt(file, m_nObsCount);
    file.WriteString(pszLabel(kSave));
    vWriteInt(file, m_bySaveFlags);
    file.WriteString(pszLabel(kHPrec));
    vWriteDouble(file, m_dHPrecision);
    file.WriteString(pszLabel(kVPrec));
    vWriteDouble(file, m_dVPrecision);
}

int CObsCtrlOption::bReadFile(CStdioFileCe& file) {
    using namespace kvopt;
    vSkipLine(file);
    vSkipLine(file);
    if (file.ReadInt() != 1) return 0;
    vReadInt(file, m_nObsCount);
    vReadByte(file, m_bySaveFlags);
    vReadDouble(file, m_dHPrecision);
    vReadDouble(file, m_dVPrecision);
    return 1;
}

void CObsCtrlOption::vSetFlag(BYTE bit, int on) { kvsupport::vSetBit(m_bySaveFlags, bit, on); }

void CObsCtrlOption::vSetAutoSave(int on) { vSetFlag(kAutoSave, on); }
void CObsCtrlOption::vSetAutoSave(CString text) { vSetFlag(kAutoSave, kvopt::bTextIsTrue(text)); }
int CObsCtrlOption::bGetAutoSave() const { return (m_bySaveFlags & kAutoSave) ? 1 : 0; }
bool CObsCtrlOption::bGetAutoSave1() const { return bGetAutoSave() != 0; }

void CObsCtrlOption::vSetSaveError(int on) { vSetFlag(kSaveError, on); }
void CObsCtrlOption::vSetSaveError(CString text) { vSetFlag(kSaveError, kvopt::bTextIsTrue(text)); }
int CObsCtrlOption::bGetSaveError() const { return (m_bySaveFlags & kSaveError) ? 1 : 0; }
bool CObsCtrlOption::bGetSaveError1() const { return bGetSaveError() != 0; }

void CObsCtrlOption::vSetSaveTime(int on) { vSetFlag(kSaveTime, on); }
void CObsCtrlOption::vSetSaveTime(CString text) { vSetFlag(kSaveTime, kvopt::bTextIsTrue(text)); }
int CObsCtrlOption::bGetSaveTime() const { return (m_bySaveFlags & kSaveTime) ? 1 : 0; }
bool CObsCtrlOption::bGetSaveTime1() const { return bGetSaveTime() != 0; }

void CObsCtrlOption::vSetSavePDOP(int on) { vSetFlag(kSavePDOP, on); }
void CObsCtrlOption::vSetSavePDOP(CString text) { vSetFlag(kSavePDOP, kvopt::bTextIsTrue(text)); }
int CObsCtrlOption::bGetSavePDOP() const { return (m_bySaveFlags & kSavePDOP) ? 1 : 0; }
bool CObsCtrlOption::bGetSavePDOP1() const { return bGetSavePDOP() != 0; }

void CObsCtrlOption::vSetSaveSatElev(int on) { vSetFlag(kSaveSatElev, on); }
void CObsCtrlOption::vSetSaveSatElev(CString text) { vSetFlag(kSaveSatElev, kvopt::bTextIsTrue(text)); }
int CObsCtrlOption::bGetSaveSatElev() const { return (m_bySaveFlags & kSaveSatElev) ? 1 : 0; }
bool CObsCtrlOption::bGetSaveSatElev1() const { return bGetSaveSatElev() != 0; }
