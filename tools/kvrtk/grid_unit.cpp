#include "grid_unit.h"

#include "kvrtk/job.h"
#include "kvrtk/platform/datum/kvdatum.h"

namespace kvtool {

GridUnit GridUnitOf(const CRTKDoc& doc) {
    return kvexchange::GridUnitOf(bGetUseNewDatum() ? doc.m_pCurDatumNew : nullptr);
}

}  // namespace kvtool
