#include "support/language_label.h"

#include "kvrtk/platform/datum/kvdatum.h"

namespace kvsupport {

int nLabelSet() {
    switch (nGetLang()) {
    case 1: return 0;
    case 2: return 2;
    default: return 1;
    }
}

const wchar_t* pszLabel(const wchar_t* english, const wchar_t* simplified, const wchar_t* traditional) {
    const wchar_t* const labels[3] = {english, simplified, traditional};
    return labels[nLabelSet()];
}

}  // namespace kvsupport
