// Codes shared by the receiver configuration records, with their names.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/cstring.h"

KVRTK_API_BEGIN

namespace kvcomm {

// Differential correction formats.
enum DiffFormat { diffRtcm2 = 0, diffRtcm3 = 1, diffCmr = 2, diffCmrPlus = 3 };
// Links that carry the corrections.
enum DataLink { linkInternalRadio = 0, linkExternalRadio = 1, linkNetwork = 2, linkCable = 3 };

CString DiffFormatName(int format);                 // "RTCM 2.x", ...; "?" for an unknown code
CString DataLinkName(int link, int lang);           // in the language given

}  // namespace kvcomm

KVRTK_API_END
