// Drawing steps that the stakeout windows share: the walked trace, the dashed
// guide lines, the close-range view, a line element and the scale label.
// Every step draws into the given device context through the given range and
// restores the pens it selects.
#pragma once
#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/dc.h"

class CLineArray;

// Colours of the guidance pictures (0x00BBGGRR).
constexpr COLORREF kStakeRed = RGB(255, 0, 0);
constexpr COLORREF kStakeBlue = RGB(0, 0, 255);
constexpr COLORREF kStakeMagenta = RGB(255, 0, 255);
constexpr COLORREF kStakeGreen = RGB(0, 160, 0);
constexpr COLORREF kStakeBlack = RGB(0, 0, 0);

// The trace as solid blue pieces of width 1, broken where it leaves the range.
void vDrawStakeTrace(CDC* dc, const CRectRange& range, const XYH* trace, size_t count);
// A dashed line of width 1 between two world points, when both lie in range.
void vDrawStakeDash(CDC* dc, const CRectRange& range, const XYH& from, const XYH& to, COLORREF colour);
// Close-range view: the 3 m circle about the window centre (the target), the
// two axes across the window, and the position as an X whose arms reach
// `arm` pixels (arm + 1 towards the lower right, as the mark is drawn).
void vDrawCloseRange(CDC* dc, const RECT& client, double distance, double azimuth, double rotation, int armLow,
                     int armHigh);
// FALSE when no part of the line (with its labels, up to `marginPx` pixels
// beside it) can fall inside the range: such a line need not be drawn.
bool bStakeLineMayShow(const CLineArray& line, const CRectRange& range, double marginPx);
// Scale label in its box at the lower right of the client.
void vDrawStakeScale(CDC* dc, const CRectRange& range, const RECT& client);
// Text with its lower-left corner at (x, y).
void vDrawStakeText(CDC* dc, int x, int y, const CString& text, COLORREF colour = kStakeBlack);
