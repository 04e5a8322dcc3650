// What a map frame reads of every point of the library, kept side by side in
// plain arrays (structure of arrays) instead of being fetched from records
// that lie apart on the heap: for each record in library order, the shown
// switch, whether its grid value is its stored triple, and that grid north
// and east.
//
// The arrays describe the library as long as nothing the frame reads has
// changed. Two counters say whether that still holds:
// - the library's list counter, which every point list and the list of
//   groups advance on any change of membership or order (CMyObArray::vWatch);
// - the process-wide point edit counter below, which a record advances on
//   every change of its stored position, coordinate form or show byte once
//   the cache has taken it in (setters, assignment, archive and text reads).
//   Records outside every cache (copies, temporaries) count nothing, so the
//   work around a map does not throw the arrays away.
// A record whose grid value depends on the coordinate system and base shift
// in force (geodetic and Earth-centred forms) is not converted here: the frame
// asks its group for it each time, as before.
#pragma once
#include <cstdint>
#include <vector>

#include "kvrtk/platform/base/kvbase.h"

class CPointArray;

namespace kvrtk {

// The process-wide edit counter of the records that some cache has taken in.
std::uint64_t uPointEdits();
void vNotePointEdit();

class CPointDrawCache {
public:
    enum : std::uint8_t {
        kShown = 0x01,       // the record's show bit is set
        kStoredGrid = 0x02,  // the record is stored in grid form: x and y hold its grid value
    };

    // TRUE when the arrays still describe the library whose list counter
    // stands at `listChanges` with `groups` groups.
    bool bCurrent(std::uint64_t listChanges, INT_PTR groups) const {
        return m_built && listChanges == m_listChanges && groups == m_groups && uPointEdits() == m_edits;
    }
    // Takes in every record of the groups (CGPSPointArray members of
    // `groups`) in library order.
    void vBuild(const CMyObArray& groups, std::uint64_t listChanges);
    void vClear();

    const std::uint8_t* Flags() const { return m_flags.data(); }
    const double* X() const { return m_x.data(); }
    const double* Y() const { return m_y.data(); }
    size_t uSize() const { return m_flags.size(); }

private:
    std::vector<std::uint8_t> m_flags;
    std::vector<double> m_x, m_y;
    bool m_built = false;
    std::uint64_t m_listChanges = 0;
    std::uint64_t m_edits = 0;
    INT_PTR m_groups = -1;
};

}  // namespace kvrtk
