// Shared rules of the whole-job documents (project file, field-book report,
// KML and DXF drawing).
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/cstring.h"

KVRTK_API_BEGIN

namespace kvrtk {

// The name a document export writes: `path` with `ext` (".rpt", ".kml",
// ".dxf", with the dot) appended unless the name already ends in it, in any
// letter case.
CString strDocumentPath(const CString& path, LPCTSTR ext);

// The text as XML and HTML content or attribute value: "&", "<", ">", '"'
// and "'" become entities; control characters that XML 1.0 cannot carry,
// lone surrogates and values outside Unicode become U+FFFD, so any name
// gives a well-formed document that shows it as typed.
CString strMarkupEscape(const CString& text);

}  // namespace kvrtk

KVRTK_API_END
