// CDxfFileWrite: the group writer behind the DXF exports (see the header for
// the form and the text encoding).
//
// Numbers are written in their shortest form that reads back exactly. The
// entries of a table are collected first and written with their count when
// the table ends, since an R12 table header carries the number of entries.
#include "kvrtk/platform/base/dxffilewrite.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iconv.h>

#include "kvrtk/platform/mfc/file.h"

namespace {

// Output is handed to the file only once the buffer reaches this size (1 MiB), so most groups are
// written in batches. Entries of an open table sit in their own buffer and are not counted until
// EndTableType moves them here.
constexpr size_t kFlushSize = 1 << 20;

// Returns null for an unknown section code, which BeginSection takes as a refusal.
const char* SectionName(int section) {
    switch (section) {
        case CDxfFileWrite::kSecHeader: return "HEADER";
        case CDxfFileWrite::kSecTables: return "TABLES";
        case CDxfFileWrite::kSecBlocks: return "BLOCKS";
        case CDxfFileWrite::kSecEntities: return "ENTITIES";
        default: return nullptr;
    }
}

// Returns null for an unknown table code. EndTableType can pass its result on unchecked, since
// BeginTableType only stores a code that has a name here.
const char* TableName(int table) {
    switch (table) {
        case CDxfFileWrite::kTabViewPort: return "VPORT";
        case CDxfFileWrite::kTabDimStyle: return "DIMSTYLE";
        case CDxfFileWrite::kTabLayer: return "LAYER";
        case CDxfFileWrite::kTabLineType: return "LTYPE";
        case CDxfFileWrite::kTabStyle: return "STYLE";
        default: return nullptr;
    }
}

// Group codes are right-aligned in three columns, as AutoCAD writes them.
void PutCode(std::string& out, int code) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, code);
    // The code is padded to three columns: code 8 becomes "  8", code 100 stays "100", and a
    // longer code gets no padding.
    for (ptrdiff_t pad = 3 - (r.ptr - buf); pad > 0; --pad) out.push_back(' ');
    out.append(buf, r.ptr);
    out.push_back('\n');
}

void Put(std::string& out, int code, const char* value) {
    PutCode(out, code);
    out.append(value);
    out.push_back('\n');
}

void Put(std::string& out, int code, const std::string& value) {
    PutCode(out, code);
    out.append(value);
    out.push_back('\n');
}

// Every CString value goes through strEncodeText, so names, layers and texts all leave in the
// drawing's code page with its escapes.
void Put(std::string& out, int code, const CString& value) { Put(out, code, CDxfFileWrite::strEncodeText(value)); }

void PutInt(std::string& out, int code, int value) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    PutCode(out, code);
    out.append(buf, r.ptr);
    out.push_back('\n');
}

void PutReal(std::string& out, int code, double value) {
    char buf[32];
    // to_chars without a format gives the shortest text that reads back to the same double, for
    // example "2" for 2.0 or "1e+20".
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    PutCode(out, code);
    out.append(buf, r.ptr);
    // A real group always carries a decimal point, so that readers that look
    // at the value's form take it as a real.
    bool hasPoint = false;
    // For 2.0 no '.' or 'e' is found, so ".0" is appended and "2.0" is written. For "1e+20" the
    // 'e' counts, and nothing is added.
    for (const char* c = buf; c != r.ptr; ++c) hasPoint = hasPoint || *c == '.' || *c == 'e';
    if (!hasPoint) out.append(".0");
    out.push_back('\n');
}

// Converts one character to the drawing's code page (GBK); false when the
// code page has no such character.
bool ToCodePage(wchar_t c, std::string& out) {
    // The converter is opened once per thread and closed when the thread ends. If iconv_open
    // fails, cd stays (iconv_t)-1 and every character reports as unconvertible, so strEncodeText
    // escapes everything outside ASCII.
    struct Converter {
        iconv_t cd = iconv_open("CP936", "WCHAR_T");
        ~Converter() {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    thread_local Converter conv;
    if (conv.cd == reinterpret_cast<iconv_t>(-1)) return false;
    wchar_t in[1] = {c};
    char buf[8];
    char* inp = reinterpret_cast<char*>(in);
    char* outp = buf;
    size_t inLeft = sizeof in, outLeft = sizeof buf;
    // This resets the conversion state before each character, so a previous failed call leaves no
    // partial state behind.
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    // The character counts as converted only when iconv succeeded and consumed the whole input.
    if (iconv(conv.cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    out.append(buf, outp);
    return true;
}

bool AllFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

struct CDxfFileWrite::Impl {
    CAtomicFile file;
    std::string out;          // written groups not yet handed to the file
    std::string table;        // entries of the table being written
    int tableEntries = 0;
    int section = 0;          // open section, 0 outside
    int tableType = 0;        // open table, 0 outside
    bool failed = false;      // a write to the file failed
    std::string layer = "0";
    std::string textStyle = "STANDARD";
    double planMetres = 1.0;  // metres per drawing unit of X and Y
    int unitsCode = 0;        // $INSUNITS, 0 unstated
    // A plan coordinate given in metres, in drawing units.
    double Plan(double metres) const { return metres / planMetres; }

    // A failure sticks. After the first CFileException, every later Flush returns false without
    // writing, and Close then aborts the file.
    bool Flush() {
        if (failed) return false;
        try {
            if (!out.empty()) file.Write(out.data(), static_cast<UINT>(out.size()));
            out.clear();
        } catch (const CFileException&) {
            failed = true;
        }
        return !failed;
    }
    // Returns true without writing while the buffer is below kFlushSize.
    bool FlushIfFull() { return out.size() < kFlushSize || Flush(); }
    // Entities may be written inside BLOCKS as well as ENTITIES.
    bool InEntities() const { return section == kSecEntities || section == kSecBlocks; }
    bool InTable(int type) const { return section == kSecTables && tableType == type; }
    // Every entity starts with its type and the current layer, so the layer in force at the call
    // is the one recorded.
    void EntityStart(const char* type) {
        Put(out, 0, type);
        Put(out, 8, layer);
    }
};

CDxfFileWrite::CDxfFileWrite() = default;

// A writer that was never closed still owns its impl, so its file is aborted here. Close moves the
// impl out, so a closed writer skips this.
CDxfFileWrite::~CDxfFileWrite() {
    if (m_impl) m_impl->file.Abort();
}

bool CDxfFileWrite::IsOpen() const { return m_impl != nullptr; }

bool CDxfFileWrite::Create(LPCTSTR path, bool binary) {
    // Only text output is supported. A second Create on an open writer is refused and leaves the
    // first file untouched.
    if (binary || m_impl || path == nullptr) return false;
    auto impl = std::make_unique<Impl>();
    if (!impl->file.Open(path)) return false;
    m_impl = std::move(impl);
    return true;
}

bool CDxfFileWrite::Close() {
    if (!m_impl) return false;
    // Moving the impl out closes the writer whatever the outcome, so a failed Close cannot be
    // retried and the writer can be created again.
    std::unique_ptr<Impl> impl = std::move(m_impl);
    // The file is committed only if every section and table was ended. EOF is appended either way,
    // but an incomplete file is aborted.
    const bool complete = impl->section == 0 && impl->tableType == 0;
    Put(impl->out, 0, "EOF");
    if (!complete || !impl->Flush() || !impl->file.Commit()) {
        impl->file.Abort();
        return false;
    }
    return true;
}

bool CDxfFileWrite::SetPlanUnit(double metresPerUnit, int unitsCode) {
    // The unit can change only outside a section and while nothing is buffered, so earlier
    // coordinates are not left in another unit. Non-finite, zero or negative scales are refused.
    if (!m_impl || m_impl->section != 0 || !m_impl->out.empty() || !(std::isfinite(metresPerUnit) && metresPerUnit > 0) ||
        unitsCode < 0)
        return false;
    m_impl->planMetres = metresPerUnit;
    m_impl->unitsCode = unitsCode;
    return true;
}

bool CDxfFileWrite::BeginSection(int section) {
    const char* name = SectionName(section);
    if (!m_impl || m_impl->section != 0 || name == nullptr) return false;
    Put(m_impl->out, 0, "SECTION");
    Put(m_impl->out, 2, name);
    if (section == kSecHeader) {
        // The readers need the version and the code page of the texts.
        Put(m_impl->out, 9, "$ACADVER");
        Put(m_impl->out, 1, "AC1009");
        Put(m_impl->out, 9, "$DWGCODEPAGE");
        Put(m_impl->out, 3, "ANSI_936");
        // A units code of 0 writes neither $INSUNITS nor $MEASUREMENT.
        if (m_impl->unitsCode > 0) {
            // Inches, feet and yards (international and US survey) are the
            // English measurement; the rest metric.
            const int code = m_impl->unitsCode;
            // Codes 1, 2, 10 and 21 to 24 give $MEASUREMENT 0. Any other positive code, such as 4,
            // gives 1.
            const bool english = code == 1 || code == 2 || code == 10 || (code >= 21 && code <= 24);
            Put(m_impl->out, 9, "$INSUNITS");
            PutInt(m_impl->out, 70, code);
            Put(m_impl->out, 9, "$MEASUREMENT");
            PutInt(m_impl->out, 70, english ? 0 : 1);
        }
    }
    m_impl->section = section;
    // The section counts as open even when this flush fails; the result reports only the file
    // write.
    return m_impl->FlushIfFull();
}

bool CDxfFileWrite::EndSection() {
    // A section cannot end while a table inside it is still open.
    if (!m_impl || m_impl->section == 0 || m_impl->tableType != 0) return false;
    Put(m_impl->out, 0, "ENDSEC");
    m_impl->section = 0;
    return m_impl->FlushIfFull();
}

bool CDxfFileWrite::BeginTableType(int tableType) {
    const char* name = TableName(tableType);
    if (!m_impl || m_impl->section != kSecTables || m_impl->tableType != 0 || name == nullptr) return false;
    // Entries are collected in the separate table buffer. Nothing of the table reaches the output
    // until EndTableType, which knows the count.
    m_impl->tableType = tableType;
    m_impl->table.clear();
    m_impl->tableEntries = 0;
    return true;
}

bool CDxfFileWrite::EndTableType() {
    if (!m_impl || m_impl->tableType == 0) return false;
    std::string& out = m_impl->out;
    Put(out, 0, "TABLE");
    Put(out, 2, TableName(m_impl->tableType));
    // The count is the number of entries accepted, so three successful AddLayer calls write 3
    // here.
    PutInt(out, 70, m_impl->tableEntries);
    out += m_impl->table;
    Put(out, 0, "ENDTAB");
    m_impl->tableType = 0;
    m_impl->table.clear();
    return m_impl->FlushIfFull();
}

bool CDxfFileWrite::AddLinetype(const LineType& lt) {
    if (!m_impl || !m_impl->InTable(kTabLineType) || lt.strName.IsEmpty()) return false;
    // A non-finite value is refused before any group is written, so a rejected entry leaves the
    // table as it was.
    if (!AllFinite({lt.dPatternLength})) return false;
    std::string& t = m_impl->table;
    Put(t, 0, "LTYPE");
    Put(t, 2, lt.strName);
    PutInt(t, 70, lt.nFlags);
    Put(t, 3, lt.strDescription);
    PutInt(t, 72, 65);  // alignment code: always 'A'
    PutInt(t, 73, lt.nElements);
    PutReal(t, 40, lt.dPatternLength);
    ++m_impl->tableEntries;
    return true;
}

bool CDxfFileWrite::AddLayer(const Layer& layer) {
    if (!m_impl || !m_impl->InTable(kTabLayer) || layer.strName.IsEmpty()) return false;
    std::string& t = m_impl->table;
    Put(t, 0, "LAYER");
    Put(t, 2, layer.strName);
    PutInt(t, 70, layer.nFlags);
    PutInt(t, 62, layer.nColor);
    Put(t, 6, layer.strLineType);
    ++m_impl->tableEntries;
    return true;
}

bool CDxfFileWrite::AddTextStyle(const TextStyle& style) {
    if (!m_impl || !m_impl->InTable(kTabStyle) || style.strName.IsEmpty()) return false;
    if (!AllFinite({style.dHeight, style.dWidthFactor, style.dObliqueAngle})) return false;
    std::string& t = m_impl->table;
    Put(t, 0, "STYLE");
    Put(t, 2, style.strName);
    PutInt(t, 70, style.nFlags);
    PutReal(t, 40, style.dHeight);
    PutReal(t, 41, style.dWidthFactor);
    PutReal(t, 50, style.dObliqueAngle);
    PutInt(t, 71, 0);  // text generation flags: normal
    PutReal(t, 42, style.dHeight > 0 ? style.dHeight : 0.2);  // last height used
    Put(t, 3, style.strFontFile);
    Put(t, 4, "");  // no big font
    ++m_impl->tableEntries;
    return true;
}

bool CDxfFileWrite::AddDimStyle(const DimStyle& s) {
    if (!m_impl || !m_impl->InTable(kTabDimStyle) || s.strName.IsEmpty()) return false;
    if (!AllFinite({s.dDimLineExtend, s.dExtLineExtend, s.dExtLineOffset, s.dArrowSize, s.dTextHeight, s.dTextGap}))
        return false;
    std::string& t = m_impl->table;
    Put(t, 0, "DIMSTYLE");
    Put(t, 2, s.strName);
    PutInt(t, 70, 0);
    Put(t, 5, s.strArrowBlock);
    PutReal(t, 41, s.dArrowSize);
    PutReal(t, 42, s.dExtLineOffset);
    PutReal(t, 44, s.dExtLineExtend);
    PutReal(t, 46, s.dDimLineExtend);
    PutReal(t, 140, s.dTextHeight);
    PutReal(t, 147, s.dTextGap);
    PutInt(t, 77, s.nTextAbove);
    PutInt(t, 176, s.nDimLineColor);
    PutInt(t, 177, s.nExtLineColor);
    PutInt(t, 178, s.nTextColor);
    ++m_impl->tableEntries;
    return true;
}

bool CDxfFileWrite::SetCurrentLayer(LPCTSTR layer) {
    if (!m_impl || layer == nullptr || *layer == 0) return false;
    // The layer is stored already encoded, so EntityStart writes it as it stands.
    m_impl->layer = strEncodeText(CString(layer));
    return true;
}

bool CDxfFileWrite::SetCurrentTextStyle(LPCTSTR style) {
    if (!m_impl || style == nullptr || *style == 0) return false;
    m_impl->textStyle = strEncodeText(CString(style));
    return true;
}

bool CDxfFileWrite::Line(double x1, double y1, double z1, double x2, double y2, double z2) {
    // All checks come before any group is written, so a refused entity leaves no partial output.
    if (!m_impl || !m_impl->InEntities() || !AllFinite({x1, y1, z1, x2, y2, z2})) return false;
    std::string& out = m_impl->out;
    m_impl->EntityStart("LINE");
    // Plan divides X and Y by metres per unit, while Z is written unchanged. With 0.001 metres per
    // unit, x = 2.5 becomes 2500.0.
    PutReal(out, 10, m_impl->Plan(x1));
    PutReal(out, 20, m_impl->Plan(y1));
    PutReal(out, 30, z1);
    PutReal(out, 11, m_impl->Plan(x2));
    PutReal(out, 21, m_impl->Plan(y2));
    PutReal(out, 31, z2);
    return m_impl->FlushIfFull();
}

bool CDxfFileWrite::dxfPoint(double x, double y, double z) {
    if (!m_impl || !m_impl->InEntities() || !AllFinite({x, y, z})) return false;
    std::string& out = m_impl->out;
    m_impl->EntityStart("POINT");
    PutReal(out, 10, m_impl->Plan(x));
    PutReal(out, 20, m_impl->Plan(y));
    PutReal(out, 30, z);
    return m_impl->FlushIfFull();
}

bool CDxfFileWrite::Text(LPCTSTR text, double x, double y, double height, double rotation) {
    if (!m_impl || !m_impl->InEntities() || text == nullptr || !AllFinite({x, y, height, rotation})) return false;
    std::string& out = m_impl->out;
    m_impl->EntityStart("TEXT");
    PutReal(out, 10, m_impl->Plan(x));
    PutReal(out, 20, m_impl->Plan(y));
    // The text's Z is always 0, and the height is written as given without Plan scaling.
    PutReal(out, 30, 0.0);
    PutReal(out, 40, height);
    Put(out, 1, CString(text));
    // A rotation of zero writes no group 50 at all.
    if (rotation != 0.0) PutReal(out, 50, rotation);
    Put(out, 7, m_impl->textStyle);
    return m_impl->FlushIfFull();
}

std::string CDxfFileWrite::strEncodeText(const CString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The reserve is a lower bound, since each character yields at least one byte.
    out.reserve(text.GetLength());
    for (wchar_t wc : std::wstring_view(text.GetString(), text.GetLength())) {
        const auto c = static_cast<unsigned long>(wc);
        // The caret is written as "^ " so a reader does not take it as the start of a control
        // sequence.
        if (c == '^') {
            out += "^ ";
        } else if (c < 0x20 || c == 0x7F) {
            out.push_back(' ');
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0xFFFF) {
            // A lone surrogate is no character, and the escape has no room
            // for one outside the basic plane: the readers show a
            // replacement character instead of a broken pair.
            out += "\\U+FFFD";
        } else if (!ToCodePage(wc, out)) {
            // This writes four hex digits, most significant first. A character the code page
            // lacks, such as 0x1234, becomes "\U+1234".
            out += "\\U+";
            for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
        }
    }
    return out;
}
