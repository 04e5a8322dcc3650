// Language choice and one-line texts of the project file.
#include "exchange/project_file_labels.h"

#include "datum/kvdatum.h"

namespace kvprj {

int nLabelSet() {
    const int lang = nGetLang();
    return lang == 1 ? 0 : lang == 2 ? 2 : 1;
}

CString strOneLine(const CString& text) {
    CString out = text;
    out.Replace(L'\r', L' ');
    out.Replace(L'\n', L' ');
    return out;
}

}  // namespace kvprj
