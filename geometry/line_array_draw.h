// A line of the library drawn among many on one map picture. Its name and
// station labels are written only where the picture's CLabelSpace has room
// for them, so a crowded library shows the labels that can be read (and
// costs little more than its lines); the labels of a line that must be
// readable take their room first with vReserveLineLabels.
#pragma once
#include "kvrtk/platform/mfc/gdi.h"

class CDC;
class CLabelSpace;
class CLineArray;
class CRectRange;

// CLineArray::Draw, except that a label whose box overlaps a label already
// on the picture is left out.
void vDrawLineAmong(const CLineArray& line, CDC* dc, const CRectRange& range, CLabelSpace& labels);
// Takes the room of the labels that CLineArray::Draw would write for the
// line, whatever they overlap; draws nothing.
void vReserveLineLabels(const CLineArray& line, CDC* dc, const CRectRange& range, CLabelSpace& labels);
// Widens `reach` (pixels beyond the line's points on each side, all >= 0)
// by the room that CLineArray::Draw's labels of a shown line take: its name
// at the start point and, when shown, its station labels (measured by the
// last station's text, the longest). A window that fits the whole extent
// keeps that room free, so that the labels lie inside the picture.
void vWidenByLineLabels(const CLineArray& line, CDC* dc, RECT& reach);
