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

// The receiver's frame that the job's positions "in WGS 84" are in, as the
// documents name it: the frame of the installed coordinate system when the
// new-form one is in use, WGS 84 otherwise.
struct FixFrameText {
    CString strName = L"WGS 84";              // the frame's own name: "China 2000"
    CString strFull = L"WGS 84 (EPSG:4326)";  // with its code and epoch: "ITRF2014 (EPSG:7912) at epoch 2026.9"
    bool bWgs84 = true;                       // WGS 84 at no epoch: the documents keep their WGS 84 labels
};
FixFrameText FixFrameOfInstalledSystem();

}  // namespace kvrtk

KVRTK_API_END
