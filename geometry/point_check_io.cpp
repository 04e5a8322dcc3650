// Archive and labelled text forms of the calibration library.
#include <memory>
#include <vector>

#include "kvrtk/geometry/point_check.h"
#include "support/language_label.h"

namespace {

constexpr int kCheckVersion = 1;

// Labels by language set: English, Simplified Chinese, Traditional Chinese.
const wchar_t* const kVersionLabel[3] = {L"Calibration version:\n", L"校正点的版本:\n",
                                         L"校正點的版本:\n"};
const wchar_t* const kIndexLabel[3] = {L"Calibration point index:\n", L"校正点的索引:\n",
                                       L"校正點的索引:\n"};
const wchar_t* const kCountLabel[3] = {L"Calibration point number:\n", L"校正点的组数:\n",
                                       L"校正點的組數:\n"};

using kvsupport::nLabelSet;

void vWriteIntLine(CStdioFileCe& file, int value) {
    CString line;
    line.Format(L"%d\n", value);
    file.WriteString(line);
}

}  // namespace

// The pairs are read into a list of their own and appended only when all of
// them could be read, so a truncated archive leaves the library as it was.
void CPointCheck::vLoadPairs(CArchive& ar, int index, int count) {
    std::vector<std::unique_ptr<CPointPair>> loaded;
    for (int i = 0; i < count; ++i) {
        auto pair = std::make_unique<CPointPair>();
        pair->Serialize(ar);
        loaded.push_back(std::move(pair));
    }
    for (auto& pair : loaded) m_PointPairs.Add(pair.release());
    m_nCalIndex = index;
}

void CPointCheck::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        const int count = nGetPairCount();
        ar << m_nVersion << m_nCalIndex << count;
        for (int i = 0; i < count; ++i) pGetPointPair(i)->Serialize(ar);
    } else {
        int version = 0;  // read and not tested
        int index = -1;
        int count = 0;
        ar >> version >> index >> count;
        vLoadPairs(ar, index, count);
    }
}

void CPointCheck::Serialize_Convert(CArchive& ar) {
    if (ar.IsStoring()) return;  // the older form is only ever read
    int index = -1;
    int count = 0;
    ar >> index >> count;
    vLoadPairs(ar, index, count);
}

// Header lines end in LF, pair blocks in CR LF. An index of -1 (an empty
// library) ends the form after the index.
void CPointCheck::vWriteFile(CStdioFileCe& file) const {
    const int set = nLabelSet();
    file.WriteString(kVersionLabel[set]);
    file.WriteString(L"1\n");
    file.WriteString(kIndexLabel[set]);
    vWriteIntLine(file, m_nCalIndex);
    if (m_nCalIndex == -1) return;
    const int count = nGetPairCount();
    file.WriteString(kCountLabel[set]);
    vWriteIntLine(file, count);
    for (int i = 0; i < count; ++i) pGetPointPair(i)->vWriteFile(file);
}

// Labels are skipped whatever their language. A pair block that cannot be
// read is skipped; the end of the file ends the pairs even when the count
// promised more.
int CPointCheck::bReadFile(CStdioFileCe& file) {
    CString label;
    int ok = 0;
    file.ReadString(label);
    const int version = file.ReadInt(&ok);
    if (!ok || version != kCheckVersion) return FALSE;
    file.ReadString(label);
    const int index = file.ReadInt(&ok);
    if (!ok) return FALSE;
    if (index == -1) {
        m_nCalIndex = -1;
        return TRUE;
    }
    file.ReadString(label);
    const int count = file.ReadInt(&ok);
    if (!ok) return FALSE;
    std::vector<std::unique_ptr<CPointPair>> loaded;
    for (int i = 0; i < count; ++i) {
        auto pair = std::make_unique<CPointPair>();
        BOOL atEnd = FALSE;
        if (pair->bReadFile(file, &atEnd)) {
            loaded.push_back(std::move(pair));
        } else if (atEnd) {
            break;
        }
    }
    m_PointPairs.vRemoveAll();
    for (auto& pair : loaded) m_PointPairs.Add(pair.release());
    m_nCalIndex = index;
    return TRUE;
}
