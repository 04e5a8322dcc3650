// CContOption: settings of continuous (automatic) points.
#include "support/option_text.h"
#include "kvrtk/options.h"

IMPLEMENT_SERIAL(CContOption, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

const wchar_t* const kTitle[3] = {L"Continuous points option\n", L"连续点选项\n", L"連續點選項\n"};
const wchar_t* const kVersion[3] = {L"Continuous points version:\n1\n", L"连续点版本:\n1\n",
                                    L"連續點版本:\n1\n"};
const wchar_t* const kHTol[3] = {L"Horizontal tolerance:\n", L"水平限差:\n", L"水平限差:\n"};
// The English label has no colon in the files in the field.
const wchar_t* const kVTol[3] = {L"Vertical tolerance\n", L"垂直限差:\n", L"垂直限差:\n"};

}  // namespace

CContOption::CContOption() { vInit(); }

void CContOption::vInit() {
    m_dHTolerance = 0.05;
    m_dVTolerance = 0.08;
    m_byValue = 0;
    m_nValue1 = 0;
    m_nValue2 = 1;
    m_dValue1 = 1.0;
    m_dValue2 = 0;
    m_dValue3 = 0;
    m_strText1 = L"?";
    m_strText2 = L"?";
    m_dValue4 = 0;
    m_dValue5 = 0;
    m_strText3 = L"?";
    m_strText4 = L"?";
}

void CContOption::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_dHTolerance << m_dVTolerance << m_byValue << m_nValue1 << m_nValue2 << m_dValue1
           << m_dValue2 << m_dValue3 << m_strText1 << m_strText2 << m_dValue4 << m_dValue5 << m_strText3
           << m_strText4;
    } else {
        int version = 0;
        ar >> version >> m_dHTolerance >> m_dVTolerance >> m_byValue >> m_nValue1 >> m_nValue2 >> m_dValue1 >>
            m_dValue2 >> m_dValue3 >> m_strText1 >> m_strText2 >> m_dValue4 >> m_dValue5 >> m_strText3 >>
            m_strText4;
    }
}

void CContOption::vWriteFile(CStdioFileCe& file) {
    using namespace kvopt;
    file.WriteString(pszLabel(kTitle));
    file.WriteString(pszLabel(kVersion));
    file.WriteString(pszLabel(kHTol));
    vWriteDouble(file, m_dHTolerance);
    file.WriteString(pszLabel(kVTol));
    vWriteDouble(file, m_dVTolerance);
}

int CContOption::bReadFile(CStdioFileCe& file) {
    using namespace kvopt;
    vSkipLine(file);
    vSkipLine(file);
    if (file.ReadInt() != 1) return 0;
    vReadDouble(file, m_dHTolerance);
    vReadDouble(file, m_dVTolerance);
    return 1;
}
