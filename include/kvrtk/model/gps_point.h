// CGPSPoint: one stored position of a survey point with the quality values
// that were current when it was saved. The triple is kept in one of four
// coordinate forms and converted on demand through the datum library, with
// whatever coordinate system and base shift are current at the moment of the
// call; no converted value is cached.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>

#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

class CStdioFileCe;
class CPointArray;
namespace kvrtk {
class CPointDrawCache;
}

// GPS time of a saved position: week and milliseconds of the week.
struct PointTime {
    WORD usGPSWeek = 0;
    DWORD ulMillisecs = 0;
};

// Satellites used and the elevation mask (degrees) of a saved position.
struct SatElev {
    BYTE uSat = 0;
    float fElev = 0.0f;
};

class CGPSPoint : public CObject {
    DECLARE_SERIAL(CGPSPoint)
public:
    // Coordinate forms (bits 0-1 of the flags byte).
    enum : BYTE {
        kWgs84Geodetic = 0,  // B, L (radians), ellipsoidal H (m) on WGS-84
        kLocalGeodetic = 1,  // B, L, H on the ellipsoid of the current system
        kGrid = 2,           // x north, y east, h (m)
        kWgs84Ecef = 3,      // X, Y, Z (m), WGS-84 Earth-centred
    };
    // Flags byte layout.
    enum : BYTE {
        kFormMask = 0x03,
        kHasError = 0x80,
        kHasTime = 0x40,
        kHasPDOP = 0x20,
        kHasSatElev = 0x10,
    };

    CGPSPoint();
    CGPSPoint(const CGPSPoint& other);
    ~CGPSPoint() override;
    // Copies count, flags byte, triple, position type and differential delay,
    // and every optional block that the source announces and holds; a block
    // that the source lacks stays in this record as it was.
    CGPSPoint& operator=(const CGPSPoint& other);

    // Coordinate setters: store the triple and set the flags byte to the form
    // code alone (the presence bits are cleared, the blocks stay allocated).
    void BLH84Set(const BLH& blh);
    void BLHSet(const BLH& blh);
    void XYHSet(const XYH& xyh);
    void XYZ84Set(const XYZ& xyz);
    // Raw triple, flags untouched.
    void Set_X_Y_H(double x, double y, double h);
    void Get_X_Y_H(double* x, double* y, double* h) const;
    // Coordinate form (bits 0-1) and the whole flags byte.
    BYTE uGetCoordType() const { return static_cast<BYTE>(m_uCodType & kFormMask); }
    BYTE GetCodType() const { return m_uCodType; }
    // Writes the whole flags byte; returns the byte it replaces.
    BYTE uSetCodType(BYTE flags);

    // Quality setters: allocate the block when missing and set its bit.
    void vSetError(double dx, double dy, double dh);
    void vSetTime(WORD week, DWORD millisecs);
    void vSetPDOP(float pdop);
    void vSetSatElev(BYTE sats, float elevMask);
    void vSetCount(unsigned count) { m_nCount = count; }
    unsigned GetCount() const { return m_nCount; }
    void vSetPosType(int type) { m_nPos_type = type; }
    int nGetPosType() const { return m_nPos_type; }
    void vSetDiffDelay(float delay) { m_fDiff = delay; }
    float fGetDiffDelay() const { return m_fDiff; }

    // Quality getters: FALSE (output untouched) when the block is absent; they
    // test the block, not its bit.
    BOOL bGetError(XYH& error) const;
    BOOL bGetTime(PointTime& time) const;
    BOOL bGetPDOP(float& pdop) const;
    BOOL bGetSatElev(SatElev& satElev) const;

    // Conversions with the current system and base shift.
    XYH XYHGet() const;
    BLH BLHGet() const;
    BLH BLH84Get() const;
    XYZ XYZ84Get() const;
    // Grid value in the given system without base shift; the datum library's
    // system, shift and geoid module are restored before returning.
    XYH XYHGetDefPar(CDatum& datum) const;
    XYH XYHGetDefPar(CDatumNew& datum) const;

    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file) const;
    // FALSE on a version other than 1, or when the text ends early or a value
    // line holds no number; the record is then left as it was.
    BOOL bReadFile(CStdioFileCe& file);

private:
    friend class CPointArray;
    friend class kvrtk::CPointDrawCache;
    // Once a map's point cache has taken this record in, every change of the
    // triple, the coordinate form or (through CPointArray) the show byte
    // advances the process-wide point edit counter, so the cache is rebuilt
    // before the next frame. Copies start uncounted.
    void vCountEdits() { m_bCountEdits = true; }
    void vEdited() const;

    // Grid conversion; `plainWgs84` takes form 0 through the direct WGS-84 path
    // whatever bGetDir() says (used for another system without shift).
    XYH XYHConvert(bool plainWgs84) const;

    // The optional quality blocks live in one allocation, made on first use.
    // A block is there when its bit (kHasError, kHasTime, kHasPDOP,
    // kHasSatElev) is set in `present`, whatever the flags byte says.
    struct Quality {
        XYH error;
        PointTime time;
        float pdop = 0.0f;
        SatElev satElev;
        BYTE present = 0;
    };
    bool bHas(BYTE block) const { return m_pQuality && (m_pQuality->present & block); }
    Quality& Blocks();  // allocated when missing
    // A block's value, the block marked present; the flags byte is not touched.
    void vPutError(const XYH& error);
    void vPutTime(const PointTime& time);
    void vPutPDOP(float pdop);
    void vPutSatElev(const SatElev& sat);
    // The flags byte with the bits of absent blocks cleared.
    BYTE uWrittenFlags() const;

    std::unique_ptr<Quality> m_pQuality;
    int m_nPos_type = 0;
    float m_fDiff = 99.9f;
    unsigned m_nCount = 0;
    BYTE m_uCodType = kGrid;
    bool m_bCountEdits = false;  // not part of the value: never copied or stored
    double m_dX = 0.0;
    double m_dY = 0.0;
    double m_dH = 0.0;
};

KVRTK_API_END
