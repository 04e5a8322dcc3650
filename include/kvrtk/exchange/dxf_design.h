// CAD design drawings in: the points to stake out and the lines of a DXF
// file, read through GDAL's DXF driver.
//
// Axes: the drawing's X is grid east and Y grid north, Z the height (the
// convention of the job's own DXF export), so grid x = Y, y = X, h = Z.
//
// What becomes what:
// - A POINT entity becomes a stake point, and so does an INSERT of a block
//   (a point symbol) at its insertion point; the block's own entities are
//   not taken.
// - A stake point is named by the value of its INSERT's first attribute;
//   otherwise by the TEXT (or MTEXT) nearest to it whose insertion point lies
//   within 1 m horizontally (the name label that CAD programs, and the job's
//   own DXF export, place at or beside the point); otherwise "LAYER-P<n>",
//   n counting the unnamed points of its layer from 1. A text names at most
//   one point; texts that name none are counted and left.
// - Every straight segment of a LINE, LWPOLYLINE or POLYLINE becomes a line
//   of the line library named "LAYER-<n>" (n counting that layer's lines from
//   1, the next free number when the name is taken), with the layer as its
//   code and as start station the length along its entity before it.
// - ARC and CIRCLE entities and the bulged segments of polylines are cut
//   into chords whose distance from the curve is at most the chord tolerance
//   (1 cm unless given): a chord spans at most 4 degrees of arc and at most
//   8 · tolerance / (4° in radians) metres, which bounds its sagitta by the
//   tolerance for every radius. Each chord becomes a line as above.
// - Everything else (hatches, faces, dimensions, paper space) is passed over.
//
// Whole or nothing: the drawing is read completely before anything is
// stored. It is refused with a reason when GDAL cannot read it, when it
// holds nothing to take, when its curves at the tolerance would give more
// than 200,000 lines, when two stake points get the same name, or when a
// name is longer than the stored field or a position lies off the globe.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <string>
#include <vector>

#include "kvrtk/geometry.h"
#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

namespace kvexchange {

constexpr double kDefaultChordTolerance = 0.01;

struct DesignDrawing {
    std::vector<CPointArray> stakePoints;  // in drawing order
    std::vector<CLineArray> lines;         // in drawing order
    int curvedEntities = 0;  // arcs and circles chorded (known from DXF subclasses)
    int unusedTexts = 0;     // texts that named no point
    int skippedEntities = 0; // entities of kinds that are not taken
};

// Reads the drawing. `existing` (may be null) is the line library the lines
// go into, so that their names do not clash with lines already there.
// false with a one-line reason.
bool bReadDxfDesign(const CString& path, double chordTolerance, const CLines* existing, DesignDrawing& drawing,
                    std::string& error);

}  // namespace kvexchange

KVRTK_API_END
