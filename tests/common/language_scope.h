// Sets the user's language for the life of a scope and restores the one
// before, so that a test of one language leaves the next test undisturbed.
#pragma once
#include "kvrtk/platform/datum/datumstate.h"

namespace kvtest {

class LanguageScope {
public:
    // lang as nGetLang(): 1 English, 2 Traditional Chinese, anything else Simplified.
    explicit LanguageScope(int lang) : m_old(nSetLang(lang)) {}
    ~LanguageScope() { nSetLang(m_old); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    int m_old;
};

}  // namespace kvtest
