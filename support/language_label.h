// The one place where a text is chosen by the user's language. The language
// is the datum library's setting, nGetLang(): 1 English, 2 Traditional
// Chinese, anything else Simplified Chinese; every text of the system exists
// in all three.
#pragma once

namespace kvsupport {

// Index of the current language's text in an {English, Simplified,
// Traditional} triple: 0, 1 or 2.
int nLabelSet();

// The text of the current language.
const wchar_t* pszLabel(const wchar_t* english, const wchar_t* simplified, const wchar_t* traditional);
inline const wchar_t* pszLabel(const wchar_t* const (&labels)[3]) { return labels[nLabelSet()]; }

}  // namespace kvsupport
