// Grid of reference stations by cell: see include/kvrtk/model/station_index.h.
#include "kvrtk/model/station_index.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "kvrtk/model/gps_point_array.h"

namespace kvrtk {

namespace {

// Cell edge in metres: twice the 5 mm same-station tolerance, so that two
// positions within the tolerance are at most half a cell apart and, after
// rounding, never more than one cell.
constexpr double kCellEdge = 0.010;
// Coordinates are clamped to +-2^40 m before they are divided: the clamp never
// moves two nearby values apart, it keeps cell numbers exact in a double, and
// values beyond it (no place on Earth) share the outermost cells.
constexpr double kClamp = 1099511627776.0;

std::int64_t CellNumber(double v) {
    return static_cast<std::int64_t>(std::floor(std::clamp(v, -kClamp, kClamp) / kCellEdge));
}

const CGPSPointArray* GroupAt(const CMyObArray& groups, INT_PTR g) {
    return static_cast<const CGPSPointArray*>(groups.GetAt(g));
}

}  // namespace

size_t CStationIndex::CellHash::operator()(const Cell& c) const {
    // Mixes the three cell numbers; neighbouring cells land far apart.
    std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 29));
}

std::optional<CStationIndex::Cell> CStationIndex::CellOf(const CRefPt& station) {
    const XYZ& p = station.m_xyzGPSBase;
    // A coordinate that is not finite is never within the tolerance of anything.
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) return std::nullopt;
    return Cell{CellNumber(p.X), CellNumber(p.Y), CellNumber(p.Z)};
}

void CStationIndex::vClear() {
    m_cells.clear();
    m_cellOf.clear();
}

void CStationIndex::vBuild(const CMyObArray& groups) {
    vClear();
    m_cellOf.reserve(static_cast<size_t>(groups.GetSize()));
    for (INT_PTR g = 0; g < groups.GetSize(); ++g) {
        const CGPSPointArray* group = GroupAt(groups, g);
        if (group) {
            vAdd(static_cast<int>(g), group->m_RefPt);
        } else {
            m_cellOf.emplace_back();
        }
    }
}

void CStationIndex::vPlace(int group, const CRefPt& station) {
    const std::optional<Cell> cell = CellOf(station);
    m_cellOf[static_cast<size_t>(group)] = cell;
    if (!cell) return;
    std::vector<int>& bucket = m_cells[*cell];
    bucket.insert(std::upper_bound(bucket.begin(), bucket.end(), group), group);
}

void CStationIndex::vUnplace(int group) {
    std::optional<Cell>& cell = m_cellOf[static_cast<size_t>(group)];
    if (!cell) return;
    auto it = m_cells.find(*cell);
    if (it != m_cells.end()) {
        std::vector<int>& bucket = it->second;
        auto at = std::lower_bound(bucket.begin(), bucket.end(), group);
        if (at != bucket.end() && *at == group) bucket.erase(at);
        if (bucket.empty()) m_cells.erase(it);
    }
    cell.reset();
}

void CStationIndex::vAdd(int group, const CRefPt& station) {
    if (group < 0) return;
    if (static_cast<size_t>(group) >= m_cellOf.size()) m_cellOf.resize(static_cast<size_t>(group) + 1);
    vUnplace(group);
    vPlace(group, station);
}

void CStationIndex::vMove(int group, const CRefPt& station) { vAdd(group, station); }

int CStationIndex::nFind(const CMyObArray& groups, const CRefPt& station) const {
    const std::optional<Cell> cell = CellOf(station);
    if (!cell) return -1;
    int best = -1;
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            for (std::int64_t dz = -1; dz <= 1; ++dz) {
                auto it = m_cells.find(Cell{cell->x + dx, cell->y + dy, cell->z + dz});
                if (it == m_cells.end()) continue;
                // Ascending group order: the first match of a cell is its lowest.
                for (int g : it->second) {
                    // The index follows the groups (vRebuildIndex after any
                    // direct change): a group it names exists.
                    assert(g >= 0 && g < groups.GetSize());
                    if (best >= 0 && g >= best) break;
                    const CGPSPointArray* group = GroupAt(groups, g);
                    if (group && group->m_RefPt == &station) {
                        best = g;
                        break;
                    }
                }
            }
        }
    }
    return best;
}

}  // namespace kvrtk
