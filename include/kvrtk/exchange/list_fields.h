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
#include "kvrtk/platform/base/stdiofilece.h"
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

// Longest line of a point list, in characters: far beyond any real point, and
// a file without line ends is refused instead of being read in pieces.
constexpr size_t kMaxListLineChars = 1 << 16;

// The lines of a point-list file, numbered from 1. A line ends at LF, CR LF
// or a lone CR (the old Macintosh form), so a CR-only file has its lines.
class CListLines {
public:
    // false with "FILE: reason" in error (not a regular file, or the
    // system's reason why it cannot be opened).
    bool Open(const CString& path, std::string& error);
    // The next line without its end; false at the end of the file, or with
    // "FILE: line N: reason" in error for a line longer than the cap.
    bool Next(CString& line, std::string& error);
    long long nLine() const { return m_line; }
    const std::string& strFile() const { return m_name; }

private:
    CStdioFileCe m_file;
    std::string m_name;
    std::wstring m_text;  // what the file delivered; m_pos is where the next line starts
    size_t m_pos = 0;
    bool m_have = false;  // m_text still holds a line
    bool m_cut = false;   // the file's last piece ended inside a line
    long long m_line = 0;
};

// How a point-list file lays out its points (the formats of point_lists.h).
enum class PointListKind {
    Grid,     // grid positions in a line format
    ToWgs84,  // grid positions stored as WGS-84 positions
    Wgs84,    // WGS-84 latitude, longitude (DDD.MMSSsss) and height in a line format
    Power,    // power-line points X,Y,H,name
};

// One normalised, non-blank line of a point list in that kind and line format
// (the power-line kind takes no format). Point: `point` holds it, checked
// with bCheckListPoint. NoNumbers: none of its number fields reads as a
// number (a header when it is the first line). Fault: `reason` says which
// field is wrong and why (NoNumbers gives one too).
enum class ListLine { Point, NoNumbers, Fault };
ListLine ReadListLine(const CString& line, PointListKind kind, int format, CPointArray& point, std::string& reason);

// A point list read whole. Blank lines are passed over; a first line whose
// number fields do not read as numbers is a header and passed over too
// (headerLine tells which). Any other fault refuses the whole list: error
// is then "FILE: line N: reason" and points is empty.
struct PointListRead {
    std::vector<CPointArray> points;
    long long headerLine = 0;
    std::string error;
};
PointListRead ReadPointList(const CString& path, PointListKind kind, int format);

// The separator of a delimited list line: whichever of comma, semicolon and
// tab occurs most often outside quotes (comma on a tie or when none occurs).
char chGuessSeparator(std::string_view line);

}  // namespace kvexchange

KVRTK_API_END
