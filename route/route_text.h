// Shared pieces of the route code: the message caption, name keys, the
// number readers of the route file and of feature names, and the writing of
// a finished export file.
#pragma once
#include <string>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

namespace kvroute {

// Shows a route message through the message-box sink (caption "提示").
void vShowMessage(const CString& text);

// Upper-cased name, the key of case-ignoring name comparisons.
std::wstring KeyOf(const CString& name);

// Leading decimal digits of `text` from `start` as a non-negative integer
// (0 when there are none); saturates at 999999999 so that a very long run of
// digits cannot overflow.
int nLeadingNumber(const CString& text, int start);

// A whole field as a finite double: blanks around it allowed, nothing else.
bool bParseDouble(const CString& field, double& value);

// The output base name: `path` without the extension of its last part (a "."
// in a folder name is not an extension).
CString strBaseName(const CString& path);

// Writes `text` as the whole file `path` (UTF-8, replaced atomically). Shows
// a message and returns false when the file cannot be written.
bool bWriteWholeFile(const CString& path, const std::wstring& text);

// printf-style append to a wide text, following the framework's wide rules
// (%s takes a wide text).
void vAppendF(std::wstring& out, const wchar_t* format, ...);

}  // namespace kvroute
