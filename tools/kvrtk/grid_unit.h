// Grid values at the command line: every command edge that reads or prints
// grid x, y goes through the job's grid unit (kvrtk/exchange/grid_unit.h,
// the one home of the idea, which the point lists and the drawing share).
#pragma once
#include "kvrtk/exchange/grid_unit.h"

class CRTKDoc;

namespace kvtool {

using kvexchange::GridUnit;

// The unit of the job's installed coordinate system.
GridUnit GridUnitOf(const CRTKDoc& doc);

}  // namespace kvtool
