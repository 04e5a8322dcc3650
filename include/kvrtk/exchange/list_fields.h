// Pieces that every reader of a point list shares: the one-line reason that
// refuses a file (file, line, what is wrong), strict number fields, the
// checks a point must pass before it is stored (a name that fits the job's
// name field, a position that lies on the globe) and the splitting of a
// delimited record as RFC 4180 has it.
//
// The readers built on these read a whole file before they store anything:
// the first fault refuses the file and the job stays as it was.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <string>
#include <string_view>
#include <vector>

#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

namespace kvexchange {

// "FILE: line N: reason", or "FILE: reason" for line 0 (the file as a whole).
std::string strInputError(const std::string& file, long long line, const std::string& reason);

// A text of the input as a reason quotes it: in double quotes, control
// characters shown as "?", cut after 40 bytes (between characters) with "...".
std::string strEchoField(std::string_view text);

// A number field: optional blanks, an optional sign, decimal digits with an
// optional point and exponent, optional blanks; nothing else. false for an
// empty field, trailing text, NaN and values beyond the double range.
bool bReadNumber(std::string_view text, double& value);

// Longest point name, in UTF-8 bytes, that the job's tables store whole.
size_t nMaxNameBytes();
// The name fits the job's name field.
bool bNameFits(const CString& name);
// The point's position can be carried to WGS 84 by the current coordinate
// system and lands on the globe (finite, latitude within ±90°).
bool bOnGlobe(const CGPSPoint& position);
// Name length and position of a point read from a list; false with the reason.
bool bCheckListPoint(const CPointArray& point, std::string& reason);

// Splits delimited records (RFC 4180): fields separated by `separator`, a
// field in double quotes may hold separators, line ends and doubled quotes;
// blanks around a field are trimmed unless they lie inside its quotes.
// Lines are fed one at a time (without their line end); a record whose quoted
// field is still open at the end of a line continues with the next.
class CDelimitedSplitter {
public:
    explicit CDelimitedSplitter(char separator) : m_sep(separator) {}
    // Feeds one line. true when a record is complete (fields() holds it);
    // false while a quoted field continues on the next line or when the
    // line is malformed (error() then says why).
    bool Feed(std::string_view line);
    const std::vector<std::string>& fields() const { return m_fields; }
    // A quoted field runs on (call at the end of the input).
    bool bOpen() const { return m_open; }
    const std::string& error() const { return m_error; }

private:
    char m_sep;
    bool m_open = false;
    std::vector<std::string> m_fields;
    std::string m_field;
    std::string m_error;
};

// The separator of a delimited list line: whichever of comma, semicolon and
// tab occurs most often outside quotes (comma on a tie or when none occurs).
char chGuessSeparator(std::string_view line);

}  // namespace kvexchange

KVRTK_API_END
