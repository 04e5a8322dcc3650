// Helpers shared by the labelled text forms of the option records: the label
// set of the user's language, value lines, and the reader's tolerant steps.
#pragma once
#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/platform/mfc/cstring.h"

namespace kvopt {

// Index of the label set for the current language: 0 English, 1 Simplified
// Chinese, 2 Traditional Chinese (the datum library's nGetLang(): 1 English,
// 2 Traditional, anything else Simplified).
int nLabelSet();

// Picks the label of the current language from {English, Simplified, Traditional}.
inline const wchar_t* pszLabel(const wchar_t* const (&labels)[3]) { return labels[nLabelSet()]; }

void vWriteInt(CStdioFileCe& file, int value);       // "%d\n"
void vWriteDouble(CStdioFileCe& file, double value); // "%.3f\n"

// Skips one line (a header or label line, whatever its language).
void vSkipLine(CStdioFileCe& file);
// Skips a label line and reads the value line that follows; the target keeps
// its value when the value line holds no number.
void vReadInt(CStdioFileCe& file, int& target);
void vReadDouble(CStdioFileCe& file, double& target);
// The same for an unsigned byte: the number is masked to its low eight bits.
void vReadByte(CStdioFileCe& file, unsigned char& target);

// The text setters of the flag accessors: upper-cased text equal to "TRUE".
bool bTextIsTrue(CString text);

}  // namespace kvopt
