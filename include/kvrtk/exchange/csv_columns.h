// Named-column point lists: the comma-, semicolon- or tab-separated lists
// that spreadsheets and GIS programs write, with the columns in any order.
//
// The columns are given as a list of roles (name, code, n, e, h, and "-" for
// a column to pass over) or taken from the file's header line ("header").
// Fields follow RFC 4180: a field in double quotes may hold separators, line
// ends and doubled quotes. The separator is the one of the first line
// (whichever of comma, semicolon and tab stands most often outside quotes).
// A byte-order mark, UTF-16 text and legacy GB18030 text read as
// CStdioFileCe reads them.
//
// The list is read whole before anything is stored, and the first fault
// refuses it with its line and field: a record with another number of
// fields than the columns, a coordinate that is not a number, a point
// without a name, a name or code longer than the stored field, a position
// off the globe. Blank lines are passed over. With given columns, a first
// line whose n, e and h fields are none of them numbers is a header.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <functional>
#include <string>
#include <vector>

#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

namespace kvexchange {

enum class ListColumn { Skip, Name, Code, North, East, Height };

struct ColumnLayout {
    bool fromHeader = false;          // the columns come from the header line
    std::vector<ListColumn> columns;  // otherwise: the role of each column
};

// Reads the text of the --columns option: "header", or roles separated by
// commas (name, code, n, e, h; "-" passes a column over). Name, n, e and h
// are required, each role at most once. false with the reason.
bool bParseColumnLayout(const std::string& text, ColumnLayout& layout, std::string& reason);

// The role a header names (case and surrounding blanks ignored): name,
// point, id; code, description; n, north, northing; e, east, easting; h,
// height, elevation, z. Anything else is passed over.
ListColumn ColumnOfHeader(const std::string& header);

// Reads a list line by line: `nextLine` gives the next line as UTF-8 without
// its end (false at the end). `file` names the list in the reason. Points in
// file order, in grid form, with the code "" when there is no code column.
bool bReadColumnLines(const std::function<bool(std::string&)>& nextLine, const std::string& file,
                      const ColumnLayout& layout, std::vector<CPointArray>& points, std::string& error);
// The same from a file.
bool bReadColumnList(const CString& path, const ColumnLayout& layout, std::vector<CPointArray>& points,
                     std::string& error);

}  // namespace kvexchange

KVRTK_API_END
