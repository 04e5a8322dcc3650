// CTopoOption: settings of ordinary topographic points.
#include "support/option_text.h"
#include "kvrtk/options.h"
#include "support/flag_bits.h"

IMPLEMENT_SERIAL(CTopoOption, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

const wchar_t* const kTitle[3] = {L"Topo point option\n", L"地形点选项\n", L"地形點選項\n"};
const wchar_t* const kVersion[3] = {L"Topo point version:\n1\n", L"地形点选项版本:\n1\n",
                                    L"地形點選項版本:\n1\n"};
const wchar_t* const kStep[3] = {L"Auto point step size:\n", L"自动点步长:\n", L"自動點步長:\n"};
const wchar_t* const kTime[3] = {L"Occupation time:\n", L"观测时间(秒):\n", L"觀測時間(秒):\n"};
const wchar_t* const kSave[3] = {L"Save option:\n", L"存储选项:\n", L"存儲選項:\n"};
const wchar_t* const kHPrec[3] = {L"Horizontal precision(m):\n", L"水平精度(米):\n",
                                  L"水平精度(公尺):\n"};
const wchar_t* const kVPrec[3] = {L"Vertical precision(m):\n", L"垂直精度(米):\n",
                                  L"垂直精度(公尺):\n"};

}  // namespace

CTopoOption::CTopoOption() { vInit(); }

void CTopoOption::vInit() {
    m_nAutoStep = 1;
    m_nOccupyTime = 5;
    m_dVPrecision = 0.04;
    m_dHPrecision = 0.03;
    m_bySaveFlags = 0x7F;  // every bit but the same-name handling
}

void CTopoOption::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_nAutoStep << m_nOccupyTime << m_bySaveFlags << m_dHPrecision << m_dVPrecision;
    } else {
        int version = 0;
        ar >> version >> m_nAutoStep >> m_nOccupyTime >> m_bySaveFlags >> m_dHPrecision >> m_dVPrecision;
    }
}

void CTopoOption::vWriteFile(CStdioFileCe& file) {
    using namespace kvopt;
    file.WriteString(pszLabel(kTitle));
    file.WriteString(pszLabel(kVersion));
    file.WriteString(pszLabel(kStep));
    vWriteInt(file, m_nAutoStep);
    file.WriteString(pszLabel(kTime));
    vWriteInt(file, m_nOccupyTime);
    file.WriteString(pszLabel(kSave));
    vWriteInt(file, m_bySaveFlags);
    file.WriteString(pszLabel(kHPrec));
    vWriteDouble(file, m_dHPrecision);
    file.WriteString(pszLabel(kVPrec));
    vWriteDouble(file, m_dVPrecision);
}

int CTopoOption::bReadFile(CStdioFileCe& file) {
    using namespace kvopt;
    vSkipLine(file);
    vSkipLine(file);
    if (file.ReadInt() != 1) return 0;
    vReadInt(file, m_nAutoStep);
    vReadInt(file, m_nOccupyTime);
    vReadByte(file, m_bySaveFlags);
    vReadDouble(file, m_dHPrecision);
    vReadDouble(file, m_dVPrecision);
    return 1;
}

void CTopoOption::vSetFlag(BYTE bit, int on) { kvsupport::vSetBit(m_bySaveFlags, bit, on); }

void CTopoOption::vSetAutoSave(int on) { vSetFlag(kAutoSave, on); }
void CTopoOption::vSetAutoSave(CString text) { vSetFlag(kAutoSave, kvopt::bTextIsTrue(text)); }
int CTopoOption::bGetAutoSave() const { return (m_bySaveFlags & kAutoSave) ? 1 : 0; }
bool CTopoOption::bGetAutoSave1() const { return bGetAutoSave() != 0; }

void CTopoOption::vSetSaveError(int on) { vSetFlag(kSaveError, on); }
void CTopoOption::vSetSaveError(CString text) { vSetFlag(kSaveError, kvopt::bTextIsTrue(text)); }
int CTopoOption::bGetSaveError() const { return (m_bySaveFlags & kSaveError) ? 1 : 0; }
bool CTopoOption::bGetSaveError1() const { return bGetSaveError() != 0; }

void CTopoOption::vSetSaveTime(int on) { vSetFlag(kSaveTime, on); }
void CTopoOption::vSetSaveTime(CString text) { vSetFlag(kSaveTime, kvopt::bTextIsTrue(text)); }
int CTopoOption::bGetSaveTime() const { return (m_bySaveFlags & kSaveTime) ? 1 : 0; }
bool CTopoOption::bGetSaveTime1() const { return bGetSaveTime() != 0; }

void CTopoOption::vSetSavePDOP(int on) { vSetFlag(kSavePDOP, on); }
void CTopoOption::vSetSavePDOP(CString text) { vSetFlag(kSavePDOP, kvopt::bTextIsTrue(text)); }
int CTopoOption::bGetSavePDOP() const { return (m_bySaveFlags & kSavePDOP) ? 1 : 0; }
bool CTopoOption::bGetSavePDOP1() const { return bGetSavePDOP() != 0; }

void CTopoOption::vSetSaveSatElev(int on) { vSetFlag(kSaveSatElev, on); }
void CTopoOption::vSetSaveSatElev(CString text) { vSetFlag(kSaveSatElev, kvopt::bTextIsTrue(text)); }
int CTopoOption::bGetSaveSatElev() const { return (m_bySaveFlags & kSaveSatElev) ? 1 : 0; }
bool CTopoOption::bGetSaveSatElev1() const { return bGetSaveSatElev() != 0; }

void CTopoOption::vSetOffsetWaring(int on) { vSetFlag(kOffsetWarning, on); }
void CTopoOption::vSetOffsetWaring(CString text) { vSetFlag(kOffsetWarning, kvopt::bTextIsTrue(text)); }
int CTopoOption::bGetOffsetWarning() const { return (m_bySaveFlags & kOffsetWarning) ? 1 : 0; }
bool CTopoOption::bGetOffsetWarning1() const { return bGetOffsetWarning() != 0; }

void CTopoOption::vSetSaveFix(int on) { vSetFlag(kSaveFix, on); }
int CTopoOption::bGetSaveFix() const { return (m_bySaveFlags & kSaveFix) ? 1 : 0; }

void CTopoOption::vSetSameName(int on) { vSetFlag(kSameName, on); }
int CTopoOption::bGetSameName() const { return (m_bySaveFlags & kSameName) ? 1 : 0; }
