// CStakeHorPtParment: the road point of the road stakeout screen.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

// Plain record, copied whole by assignment. The application fills it; the
// road guidance window reads the mode (0 a plain point, 1 with the road
// direction, 2 with the road direction and the side) and the second value,
// the side offset (greater than 0: right of the road direction).
class CStakeHorPtParment {
public:
    CStakeHorPtParment() = default;

    BYTE m_uMode = 0;
    double m_dValue1 = 0.0;
    double m_dValue2 = 0.0;
};

KVRTK_API_END
