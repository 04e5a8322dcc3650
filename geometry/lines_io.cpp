// CLines persistence: archive, old archive, project text form and the line
// exchange file of one sentence per line.
#include <memory>
#include <string>
#include <unordered_set>

#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/geometry.h"
#include "support/language_label.h"

namespace {

std::wstring strKey(const CString& name) {
    CString upper = name;
    upper.MakeUpper();
    return upper.str();
}

const wchar_t* const kVersion[3] = {L"Line array version:\n1\n", L"直线列的版本:\n1\n", L"直綫列的版本:\n1\n"};
const wchar_t* const kCount[3] = {L"Line number:\n", L"直线的数目:\n", L"直綫的數目:\n"};

using kvsupport::nLabelSet;

}  // namespace

void CLines::vAppendCopy(const CLineArray& line) {
    m_Lines.Add(new CLineArray(line));
    vInvalidateIndex();
}

void CLines::vCollectNames(std::unordered_set<std::wstring>& names) const {
    for (INT_PTR i = 0; i < GetSize(); ++i) names.insert(strKey(GetAt(i)->m_strName));
}

void CLines::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        m_nVersion = 1;
        ar << m_nVersion << static_cast<int>(GetSize());
        for (INT_PTR i = 0; i < GetSize(); ++i) GetAt(i)->Serialize(ar);
    } else {
        int count = 0;
        ar >> m_nVersion >> count;
        Empty();
        for (int i = 0; i < count; ++i) {
            auto line = std::make_unique<CLineArray>();
            line->Serialize(ar);
            m_Lines.Add(line.release());
        }
    }
}

void CLines::Serialize_Convert(CArchive& ar) {
    if (ar.IsStoring()) return;  // the old form is only read
    int count = 0;
    ar >> count;
    Empty();
    for (int i = 0; i < count; ++i) {
        auto line = std::make_unique<CLineArray>();
        line->Serialize(ar);
        m_Lines.Add(line.release());
    }
}

void CLines::vWriteFile(CStdioFileCe& file) const {
    const int lang = nLabelSet();
    file.WriteString(kVersion[lang]);
    file.WriteString(kCount[lang]);
    CString count;
    count.Format(L"%d\n", static_cast<int>(GetSize()));
    file.WriteString(count);
    for (INT_PTR i = 0; i < GetSize(); ++i) GetAt(i)->vWriteFile(file);
}

int CLines::bReadFile(CStdioFileCe& file) {
    CString label;
    file.ReadString(label);
    if (file.ReadInt() != 1) return FALSE;
    file.ReadString(label);
    const int count = file.ReadInt();
    // The names in a set keep a long file linear; the rule is bAddOneLine's.
    std::unordered_set<std::wstring> names;
    vCollectNames(names);
    for (int i = 0; i < count; ++i) {
        CLineArray line;
        if (!line.bReadFile(file)) return FALSE;  // the lines added before stay
        // A name already present is dropped.
        if (names.insert(strKey(line.m_strName)).second) vAppendCopy(line);
    }
    return TRUE;
}

int CLines::bExportLineFile(CString path) const {
    // The text file replaces its target only when it is closed complete, so
    // an export that fails half way keeps the previous file.
    CStdioFileCe file;
    if (!file.Open(path, "wt", 0)) return FALSE;
    for (INT_PTR i = 0; i < GetSize(); ++i) GetAt(i)->bWriteSentenceFile(file);
    return file.Close() ? TRUE : FALSE;
}

int CLines::bImportLine(CString path) {
    CStdioFileCe file;
    if (!file.Open(path, "rt", 0)) return FALSE;
    std::unordered_set<std::wstring> names;
    vCollectNames(names);
    CString text;
    while (file.ReadString(text)) {
        // A NUL is no character of a line file: a name holding one would be
        // written back cut at it, as another line's name.
        if (text.str().find(L'\0') != std::wstring::npos) continue;
        CSentence sentence(text);
        const int fields = sentence.GetNumberOfDataFields();
        if (fields != 14 && fields != 12) continue;
        CLineArray line;
        if (line.bReadSentence(sentence) && names.insert(strKey(line.m_strName)).second) vAppendCopy(line);
    }
    file.Close();
    return TRUE;
}
