// CStakeDLOption: the persistent options of the power-line route screen.
#include "kvrtk/stakeout.h"
#include "support/flag_bits.h"

IMPLEMENT_SERIAL(CStakeDLOption, CObject, VERSIONABLE_SCHEMA | 1)

using kvsupport::vSetBit;

CStakeDLOption::CStakeDLOption() { vInit(); }

void CStakeDLOption::vInit() {
    // These defaults also hold after construction until Serialize loads stored values.
    m_dTolerance = 0.02;
    m_byFlags = 0x36;
}

// Storing writes the schema number 1, then flags, then tolerance. Loading reads the version into a
// local and ignores it, so the field order must stay the same for both.
void CStakeDLOption::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_byFlags << m_dTolerance;
    } else {
        int version = 0;
        ar >> version >> m_byFlags >> m_dTolerance;
    }
}

// Each option is one bit of m_byFlags. vSetBit writes it, and the BOOL and bool getters read the
// same bit. bDisCurPos01 decides whether Guidance shows the x/y/h text.
void CStakeDLOption::vSetDisCurPos(BOOL on) { vSetBit(m_byFlags, kDisCurPos, on); }
BOOL CStakeDLOption::bDisCurPos() const { return (m_byFlags & kDisCurPos) ? TRUE : FALSE; }
bool CStakeDLOption::bDisCurPos01() const { return (m_byFlags & kDisCurPos) != 0; }

void CStakeDLOption::vSetDisCurPos1(BOOL on) { vSetBit(m_byFlags, kDisGuide, on); }
BOOL CStakeDLOption::bDisCurPos1() const { return (m_byFlags & kDisGuide) ? TRUE : FALSE; }
// Guidance reads this bit to decide whether it appends the distances, angle, mileage and state.
bool CStakeDLOption::bDisCurPos11() const { return (m_byFlags & kDisGuide) != 0; }

// This setter writes the kNorth bit that bIsNorth reads.
void CStakeDLOption::vSetDLDIR(BOOL on) { vSetBit(m_byFlags, kNorth, on); }
BOOL CStakeDLOption::bIsNorth() const { return (m_byFlags & kNorth) ? TRUE : FALSE; }
bool CStakeDLOption::bIsNorth1() const { return (m_byFlags & kNorth) != 0; }

void CStakeDLOption::vSetDisTrace(BOOL on) { vSetBit(m_byFlags, kDisTrace, on); }
BOOL CStakeDLOption::bGetDisTrace() const { return (m_byFlags & kDisTrace) ? TRUE : FALSE; }
bool CStakeDLOption::bGetDisTrace1() const { return (m_byFlags & kDisTrace) != 0; }

void CStakeDLOption::vSetDisLine(BOOL on) { vSetBit(m_byFlags, kDisLine, on); }
BOOL CStakeDLOption::bGetDisLine() const { return (m_byFlags & kDisLine) ? TRUE : FALSE; }
bool CStakeDLOption::bGetDisLine1() const { return (m_byFlags & kDisLine) != 0; }

void CStakeDLOption::vSetDisOther(BOOL on) { vSetBit(m_byFlags, kDisOther, on); }
BOOL CStakeDLOption::bDisOther() const { return (m_byFlags & kDisOther) ? TRUE : FALSE; }
bool CStakeDLOption::bDisOther1() const { return (m_byFlags & kDisOther) != 0; }

// This setter writes kDisName, the bit read by bDisName.
void CStakeDLOption::vSetDisNam(BOOL on) { vSetBit(m_byFlags, kDisName, on); }
BOOL CStakeDLOption::bDisName() const { return (m_byFlags & kDisName) ? TRUE : FALSE; }
bool CStakeDLOption::bDisName1() const { return (m_byFlags & kDisName) != 0; }
