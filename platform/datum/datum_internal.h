// Internal pieces of the datum library shared between its source files.
#pragma once
#include <array>
#include <string>

#include "kvrtk/platform/datum/coords.h"
#include "kvrtk/platform/datum/sysparams.h"
#include "kvrtk/platform/mfc/types.h"

class CDatumCommon;
class CDatumNew;
class CEgmModule;
struct PJconsts;

namespace kvdatum {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kArcSec = kPi / (180.0 * 3600.0);
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84InvF = 298.257223563;

// Flattening from a value that is either the flattening (< 1) or the inverse
// flattening (>= 1); 0 is a sphere. NaN when the value is negative or not finite.
double FlatteningOf(double f);
// An ellipsoid is usable when a > 0 and 0 <= flattening < 1.
bool EllipsoidOk(double a, double f);

// Geodetic <-> Earth-centred, closed form. Forward: the standard formulas
// with the prime-vertical radius N = a / sqrt(1 - e^2 sin^2 B). Reverse:
// H. Vermeille, "Direct transformation from geocentric coordinates to
// geodetic coordinates", J. Geodesy 76 (2002) 451-454, extended to the
// points near the centre (geodesy.cpp says how); 1e-9 degrees and 0.1 mm
// against GeographicLib's CartConvert from the centre of the Earth to a
// million kilometres out. Angles in radians, lengths in metres; any finite
// X, Y, Z is accepted. Both false on non-finite input or a bad ellipsoid.
bool GeodToEcef(double a, double f, double B, double L, double H, double& X, double& Y, double& Z);
bool EcefToGeod(double a, double f, double X, double Y, double Z, double& B, double& L, double& H);

// Bursa-Wolf transformation, position-vector convention (as PROJ's
// +proj=helmert +convention=position_vector, small-angle form):
//   X' = T + (1 + k 1e-6) R X,  R = [[1, -rz, ry], [rz, 1, -rx], [-ry, rx, 1]]
// with rotations in arc-seconds and scale in ppm. The inverse solves the same
// linear system exactly, so that forward and inverse are true inverses.
struct Helmert {
    UINT uType = 0;  // 0 none, 1 shifts only, 2 seven parameters
    double dx = 0, dy = 0, dz = 0, ex = 0, ey = 0, ez = 0, k = 0;
};
bool HelmertForward(const Helmert& p, double& X, double& Y, double& Z);
bool HelmertInverse(const Helmert& p, double& X, double& Y, double& Z);

// Plane adjustment and height fitting applied after the projection.
struct Adjust {
    int bHor = 0;
    double orgx = 0, orgy = 0, transx = 0, transy = 0, ca = 0, ck = 1;
    int bVer = 0;
    NIHEDATA nihe;
};
bool AdjustForward(const Adjust& p, double& x, double& y, double& h);
bool AdjustInverse(const Adjust& p, double& x, double& y, double& h);

Helmert HelmertOf(const SYSTEM_PARAMETERS& p);
Helmert HelmertOf(const CDatumCommon& d);
Adjust AdjustOf(const SYSTEM_PARAMETERS& p);
Adjust AdjustOf(const CDatumCommon& d);

// Scale factor of a transverse Mercator grid raised to the projection height:
// k (1 + H / R) with R = sqrt(M N), the Gaussian mean radius at latitude phi.
double RaisedScale(double a, double f, double k, double mapHigh, double phi);

// The PROJ context of the library: messages off, no network.
PJconsts* NewPj(const std::string& definition);
void FreePj(PJconsts* pj);

// One PROJ object for one parameter set; rebuilt when the key changes.
class Projector {
public:
    static constexpr size_t kKeySize = 24;
    using Key = std::array<double, kKeySize>;
    Projector() = default;
    ~Projector();
    Projector(const Projector&) = delete;
    Projector& operator=(const Projector&) = delete;

    // True when the object for this key exists (building it with the
    // definition from make() when the key changed).
    template <class Make>
    bool Prepare(const Key& key, Make make) {
        if (m_haveKey && SameKey(key)) return m_pj != nullptr;
        Reset();
        m_key = key;
        m_haveKey = true;
        std::string def = make();
        if (!def.empty()) m_pj = NewPj(def);
        return m_pj != nullptr;
    }
    // Geodetic (radians) to grid x north, y east; and back.
    bool Forward(double B, double L, double& x, double& y) const;
    bool Inverse(double x, double y, double& B, double& L) const;
    void Reset();

private:
    bool SameKey(const Key& key) const;
    void Refine(double x, double y, double& B, double& L) const;
    Key m_key{};
    bool m_haveKey = false;
    PJconsts* m_pj = nullptr;
};

// The PROJ pipeline of a projected system kept as PROJ's own definition
// (PROJJSON or WKT): geodetic longitude and latitude in radians, longitudes
// from Greenwich, in; the system's grid out in metres, in its own axis
// directions, the east-most axis first. "" when PROJ cannot read the
// definition or has no pipeline for its projection.
std::string DefinitionPipeline(const std::string& definition);

// The classic system's PROJ definition ("" when its parameters are invalid).
std::string ClassicProjString(const SYSTEM_PARAMETERS& p);
Projector::Key ClassicKey(const SYSTEM_PARAMETERS& p);
// Ellipsoid part of a PROJ definition.
std::string EllipsoidProj(double a, double f);
std::string Num(double v);

// Current system, whichever form is installed.
struct Current {
    double a = kWgs84A;
    double f = 1.0 / kWgs84InvF;
};
void CurrentEllipsoid(double& a, double& f);
bool CurrentProject(double B, double L, double& x, double& y);
bool CurrentUnproject(double x, double y, double& B, double& L);
Helmert CurrentHelmert();
Adjust CurrentAdjust();
void SetLastOk(bool ok);

// Full chains on the current state: geodetic (local) <-> grid with geoid,
// adjustment and base shift.
bool BlhToXyh(const BLH& blh, XYH& out);
bool XyhToBlh(const XYH& xyh, BLH& out);

// Called by a new-form system that is being destroyed.
void ForgetNewDatum(const CDatumNew* d);
void ForgetEgm(const CEgmModule* egm);

}  // namespace kvdatum
