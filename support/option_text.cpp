#include "support/option_text.h"

#include "kvrtk/platform/datum/kvdatum.h"
#include "support/language_label.h"

namespace kvopt {

int nLabelSet() { return kvsupport::nLabelSet(); }

void vWriteInt(CStdioFileCe& file, int value) {
    CString s;
    s.Format(L"%d\n", value);
    file.WriteString(s);
}

void vWriteDouble(CStdioFileCe& file, double value) {
    CString s;
    s.Format(L"%.3f\n", value);
    file.WriteString(s);
}

void vSkipLine(CStdioFileCe& file) {
    CString line;
    file.ReadString(line);
}

void vReadInt(CStdioFileCe& file, int& target) {
    vSkipLine(file);
    int ok = 0;
    const int v = file.ReadInt(&ok);
    if (ok) target = v;
}

void vReadDouble(CStdioFileCe& file, double& target) {
    vSkipLine(file);
    int ok = 0;
    const double v = file.ReadDouble(&ok);
    if (ok) target = v;
}

void vReadByte(CStdioFileCe& file, unsigned char& target) {
    vSkipLine(file);
    int ok = 0;
    const int v = file.ReadInt(&ok);
    if (ok) target = static_cast<unsigned char>(v & 0xFF);
}

bool bTextIsTrue(CString text) {
    text.MakeUpper();
    return text == L"TRUE";
}

}  // namespace kvopt
