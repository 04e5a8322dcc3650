// CLabelSpace: boxes of the labels written on a map picture, in a grid of cells.
#include "geometry/label_space.h"

#include <algorithm>

namespace {

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

CLabelSpace::CLabelSpace(const RECT& client) : m_client(client) {
    const long w = std::max<long>(0, client.right - client.left), h = std::max<long>(0, client.bottom - client.top);
    m_cols = static_cast<int>((w + kCell - 1) / kCell);
    m_rows = static_cast<int>((h + kCell - 1) / kCell);
    m_cells.resize(static_cast<size_t>(m_cols) * static_cast<size_t>(m_rows));
}

bool CLabelSpace::bCells(const RECT& box, int& c0, int& r0, int& c1, int& r1) const {
    if (box.left >= box.right || box.top >= box.bottom || !Overlap(box, m_client)) return false;
    // Only the part on the picture counts; a box reaching past the edge
    // shares the edge cells.
    const long left = std::max(box.left, m_client.left) - m_client.left;
    const long top = std::max(box.top, m_client.top) - m_client.top;
    const long right = std::min(box.right, m_client.right) - m_client.left;
    const long bottom = std::min(box.bottom, m_client.bottom) - m_client.top;
    c0 = static_cast<int>(left / kCell);
    r0 = static_cast<int>(top / kCell);
    c1 = static_cast<int>((right - 1) / kCell) + 1;
    r1 = static_cast<int>((bottom - 1) / kCell) + 1;
    return true;
}

bool CLabelSpace::bOverlaps(const RECT& box) const {
    int c0, r0, c1, r1;
    if (!bCells(box, c0, r0, c1, r1)) return false;
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            for (int i : m_cells[static_cast<size_t>(r) * static_cast<size_t>(m_cols) + static_cast<size_t>(c)])
                if (Overlap(box, m_boxes[static_cast<size_t>(i)])) return true;
    return false;
}

void CLabelSpace::vAdd(const RECT& box, int c0, int r0, int c1, int r1) {
    const int index = static_cast<int>(m_boxes.size());
    m_boxes.push_back(box);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            m_cells[static_cast<size_t>(r) * static_cast<size_t>(m_cols) + static_cast<size_t>(c)].push_back(index);
}

bool CLabelSpace::bPlace(const RECT& box) {
    int c0, r0, c1, r1;
    if (!bCells(box, c0, r0, c1, r1) || bOverlaps(box)) return false;
    vAdd(box, c0, r0, c1, r1);
    return true;
}

void CLabelSpace::vReserve(const RECT& box) {
    int c0, r0, c1, r1;
    if (bCells(box, c0, r0, c1, r1)) vAdd(box, c0, r0, c1, r1);
}
