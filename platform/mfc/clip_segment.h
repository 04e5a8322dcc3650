// Clipping of a straight segment to an axis-aligned box: the one clip that
// the device context (pixels) and the world-to-pixel mapping of the drawing
// classes (world coordinates) both use.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

// Liang-Barsky clipping of the segment (x1, y1)-(x2, y2) to the box
// [minX, maxX] x [minY, maxY], edges included. TRUE when some part lies in
// the box; then an end outside it is moved onto the box edge and an end
// inside keeps its exact value. FALSE, with the ends unchanged, when nothing
// is inside or a coordinate is not a finite number.
BOOL kvClipSegment(double& x1, double& y1, double& x2, double& y2, double minX, double minY, double maxX,
                   double maxY);

KVRTK_API_END
