// The per-point arrays of a map frame and the edit counter that keeps them
// honest.
#include "model/point_draw_cache.h"

#include "kvrtk/model/gps_point_array.h"
#include "kvrtk/model/point_array.h"

namespace kvrtk {

namespace {
// vNotePointEdit bumps this counter, and vBuild stores its value at build time.
std::uint64_t g_pointEdits = 0;  // one UI thread: no lock
}  // namespace

std::uint64_t uPointEdits() { return g_pointEdits; }

void vNotePointEdit() { ++g_pointEdits; }

// Works in two passes. The first sizes the flat arrays from all non-null groups; the second fills
// slot k for each point in group-then-position order. Only grid-stored points get x and y; the
// rest keep 0.0 for the caller to convert. The list-change count, group count and edit counter are
// kept from build time.
void CPointDrawCache::vBuild(const CMyObArray& groups, std::uint64_t listChanges) {
    size_t total = 0;
    for (INT_PTR g = 0; g < groups.GetSize(); ++g)
        if (auto* group = static_cast<const CGPSPointArray*>(groups.GetAt(g))) total += static_cast<size_t>(group->GetSize());
    m_flags.assign(total, 0);
    m_x.assign(total, 0.0);
    m_y.assign(total, 0.0);
    size_t k = 0;
    for (INT_PTR g = 0; g < groups.GetSize(); ++g) {
        auto* group = static_cast<const CGPSPointArray*>(groups.GetAt(g));
        if (!group) continue;
        for (INT_PTR i = 0; i < group->GetSize(); ++i, ++k) {
            CPointArray* point = group->GetAt(i);
            point->m_GPSPoint.vCountEdits();
            std::uint8_t flags = point->bShowPoint() ? kShown : 0;
            if (point->m_GPSPoint.uGetCoordType() == CGPSPoint::kGrid) {
                flags |= kStoredGrid;
                double h = 0.0;
                point->m_GPSPoint.Get_X_Y_H(&m_x[k], &m_y[k], &h);
            }
            m_flags[k] = flags;
        }
    }
    m_listChanges = listChanges;
    m_groups = groups.GetSize();
    m_edits = g_pointEdits;
    m_built = true;
}

// Frees the arrays' memory, not only their contents, and marks the cache unbuilt.
void CPointDrawCache::vClear() {
    m_flags.clear();
    m_flags.shrink_to_fit();
    m_x.clear();
    m_x.shrink_to_fit();
    m_y.clear();
    m_y.shrink_to_fit();
    m_built = false;
}

}  // namespace kvrtk
