// CDatum: the classic coordinate system: a transverse Mercator (Gauss) grid
// on its own ellipsoid. Angles of the grid are kept as texts (strB0 latitude
// of origin, strL0 central meridian, strBm mean latitude of the projection
// surface): decimal degrees, or degrees:minutes:seconds with an optional
// hemisphere letter.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/datum/datumcommon.h"
#include "kvrtk/platform/datum/sysparams.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/object.h"

KVRTK_API_BEGIN

class CStdioFileCe;
class CMyObArray;

class CDatum : public CObject, public CDatumCommon {
    DECLARE_SERIAL(CDatum)
public:
    CDatum();
    CDatum(const CDatum& o) = default;
    CDatum& operator=(const CDatum& o) = default;
    ~CDatum() override = default;

    // The system as SYSTEM_PARAMETERS. With bWithAdjust zero the plane
    // adjustment and the height fitting are left out.
    SYSTEM_PARAMETERS GetSystemParameters(int bWithAdjust = 1) const;
    void vSetSystemParameters(const SYSTEM_PARAMETERS& p);

    // Angles of the grid in radians (parsed from / written to the texts).
    double dGetB0() const;
    double dGetL0() const;
    double dGetBm() const;
    void vSetB0(double rad);
    void vSetL0(double rad);
    void vSetBm(double rad);
    // Parses an angle text (see above) into radians; FALSE when it is not one.
    static BOOL bParseAngle(const CString& text, double& rad);
    static CString strFormatAngle(double rad);

    // Stored (protected) form of the seven parameters, which = 1..7 in the
    // order dDx, dDy, dDz, dEx, dEy, dEz, dK. A reversible bit transform:
    // InEncrypt_Data(Encrypt_Data(v, n), n) gives v back bit for bit.
    static double Encrypt_Data(double value, int which);
    static double InEncrypt_Data(double value, int which);

    // Systems stored in the folder's "Datums.ini" (32-bit count, then each
    // CDatum::Serialize), appended to the list as new CDatum objects.
    // FALSE when the file is missing, unreadable or holds no system.
    static BOOL bGetDatumArray(const CString& folder, CMyObArray& list);
    // Writes the CDatum members of the list to the folder's "Datums.ini".
    static BOOL bSaveDatumArray(const CString& folder, const CMyObArray& list);

    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file) const;
    BOOL bReadFile(CStdioFileCe& file);

    double dN0 = 0.0;          // false northing
    double dE0 = 500000.0;     // false easting
    double dM = 1.0;           // scale factor on the central meridian
    CString strBm;             // mean latitude of the projection surface
    CString strB0;             // latitude of origin
    CString strL0;             // central meridian
};

KVRTK_API_END
