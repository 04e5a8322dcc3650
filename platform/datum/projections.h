// The projection family of the new-form coordinate system. CDatumBase holds
// every projection parameter; each derived class is one projection type and
// uses the parameters its type needs (the others are carried unchanged).
// Projections run through PROJ: the parameters become a PROJ string and one
// PROJ object is kept per projection, rebuilt when a parameter changes.
//
// Grid x is north and y is east. Angles are radians; lengths metres.
//
// Types and the parameters they use:
//   1 Albers          E0 N0 OLat OLon Parallel_One Parallel_Two
//   2 Azeq, 4 Bonne (OLat is the standard parallel), 5 Cassini,
//   6 Cyleqa (OLat is the latitude of true scale), 10 Gnomonic,
//   18 Nzmg, 21 Polarst (OLat is the latitude of true scale; its sign picks the pole),
//   22 Polycon        E0 N0 OLat OLon
//   3 BNG             no projection object; the British National Grid
//   7 Eckert4, 8 Eckert6, 11 Grinten, 15 Miller, 16 Mollweid, 23 Sinusoid
//                     E0 N0 OLon
//   9 Eqdcyl          E0 N0 OLon Parallel (latitude of true scale)
//   12 Lambert1, 14 Mercator, 25 TranMerc, 26 Trcyleqa, 29 Gauss
//                     E0 N0 OLat OLon Scale
//   13 Lambert2, 17 Neys  E0 N0 OLat OLon Scale Parallel_One Parallel_Two
//   19 Omerc          E0 N0 Lat1 Lon1 Lat2 Lon2 OLat Scale (two-point form)
//   20 Orthogr        E0 N0 H0 OLat OLon (H0 carried, not used)
//   24 StereogrDouble E0 N0 OLat OLon Scale; nType 0 double stereographic,
//                     otherwise oblique stereographic
//   27 Ups            Hemisphere ('S' south, otherwise north); E0 N0 OLat OLon carried
//   28 Utm            Hemisphere, Utm_Zone when Utm_Override is set (zone from
//                     OLon otherwise); E0 N0 OLat Scale carried
//   30 OmercAngle     E0 N0 OLat OLon Scale Azimuth; uEquator non-zero puts
//                     the grid origin at the natural origin of the projection
//   31 Proj           strDefinition: PROJ's own definition of a projected
//                     system (PROJJSON) whose method has no type above; the
//                     other parameters are carried, not used. Its grid axes
//                     are the system's own, east-most first as y; its
//                     longitudes may count from another prime meridian
//                     (the definition says which).
// Types 25 and 29 (transverse Mercator) use the projection height: the scale
// becomes Scale (1 + MapHigh / R) with R the mean radius of curvature at OLat.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>
#include <string>

#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/object.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CStdioFileCe;
namespace kvdatum {
class Projector;
}

constexpr int kDatumTypeMin = 1;
constexpr int kDatumTypeMax = 30;
// The further kind beyond the numbered projection types: PROJ's own
// definition of the projection. A program that knows only types 1..30 makes
// no projection object for it and so converts nothing with it.
constexpr int kDatumTypeProj = 31;

class CDatumBase : public CObject {
    DECLARE_SERIAL(CDatumBase)
public:
    CDatumBase();
    explicit CDatumBase(int type);
    CDatumBase(const CDatumBase& o);
    CDatumBase& operator=(const CDatumBase& o);
    ~CDatumBase() override;

    // Projection type (1..30, or kDatumTypeProj; 0 for the bare base object).
    int nGetDatumType() const { return m_nType; }
    // Type name, e.g. "UTM_DATUM"; "UNKNOWN_DATUM" outside 1..30.
    static const wchar_t* strGetTypeName(int type);
    // A new projection object of the class for the type; null for type 3 and
    // for a type outside 1..30 and kDatumTypeProj. The caller owns it.
    static CDatumBase* pCreate(int type);
    CDatumBase* pClone() const;

    // Ellipsoid of the system this projection belongs to (f as in
    // CConvert::SetTuoQiu) and its projection height.
    void vComputeEllipse(double a, double f, double mapHigh = 0.0);
    // Recomputes the derived values from the stored ellipsoid.
    void vComputeEllipse();
    // Recomputation after parameters have been changed (rebuilds the PROJ object).
    virtual void vComputeParameter();

    // Geodetic (radians) to grid (x north, y east) and back. FALSE when the
    // parameters are invalid or the point lies outside the projection.
    BOOL bForward(double B, double L, double& x, double& y) const;
    BOOL bInverse(double x, double y, double& B, double& L) const;
    // The PROJ definition built from the parameters ("" when invalid).
    std::string strGetProjString() const;

    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file) const;
    BOOL bReadFile(CStdioFileCe& file);

    // Parameters (the column names of the coordinate-system table).
    double dE0 = 0.0;            // false easting
    double dN0 = 0.0;            // false northing
    double dH0 = 0.0;            // height of origin (orthographic; carried)
    double dOLat = 0.0;          // latitude of origin
    double dOLon = 0.0;          // longitude of origin / central meridian
    double dParallel = 0.0;      // latitude of true scale
    double dParallel_One = 0.0;  // first standard parallel
    double dParallel_Two = 0.0;  // second standard parallel
    double dScale = 1.0;         // scale factor
    double dLat1 = 0.0, dLat2 = 0.0, dLon1 = 0.0, dLon2 = 0.0;  // two-point oblique Mercator
    char Hemisphere = 'N';       // 'N' or 'S'
    int Utm_Override = 0;        // non-zero: use Utm_Zone instead of the zone of dOLon
    int Utm_Zone = 0;            // 1..60
    double dAzimuth = 0.0;       // azimuth of the central line
    UINT uEquator = 0;
    int nType = 0;               // variant of the stereographic projection
    std::string strDefinition;   // kDatumTypeProj: PROJ's definition (PROJJSON) of the projected system

    // Ellipsoid and projection height as given to vComputeEllipse.
    double dGetA() const { return m_a; }
    double dGetInvF() const { return m_invf; }
    double dGetMapHigh() const { return m_mapHigh; }

protected:
    int m_nType = 0;
    double m_a = 6378137.0;
    double m_invf = 298.257223563;
    double m_mapHigh = 0.0;
    mutable std::unique_ptr<kvdatum::Projector> m_proj;
};

#define KV_DECLARE_PROJECTION(name)            \
    class name : public CDatumBase {           \
        DECLARE_SERIAL(name)                   \
    public:                                    \
        name();                                \
    };

KV_DECLARE_PROJECTION(CAlbersDatum)          // 1
KV_DECLARE_PROJECTION(CAzeqDatum)            // 2
KV_DECLARE_PROJECTION(CBonneDatum)           // 4
KV_DECLARE_PROJECTION(CCassiniDatum)         // 5
KV_DECLARE_PROJECTION(CCyleqaDatum)          // 6
KV_DECLARE_PROJECTION(CEckert4Datum)         // 7
KV_DECLARE_PROJECTION(CEckert6Datum)         // 8
KV_DECLARE_PROJECTION(CEqdcylDatum)          // 9
KV_DECLARE_PROJECTION(CGnomonicDatum)        // 10
KV_DECLARE_PROJECTION(CGrintenDatum)         // 11
KV_DECLARE_PROJECTION(CLambert1Datum)        // 12
KV_DECLARE_PROJECTION(CLambert2Datum)        // 13
KV_DECLARE_PROJECTION(CMercatorDatum)        // 14
KV_DECLARE_PROJECTION(CMillerDatum)          // 15
KV_DECLARE_PROJECTION(CMollweidDatum)        // 16
KV_DECLARE_PROJECTION(CNeysDatum)            // 17
KV_DECLARE_PROJECTION(CNzmgDatum)            // 18
KV_DECLARE_PROJECTION(COmercDatum)           // 19
KV_DECLARE_PROJECTION(COrthogrDatum)         // 20
KV_DECLARE_PROJECTION(CPolarstDatum)         // 21
KV_DECLARE_PROJECTION(CPolyconDatum)         // 22
KV_DECLARE_PROJECTION(CSinusoidDatum)        // 23
KV_DECLARE_PROJECTION(CStereogrDoubleDatum)  // 24
KV_DECLARE_PROJECTION(CTranMercDatum)        // 25
KV_DECLARE_PROJECTION(CTrcyleqaDatum)        // 26
KV_DECLARE_PROJECTION(CUpsDatum)             // 27
KV_DECLARE_PROJECTION(CUtmDatum)             // 28
KV_DECLARE_PROJECTION(CGaussDatum)           // 29
KV_DECLARE_PROJECTION(COmercAngleDatum)      // 30
KV_DECLARE_PROJECTION(CProjDatum)            // 31 (kDatumTypeProj)

#undef KV_DECLARE_PROJECTION

KVRTK_API_END
