// CFrameShift: the receiver's frame of a coordinate system and the datum
// transformation that PROJ runs from that frame to the system's datum.
//
// A receiver delivers positions in the frame of its corrections: WGS 84 from
// a plain RTK base, CGCS2000 or ETRS89 from a reference network, ITRF2014 or
// ITRF2020 at the current epoch from a precise-point-positioning service.
// When a system names such a frame, the shift from the frame to the system's
// datum is PROJ's own operation, kept as its PROJ definition: a Helmert
// transformation (static or with rates and a reference epoch), a grid shift
// (kept by the grid's name and found on PROJ's search path when the
// operation is first run), or nothing at all when the frame and the system
// share their datum. A time-dependent operation is run at the epoch of each
// observation (SetObservationEpoch), or at the frame's epoch when none is set.
//
// Accuracy: the conversion is PROJ's own; the datum library only changes
// between radians and degrees (tests/tools/frame_proj_test.cpp: 1 mm against
// cct and cs2cs for the frames, sites and epochs tried there).
//
// Usage:
//     CFrameShift f; f.strOperation = "+proj=pipeline ..."; f.dEpoch = 2026.9;
//     double B = lat, L = lon, H = h;   // radians, metres, in the frame
//     if (f.bToSystem(B, L, H, 2020.0)) use(B, L, H);  // on the system's datum
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>
#include <string>

#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CFrameShift {
public:
    // The frame the receiver's positions are in: "EPSG:4326" when nothing else
    // is said, and its name.
    std::string strFrame = "EPSG:4326";
    std::string strFrameName = "WGS 84";
    // The frame's epoch (decimal year) and the epoch at which the stored
    // 7 parameters of the system were evaluated; 0 when the frame has none.
    double dEpoch = 0;
    // PROJ definition of the operation from the frame (latitude, longitude in
    // degrees, ellipsoidal height in metres, time in decimal years) to the
    // system's datum, longitudes from Greenwich; empty when the system's own
    // 3- or 7-parameter transformation applies.
    std::string strOperation;
    // Grid files the operation needs, separated by ';': PROJ's name of each,
    // followed by " (FILE)" when the file that stood for it where the system
    // was made had another name (ntf_r93.gsb for fr_ign_ntf_r93.tif).
    std::string strGrids;
    // The operation in words: name, code, accuracy.
    std::string strDescription;

    // True when conversions go through strOperation.
    bool bUsesOperation() const { return !strOperation.empty(); }
    // True when the operation depends on time.
    bool bTimeDependent() const;

    // Geodetic position in the frame (radians, metres) to the system's datum,
    // at the epoch `year` (0: the frame's epoch); and back. FALSE on
    // non-finite input, a point outside the operation's grids, or an
    // operation that PROJ cannot set up (see strMissingGrid).
    BOOL bToSystem(double& B, double& L, double& H, double year) const;
    BOOL bFromSystem(double& B, double& L, double& H, double year) const;

    // The first grid of strGrids that PROJ cannot find on this machine, or
    // empty when every grid is there.
    std::string strMissingGrid() const;

    struct Operation;

private:
    BOOL bRun(double& B, double& L, double& H, double year, bool forward) const;
    mutable std::shared_ptr<Operation> m_op;  // set up on first use
    mutable std::string m_opText;            // the definition m_op was made from
};

// Epoch (decimal year) of the observation being converted; 0 goes back to
// the frame's epoch. Returns the value it replaces.
double SetObservationEpoch(double year);
double dGetObservationEpoch();

// GPS time (full week number since 6 January 1980, seconds of the week) as
// a decimal year of the calendar (leap seconds left aside: 18 s are 6e-7 of
// a year). 0 for a week number that no receiver gives (0) or non-finite
// seconds.
double dGpsTimeAsYear(int week, double seconds);

KVRTK_API_END
