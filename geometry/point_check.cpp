// CPointCheck: the calibration library's pairs, the name rules that keep every
// point name unique in it, and the systems that the fits start from.
#include <memory>

#include "kvrtk/geometry/point_check.h"
#include "support/language_label.h"

IMPLEMENT_SERIAL(CPointCheck, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// Messages by language set: English, Simplified Chinese, Traditional Chinese.
const wchar_t* const kCaption[3] = {L"Prompt", L"提示", L"提示"};
const wchar_t* const kSameName[3] = {L"Both grid point and GPS point have the same name",
                                     L"网格点和GPS点的名称相同", L"網格點和GPS點的名稱相同"};
const wchar_t* const kGridUsed[3] = {L"Grid point has been used to calibration library",
                                     L"网格点已在校正库中使用", L"網格點已在校正庫中使用"};
const wchar_t* const kGpsUsed[3] = {L"GPS point has been used to calibration library",
                                    L"GPS点已在校正库中使用", L"GPS點已在校正庫中使用"};

using kvsupport::nLabelSet;

BOOL bRefuse(const wchar_t* const (&text)[3]) {
    const int set = nLabelSet();
    MessageBox(nullptr, text[set], kCaption[set], MB_OK);
    return FALSE;
}

CString strUpper(const CString& name) {
    CString upper(name);
    upper.MakeUpper();
    return upper;
}

}  // namespace

CPointCheck::CPointCheck() = default;

CPointCheck::~CPointCheck() = default;

CPointPair* CPointCheck::pGetPointPair(int position) const {
    if (position < 0 || position >= nGetPairCount()) return nullptr;
    return static_cast<CPointPair*>(m_PointPairs.GetAt(position));
}

// The check system keeps what the user chose for the projection and a datum
// transformation already in force; everything a calibration fits is taken out.
void CPointCheck::vSetCheckDatum(CDatum& system) {
    m_CheckDatum = system;
    if (m_CheckDatum.uSevenPar == 0) m_CheckDatum.vSetSevenPar(0, 0, 0, 0, 0, 0, 0, 0);
    m_CheckDatum.vSetFourParamter1(0, 0, 0, 0, 0, 0, 1.0);
    m_CheckDatum.vClearNihePar();
    m_Datum = system;
}

void CPointCheck::vSetCheckDatum(CDatumNew& system) {
    m_CheckDatumNew = system;
    if (m_CheckDatumNew.uSevenPar == 0) m_CheckDatumNew.vSetSevenPar(0, 0, 0, 0, 0, 0, 0, 0);
    m_CheckDatumNew.vSetFourParamter1(0, 0, 0, 0, 0, 0, 1.0);
    m_CheckDatumNew.vClearNihePar();
    m_DatumNew = system;
}

// The rules, in this order, stopping at the first conflict (names compared in
// upper case): the pair's own two names differ; the grid name is no grid name
// and no GPS name of another pair; the GPS name is no GPS name and no grid
// name of another pair.
BOOL CPointCheck::bCheckNames(const CPointPair& pair, int skip) const {
    const CString grid = strUpper(pair.m_GridPoint.m_strName);
    const CString gps = strUpper(pair.m_GPSPoint.m_strName);
    if (grid == gps) return bRefuse(kSameName);
    const int count = nGetPairCount();
    for (int i = 0; i < count; ++i) {
        if (i == skip) continue;
        if (strUpper(pGetPointPair(i)->m_GridPoint.m_strName) == grid) return bRefuse(kGridUsed);
    }
    for (int i = 0; i < count; ++i) {
        if (i == skip) continue;
        if (strUpper(pGetPointPair(i)->m_GPSPoint.m_strName) == grid) return bRefuse(kGridUsed);
    }
    for (int i = 0; i < count; ++i) {
        if (i == skip) continue;
        if (strUpper(pGetPointPair(i)->m_GPSPoint.m_strName) == gps) return bRefuse(kGpsUsed);
    }
    for (int i = 0; i < count; ++i) {
        if (i == skip) continue;
        if (strUpper(pGetPointPair(i)->m_GridPoint.m_strName) == gps) return bRefuse(kGpsUsed);
    }
    return TRUE;
}

int CPointCheck::bAddOnePointPair(CPointPair& pair, int index) {
    if (!bCheckNames(pair, -1)) return FALSE;
    m_PointPairs.Add(new CPointPair(pair));
    m_nCalIndex = index;
    return TRUE;
}

// A refused replacement keeps the pair that stood at the position, so that a
// typing mistake in an edit never loses a calibration point.
int CPointCheck::bInsertOnePointPair(int position, CPointPair& pair, int index) {
    if (position < 0 || position >= nGetPairCount()) return FALSE;
    if (!bCheckNames(pair, position)) return FALSE;
    auto replacement = std::make_unique<CPointPair>(pair);
    m_PointPairs.bRemoveAt(position);
    m_PointPairs.InsertAt(position, replacement.release());
    m_nCalIndex = index;
    return TRUE;
}

void CPointCheck::vRemoveAllPointPair() {
    m_PointPairs.vRemoveAll();
    m_nCalIndex = -1;
}

int CPointCheck::bRemoveOnePointPair(int position) {
    if (position < 0 || position >= nGetPairCount()) return FALSE;
    m_PointPairs.bRemoveAt(position);
    if (nGetPairCount() == 0) m_nCalIndex = -1;
    return TRUE;
}
