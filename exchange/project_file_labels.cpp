// One-line texts of the project file.
#include "exchange/project_file_labels.h"

namespace kvprj {

CString strOneLine(const CString& text) {
    CString out = text;
    out.Replace(L'\r', L' ');
    out.Replace(L'\n', L' ');
    return out;
}

}  // namespace kvprj
