// LandXML 1.2 points in: see kvrtk/exchange/landxml.h.
//
// The document is walked with libxml2's streaming reader without entity
// substitution, without loading a DTD and without network access; the
// reader stops at a document type declaration, which comes before any
// element, so no entity declared in it is ever expanded.
#include <cmath>
#include <cstring>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <libxml/xmlreader.h>

#include "kvrtk/exchange/landxml.h"
#include "kvrtk/exchange/list_fields.h"
#include "kvrtk/platform/mfc/file.h"

namespace kvexchange {

namespace {

struct ReadPoint {
    std::string name, code, ref, text;
    long long line = 0;
    bool hasName = false;
};

// Metres per linear unit of the <Units> element.
bool UnitFactor(const std::string& system, const std::string& unit, double& factor) {
    static const std::map<std::string, double> metric = {
        {"meter", 1.0}, {"millimeter", 0.001}, {"centimeter", 0.01}, {"kilometer", 1000.0}};
    static const std::map<std::string, double> imperial = {
        {"foot", 0.3048}, {"USSurveyFoot", 1200.0 / 3937.0}, {"inch", 0.0254}, {"mile", 1609.344}};
    const auto& table = system == "Metric" ? metric : imperial;
    const auto it = table.find(unit);
    if (it == table.end()) return false;
    factor = it->second;
    return true;
}

std::string Attribute(xmlTextReaderPtr reader, const char* name, bool& present) {
    xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST name);
    present = value != nullptr;
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

std::string Attribute(xmlTextReaderPtr reader, const char* name) {
    bool present = false;
    return Attribute(reader, name, present);
}

struct ReaderState {
    std::string message;
    long long line = 0;
};

void KeepError(void* arg, const char* msg, xmlParserSeverities severity, xmlTextReaderLocatorPtr locator) {
    auto* state = static_cast<ReaderState*>(arg);
    if (severity != XML_PARSER_SEVERITY_ERROR && severity != XML_PARSER_SEVERITY_VALIDITY_ERROR) return;
    if (!state->message.empty()) return;
    state->message = msg ? msg : "malformed XML";
    // libxml2's messages may run over several lines: one line of reason.
    for (char& c : state->message)
        if (c == '\n' || c == '\r') c = ' ';
    while (!state->message.empty() && state->message.back() == ' ') state->message.pop_back();
    state->line = locator ? xmlTextReaderLocatorLineNumber(locator) : 0;
}

// Looks through the prolog (XML declaration, comments, processing
// instructions, blanks) for a document type declaration, before the parser
// sees the bytes: its line, 0 when the prolog has none. -1 for text that is
// not in an encoding whose markup is ASCII (UTF-16 or UTF-32).
long long DoctypeLine(const std::string& bytes) {
    size_t i = 0;
    long long line = 1;
    if (bytes.size() >= 2 && ((bytes[0] == '\xFE' && bytes[1] == '\xFF') || (bytes[0] == '\xFF' && bytes[1] == '\xFE')))
        return -1;
    if (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0')) return -1;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    auto skipTo = [&](const char* end) {
        const size_t at = bytes.find(end, i);
        const size_t stop = at == std::string::npos ? bytes.size() : at + std::strlen(end);
        for (; i < stop; ++i) line += bytes[i] == '\n';
    };
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            line += c == '\n';
            ++i;
        } else if (bytes.compare(i, 4, "<!--") == 0) {
            skipTo("-->");
        } else if (bytes.compare(i, 2, "<?") == 0) {
            skipTo("?>");
        } else if (bytes.compare(i, 9, "<!DOCTYPE") == 0) {
            return line;
        } else {
            return 0;  // the root element, or something the parser will refuse
        }
    }
    return 0;
}

long long NodeLine(xmlTextReaderPtr reader) {
    xmlNodePtr node = xmlTextReaderCurrentNode(reader);
    const long line = node ? xmlGetLineNo(node) : -1;
    return line > 0 ? line : xmlTextReaderGetParserLineNumber(reader);
}

}  // namespace

bool bReadLandXml(const std::string& bytes, const std::string& file, int jobEpsg, std::vector<CPointArray>& points,
                  std::string& error) {
    points.clear();
    auto fail = [&](long long line, const std::string& reason) {
        points.clear();
        error = strInputError(file, line, reason);
        return false;
    };
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return fail(0, "too large a document");
    const long long doctype = DoctypeLine(bytes);
    if (doctype < 0) return fail(0, "not UTF-8 text (a LandXML file is read in UTF-8 or an ASCII-based encoding)");
    if (doctype > 0) return fail(doctype, "a document type declaration (DTD) is not accepted in a LandXML file");
    struct FreeReader {
        void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
    };
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    std::unique_ptr<xmlTextReader, FreeReader> reader(
        xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options));
    if (!reader) return fail(0, "cannot be read as XML");
    ReaderState state;
    xmlTextReaderSetErrorHandler(reader.get(), KeepError, &state);

    std::vector<ReadPoint> read;
    double factor = 1.0;
    bool haveUnits = false;
    int groupDepth = 0;           // open CgPoints elements
    std::vector<std::string> open;  // names of the open elements
    ReadPoint* current = nullptr;
    bool sawRoot = false;
    int status = 0;
    while ((status = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        const long long line = NodeLine(reader.get());
        if (type == XML_READER_TYPE_DOCUMENT_TYPE)
            return fail(line, "a document type declaration (DTD) is not accepted in a LandXML file");
        if (type == XML_READER_TYPE_ENTITY_REFERENCE || type == XML_READER_TYPE_ENTITY)
            return fail(line, "entity references are not accepted in a LandXML file");
        if (type == XML_READER_TYPE_ELEMENT) {
            const char* local = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get()));
            const std::string name = local ? local : "";
            if (!sawRoot) {
                sawRoot = true;
                if (name != "LandXML") return fail(line, "not a LandXML document (its root is <" + name + ">)");
            }
            const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
            if ((name == "Metric" || name == "Imperial") && !open.empty() && open.back() == "Units") {
                if (!haveUnits) {
                    const std::string unit = Attribute(reader.get(), "linearUnit");
                    if (!UnitFactor(name, unit.empty() && name == "Metric" ? "meter" : unit, factor))
                        return fail(line, "unknown " + name + " linear unit " + strEchoField(unit));
                    haveUnits = true;
                }
            } else if (name == "CoordinateSystem") {
                bool present = false;
                const std::string code = Attribute(reader.get(), "epsgCode", present);
                double value = 0;
                if (present && jobEpsg != 0 && (!bReadNumber(code, value) || value != jobEpsg))
                    return fail(line, "the coordinates are in EPSG:" + code + ", the job's system is EPSG:" +
                                          std::to_string(jobEpsg));
            } else if (name == "CgPoints") {
                if (!empty) ++groupDepth;
            } else if (name == "CgPoint" && groupDepth > 0) {
                ReadPoint p;
                p.line = line;
                p.name = Attribute(reader.get(), "name", p.hasName);
                p.code = Attribute(reader.get(), "code");
                p.ref = Attribute(reader.get(), "pntRef");
                read.push_back(std::move(p));
                current = empty ? nullptr : &read.back();
            }
            if (!empty) open.push_back(name);
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            if (!open.empty()) {
                if (open.back() == "CgPoints") --groupDepth;
                if (open.back() == "CgPoint") current = nullptr;
                open.pop_back();
            }
        } else if ((type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                    type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) &&
                   current) {
            const char* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader.get()));
            if (value) current->text += value;
        }
    }
    if (status != 0 || !state.message.empty())
        return fail(state.line ? state.line : xmlTextReaderGetParserLineNumber(reader.get()),
                    "malformed XML: " + (state.message.empty() ? std::string("cannot be parsed") : state.message));
    if (!sawRoot) return fail(0, "not a LandXML document (no element)");

    // Coordinates of the points that carry them, by name.
    std::map<std::string, size_t> byName;
    std::vector<std::array<double, 3>> at(read.size());
    std::vector<bool> placed(read.size(), false);
    for (size_t i = 0; i < read.size(); ++i) {
        ReadPoint& p = read[i];
        if (!p.ref.empty() && (!p.hasName || p.name == p.ref)) continue;  // membership only
        if (!p.hasName || p.name.empty()) return fail(p.line, "a CgPoint without a name");
        if (!byName.emplace(p.name, i).second)
            return fail(p.line, "a second point named " + strEchoField(p.name) + " (the first is on line " +
                                    std::to_string(read[byName[p.name]].line) + ")");
        if (!p.ref.empty()) continue;
        std::istringstream in(p.text);
        std::string word[4];
        int n = 0;
        while (n < 4 && in >> word[n]) ++n;
        if (n != 3)
            return fail(p.line, "point " + strEchoField(p.name) + ": " + std::to_string(n) +
                                    " coordinates, a CgPoint holds northing, easting and elevation");
        for (int k = 0; k < 3; ++k)
            if (!bReadNumber(word[k], at[i][static_cast<size_t>(k)]))
                return fail(p.line, "point " + strEchoField(p.name) + ": " + strEchoField(word[k]) + " is not a number");
        placed[i] = true;
    }
    // pntRef chains, each followed at most as far as there are points.
    for (size_t i = 0; i < read.size(); ++i) {
        if (placed[i] || read[i].ref.empty() || (!read[i].hasName || read[i].name == read[i].ref)) continue;
        size_t j = i;
        for (size_t steps = 0; !placed[j]; ++steps) {
            const auto it = byName.find(read[j].ref);
            if (it == byName.end())
                return fail(read[j].line, "pntRef " + strEchoField(read[j].ref) + " names no point of the file");
            if (steps > read.size()) return fail(read[i].line, "pntRef of " + strEchoField(read[i].name) + " runs in a loop");
            j = it->second;
        }
        at[i] = at[j];
        placed[i] = true;
    }
    for (const ReadPoint& p : read) {
        if (!p.ref.empty() && (!p.hasName || p.name == p.ref) && byName.find(p.ref) == byName.end())
            return fail(p.line, "pntRef " + strEchoField(p.ref) + " names no point of the file");
    }
    for (size_t i = 0; i < read.size(); ++i) {
        if (!placed[i]) continue;
        CPointArray point;
        point.m_strName = CString::FromUtf8(read[i].name);
        point.m_strCode = CString::FromUtf8(read[i].code);
        point.m_GPSPoint.XYHSet(XYH(at[i][0] * factor, at[i][1] * factor, at[i][2] * factor));
        std::string reason;
        if (!bCheckListPoint(point, reason)) return fail(read[i].line, "point " + strEchoField(read[i].name) + ": " + reason);
        points.push_back(std::move(point));
    }
    return true;
}

bool bReadLandXmlFile(const CString& path, int jobEpsg, std::vector<CPointArray>& points, std::string& error) {
    const std::string name = path.ToUtf8();
    std::ifstream in(kvNativePath(path), std::ios::binary);
    if (!in) {
        error = strInputError(name, 0, "cannot be opened");
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bReadLandXml(bytes, name, jobEpsg, points, error);
}

}  // namespace kvexchange
