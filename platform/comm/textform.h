// The line reader and writer behind the comm records' labelled text forms.
// The records write and read through these small function objects; their
// vWriteFile/bReadFile members bind them to a CStdioFileCe in the caller, so
// the comm library needs the base library's header only, not its code.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <functional>
#include <string_view>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

// Writes the text unchanged (the records supply their own CR LF).
using KvLineWriter = std::function<void(const wchar_t* text)>;
// Reads the next line without its end; FALSE at the end of the input.
using KvLineReader = std::function<BOOL(CString& line)>;

namespace kvcomm {

// Helpers shared by the record text forms.
void WriteLabel(const KvLineWriter& out, const wchar_t* label);   // label + CR LF
void WriteValue(const KvLineWriter& out, const CString& value);   // value + CR LF
void WriteInt(const KvLineWriter& out, long long value);
// Shortest text that reads back to exactly the same value.
void WriteFloat(const KvLineWriter& out, float value);
void WriteDouble(const KvLineWriter& out, double value);

// Each reader skips one label line and then reads the value line; FALSE at the
// end of the input or when the value line does not hold the expected number.
BOOL ReadLabelled(const KvLineReader& in, CString& value);
BOOL ReadLabelledInt(const KvLineReader& in, int& value);
BOOL ReadLabelledFloat(const KvLineReader& in, float& value);
BOOL ReadLabelledDouble(const KvLineReader& in, double& value);

// Number parsing in the "C" conventions whatever the process locale; the whole
// text (surrounding blanks aside) must be the number.
bool ParseInt(const CString& text, int& value);
bool ParseFloat(const CString& text, float& value);
bool ParseDouble(const CString& text, double& value);

// The decimal numbers of measurement files (NMEA sentences, line and
// quake-line sentences): an optional sign, digits with an optional fraction
// ("12", "-0.5", ".5", "3."), and, only when allowExponent, an exponent
// ("1.5e3"); no blanks, no other forms, the "C" conventions whatever the
// locale. The value is correctly rounded. false (value untouched) for any
// other text and for a value beyond the range of a double.
bool ParseDecimal(std::string_view text, double& value, bool allowExponent = false);

}  // namespace kvcomm

// Binds a reader and a writer to any line file with ReadString/WriteString
// (CStdioFileCe in the callers).
template <class File>
KvLineWriter kvLineWriterOf(File& file) {
    return [&file](const wchar_t* text) { file.WriteString(text); };
}
template <class File>
KvLineReader kvLineReaderOf(File& file) {
    return [&file](CString& line) -> BOOL { return file.ReadString(line) ? TRUE : FALSE; };
}

KVRTK_API_END
