// CLabelSpace: the room that labels take on a map picture, in pixels. A map
// with many lines in view writes more names and stations than its few
// hundred pixels can hold; the labels pile up into an unreadable grey, and
// writing them costs more than the rest of the picture. A label asks for its
// box before it is written: when the box overlaps a box already given out,
// the label is left out. Labels that must show (those of the line being
// staked) take their boxes first, whatever they overlap.
//
// Boxes that do not overlap are all given out, so a picture whose labels
// have room is the same as without the rule; only crowded labels go.
//
// The boxes are kept in a coarse grid of cells over the client rectangle:
// a box is compared only with the boxes sharing one of its cells, so placing
// n labels costs about n times the few labels near each.
//
//   CLabelSpace labels(client);
//   labels.vReserve(boxOfTheTargetLabel);
//   if (labels.bPlace(box)) dc->TextOut(box.left, box.top, text);
#pragma once
#include <vector>

#include "kvrtk/platform/mfc/gdi.h"

class CLabelSpace {
public:
    // Labels on a picture of the given client rectangle (pixels).
    explicit CLabelSpace(const RECT& client);

    // TRUE when the box (right and bottom edges excluded) lies at least partly
    // on the picture and overlaps no box given out before; the box is then
    // given out. FALSE leaves the space as it was: the label is not written.
    bool bPlace(const RECT& box);
    // Gives the box out whatever it overlaps: a label that is always written.
    void vReserve(const RECT& box);
    // TRUE when the box overlaps a box given out before.
    bool bOverlaps(const RECT& box) const;
    // The boxes given out, in the order given (those of boxes that miss the
    // picture are not kept).
    const std::vector<RECT>& Boxes() const { return m_boxes; }

private:
    // Cell range [c0, c1) x [r0, r1) that a box covers, clamped to the grid;
    // FALSE when the box misses the picture or is empty.
    bool bCells(const RECT& box, int& c0, int& r0, int& c1, int& r1) const;
    void vAdd(const RECT& box, int c0, int r0, int c1, int r1);

    static constexpr int kCell = 32;  // pixels per cell side
    RECT m_client;
    int m_cols = 0, m_rows = 0;
    std::vector<RECT> m_boxes;
    std::vector<std::vector<int>> m_cells;  // per cell, indices into m_boxes
};
