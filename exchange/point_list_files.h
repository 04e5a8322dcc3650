// The point lists and the raw file written with their outcome (the geodetic
// and grid lists are declared with the public list texts, since the kvrtk
// command streams them): TRUE only when
// the file was opened, written in full and put in place of its target. The
// exporters of the point library and the document (which return nothing, as
// callers know them) write through these; the document's entry points report
// what they return, so a list that could not be written is never reported as
// written.
#pragma once
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

class CDatumNew;
class CGPSPoints;
class CRTKDoc;

namespace kvexchange {

BOOL bWrite84PtFile(const CGPSPoints& points, const CString& path, BOOL tab);
BOOL bWritePowerFile(const CGPSPoints& points, const CString& path);
BOOL bWriteRawFile(CRTKDoc& doc, const CString& path);

// Origin latitude (degrees), false northing, false easting and scale of a
// system's projection, as the raw file and the field book state them: UTM
// with its fixed false origin and scale; 0 where the projection has no such
// parameter, and all 0 for a system without a projection object.
struct ProjectionValues {
    double lat = 0, north = 0, east = 0, scale = 0;
};
ProjectionValues ProjectionOf(const CDatumNew& system);

}  // namespace kvexchange
