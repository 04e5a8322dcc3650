// CStakePtOption: the persistent options of the point stakeout screen.
#include "support/option_text.h"
#include "kvrtk/stakeout.h"
#include "support/flag_bits.h"

IMPLEMENT_SERIAL(CStakePtOption, CObject, VERSIONABLE_SCHEMA | 1)

using kvsupport::vSetBit;

CStakePtOption::CStakePtOption() : m_xyh() {
    m_xyh.x = m_xyh.y = m_xyh.h = 0;
    vInit();
}

void CStakePtOption::vInit() {
    m_dLength = 0.02;
    m_nDisplay[0] = 0;
    m_nDisplay[1] = 1;
    m_nDisplay[2] = 0;
    m_nDisplay[3] = 0;
    m_strText.Empty();
    m_nValue = 0;
    m_byFlag1 = 0xFD;
    m_byFlag2 = 0x07;
}

void CStakePtOption::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_byFlag1 << m_dLength << m_byFlag2;
    } else {
        int version = 0;
        ar >> version >> m_byFlag1 >> m_dLength >> m_byFlag2;
    }
}

void CStakePtOption::vSetCheck(BOOL on) { vSetBit(m_byFlag1, kCheck, on); }
void CStakePtOption::vSetCheck(CString text) { vSetBit(m_byFlag1, kCheck, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakePtOption::bGetCheck() const { return (m_byFlag1 & kCheck) ? TRUE : FALSE; }
bool CStakePtOption::bGetCheck1() const { return (m_byFlag1 & kCheck) != 0; }

void CStakePtOption::vSetPtName(BOOL on) { vSetBit(m_byFlag1, kPtName, on); }
BOOL CStakePtOption::bGetPtName() const { return (m_byFlag1 & kPtName) ? TRUE : FALSE; }
bool CStakePtOption::bGetPtName1() const { return (m_byFlag1 & kPtName) != 0; }

void CStakePtOption::vSetPtCode(BOOL on) { vSetBit(m_byFlag1, kPtCode, on); }
BOOL CStakePtOption::bGetPTCode() const { return (m_byFlag1 & kPtCode) ? TRUE : FALSE; }
bool CStakePtOption::bGetPTCode1() const { return (m_byFlag1 & kPtCode) != 0; }

void CStakePtOption::vSetSaveError(BOOL on) { vSetBit(m_byFlag1, kSaveError, on); }
void CStakePtOption::vSetSaveError(CString text) { vSetBit(m_byFlag1, kSaveError, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakePtOption::bGetSaveError() const { return (m_byFlag1 & kSaveError) ? TRUE : FALSE; }
bool CStakePtOption::bGetSaveError1() const { return (m_byFlag1 & kSaveError) != 0; }

void CStakePtOption::vSetDisCircle(BOOL on) { vSetBit(m_byFlag1, kDisCircle, on); }
void CStakePtOption::vSetDisCircle(CString text) { vSetBit(m_byFlag1, kDisCircle, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakePtOption::bGetDisCircle() const { return (m_byFlag1 & kDisCircle) ? TRUE : FALSE; }
bool CStakePtOption::bGetDisCircle1() const { return (m_byFlag1 & kDisCircle) != 0; }

void CStakePtOption::vSetDisLine(BOOL on) { vSetBit(m_byFlag1, kDisLine, on); }
void CStakePtOption::vSetDisLine(CString text) { vSetBit(m_byFlag1, kDisLine, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakePtOption::bGetDisLine() const { return (m_byFlag1 & kDisLine) ? TRUE : FALSE; }
bool CStakePtOption::bGetDisLine1() const { return (m_byFlag1 & kDisLine) != 0; }

void CStakePtOption::vSetDisAngle(BOOL on) { vSetBit(m_byFlag1, kDisAngle, on); }
void CStakePtOption::vSetDisAngle(CString text) { vSetBit(m_byFlag1, kDisAngle, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakePtOption::bGetDisAngle() const { return (m_byFlag1 & kDisAngle) ? TRUE : FALSE; }
bool CStakePtOption::bGetDisAngle1() const { return (m_byFlag1 & kDisAngle) != 0; }

void CStakePtOption::vSetDisTrace(BOOL on) { vSetBit(m_byFlag1, kDisTrace, on); }
void CStakePtOption::vSetDisTrace(CString text) { vSetBit(m_byFlag1, kDisTrace, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakePtOption::bGetDisTrace() const { return (m_byFlag1 & kDisTrace) ? TRUE : FALSE; }
bool CStakePtOption::bGetDisTrace1() const { return (m_byFlag1 & kDisTrace) != 0; }

void CStakePtOption::vSetNorthDir(BOOL on) { vSetBit(m_byFlag2, kNorthDir, on); }
BOOL CStakePtOption::bGetNorthDir() const { return (m_byFlag2 & kNorthDir) ? TRUE : FALSE; }
bool CStakePtOption::bGetNorthDir1() const { return (m_byFlag2 & kNorthDir) != 0; }

void CStakePtOption::vSetCenter(BOOL on) { vSetBit(m_byFlag2, kCenter, on); }
void CStakePtOption::vSetCenter(CString text) { vSetBit(m_byFlag2, kCenter, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakePtOption::bGetCenter() const { return (m_byFlag2 & kCenter) ? TRUE : FALSE; }
bool CStakePtOption::bGetCenter1() const { return (m_byFlag2 & kCenter) != 0; }

void CStakePtOption::vSetStakeNext(BOOL on) { vSetBit(m_byFlag2, kStakeNext, on); }
void CStakePtOption::vSetStakeNext(CString text) { vSetBit(m_byFlag2, kStakeNext, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakePtOption::bGetStakeNext() const { return (m_byFlag2 & kStakeNext) ? TRUE : FALSE; }
