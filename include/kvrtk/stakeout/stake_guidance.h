// The pieces of guidance that every stakeout window shares: the design point
// of a line, the close-range switch with its hysteresis, where the position
// mark of the close-range view lies, and how a walked trace breaks into the
// pieces that lie inside the view.
//
// Grid coordinates throughout: x north, y east, h height, metres; azimuths in
// radians clockwise from north. Pixels: x to the right, y downwards.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>
#include <vector>

#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/gdi.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CLineArray;
class CStakeLinePar;
class CRectRange;

// Distances at which the close-range view of the point and line windows
// switches on (below the first) and off again (beyond the second); between
// them the view stays as it was, so a surveyor standing near the edge does
// not see the picture flicker.
constexpr double kCloseRangeOn = 2.0;
constexpr double kCloseRangeOff = 3.0;

// The close-range flag after a fix at the given distance.
BYTE uCloseRangeSwitch(BYTE flag, double distance);

// TRUE when the line has a direction: an end point or an angle and length,
// at least 0.005 m from the start horizontally. Stations and offsets exist
// only on such a line.
bool bLineHasDirection(const CLineArray& line);

// The design point of a line for the given parameters and the surveyor's
// position. FALSE (out untouched) when the line has no direction (no end
// point, or a zero length) or the mode is not 0 to 3: such a line has no
// station, and sending the surveyor to the grid origin would be wrong.
BOOL bStakeLineDesignPoint(const CLineArray& line, const CStakeLinePar& par, const XYH& pos, XYH& out);

// The current and previous positions of a line window after a fix: the
// first fix creates the current one, the second the previous one; afterwards
// the current one moves to the previous.
void vTakePosition(std::unique_ptr<XYH>& current, std::unique_ptr<XYH>& previous, const XYH& pos);

// TRUE for a grid position whose three coordinates are finite numbers.
bool bIsFinitePos(const XYH& pos);

// Close-range view: pixels per metre for the client size, so that a circle of
// 3 m radius about the centre fills the window.
double dCloseRangeScale(const RECT& client);

// Close-range view: where the position mark stands. The window centre is the
// target; the mark lies on the far side of the centre from the target's
// direction (azimuth position → target, minus the view's rotation).
CPoint ptCloseRangeMark(const RECT& client, double distance, double azimuth, double rotation);

// The walked trace in pixels, broken where it leaves the view: a point outside
// the range ends the current piece and the next point inside starts a new one.
// Pieces of a single point are kept (a polyline of one vertex draws nothing).
std::vector<std::vector<CPoint>> TracePieces(const XYH* trace, size_t count, const CRectRange& range);

KVRTK_API_END
