// CLineArray archive form and labelled text form.
#include <memory>

#include "kvrtk/geometry.h"
#include "support/language_label.h"

namespace {

// Labels of the text form: English, Simplified Chinese, Traditional Chinese.
struct Labels {
    // Each set lists its texts in this field order, and the aggregates below fill the fields by
    // position.
    const wchar_t* version;
    const wchar_t* name;
    const wchar_t* code;
    const wchar_t* type;
    const wchar_t* startStation;
    const wchar_t* interval;
    const wchar_t* startPoint;
    const wchar_t* endPoint;
    const wchar_t* azimuth;
    const wchar_t* length;
    const wchar_t* elevation;
};

const Labels kEnglish = {L"Line version:", L"Name:", L"Code:", L"Type:", L"Start station:",
                         L"Station interval:", L"Start point:", L"End point:", L"Azimuth:",
                         L"Length:", L"Elevation:"};
const Labels kSimplified = {L"直线的版本:", L"直线名:", L"直线代码:", L"直线类型:",
                            L"直线的起点桩号(米):", L"直线的桩号间隔(米):", L"直线的起点:",
                            L"直线的终点:", L"直线的方位角(弧度):", L"直线的距离(米):",
                            L"直线的坡度(弧度):"};
const Labels kTraditional = {L"直綫的版本:", L"直綫名:", L"直綫代碼:", L"直綫類型:",
                             L"直綫的起始樁號(公尺):", L"直綫的樁號間隔(公尺):", L"直綫的起點:",
                             L"直綫的終點:", L"直綫的方位角(弧度):", L"直綫的距离(公尺):",
                             L"直綫的坡度(弧度):"};

// The set index from kvsupport::nLabelSet picks English, Simplified Chinese or Traditional
// Chinese, in the order of this array.
const Labels& labels() {
    const Labels* const sets[3] = {&kEnglish, &kSimplified, &kTraditional};
    return *sets[kvsupport::nLabelSet()];
}

// Each label takes a line of its own, ended by CR LF, so the reader can pass over it with one
// vSkip.
void vWriteLabel(CStdioFileCe& file, const wchar_t* label) {
    file.WriteString(label);
    file.WriteString(L"\r\n");
}

void vWriteValue(CStdioFileCe& file, const wchar_t* format, double value) {
    CString s;
    s.Format(format, value);
    file.WriteString(s + L"\r\n");
}

// Reads one line and drops it. bReadFile uses it for every label line, so the labels' language
// never affects what is read back.
void vSkip(CStdioFileCe& file) {
    CString line;
    file.ReadString(line);
}

}  // namespace

// Loading reads the fields in exactly the order storing writes them: version, name, code,
// attribute, start point, the type's geometry, then start station and interval.
void CLineArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The attribute byte goes before the start point: the type decides
        // what follows it.
        ar << 1 << m_strName << m_strCode << m_uAttr;
        m_StartPt.Serialize(ar);
        const unsigned char type = uGetLineType();
        if (type == kTwoPoint) {
            // A type-1 line always carries an end record so that the loader,
            // which expects one, stays in step.
            if (m_pEndPt) {
                m_pEndPt->Serialize(ar);
            } else {
                CPointArray empty;
                empty.Serialize(ar);
            }
        } else if (type == kAngleLength) {
            // A line of this type without its parameters still writes three doubles from a default
            // AngLenPar, so the record keeps the shape the loader expects.
            const AngLenPar p = m_pAngLen ? *m_pAngLen : AngLenPar();
            ar << p.dAzimuth << p.dLength << p.dElevation;
        }
        ar << m_dStartStation << m_dInterval;
    } else {
        int version = 0;
        ar >> version >> m_strName >> m_strCode >> m_uAttr;
        m_StartPt.Serialize(ar);
        // uGetLineType is called only after m_uAttr has been loaded above, so the branch follows
        // the archived type.
        const unsigned char type = uGetLineType();
        if (type == kTwoPoint) {
            // The end point is read into a new object and then moved in, and the angle-length
            // record is dropped, so only the geometry of the loaded type remains.
            auto end = std::make_unique<CPointArray>();
            end->Serialize(ar);
            m_pEndPt = std::move(end);
            m_pAngLen.reset();
        } else if (type == kAngleLength) {
            auto p = std::make_unique<AngLenPar>();
            ar >> p->dAzimuth >> p->dLength >> p->dElevation;
            m_pAngLen = std::move(p);
            m_pEndPt.reset();
        } else {
            m_pEndPt.reset();
            m_pAngLen.reset();
        }
        ar >> m_dStartStation >> m_dInterval;
    }
}

// Writes label and value lines in pairs. The order here puts the stations before the start point,
// unlike the archive, and bReadFile follows this order.
void CLineArray::vWriteFile(CStdioFileCe& file) const {
    const Labels& l = labels();
    vWriteLabel(file, l.version);
    file.WriteString(L"1\r\n");
    vWriteLabel(file, l.name);
    file.WriteString(m_strName + L"\r\n");
    vWriteLabel(file, l.code);
    file.WriteString(m_strCode + L"\r\n");
    vWriteLabel(file, l.type);
    CString s;
    s.Format(L"%d\r\n", static_cast<int>(m_uAttr));
    file.WriteString(s);
    vWriteLabel(file, l.startStation);
    vWriteValue(file, L"%.3f", m_dStartStation);
    vWriteLabel(file, l.interval);
    vWriteValue(file, L"%.3f", m_dInterval);
    vWriteLabel(file, l.startPoint);
    m_StartPt.vWriteFile(file);
    const unsigned char type = uGetLineType();
    if (type == kTwoPoint) {
        // The reader expects an end record for every type-1 line.
        vWriteLabel(file, l.endPoint);
        if (m_pEndPt) {
            m_pEndPt->vWriteFile(file);
        } else {
            CPointArray empty;
            empty.vWriteFile(file);
        }
    } else if (type == kAngleLength) {
        const AngLenPar p = m_pAngLen ? *m_pAngLen : AngLenPar();
        vWriteLabel(file, l.azimuth);
        // Angles get 20 decimals and distances 3, so angles survive the text round trip far more
        // closely than lengths.
        vWriteValue(file, L"%.20f", p.dAzimuth);
        vWriteLabel(file, l.length);
        vWriteValue(file, L"%.3f", p.dLength);
        vWriteLabel(file, l.elevation);
        vWriteValue(file, L"%.20f", p.dElevation);
    }
}

// Each value is preceded by its label line, which vSkip discards. A version other than 1, or a
// point that fails to read, returns FALSE and leaves the fields already read in place.
int CLineArray::bReadFile(CStdioFileCe& file) {
    vSkip(file);
    if (file.ReadInt() != 1) return FALSE;
    CString line;
    vSkip(file);
    file.ReadString(line);
    m_strName = line;
    vSkip(file);
    file.ReadString(line);
    m_strCode = line;
    vSkip(file);
    // Only the low byte is kept, so a text of 257 becomes 1.
    m_uAttr = static_cast<unsigned char>(file.ReadInt() & 0xFF);
    vSkip(file);
    m_dStartStation = file.ReadDouble(nullptr);
    vSkip(file);
    m_dInterval = file.ReadDouble(nullptr);
    vSkip(file);
    if (!m_StartPt.bReadFile(file)) return FALSE;
    const unsigned char type = uGetLineType();
    if (type == kTwoPoint) {
        m_pAngLen.reset();
        // An existing end point is reused and overwritten, and one is created only when missing;
        // the angle-length record is cleared to match the type.
        if (!m_pEndPt) m_pEndPt = std::make_unique<CPointArray>();
        vSkip(file);
        if (!m_pEndPt->bReadFile(file)) return FALSE;
    } else if (type == kAngleLength) {
        m_pEndPt.reset();
        if (!m_pAngLen) m_pAngLen = std::make_unique<AngLenPar>();
        vSkip(file);
        m_pAngLen->dAzimuth = file.ReadDouble(nullptr);
        vSkip(file);
        m_pAngLen->dLength = file.ReadDouble(nullptr);
        vSkip(file);
        m_pAngLen->dElevation = file.ReadDouble(nullptr);
    } else {
        m_pEndPt.reset();
        m_pAngLen.reset();
    }
    return TRUE;
}
