// The crossing records of the route screen: houses, power lines and roads.
#include "kvrtk/route.h"

CStakeDHHouse::CStakeDHHouse(const CStakeDHHouse& other) { *this = other; }

CStakeDHHouse& CStakeDHHouse::operator=(const CStakeDHHouse& other) {
    if (this == &other) return *this;
    m_byFlag = other.m_byFlag;
    // Deep-copies the optional value, so each copy owns its own int and a null pointer stays null.
    m_pValue = other.m_pValue ? std::make_unique<int>(*other.m_pValue) : nullptr;
    m_nA = other.m_nA;
    m_nB = other.m_nB;
    m_byLast = other.m_byLast;
    return *this;
}

void CStakeDHHouse::vSetVal(BYTE flag, int value, int a, int b) {
    m_byFlag = flag;
    // Only flag 0 stores the value; any other flag leaves the earlier m_pValue as it was.
    if (flag == 0) m_pValue = std::make_unique<int>(value);
    m_nA = a;
    m_nB = b;
    m_byLast = 0;
}

void CStakeDHGL::vSetVal(BYTE a, BYTE b, BYTE c) {
    m_by[0] = a;
    m_by[1] = b;
    // Slot 2 is always reset to 0; the third argument goes to slot 3.
    m_by[2] = 0;
    m_by[3] = c;
}
