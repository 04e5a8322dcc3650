// CSaveTrack: the path walked by the rover while a track is kept.
//
// Each WGS-84 position offered while recording is enabled is appended to the
// track file when it lies more than 0.5 m (three-dimensional grid distance)
// from the last one written; the first one after enabling is always written.
// The recorder counts the points written and the track's length in metres.
// The track file holds three numbers per point, one per line: latitude and
// longitude in radians and the ellipsoidal height in metres, WGS-84.
//
// Usage:
//     CSaveTrack track;
//     track.m_strFilePath = L"/data/job1.trk";
//     track.m_bEnable = 1;
//     for each fix: track.vWriteBLH84(BLH(fix.dLat, fix.dLon, fix.dHeight));
//     // the file is complete when the recorder is destroyed or vClose() is called
//     std::vector<XYH> pts; CSaveTrack::vReadXYHArray(L"/data/job1.trk", pts);
//
// Grid positions come from the datum library's current system and base shift.
// The file is written through CStdioFileCe, which replaces its target when it
// is closed: the track on disk is the one of the last closed recording.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>
#include <string>
#include <vector>

#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/cstring.h"

KVRTK_API_BEGIN

class CSaveTrack {
public:
    CSaveTrack();
    ~CSaveTrack();  // closes the file; the track stays on disk
    CSaveTrack(const CSaveTrack&) = delete;
    CSaveTrack& operator=(const CSaveTrack&) = delete;

    // Offers one position (B, L in radians, ellipsoidal H in metres).
    void vWriteBLH84(const BLH& blh);
    // Ends the recording: the file is closed and replaces its target. FALSE
    // when the written track could not be committed. The next position
    // offered starts a new file.
    BOOL bClose();

    // Grid positions of a track file, in order. A file that cannot be opened
    // leaves `points` unchanged; otherwise it is emptied and filled with every
    // whole triple up to the first number that cannot be read (a partial last
    // triple, text that is no number, or a position off the globe).
    static void vReadXYHArray(const CString& path, std::vector<XYH>& points);
    // The same, for a file that must read to its end: TRUE when every line is
    // a number and every triple a position on the globe. Otherwise FALSE with
    // `badLine` the line (from 1) where reading stopped, or 0 when the file
    // cannot be opened, and `reason` saying why; `points` then holds the
    // triples before that line.
    static BOOL bReadTrackFile(const CString& path, std::vector<XYH>& points, int& badLine, std::string& reason);
    // WGS-84 position to grid with the current system and base shift.
    static XYH XYHFromBLH84(const BLH& blh);

    CString m_strFilePath;
    int m_nPtNum = 0;        // points written
    double m_dLength = 0.0;  // metres, sum of the distances between written points
    std::unique_ptr<CStdioFileCe> m_pFile;
    BYTE m_bEnable = 0;      // points are written only while this is 1
    BLH m_LastBLH;           // last position written
};

KVRTK_API_END
