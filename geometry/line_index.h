// CLineIndex: a uniform grid over the boxes of the line library's segments in
// grid coordinates, so that the nearest-line search of a stakeout looks at the
// few lines about the fix instead of converting every line on every fix.
#pragma once
#include <cstdint>
#include <vector>

#include "kvrtk/platform/datum/coords.h"

class CLines;
class CDatumNew;
class CEgmModule;

class CLineIndex {
public:
    // Boxes of every line of the library as the coordinate system gives them now.
    explicit CLineIndex(const CLines& lines);

    // FALSE when the library's size or the coordinate system differs from the
    // build; the owner then builds a new index.
    bool bValidFor(const CLines& lines) const;

    // Same answer as the linear scan of CLines: index of the shown line nearest
    // to p, or -1, with the line's own distance and foot.
    int nNearest(const CLines& lines, XYH p, double& distance, XYH& foot) const;

private:
    struct Box {
        double x0, y0, x1, y1;
    };
    // What the grid values of the lines depend on besides the lines themselves.
    struct SystemState {
        const CDatumNew* datum = nullptr;
        const CEgmModule* egm = nullptr;
        XYH shift;
        int dir = 0;
        XYH probe[2];  // ends of the first line, to notice a system edited in place
        bool bSame(const SystemState& o) const;
    };
    static SystemState Current(const CLines& lines);

    double dCellLowerBound(XYH p, int cx, int cy, int r) const;

    size_t m_nLines = 0;
    SystemState m_state;
    std::vector<Box> m_boxes;
    std::vector<int> m_always;  // lines with non-finite or very wide boxes: checked on every search
    double m_x0 = 0, m_y0 = 0, m_cell = 1;
    int m_nx = 0, m_ny = 0;
    std::vector<uint32_t> m_cellStart;  // m_nx * m_ny + 1 offsets into m_cellLines
    std::vector<int> m_cellLines;
    mutable std::vector<uint32_t> m_seen;  // search stamp per line, so a line spread over cells is measured once
    mutable uint32_t m_stamp = 0;
};
