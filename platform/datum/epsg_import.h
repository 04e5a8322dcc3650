// Builds a new-form coordinate system from a projected system of PROJ's
// database: its projection method and parameters, its ellipsoid and, where
// PROJ knows one, its 3- or 7-parameter transformation to WGS 84.
//
// Accuracy (tests/tools/epsg_cs2cs_test.cpp): 41 systems of every projection
// method below, prime meridians other than Greenwich, 3-, 7-parameter and
// null-shift datums, 200 points each over the area of use, agree with cs2cs
// to 1 mm grid-wise and back on WGS 84 (beyond PROJ's own round-trip
// misclosure); the reversed 7-parameter sets agree with PROJ's inverse to
// 0.1 mm (tests/datum/helmert_reverse_test.cpp).
//
// Usage:
//     CDatumNew system; EpsgImport info; std::string error;
//     if (!bSystemFromEpsg(27700, false, system, info, error)) report(error);
//     else keep(system), show(info.transform);
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <string>

KVRTK_API_BEGIN

class CDatumNew;

// What an import found, in words for the surveyor.
struct EpsgImport {
    std::string name;       // the system's name in PROJ's database
    std::string method;     // the projection method's name
    std::string transform;  // the datum transformation taken: name, code, accuracy, kind; or why none
    std::string note;       // a better transformation that the job cannot carry, or empty
    std::string frame;      // the receiver's frame: name, code and epoch
    std::string unit = "metre";  // the grid's linear unit
    double unitFactor = 1.0;     // metres per unit
    std::string vertical;   // compound systems: the height system and its geoid grid; else empty
    double area[4] = {-180, -90, 180, 90};  // area of use: west, south, east, north (degrees)
};

// false with a one-line reason in error when the code is unknown, is not a
// projected system, uses a projection that neither the datum library's
// types nor PROJ can run, is compound with a height system whose geoid grid
// PROJ cannot find here, or lies on a datum other than WGS 84
// for which PROJ has no 3- or 7-parameter transformation (unless
// allowNoDatumShift: the system is then taken without a datum shift).
// A projection method without a type of its own is kept as PROJ's
// definition (kDatumTypeProj). A unit other than the metre is kept with the
// system (grid values stay metres inside).
// system is only written on success. Longitude parameters are carried from
// the system's prime meridian to Greenwich. The transformation is the first
// Helmert one of PROJ's list for the system's area of use, reversed exactly
// (helmert_reverse.h).
bool bSystemFromEpsg(int code, bool allowNoDatumShift, CDatumNew& system, EpsgImport& info, std::string& error);

// Where and in which frame the receiver measures.
struct EpsgFrame {
    // The receiver's frame: a geographic 2D or 3D or a geocentric system of
    // PROJ's database (4326 WGS 84, 4490 CGCS2000, 4258 ETRS89, 7912
    // ITRF2014 ...), and its epoch as a decimal year (0: none given; a
    // time-dependent operation then takes the year of today).
    int frameCode = 4326;
    double epoch = 0;
    // A site (degrees) at which PROJ chooses the operation among those whose
    // grids are installed.
    bool haveSite = false;
    double siteLat = 0, siteLon = 0;
    // True when either differs from the plain receiver in WGS 84 without a site.
    bool bGiven() const { return frameCode != 4326 || epoch != 0 || haveSite; }
};

// The same with the receiver's frame and site: the datum transformation is
// PROJ's operation from the frame to the system's datum (none when the two
// share their datum), kept in system.Frame; the system's 7 parameters are
// those of the operation at the frame's epoch when it is a Helmert one, so
// that programs that read only those convert sensibly. Without a site the
// operation is chosen as above among the 3-, 7- and 15-parameter ones; with
// a site it is the first PROJ lists there among those whose grids are
// installed, whatever its kind.
bool bSystemFromEpsgInFrame(int code, bool allowNoDatumShift, const EpsgFrame& frame, CDatumNew& system,
                            EpsgImport& info, std::string& error);

KVRTK_API_END
