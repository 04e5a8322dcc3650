// CStakeGraphOption: the option record of the road and quake-line window and
// its side file.
#include "kvrtk/stakeout/stake_graph_option.h"

#include <cmath>
#include <string>

#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/file.h"
#include "support/flag_bits.h"

using kvsupport::vSetBit;

CStakeGraphOption::CStakeGraphOption() { vInit(); }

CStakeGraphOption::CStakeGraphOption(const CStakeGraphOption& other) = default;

CStakeGraphOption& CStakeGraphOption::operator=(CStakeGraphOption other) {
    m_dTolerance = other.m_dTolerance;
    m_byA = other.m_byA;
    m_byFlags = other.m_byFlags;
    m_byB = other.m_byB;
    return *this;
}

CStakeGraphOption::~CStakeGraphOption() { bSave(); }

CString CStakeGraphOption::strOptionFile() { return strGetExeFilePath() + L"\\StakeGraphOption.ini"; }

void CStakeGraphOption::vInit() {
    m_dTolerance = 0.02;
    m_byA = 0;
    m_byFlags = 7;
    m_byB = 1;
    CStdioFileCe file;
    if (!file.Open(strOptionFile(), "rt")) return;
    // Each value is taken only when its line reads as a number; the first
    // line that does not ends the reading and the defaults stay for the rest.
    int ok = 0;
    const double tolerance = file.ReadDouble(&ok);
    if (!ok) return;
    if (std::isfinite(tolerance) && tolerance >= 0) m_dTolerance = tolerance;
    BYTE* bytes[] = {&m_byA, &m_byFlags, &m_byB};
    for (BYTE* b : bytes) {
        const int value = file.ReadInt(&ok);
        if (!ok) return;
        *b = static_cast<BYTE>(value);
    }
}

BOOL CStakeGraphOption::bSave() const {
    CString text;
    text.Format(L"%.3f\r\n%d\r\n%d\r\n%d\r\n", m_dTolerance, int(m_byA), int(m_byFlags), int(m_byB));
    return kvWriteFileAtomically(strOptionFile(), text.ToUtf8()) ? TRUE : FALSE;
}

void CStakeGraphOption::vSetCheck(BOOL on) { vSetBit(m_byFlags, kCheck, on); }
BOOL CStakeGraphOption::bGetCheck() const { return (m_byFlags & kCheck) ? TRUE : FALSE; }
void CStakeGraphOption::vSetPtName(BOOL on) { vSetBit(m_byFlags, kPtName, on); }
BOOL CStakeGraphOption::bGetPtName() const { return (m_byFlags & kPtName) ? TRUE : FALSE; }
void CStakeGraphOption::vSetSaveError(BOOL on) { vSetBit(m_byFlags, kSaveError, on); }
BOOL CStakeGraphOption::bGetSaveError() const { return (m_byFlags & kSaveError) ? TRUE : FALSE; }
void CStakeGraphOption::vSetDisMode(BOOL on) { vSetBit(m_byFlags, kDisMode, on); }
BOOL CStakeGraphOption::bAimCenter() const { return (m_byFlags & kDisMode) ? TRUE : FALSE; }
