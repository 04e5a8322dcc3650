// CRapidOption: settings of rapid points.
#include "support/option_text.h"
#include "kvrtk/options.h"

IMPLEMENT_SERIAL(CRapidOption, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

const wchar_t* const kTitle[3] = {L"Rapid point option\n", L"快速点选项\n", L"快速點選項\n"};
// The English version label is spelt as the files in the field have it.
const wchar_t* const kVersion[3] = {L"Radpid point option version:\n1\n", L"快速点选项版本:\n1\n",
                                    L"快速點選項版本:\n1\n"};
const wchar_t* const kHPrec[3] = {L"Horizontal precision(m):\n", L"水平精度(米):\n",
                                  L"水平精度(公尺):\n"};
const wchar_t* const kVPrec[3] = {L"Vertical precision(m):\n", L"垂直精度(米):\n",
                                  L"垂直精度(公尺):\n"};

}  // namespace

CRapidOption::CRapidOption() { vInit(); }

void CRapidOption::vInit() {
    m_dVPrecision = 0.25;
    m_dHPrecision = 0.2;
}

void CRapidOption::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_dHPrecision << m_dVPrecision;
    } else {
        int version = 0;
        ar >> version >> m_dHPrecision >> m_dVPrecision;
    }
}

void CRapidOption::vWriteFile(CStdioFileCe& file) {
    using namespace kvopt;
    file.WriteString(pszLabel(kTitle));
    file.WriteString(pszLabel(kVersion));
    file.WriteString(pszLabel(kHPrec));
    vWriteDouble(file, m_dHPrecision);
    file.WriteString(pszLabel(kVPrec));
    vWriteDouble(file, m_dVPrecision);
}

int CRapidOption::bReadFile(CStdioFileCe& file) {
    using namespace kvopt;
    vSkipLine(file);
    vSkipLine(file);
    if (file.ReadInt() != 1) return 0;
    vReadDouble(file, m_dHPrecision);
    vReadDouble(file, m_dVPrecision);
    return 1;
}
