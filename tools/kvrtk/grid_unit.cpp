#include "grid_unit.h"

#include <cmath>
#include <cstdio>

#include "kvrtk/job.h"
#include "kvrtk/platform/datum/kvdatum.h"

namespace kvtool {

std::string GridUnit::Describe() const {
    if (bMetre()) return name;
    char factor[40];
    std::snprintf(factor, sizeof factor, "%.15g", metres);
    return name + " (" + factor + " m)";
}

GridUnit GridUnitOf(const CRTKDoc& doc) {
    GridUnit unit;
    const CDatumNew* s = doc.m_pCurDatumNew;
    if (!s || !bGetUseNewDatum() || !(std::isfinite(s->dUnitFactor) && s->dUnitFactor > 0) || s->dUnitFactor == 1.0)
        return unit;
    unit.metres = s->dUnitFactor;
    unit.name = s->strUnitName.IsEmpty() ? std::string("unit") : s->strUnitName.ToUtf8();
    return unit;
}

}  // namespace kvtool
