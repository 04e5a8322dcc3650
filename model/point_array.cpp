// CPointArray: point record, its type names and stored forms.
#include "kvrtk/model/point_array.h"

#include <optional>

#include "kvrtk/platform/base/kvbase.h"
#include "model/text_form.h"

// Versionable schema 1. Serialize also writes the record's own version int.
IMPLEMENT_SERIAL(CPointArray, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// Written first in both the archive and the text form; bReadFile rejects any other value.
constexpr int kRecordVersion = 1;

// One row per point type. Label picks among english, simplified and traditional, while
// strGetPointTypeEng uses englishFixed.
struct TypeName {
    const wchar_t* english;
    const wchar_t* englishFixed;  // the second English column
    const wchar_t* simplified;
    const wchar_t* traditional;
};

// Point types 0-31; a null entry has no name.
const TypeName kTypeNames[32] = {
    {L"Topo point", L"Topo point", L"地形点", L"地形點"},
    {L"Asstaked point", L"Asstaked point", L"放样点", L"放様點"},
    {L"Face1 point", L"Face1 point", L"盘左地形点", L"鞶左地形點"},
    {L"Face2 point", L"Face2 point", L"盘右地形点", L"鞶右地形點"},
    {L"Normal keyed point", L"Keyed point normal", L"正常键入点", L"正常鍵入點"},
    {L"Control keyed point", L"Keyed point control", L"控制键入点", L"控制鍵入點"},
    {L"Face12 pair", L"Face12 pair", L"盘左/盘右配对", L"鞶左/鞶右配對"},
    {L"Calibration point", L"Calibration point", L"校正点", L"校正點"},
    {L"Mean angle", L"Mean angle", L"平均旋转角度", L"平均旋轉角度"},
    {L"Cogo point", L"Cogo point", L"计算点", L"計算點"},
    {L"Observed point", L"Observed point", L"观测控制点", L"觀測控制點"},
    {L"Rapid point", L"Rapid point", L"快速点", L"快速點"},
    {L"Fast static point", L"Faststatic point", L"快速静态点", L"快速靜態點"},
    {L"Base station point", L"Laser point", L"基准站点", L"基準站點"},
    {L"Base point", L"Base point", L"基准点", L"基準點"},
    {L"Resection point", L"Resection point", L"后方交会点", L"后方交會點"},
    {L"Check point", L"Check point", L"检查点", L"檢查點"},
    {L"Continuous point", L"Continuous point", L"连续点", L"連續點"},
    {L"Offset point", L"Offset point", L"偏移点", L"偏移點"},
    {L"Copied control point", L"Copied control point", L"复制的控制点", L"複製的控制點"},
    {L"Intersection point", L"Intersection point", L"交点", L"交點"},
    {L"Copied normal point", L"Copied normal point", L"复制的正常点", L"複製的正常點"},
    {L"Copied asstaked point", L"Copied asstaked point", L"复制的放样点", L"複製的放様點"},
    {L"Traverse point", L"Traverse point", L"导线点", L"導綫點"},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {L"Comma point", L"Comma point", L"文件点", L"文件點"},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

CPointArray::CPointArray() = default;

CPointArray::CPointArray(const CGPSPoint& position, BYTE type, const CString& name, const CString& code)
    : m_GPSPoint(position), m_strName(name), m_strCode(code), m_uPointType(type) {}

CPointArray::CPointArray(const CPointArray& other) : CObject() { *this = other; }

CPointArray::~CPointArray() = default;

// Created on first need, so a record with no attachment carries no block.
CPointArray::Attachments& CPointArray::More() {
    if (!m_pMore) m_pMore = std::make_unique<Attachments>();
    return *m_pMore;
}

// Attachments are copied one by one, only those the source has. The block is allocated only when
// at least one of them is present.
CPointArray& CPointArray::operator=(const CPointArray& other) {
    if (this == &other) return *this;
    m_GPSPoint = other.m_GPSPoint;  // counts the edit for the show byte too
    m_uPointType = other.m_uPointType;
    m_nDbIndex = other.m_nDbIndex;
    m_strName = other.m_strName;
    m_strCode = other.m_strCode;
    m_uShowPtOption = other.m_uShowPtOption;
    if (const XYH* e = other.pGetStakeError()) More().stakeError = *e;
    if (const CAntType* a = other.pGetPtAntenna()) More().antenna = *a;
    if (const stDHProp* d = other.pGetDHProp()) {
        More().dhProp = *d;
        m_bHasDHProp = TRUE;
    }
    if (const double* h = other.pEchoBlock()) More().echoHeight = *h;
    return *this;
}

// ---- type names ----------------------------------------------------------

CString CPointArray::strGetPointType() const {
    // Indexed by uGetPointype(), which must stay below 32. A row without a name prints the raw
    // m_uPointType byte, flag bits included.
    const TypeName& name = kTypeNames[uGetPointype()];
    CString text;
    if (name.english) {
        text = kvmodel::Label(name.english, name.simplified, name.traditional);
    } else {
        text.Format(kvmodel::Label(L"new:%d", L"未知:%d", L"未知:%d"), static_cast<int>(m_uPointType));
    }
    return text;
}

// Language-independent: the englishFixed column, or else the raw byte.
CString CPointArray::strGetPointTypeEng() const {
    const TypeName& name = kTypeNames[uGetPointype()];
    CString text;
    if (name.englishFixed)
        text = name.englishFixed;
    else
        text.Format(L"Unkonwn:%d", static_cast<int>(m_uPointType));
    return text;
}

// ---- attachments ---------------------------------------------------------

void CPointArray::vSetStakeError(double dx, double dy, double dh) {
    More().stakeError = XYH(dx, dy, dh);
    // The flag bit is set together with the block, so the written forms announce it.
    m_uPointType |= kHasStakeError;
}

BOOL CPointArray::bGetError(XYH& error) const {
    const XYH* e = pGetStakeError();
    // On FALSE the caller's error is left untouched.
    if (!e) return FALSE;
    error = *e;
    return TRUE;
}

void CPointArray::vSetPtAntenna(const CAntType& antenna) {
    m_uPointType |= kHasAntenna;
    More().antenna = antenna;
}

void CPointArray::vSetEchoHeight(double height) {
    m_uPointType |= kHasEchoHeight;
    More().echoHeight = height;
}

BOOL CPointArray::bGetEchoHeight(double& height) const {
    const double* h = pEchoBlock();
    if (!h) return FALSE;
    height = *h;
    return TRUE;
}

void CPointArray::vSetDHProp(const stDHProp* prop) {
    // A null prop is ignored and keeps any earlier one.
    if (!prop) return;
    m_bHasDHProp = TRUE;
    More().dhProp = *prop;
}

void CPointArray::vSetShowPoint(BOOL show) {
    m_GPSPoint.vEdited();
    if (show)
        m_uShowPtOption |= kShowBit;
    else
        m_uShowPtOption &= static_cast<BYTE>(~kShowBit);
}

void CPointArray::vSetShowPtOption(BYTE option) {
    m_GPSPoint.vEdited();
    m_uShowPtOption = option;
}

// ---- archive form --------------------------------------------------------
//
// int version 1, name, code, type byte (+ stake error x y h when present),
// the position, the antenna when present, int route-properties flag (+ fBase
// float, nType byte, strNote), the echo height double when present, show byte.
// The type byte written announces exactly the attachments that follow, so the
// form always reads back.

void CPointArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        const XYH* stakeError = pGetStakeError();
        const CAntType* antenna = pGetPtAntenna();
        const double* echo = pEchoBlock();
        // The member gains the antenna and echo bits when their blocks exist. The written byte
        // also loses any bit whose block is missing, so a reader finds exactly the blocks the byte
        // names.
        if (antenna) m_uPointType |= kHasAntenna;
        if (echo) m_uPointType |= kHasEchoHeight;
        BYTE type = m_uPointType;
        if (!antenna) type &= static_cast<BYTE>(~kHasAntenna);
        if (!echo) type &= static_cast<BYTE>(~kHasEchoHeight);
        // The stake bit is decided by the block alone, in both directions, but only in the written
        // byte.
        if (stakeError)
            type |= kHasStakeError;
        else
            type &= static_cast<BYTE>(~kHasStakeError);
        ar << kRecordVersion << m_strName << m_strCode << type;
        if (stakeError) ar << stakeError->x << stakeError->y << stakeError->h;
        m_GPSPoint.Serialize(ar);
        if (antenna) m_pMore->antenna->Serialize(ar);
        const stDHProp* prop = pDHBlock();
        // The stored flag is brought in line with whether a route-properties block exists.
        m_bHasDHProp = prop ? TRUE : FALSE;
        ar << static_cast<int>(m_bHasDHProp);
        if (prop) ar << prop->fBase << prop->nType << prop->strNote;
        if (echo) ar << *echo;
        // The show byte closes the record in both directions.
        ar << m_uShowPtOption;
        return;
    }
    // Read everything first: a short archive throws and changes nothing.
    int version = 0;
    CString name, code;
    BYTE type = 0;
    ar >> version >> name >> code >> type;
    std::optional<XYH> stakeError;
    if (type & kHasStakeError) {
        XYH e;
        ar >> e.x >> e.y >> e.h;
        stakeError = e;
    }
    CGPSPoint position;
    position.Serialize(ar);
    std::unique_ptr<CAntType> antenna;
    if (type & kHasAntenna) {
        antenna = std::make_unique<CAntType>();
        antenna->Serialize(ar);
    }
    int hasProp = 0;
    ar >> hasProp;
    std::unique_ptr<stDHProp> prop;
    // Any nonzero int means a block follows.
    if (hasProp) {
        prop = std::make_unique<stDHProp>();
        ar >> prop->fBase >> prop->nType >> prop->strNote;
    }
    std::optional<double> echo;
    if (type & kHasEchoHeight) {
        double e = 0;
        ar >> e;
        echo = e;
    }
    BYTE show = 0;
    ar >> show;

    m_strName = name;
    m_strCode = code;
    m_uPointType = type;
    if (stakeError) More().stakeError = *stakeError;
    m_GPSPoint = position;
    if (antenna) More().antenna = std::move(*antenna);
    m_bHasDHProp = hasProp ? TRUE : FALSE;
    if (prop) More().dhProp = std::move(*prop);
    if (echo) More().echoHeight = *echo;
    // Runs after the new position is in place, so a load counts as an edit.
    m_GPSPoint.vEdited();
    m_uShowPtOption = show;
}

// ---- text form -----------------------------------------------------------

void CPointArray::vWriteFile(CStdioFileCe& file) const {
    using namespace kvmodel;
    // The type byte written announces only the blocks that follow.
    BYTE type = m_uPointType;
    const XYH* stakeError = pGetStakeError();
    // Only the stake and antenna bits are cleared for missing blocks. The text form carries no
    // route properties, echo height or show byte.
    if (!stakeError) type &= static_cast<BYTE>(~kHasStakeError);
    if (!pGetPtAntenna()) type &= static_cast<BYTE>(~kHasAntenna);

    WriteLabel(file, L"Point version:", L"点的版本:", L"點的版本:");
    WriteValue(file, L"%d", kRecordVersion);
    WriteLabel(file, L"Point name:", L"点名:", L"點名:");
    WriteLine(file, m_strName);
    WriteLabel(file, L"Point code:", L"代码:", L"代碼:");
    WriteLine(file, m_strCode);
    WriteLabel(file, L"Point type:", L"点的类型:", L"點的類型:");
    WriteValue(file, L"%d", static_cast<int>(type));
    if (type & kHasStakeError) {
        WriteLabel(file, L"Asstaked error:", L"放样误差:", L"放樣誤差:");
        WriteLine(file, L"x:");
        // Three decimals: an x of 0.12345 is written as 0.123.
        WriteValue(file, L"%.3f", stakeError->x);
        WriteLine(file, L"y:");
        WriteValue(file, L"%.3f", stakeError->y);
        WriteLine(file, L"h:");
        WriteValue(file, L"%.3f", stakeError->h);
    }
    m_GPSPoint.vWriteFile(file);
    if (type & kHasAntenna) pGetPtAntenna()->vWriteFile(file, nGetLang());
}

// Every field is read into locals. The record changes only after the position and, when flagged,
// the antenna have both read back.
BOOL CPointArray::bReadFile(CStdioFileCe& file) {
    kvmodel::TextReader in(file);
    const int version = in.Skip().Int();
    if (!in.ok() || version != kRecordVersion) return FALSE;
    const CString name = in.Skip().Line();
    const CString code = in.Skip().Line();
    // Masked to its low byte, so a written 300 reads back as 44.
    const BYTE type = static_cast<BYTE>(in.Skip().Int() & 0xFF);
    XYH stakeError;
    if (type & kHasStakeError) {
        // Skip(2) passes both the Asstaked error label and the x: line that vWriteFile writes
        // before the value; y and h have one line each.
        stakeError.x = in.Skip(2).Double();
        stakeError.y = in.Skip().Double();
        stakeError.h = in.Skip().Double();
    }
    if (!in.ok()) return FALSE;
    // The position is read into a copy of the current one, so a failed read leaves m_GPSPoint as
    // it was.
    CGPSPoint position(m_GPSPoint);
    if (!position.bReadFile(file)) return FALSE;
    CAntType antenna;
    if ((type & kHasAntenna) && !antenna.bReadFile(file)) return FALSE;

    m_strName = name;
    m_strCode = code;
    m_uPointType = type;
    if (type & kHasStakeError) More().stakeError = stakeError;
    m_GPSPoint = position;
    if (type & kHasAntenna) More().antenna = antenna;
    return TRUE;
}
