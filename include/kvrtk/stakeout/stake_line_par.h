// CStakeLinePar: which design point of a line the surveyor is sent to.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

// Plain record, copied whole by assignment. Modes:
//   0  the point of the line nearest to the surveyor (values unused)
//   1  the point of the line at station value 1
//   2  station value 1, offset value 2 (positive to the right of the line
//      direction), height difference value 3 added to the line's height
//   3  from the point at station value 1, angle value 2 (radians, added to
//      the line's azimuth) and length value 3 (metres)
class CStakeLinePar {
public:
    CStakeLinePar() = default;

    BYTE m_uMode = 0;
    double m_dValue1 = 0.0;
    double m_dValue2 = 0.0;
    double m_dValue3 = 0.0;
};

KVRTK_API_END
