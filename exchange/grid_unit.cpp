// The grid unit of a coordinate system (include/kvrtk/exchange/grid_unit.h).
#include "kvrtk/exchange/grid_unit.h"

#include <cmath>
#include <cstdio>

#include "kvrtk/platform/datum/kvdatum.h"

namespace kvexchange {

std::string GridUnit::Describe() const {
    if (bMetre()) return name;
    char factor[40];
    std::snprintf(factor, sizeof factor, "%.15g", metres);
    return name + " (" + factor + " m)";
}

int GridUnit::nDxfUnitsCode() const {
    // Each code stands for one exact length; a unit is given a code only when
    // its factor is that length (to the last digits the databases carry), so
    // a Clarke's foot, 0.3047972654 m, is never called a foot.
    static constexpr struct {
        double metres;
        int code;
    } kCodes[] = {
        {1.0, 6},           {0.3048, 2},  {1200.0 / 3937.0, 21}, {0.0254, 1},
        {0.9144, 10},       {3600.0 / 3937.0, 23},
    };
    for (const auto& c : kCodes)
        if (std::fabs(metres - c.metres) <= 1e-12 * c.metres) return c.code;
    return 0;
}

namespace {
bool bHasOwnUnit(const CDatumNew* system) {
    return system && std::isfinite(system->dUnitFactor) && system->dUnitFactor > 0 && system->dUnitFactor != 1.0;
}
const CDatumNew* pInstalled() { return bGetUseNewDatum() ? pGetNewDatum() : nullptr; }
}  // namespace

GridUnit GridUnitOf(const CDatumNew* system) {
    GridUnit unit;
    if (!bHasOwnUnit(system)) return unit;
    unit.metres = system->dUnitFactor;
    unit.name = system->strUnitName.IsEmpty() ? std::string("unit") : system->strUnitName.ToUtf8();
    return unit;
}

GridUnit InstalledGridUnit() { return GridUnitOf(pInstalled()); }

double dInstalledGridMetres() {
    const CDatumNew* system = pInstalled();
    return bHasOwnUnit(system) ? system->dUnitFactor : 1.0;
}

}  // namespace kvexchange
