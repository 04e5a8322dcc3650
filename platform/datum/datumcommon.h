// CDatumCommon: what the classic (CDatum) and new-form (CDatumNew) coordinate
// systems share: name, ellipsoid, protection value, datum transformation,
// plane adjustment, height fitting, geoid file, axis and azimuth conventions.
// Member names are the column names of the coordinate-system tables.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/datum/coords.h"
#include "kvrtk/platform/datum/egm.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CDatumCommon {
public:
    CDatumCommon() = default;
    CDatumCommon(const CDatumCommon&) = default;
    CDatumCommon& operator=(const CDatumCommon&) = default;
    virtual ~CDatumCommon() = default;

    // Datum transformation WGS-84 -> local (Bursa-Wolf, position-vector rotations).
    // uType: 0 none, 1 three-parameter (shifts only), 2 seven-parameter.
    void vSetSevenPar(UINT uType, double dx, double dy, double dz, double ex, double ey, double ez,
                      double k);
    // Four-parameter plane adjustment: in use, origin x/y, translation x/y,
    // rotation (radians, from x towards y), scale (1 = none).
    void vSetFourParamter1(int bUse, double orgx, double orgy, double transx, double transy, double ca,
                           double ck);
    void vSetFourParamter(int bUse, double orgx, double orgy, double transx, double transy, double ca,
                          double ck) {
        vSetFourParamter1(bUse, orgx, orgy, transx, transy, ca, ck);
    }
    // Height fitting: switched off with zero coefficients, or set (and switched on).
    void vClearNihePar();
    void vSetNihePar(const NIHEDATA& data);
    void vSetNihePar(double a0, double a1, double a2, double x0, double y0);

    // Azimuths counted from north (default) or from south.
    void SetNorthAziSystem() { bSthAziSys = FALSE; }
    void SetSouthAziSystem() { bSthAziSys = TRUE; }
    BOOL GetSouthAziSystem() const { return bSthAziSys; }
    // Positive axis directions: x north (default) or south, y east (default) or west.
    void SetPosDir_Nor() { bNorth = TRUE; }
    void SetPosDir_South() { bNorth = FALSE; }
    void SetPosDir_East() { bEast = TRUE; }
    void SetPosDir_West() { bEast = FALSE; }
    bool GetPosDir_SouthOrNorth() const { return bNorth != 0; }  // true: north positive
    bool GetPosDir_WestOrEast() const { return bEast != 0; }     // true: east positive

    // Loads the geoid named by strEgmFile into this system's module (empties
    // the module when the name is empty). FALSE when the file cannot be read.
    BOOL InitGGFFile();
    CEgmModule* pGetEgm() { return &m_Egm; }
    const CEgmModule* pGetEgm() const { return &m_Egm; }

    // Layout flag of the archive form: 0 the older layout without the
    // ellipsoid name and the axis and azimuth settings, 1 the current layout.
    // Returns the flag it replaces.
    BYTE SetSerializeFlag(BYTE flag);
    BYTE GetSerializeFlag() const { return m_byFlag; }

    int Encrypt = 0;                          // protection value (2: parameters stored protected)
    CString strName;                          // name of the system
    double dA = 6378137.0;                    // semi-major axis, metres
    double dF = 298.257223563;                // inverse flattening (0: sphere)
    double dMapHigh = 0.0;                    // height of the projection surface, metres
    UINT uSevenPar = 0;                       // 0 none, 1 three-, 2 seven-parameter
    double dDx = 0.0, dDy = 0.0, dDz = 0.0;   // shifts, metres
    double dEx = 0.0, dEy = 0.0, dEz = 0.0;   // rotations, arc-seconds
    double dK = 0.0;                          // scale, ppm
    BOOL bHorAdj = FALSE;
    double dOrgx = 0.0, dOrgy = 0.0, dTransx = 0.0, dTransy = 0.0, dCa = 0.0, dCk = 1.0;
    BOOL bVerAdj = FALSE;
    NIHEDATA NiheData;
    CString strEgmFile;                       // geoid grid file ("" none)
    CString strElipName = CString(L"WGS84");  // ellipsoid name
    BOOL bSthAziSys = FALSE;
    BOOL bNorth = TRUE;
    BOOL bEast = TRUE;

protected:
    BYTE m_byFlag = 1;
    CEgmModule m_Egm;
};

KVRTK_API_END
