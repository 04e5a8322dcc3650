// The point lists and the raw file written with their outcome: TRUE only when
// the file was opened, written in full and put in place of its target. The
// exporters of the point library and the document (which return nothing, as
// callers know them) write through these; the document's entry points report
// what they return, so a list that could not be written is never reported as
// written.
#pragma once
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

class CGPSPoints;
class CRTKDoc;

namespace kvexchange {

BOOL bWritePtFile(const CGPSPoints& points, const CString& path, int kind, const CString& systemName);
BOOL bWriteLocalPtFile(const CGPSPoints& points, const CString& path, int layout);
BOOL bWrite84PtFile(const CGPSPoints& points, const CString& path, BOOL tab);
BOOL bWritePowerFile(const CGPSPoints& points, const CString& path);
BOOL bWriteRawFile(CRTKDoc& doc, const CString& path);

}  // namespace kvexchange
