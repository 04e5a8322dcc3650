// Plumbing shared by the labelled text forms of the data model: a label line
// in the user's language, then a value line. Readers skip label lines without
// looking at them, so a file written in any language reads the same; every
// expected line must be there and every number line must hold a number.
#pragma once
#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/platform/mfc/mfc.h"

namespace kvmodel {

// The label for the current language (1 English, 2 Traditional Chinese,
// otherwise Simplified Chinese).
const wchar_t* Label(const wchar_t* english, const wchar_t* simplified, const wchar_t* traditional);

// Writes `text` and CR LF.
void WriteLine(CStdioFileCe& file, const CString& text);
void WriteLabel(CStdioFileCe& file, const wchar_t* english, const wchar_t* simplified,
                const wchar_t* traditional);
// Formats one value line ("%d", "%.3f", ...) and writes it with CR LF.
void WriteValue(CStdioFileCe& file, const wchar_t* format, ...);

// Reads lines in order and remembers the first failure; once failed, every
// further read does nothing and yields zero.
class TextReader {
public:
    explicit TextReader(CStdioFileCe& file) : m_file(file) {}
    TextReader& Skip(int lines = 1);
    CString Line();
    int Int();
    double Double();
    bool ok() const { return m_ok; }
    CStdioFileCe& file() { return m_file; }

private:
    CStdioFileCe& m_file;
    bool m_ok = true;
};

}  // namespace kvmodel
