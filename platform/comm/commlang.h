// Language of the comm library's labelled text forms: 1 English, 2 Traditional
// Chinese, anything else Simplified Chinese. The comm library sits beside the
// datum library that owns the application's language, so it keeps its own
// setting; the host either sets it or installs a source (for example the datum
// library's nGetLang) so that both always agree.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <functional>

KVRTK_API_BEGIN

// The language in force: the installed source's answer, else the stored value (default 1).
int kvCommGetLang();
// Stores a language; returns the value it replaces.
int kvCommSetLang(int lang);
// Installs a language source (empty to use the stored value again); returns the one it replaces.
std::function<int()> kvCommSetLangSource(std::function<int()> source);

// Picks the label of the language: English, Traditional or Simplified Chinese.
inline const wchar_t* kvCommLabel(int lang, const wchar_t* english, const wchar_t* traditional,
                                  const wchar_t* simplified) {
    return lang == 1 ? english : lang == 2 ? traditional : simplified;
}

KVRTK_API_END
