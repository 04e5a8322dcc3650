#include "model/text_form.h"

#include <cstdarg>

#include "kvrtk/platform/datum/kvdatum.h"
#include "support/language_label.h"

namespace kvmodel {

const wchar_t* Label(const wchar_t* english, const wchar_t* simplified, const wchar_t* traditional) {
    return kvsupport::pszLabel(english, simplified, traditional);
}

void WriteLine(CStdioFileCe& file, const CString& text) {
    file.WriteString(text + L"\r\n");
}

void WriteLabel(CStdioFileCe& file, const wchar_t* english, const wchar_t* simplified,
                const wchar_t* traditional) {
    WriteLine(file, Label(english, simplified, traditional));
}

void WriteValue(CStdioFileCe& file, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    WriteLine(file, text);
}

TextReader& TextReader::Skip(int lines) {
    CString ignored;
    for (int i = 0; i < lines && m_ok; ++i)
        if (!m_file.ReadString(ignored)) m_ok = false;
    return *this;
}

CString TextReader::Line() {
    CString line;
    if (m_ok && !m_file.ReadString(line)) m_ok = false;
    return m_ok ? line : CString();
}

int TextReader::Int() {
    if (!m_ok) return 0;
    int good = 0;
    int value = m_file.ReadInt(&good);
    if (!good) m_ok = false;
    return m_ok ? value : 0;
}

double TextReader::Double() {
    if (!m_ok) return 0.0;
    int good = 0;
    double value = m_file.ReadDouble(&good);
    if (!good) m_ok = false;
    return m_ok ? value : 0.0;
}

}  // namespace kvmodel
