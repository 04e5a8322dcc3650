// The linear unit that a coordinate system gives its grid in. A job keeps its
// grid coordinates in metres; a job whose system measures in another unit
// (US survey feet, international feet, Clarke's links ...) reads and writes
// its grid x and y in that unit wherever they leave or enter the job: the
// kvrtk command, the grid point lists and the DXF drawing. Heights stay in
// metres, since a projected system states no vertical unit.
//
// Usage:
//   const kvexchange::GridUnit unit = kvexchange::InstalledGridUnit();
//   file << unit.Show(xyh.x);          // metres inside, the system's unit out
//   xyh.x = unit.Keep(valueFromFile);  // and back
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <string>

class CDatumNew;

KVRTK_API_BEGIN

namespace kvexchange {

struct GridUnit {
    std::string name = "metre";
    double metres = 1.0;  // metres per unit, finite and positive

    bool bMetre() const { return metres == 1.0; }
    // A grid value kept in metres as the user reads it, and back. Both are
    // exact for the metre (division and multiplication by 1).
    double Show(double metresValue) const { return metresValue / metres; }
    double Keep(double userValue) const { return userValue * metres; }
    // "US survey foot (0.304800609601219 m)", or "metre".
    std::string Describe() const;
    // The drawing-units code of DXF ($INSUNITS) for the unit: 6 metre,
    // 2 international foot, 21 US survey foot, 1 inch, 10 yard, 23 US survey
    // yard; 0 for a unit DXF has no code for (Clarke's and other old feet,
    // links, chains, the German legal metre).
    int nDxfUnitsCode() const;
};

// The unit of a system's grid; the metre for a null system or one that
// states no other unit (or an unusable factor).
GridUnit GridUnitOf(const CDatumNew* system);
// The unit of the system the datum library converts with now: the installed
// new-form system (pGetNewDatum), else the metre. The point lists read and
// write in it, as their points are converted through that system.
GridUnit InstalledGridUnit();
// Its metres per unit alone, cheap enough for every line a reader takes.
double dInstalledGridMetres();

}  // namespace kvexchange

KVRTK_API_END
