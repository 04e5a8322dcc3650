// CRefPt: the reference (base) station of a point group: its broadcast
// position, antenna, known grid coordinates and the base shift that maps the
// group's points into the job's grid.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

class CStdioFileCe;

class CRefPt : public CObject {
    DECLARE_SERIAL(CRefPt)
public:
    // How the base shift is obtained (m_uRefPtType).
    enum : BYTE {
        kNoShift = 0,     // no usable shift
        kKnownPoint = 1,  // station set up on a known point: shift computed from it
        kShiftGiven = 2,  // shift stored (unknown point, or from a point pair)
    };

    CRefPt();
    CRefPt(const CRefPt& other);
    ~CRefPt() override;

    void vInit();
    // A station on an unknown point contributes no shift.
    void vSetGPSOnUnKnown();

    // Copy antenna, station grid, shift, station position, reference type,
    // station type and station ID.
    CRefPt& operator=(const CRefPt& other);
    CRefPt& operator=(const CRefPt* other);  // a null source changes nothing
    // Defaults, then the station position.
    CRefPt& operator=(const XYZ& stationEcef);

    // Same station position (XYZ comparison).
    bool operator==(const CRefPt& other) const;
    bool operator==(const XYZ& stationEcef) const;
    // Same station: each position component within 0.005 m and equal antennas.
    bool operator==(const CRefPt* other) const;
    // Any stored value differs.
    bool operator!=(const CRefPt& other) const;
    bool operator!=(const CRefPt* other) const;

    // Makes this station's shift current. `previous` (may be null) receives the
    // shift that was current before, for the caller to put back with
    // SetShiftPar. FALSE for a station without usable shift (the previous
    // shift then stays current).
    BOOL bComShiftPar(XYH* previous);
    // Derives the shift from one measured point with known grid coordinates;
    // the shift is stored (reference type 2), not installed.
    void vComShiftPar(const XYH& known, BLH measured);
    // Writes station grid, shift and reference type of group `index` to the job
    // database; FALSE for a negative index or when the database refuses.
    BOOL Db_ComShiftPar(int index);

    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file) const;
    // FALSE on a version other than 1, a failed antenna, or text that ends
    // early or holds no number where one is due; the record is then unchanged.
    BOOL bReadFile(CStdioFileCe& file);

    BYTE m_uRefStationType = 8;  // type of the station's broadcast
    CString m_strBaseID;         // station identifier
    CAntType m_AntType;          // station antenna
    XYH m_xyhBase;               // known grid coordinates of the station mark
    XYZ m_xyzGPSBase;            // broadcast WGS-84 Earth-centred position
    BYTE m_uRefPtType = kShiftGiven;
    XYH m_Shiftxyh;              // base shift dx, dy, dh (m)
};

KVRTK_API_END
