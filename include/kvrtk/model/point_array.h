// CPointArray: one survey point of the job (name, code, type, the stored
// position and optional attachments); stDHProp: its route-survey properties.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>
#include <optional>

#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/model/gps_point.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

class CStdioFileCe;

// Route-survey properties of a point.
struct stDHProp {
    stDHProp() = default;
    stDHProp(const stDHProp& other) = default;
    stDHProp& operator=(const stDHProp& other) = default;

    BYTE nType = 100;
    float fBase = 100.0f;
    CString strNote;
};

class CPointArray : public CObject {
    DECLARE_SERIAL(CPointArray)
public:
    // Type byte layout: bits 0-4 the point type, then the attachment bits.
    enum : BYTE {
        kTypeMask = 0x1F,
        kHasStakeError = 0x80,
        kHasAntenna = 0x40,
        kHasEchoHeight = 0x20,
    };
    // Point types (bits 0-4).
    enum : BYTE {
        kTopo = 0, kAsStaked = 1, kFace1 = 2, kFace2 = 3, kNormalKeyed = 4, kControlKeyed = 5,
        kFace12Pair = 6, kCalibration = 7, kMeanAngle = 8, kCogo = 9, kObserved = 10,
        kRapid = 11, kFastStatic = 12, kBaseStation = 13, kBase = 14, kResection = 15,
        kCheck = 16, kContinuous = 17, kOffset = 18, kCopiedControl = 19, kIntersection = 20,
        kCopiedNormal = 21, kCopiedAsStaked = 22, kTraverse = 23, kComma = 27,
    };
    // Show byte: bit 2 marks a shown point; the other bits belong to the caller.
    enum : BYTE { kShowBit = 0x04, kDefaultShow = 7 };

    CPointArray();
    CPointArray(const CGPSPoint& position, BYTE type, const CString& name, const CString& code);
    CPointArray(const CPointArray& other);
    ~CPointArray() override;
    // Copies position, type byte, database row, name, code and show byte, and
    // each attachment that the source has; attachments that the source lacks
    // stay in this record as they were.
    CPointArray& operator=(const CPointArray& other);
    void vReplace(const CPointArray& other) { *this = other; }

    // Type
    BYTE uGetPointype() const { return static_cast<BYTE>(m_uPointType & kTypeMask); }
    BYTE uDataGetPtType() const { return m_uPointType; }
    // Writes the whole byte: the attachment bits are cleared while the
    // attachments stay allocated.
    void vSetPointType(BYTE type) { m_uPointType = type; }
    CString strGetPointType() const;     // in the user's language
    CString strGetPointTypeEng() const;  // always English

    // Attachments
    void vSetStakeError(double dx, double dy, double dh);
    BOOL bGetError(XYH& error) const;  // the stake error; FALSE when absent
    const XYH* pGetStakeError() const { return m_pMore && m_pMore->stakeError ? &*m_pMore->stakeError : nullptr; }
    void vSetPtAntenna(const CAntType& antenna);
    const CAntType* pGetPtAntenna() const { return m_pMore && m_pMore->antenna ? &*m_pMore->antenna : nullptr; }
    void vSetEchoHeight(double height);
    BOOL bGetEchoHeight(double& height) const;
    void vSetDHProp(const stDHProp* prop);  // null changes nothing
    // The route properties when the flag and the block are both there.
    const stDHProp* pGetDHProp() const { return m_bHasDHProp ? pDHBlock() : nullptr; }
    BOOL bHasDHProp() const { return m_bHasDHProp; }

    // Display
    void vSetShowPoint(BOOL show);
    BOOL bShowPoint() const { return (m_uShowPtOption & kShowBit) ? TRUE : FALSE; }
    BYTE uGetShowPtOption() const { return m_uShowPtOption; }
    void vSetShowPtOption(BYTE option);

    // Row number of this record in the job database (0 when not stored).
    int nGetDbIndex() const { return m_nDbIndex; }
    void vSetDbIndex(int row) { m_nDbIndex = row; }

    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file) const;
    // FALSE on a version other than 1, a failed position or antenna, or text
    // that ends early; the record is then left as it was.
    BOOL bReadFile(CStdioFileCe& file);

    CGPSPoint m_GPSPoint;  // the stored position
    CString m_strName;
    CString m_strCode;

private:
    // The optional attachments live in one allocation, made on first use;
    // each is there when its member holds a value.
    struct Attachments {
        std::optional<XYH> stakeError;
        std::optional<CAntType> antenna;
        std::optional<double> echoHeight;
        std::optional<stDHProp> dhProp;  // kept even while the route flag is off
    };
    Attachments& More();  // allocated when missing
    const double* pEchoBlock() const { return m_pMore && m_pMore->echoHeight ? &*m_pMore->echoHeight : nullptr; }
    const stDHProp* pDHBlock() const { return m_pMore && m_pMore->dhProp ? &*m_pMore->dhProp : nullptr; }

    std::unique_ptr<Attachments> m_pMore;
    int m_nDbIndex = 0;
    BOOL m_bHasDHProp = FALSE;
    BYTE m_uPointType = kNormalKeyed;
    BYTE m_uShowPtOption = kDefaultShow;
};

KVRTK_API_END
