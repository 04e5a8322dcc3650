// CStationIndex: where the point library finds the group of a reference
// station without walking every group.
//
// Stations are placed in a grid of cubic cells on their WGS-84 Earth-centred
// position. The cell edge (10 mm) is at least the same-station tolerance of
// CRefPt (5 mm per component), so a station that CRefPt counts as the same
// lies in the same cell or one of the 26 around it. Each cell lists its groups
// in ascending group order; a look-up tests the groups of 27 cells with
// CRefPt's own rule (tolerance and antenna) on the live reference points and
// returns the lowest matching group index, which is the first match in group
// order. Stations with a coordinate that is not finite match nothing and are
// not placed in any cell.
//
// The index follows the groups' reference points as they were when it was
// built or told of a change (vAdd, vMove); whoever changes a group's station
// directly rebuilds it (CGPSPoints::vRebuildIndex does).
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/model/ref_pt.h"

KVRTK_API_BEGIN

namespace kvrtk {

class CStationIndex {
public:
    void vClear();
    // Places the station of every group of `groups` (CGPSPointArray members).
    void vBuild(const CMyObArray& groups);
    // Group `group` (the next index after those known) with station `station`.
    void vAdd(int group, const CRefPt& station);
    // The station of a known group changed to `station`.
    void vMove(int group, const CRefPt& station);
    // Index of the first group of `groups` whose reference point is the same
    // station as `station`; -1 when there is none.
    int nFind(const CMyObArray& groups, const CRefPt& station) const;

private:
    struct Cell {
        std::int64_t x = 0, y = 0, z = 0;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        size_t operator()(const Cell& c) const;
    };
    static std::optional<Cell> CellOf(const CRefPt& station);
    void vPlace(int group, const CRefPt& station);
    void vUnplace(int group);

    std::unordered_map<Cell, std::vector<int>, CellHash> m_cells;  // groups ascending
    std::vector<std::optional<Cell>> m_cellOf;                       // per group
};

}  // namespace kvrtk

KVRTK_API_END
