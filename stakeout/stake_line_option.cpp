// CStakeLineOption: the persistent options of the line stakeout screen and
// the flags of the reference-line screen.
#include "support/option_text.h"
#include "kvrtk/stakeout.h"
#include "support/flag_bits.h"

IMPLEMENT_SERIAL(CStakeLineOption, CObject, VERSIONABLE_SCHEMA | 1)

using kvsupport::vSetBit;

CStakeLineOption::CStakeLineOption() { vInit(); }

void CStakeLineOption::vInit() {
    m_dLength = 0.02;
    m_byFlag1 = 0x65;
    m_byFlag2 = 0x0B;
}

void CStakeLineOption::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_byFlag1 << m_dLength << m_byFlag2;
    } else {
        int version = 0;
        ar >> version >> m_byFlag1 >> m_dLength >> m_byFlag2;
    }
}

void CStakeLineOption::vSetCheck(BOOL on) { vSetBit(m_byFlag1, kCheck, on); }
void CStakeLineOption::vSetCheck(CString text) { vSetBit(m_byFlag1, kCheck, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakeLineOption::bGetCheck() const { return (m_byFlag1 & kCheck) ? TRUE : FALSE; }
bool CStakeLineOption::bGetCheck1() const { return (m_byFlag1 & kCheck) != 0; }

void CStakeLineOption::vSetPtCode(BOOL on) { vSetBit(m_byFlag1, kPtCode, on); }
BOOL CStakeLineOption::bGetPTCode() const { return (m_byFlag1 & kPtCode) ? TRUE : FALSE; }
bool CStakeLineOption::bGetPTCode1() const { return (m_byFlag1 & kPtCode) != 0; }

void CStakeLineOption::vSetSaveError(BOOL on) { vSetBit(m_byFlag1, kSaveError, on); }
void CStakeLineOption::vSetSaveError(CString text) { vSetBit(m_byFlag1, kSaveError, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakeLineOption::bGetSaveError() const { return (m_byFlag1 & kSaveError) ? TRUE : FALSE; }
bool CStakeLineOption::bGetSaveError1() const { return (m_byFlag1 & kSaveError) != 0; }

void CStakeLineOption::vSetDisStation(BOOL on) { vSetBit(m_byFlag1, kDisStation, on); }
void CStakeLineOption::vSetDisStation(CString text) { vSetBit(m_byFlag1, kDisStation, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakeLineOption::bGetIsDisStation() const { return (m_byFlag1 & kDisStation) ? TRUE : FALSE; }
bool CStakeLineOption::bGetIsDisStation1() const { return (m_byFlag1 & kDisStation) != 0; }

void CStakeLineOption::vSetLineDIR(BOOL on) { vSetBit(m_byFlag1, kNorth, on); }
void CStakeLineOption::vSetLineDIR(CString text) { vSetBit(m_byFlag1, kNorth, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakeLineOption::bIsNorth() const { return (m_byFlag1 & kNorth) ? TRUE : FALSE; }
bool CStakeLineOption::bIsNorth1() const { return (m_byFlag1 & kNorth) != 0; }

void CStakeLineOption::vSetDisCurPos(BOOL on) { vSetBit(m_byFlag1, kDisCurPos, on); }
void CStakeLineOption::vSetDisCurPos(CString text) { vSetBit(m_byFlag1, kDisCurPos, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakeLineOption::bDisCurPos() const { return (m_byFlag1 & kDisCurPos) ? TRUE : FALSE; }
bool CStakeLineOption::bDisCurPos1() const { return (m_byFlag1 & kDisCurPos) != 0; }

void CStakeLineOption::vSetDisCircle(BOOL on) { vSetBit(m_byFlag1, kDisCircle, on); }
BOOL CStakeLineOption::bGetDisCircle() const { return (m_byFlag1 & kDisCircle) ? TRUE : FALSE; }

void CStakeLineOption::vSetDisTrace(BOOL on) { vSetBit(m_byFlag1, kDisTrace, on); }
void CStakeLineOption::vSetDisTrace(CString text) { vSetBit(m_byFlag1, kDisTrace, kvopt::bTextIsTrue(text) ? TRUE : FALSE); }
BOOL CStakeLineOption::bGetDisTrace() const { return (m_byFlag1 & kDisTrace) ? TRUE : FALSE; }
bool CStakeLineOption::bGetDisTrace1() const { return (m_byFlag1 & kDisTrace) != 0; }

void CStakeLineOption::vSetRefLineDIR(BOOL on) { vSetBit(m_byFlag2, kRefNorth, on); }
BOOL CStakeLineOption::bIsRefNorth() const { return (m_byFlag2 & kRefNorth) ? TRUE : FALSE; }
bool CStakeLineOption::bIsRefNorth1() const { return (m_byFlag2 & kRefNorth) != 0; }

void CStakeLineOption::vSetRefDisCurPos(BOOL on) { vSetBit(m_byFlag2, kRefDisCurPos, on); }
BOOL CStakeLineOption::bDisRefCurPos() const { return (m_byFlag2 & kRefDisCurPos) ? TRUE : FALSE; }
bool CStakeLineOption::bDisRefCurPos1() const { return (m_byFlag2 & kRefDisCurPos) != 0; }

void CStakeLineOption::vSetDisRefTrace(BOOL on) { vSetBit(m_byFlag2, kRefTrace, on); }
BOOL CStakeLineOption::bDisRefTrace() const { return (m_byFlag2 & kRefTrace) ? TRUE : FALSE; }
bool CStakeLineOption::bDisRefTrace1() const { return (m_byFlag2 & kRefTrace) != 0; }

void CStakeLineOption::vSetRefVertical(BOOL on) { vSetBit(m_byFlag2, kRefVertical, on); }
BOOL CStakeLineOption::bDisRefVertical() const { return (m_byFlag2 & kRefVertical) ? TRUE : FALSE; }
bool CStakeLineOption::bDisRefVertical1() const { return (m_byFlag2 & kRefVertical) != 0; }

void CStakeLineOption::vSetRefSaveError(BOOL on) { vSetBit(m_byFlag2, kRefSaveError, on); }
BOOL CStakeLineOption::bGetRefSaveError() const { return (m_byFlag2 & kRefSaveError) ? TRUE : FALSE; }
bool CStakeLineOption::bGetRefSaveError1() const { return (m_byFlag2 & kRefSaveError) != 0; }

void CStakeLineOption::vSetDisName(BOOL on) { vSetBit(m_byFlag2, kDisName, on); }
bool CStakeLineOption::bGetDisName() const { return (m_byFlag2 & kDisName) != 0; }
