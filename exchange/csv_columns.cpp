// Named-column point lists in: see kvrtk/exchange/csv_columns.h.
#include "kvrtk/exchange/csv_columns.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "kvrtk/exchange/grid_unit.h"
#include "kvrtk/exchange/list_fields.h"
#include "kvrtk/platform/base/kvbase.h"

namespace kvexchange {

namespace {

// Gives each role the short spelling that bParseColumnLayout accepts, so error messages name a
// column the way a user would write it in a layout; Skip and any other value print as "-".
const char* RoleName(ListColumn c) {
    switch (c) {
    case ListColumn::Name: return "name";
    case ListColumn::Code: return "code";
    case ListColumn::North: return "n";
    case ListColumn::East: return "e";
    case ListColumn::Height: return "h";
    default: return "-";
    }
}

// Trims spaces and tabs from both ends, then lower-cases byte by byte. The cast to unsigned char
// keeps bytes above 127 from reaching tolower as negative values. For example, " North\t" becomes
// "north".
std::string Lower(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
    text.erase(0, first);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every role that must be there, once.
bool CheckRoles(const std::vector<ListColumn>& columns, std::string& reason) {
    // Name, north, east and height are required and Code is optional; only the first missing role
    // is reported.
    for (ListColumn need : {ListColumn::Name, ListColumn::North, ListColumn::East, ListColumn::Height}) {
        if (std::find(columns.begin(), columns.end(), need) == columns.end()) {
            reason = std::string("no column gives the ") + RoleName(need) + " of the points";
            return false;
        }
    }
    // Code is checked for repeats too, but Skip is not, so any number of columns may be skipped;
    // "name,n,e,h,n" fails with "two columns give the n".
    for (ListColumn role : {ListColumn::Name, ListColumn::Code, ListColumn::North, ListColumn::East,
                            ListColumn::Height}) {
        if (std::count(columns.begin(), columns.end(), role) > 1) {
            reason = std::string("two columns give the ") + RoleName(role) + " of the points";
            return false;
        }
    }
    return true;
}

}  // namespace

// Case and surrounding blanks are ignored, and an unrecognised header becomes Skip, so extra
// columns in a file are passed over instead of refused.
ListColumn ColumnOfHeader(const std::string& header) {
    const std::string h = Lower(header);
    if (h == "name" || h == "point" || h == "id") return ListColumn::Name;
    if (h == "code" || h == "description") return ListColumn::Code;
    if (h == "n" || h == "north" || h == "northing") return ListColumn::North;
    if (h == "e" || h == "east" || h == "easting") return ListColumn::East;
    if (h == "h" || h == "height" || h == "elevation" || h == "z") return ListColumn::Height;
    return ListColumn::Skip;
}

bool bParseColumnLayout(const std::string& text, ColumnLayout& layout, std::string& reason) {
    // The layout is reset first, so a failed parse leaves an empty layout rather than a
    // half-filled one.
    layout = ColumnLayout();
    if (Lower(text) == "header") {
        layout.fromHeader = true;
        return true;
    }
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // The last piece runs to the end of the text. An empty piece, as in "name,,n", is neither
        // "-" nor a role, so it is refused with empty quotes.
        const std::string role = Lower(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (role == "-") {
            layout.columns.push_back(ListColumn::Skip);
        } else {
            const ListColumn c = role == "name"   ? ListColumn::Name
                                 : role == "code" ? ListColumn::Code
                                 : role == "n"    ? ListColumn::North
                                 : role == "e"    ? ListColumn::East
                                 : role == "h"    ? ListColumn::Height
                                                  : ListColumn::Skip;
            // Skip serves as "not found" here because "-" was handled above.
            if (c == ListColumn::Skip) {
                reason = "unknown column '" + role + "' (name, code, n, e, h or -)";
                return false;
            }
            layout.columns.push_back(c);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return CheckRoles(layout.columns, reason);
}

bool bReadColumnLines(const std::function<bool(std::string&)>& nextLine, const std::string& file,
                      const ColumnLayout& layout, std::vector<CPointArray>& points, std::string& error) {
    points.clear();
    // A local copy, because header mode replaces the columns with those read from the file.
    std::vector<ListColumn> columns = layout.columns;
    std::unique_ptr<CDelimitedSplitter> splitter;
    bool first = true;        // the next record is the list's first
    long long lineNo = 0;     // line being read
    long long recordLine = 0; // line where the current record began
    // Read once per call; north and east are multiplied by it. With a unit of 0.3048, a north of
    // 1000 is kept as 304.8 m.
    const double unit = dInstalledGridMetres();
    std::string line;
    // Clears points so the caller never gets a partial list, and puts the file and line into the
    // message.
    auto fail = [&](long long at, const std::string& reason) {
        points.clear();
        error = strInputError(file, at, reason);
        return false;
    };
    while (nextLine(line)) {
        ++lineNo;
        // Blank lines are skipped only between records; inside an open quoted field they are fed
        // to the splitter as part of it.
        if (!splitter || !splitter->bOpen()) {
            if (line.find_first_not_of(" \t") == std::string::npos) continue;  // a blank line
            // The separator is guessed from the first non-blank line only and kept for every later
            // record.
            if (!splitter) splitter = std::make_unique<CDelimitedSplitter>(chGuessSeparator(line));
            // Records the first line of the record, so errors in a record spanning several lines
            // point at where it began.
            recordLine = lineNo;
        }
        // A false result means either an error or a record that continues; the splitter's error
        // text tells the two apart.
        if (!splitter->Feed(line)) {
            if (!splitter->error().empty()) return fail(lineNo, splitter->error());
            continue;  // a quoted field goes on in the next line
        }
        const std::vector<std::string>& fields = splitter->fields();
        // In header mode the first record is always the header, and its names replace the columns.
        if (first && layout.fromHeader) {
            first = false;
            columns.clear();
            for (const std::string& f : fields) columns.push_back(ColumnOfHeader(f));
            std::string reason;
            if (!CheckRoles(columns, reason)) return fail(recordLine, "the header line: " + reason);
            continue;
        }
        // Numbers of the north, east and height fields; a first record in
        // which none of them is a number is the header of given columns.
        std::array<double, 3> value{};
        std::array<bool, 3> isNumber{};
        const ListColumn numeric[3] = {ListColumn::North, ListColumn::East, ListColumn::Height};
        for (size_t k = 0; k < 3; ++k) {
            const auto at = std::find(columns.begin(), columns.end(), numeric[k]) - columns.begin();
            // A field missing from a short record counts as not a number here; the count check
            // below reports it.
            isNumber[k] = static_cast<size_t>(at) < fields.size() && bReadNumber(fields[static_cast<size_t>(at)], value[k]);
        }
        // With given columns, a first record whose north, east and height are all non-numeric is
        // skipped as a header. "Name,N,E,H" is skipped, while "P1,100,200,5" is read as a point.
        if (first) {
            first = false;
            if (!isNumber[0] && !isNumber[1] && !isNumber[2]) continue;
        }
        // The header check comes before this, so a skipped header may have any width; every data
        // record must match the columns exactly.
        if (fields.size() != columns.size())
            return fail(recordLine, std::to_string(fields.size()) + " field" + (fields.size() == 1 ? "" : "s") +
                                        ", the columns need " + std::to_string(columns.size()));
        CPointArray point;
        for (size_t i = 0; i < columns.size(); ++i) {
            const std::string& f = fields[i];
            switch (columns[i]) {
            case ListColumn::Name: point.m_strName = CString::FromUtf8(f); break;
            case ListColumn::Code: point.m_strCode = CString::FromUtf8(f); break;
            case ListColumn::North:
            case ListColumn::East:
            case ListColumn::Height: {
                const size_t k = columns[i] == ListColumn::North ? 0 : columns[i] == ListColumn::East ? 1 : 2;
                // Only the three numeric roles must parse; text in skipped columns is never
                // examined.
                if (!isNumber[k])
                    return fail(recordLine, "field " + std::to_string(i + 1) + " (" + RoleName(columns[i]) +
                                                ") is not a number: " + strEchoField(f));
                break;
            }
            default: break;
            }
        }
        // Height is stored as read, without the unit scaling.
        if (point.m_strName.IsEmpty()) return fail(recordLine, "the point has no name");
        // North and east in the installed system's unit, kept in metres.
        point.m_GPSPoint.XYHSet(XYH(value[0] * unit, value[1] * unit, value[2]));
        std::string reason;
        // Any further point check rejects the whole list, with the point's name echoed.
        if (!bCheckListPoint(point, reason)) return fail(recordLine, "point " + strEchoField(point.m_strName.ToUtf8()) + ": " + reason);
        points.push_back(std::move(point));
    }
    // Input that ends inside a quoted field fails at the line where that record began.
    if (splitter && splitter->bOpen()) return fail(recordLine, "a quoted field is not closed");
    if (first && layout.fromHeader) return fail(0, "no header line");
    return true;
}

// Adapts CListLines to the line callback by converting each wide line to UTF-8.
bool bReadColumnList(const CString& path, const ColumnLayout& layout, std::vector<CPointArray>& points,
                     std::string& error) {
    CListLines lines;
    if (!lines.Open(path, error)) return false;
    CString wide;
    std::string lineError;
    const bool ok = bReadColumnLines(
        [&](std::string& line) {
            // False here means either the end of the file or a line error; lineError tells them
            // apart after the reading.
            if (!lines.Next(wide, lineError)) return false;
            line = wide.ToUtf8();
            return true;
        },
        lines.strFile(), layout, points, error);
    // A line too long ends the reading: that is the fault, whatever the
    // reader made of the lines before it.
    if (!lineError.empty()) {
        points.clear();
        error = lineError;
        return false;
    }
    return ok;
}

}  // namespace kvexchange
