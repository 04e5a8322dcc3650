// CNumEdit: the number field of the survey screens. Only its parsing lives in
// this library: angle texts typed by the surveyor become radians.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CNumEdit {
public:
    // An angle text to radians. Accepted forms:
    //   "d.mmss..."        sexagesimal number: degrees, a point, two digits of
    //                      minutes, then seconds (123.453012345 is 123°45'30.12345");
    //   "d°m's\"", "d:m:s"  degrees, minutes and seconds with markers (later parts optional);
    // a leading "-" or a trailing hemisphere letter S or W makes the angle
    // negative (N and E are accepted). Blanks around the text are ignored.
    // An empty text, "?" or a text that is not an angle gives 0.
    static double dGetValueR(const CString& text);
    // The same with a result flag: FALSE (value 0) when the text is not an angle.
    static BOOL bGetValueR(const CString& text, double& radians);
    // A plain decimal number ("C" conventions); FALSE when the text is not one.
    static BOOL bGetValue(const CString& text, double& value);
};

KVRTK_API_END
