// Measuring points with the receiver: a survey session takes the fixes of
// one occupation (or of a walk, for continuous points), tests each epoch
// against the method's rules and makes the point record that the point
// library stores, with its whole observation record.
//
// Usage:
//     SurveySettings s = SurveySettings::FromJob(doc, SurveyMethod::kTopo);
//     CSurveySession session(s);
//     SurveyRunControl run;                       // time-out, stop flag, callbacks
//     run.onPoint = [&](SurveyPoint& p, std::string& why) {
//         p.point.m_strName = L"P1";
//         return bStoreSurveyPoint(*doc.m_pGPSPoints, p, s.sameNameBeside, why);
//     };
//     SurveyEnd end = RunSurvey(source, session, run, why);   // any CFixSource
//
// Methods and their rules:
//   topo (type 0)        occupies for the occupation time (seconds of GPS
//                        time between the first and the last counted epoch)
//                        or, with no time, for a count of epochs; only epochs
//                        within the precision limits count, with "fixed only"
//                        only RTK fixed ones
//   rapid (type 11)      one epoch within the limits
//   control (type 10)    a count of epochs within the limits (or, when
//                        asked, an occupation time), as topo
//   continuous (type 17) one epoch within the limits becomes a point each
//                        time the position has moved the horizontal (or the
//                        vertical) tolerance from the last point made
// An epoch that fails a rule is dropped and counted by its reason; it never
// fails the measurement while the occupation goes on.
//
// Precision of an epoch: the receiver's GST sigmas (north, east, height);
// without GST the dilution of precision times a nominal range error of the
// solution type (kRangeErrorM), HDOP and VDOP from GSA, or HDOP alone with
// the vertical taken as twice the horizontal. The horizontal precision is
// the root sum square of north and east. The source is reported.
//
// Outliers: once three epochs are counted, an epoch farther from the median
// of the latest 32 counted epochs than three times the precision limit
// (horizontally or vertically) is dropped as an outlier.
//
// Position: the mean of the counted epochs in WGS-84 Earth-centred
// coordinates (summed relative to the first, so that 0.1 mm survives),
// converted back to latitude, longitude and ellipsoidal height, and reduced
// from the antenna phase centre to the mark by the antenna's height
// (CAntType::dGetAntHeight). Precision stored: for the horizontal and the
// vertical each, the larger of the receiver's stated precision (mean over
// the counted epochs) and the scatter of the counted epochs (sample standard
// deviation about their mean); SurveyPoint says which. The observation
// record (time, PDOP, satellites, solution type, differential age) is that
// of the last counted epoch, each block kept as the save flags say.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

#include "kvrtk/platform/comm/gps_fix.h"
#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/model/point_array.h"
#include "kvrtk/model/ref_pt.h"

KVRTK_API_BEGIN

class CRTKDoc;
class CGPSPoints;

enum class SurveyMethod : int { kTopo = 0, kRapid = 1, kControl = 2, kContinuous = 3 };

// "topo", "rapid", "control", "continuous".
const char* strSurveyMethodName(SurveyMethod method);
bool bSurveyMethodFromName(const std::string& name, SurveyMethod& method);
// The point type a method stores (CPointArray::kTopo, kRapid, kObserved, kContinuous).
BYTE uSurveyPointType(SurveyMethod method);

// The rules of one run, taken from the job's option records (FromJob) and
// then changed as the caller likes.
struct SurveySettings {
    SurveyMethod method = SurveyMethod::kTopo;
    double occupySeconds = 0.0;  // topo, control: occupation time; 0: count epochs instead
    int epochs = 1;              // counted epochs needed when occupySeconds is 0
    double hPrecision = 0.03;    // limits of an epoch's precision (m)
    double vPrecision = 0.04;
    bool fixedOnly = true;       // only RTK fixed epochs count
    BYTE saveFlags = 0x1E;       // CTopoOption::kSaveError, kSaveTime, kSavePDOP, kSaveSatElev
    bool sameNameBeside = false; // a name in use: store beside it (true) or refuse (false)
    double hTolerance = 0.05;    // continuous: spacing of the points (m)
    double vTolerance = 0.08;
    CAntType antenna;            // stored with the point; its height reduces the position
    float elevMask = 0.0f;       // elevation mask stored with the satellite count (degrees)

    // topo: CTopoOption (occupation time, or the auto point step as an epoch
    // count when the time is 0; limits; fixed-only and same-name bits; save
    // flags). rapid: CRapidOption's limits, one epoch, any solution. control:
    // CObsCtrlOption's count, limits and save flags, fixed-only as topo.
    // continuous: CContOption's tolerances with topo's limits and flags.
    // The antenna is the job's (g_Antenna).
    static SurveySettings FromJob(const CRTKDoc& doc, SurveyMethod method);
    // Empty when the settings can be used; else what is wrong with them.
    std::string strCheck() const;
};

// Where an epoch's precision came from.
enum class PrecisionSource : int { kNone = 0, kGst, kDop, kHdop };
// "GST", "HDOP/VDOP", "HDOP", "none".
const char* strPrecisionSourceName(PrecisionSource source);

// Nominal one-sigma range error (m) by which a DOP becomes a precision when
// the receiver sends no GST: RTK fixed 0.01, RTK float 0.25, DGPS 0.5,
// single 2.5.
double dRangeErrorM(FixQuality quality);

// What became of one epoch.
enum class EpochVerdict : int {
    kCounted = 0,    // counts toward the point
    kNewPoint,       // continuous: counted and made a point
    kNotMoved,       // continuous: good, but within the tolerance of the last point
    kNoPosition,     // no position, or no fix
    kNoHeight,       // a position without a height
    kNoTime,         // untimed, while the occupation is measured in time
    kNotFixed,       // not RTK fixed while fixed-only is set
    kNoPrecision,    // neither GST nor a DOP to judge it by
    kOverLimit,      // stated precision beyond the limits
    kOutlier,        // too far from the median of the counted epochs
};
// "counted", "point", "not moved", "no position", "no height", "no time",
// "not fixed", "no precision", "over limit", "outlier".
const char* strEpochVerdictName(EpochVerdict verdict);

struct EpochReport {
    EpochVerdict verdict = EpochVerdict::kNoPosition;
    PrecisionSource source = PrecisionSource::kNone;
    double hPrecision = 0.0;  // of the epoch (m), with a source
    double vPrecision = 0.0;
    int counted = 0;          // counted epochs so far (of this point)
    int dropped = 0;          // dropped epochs so far (of this point)
    int outliers = 0;         // earlier counted epochs dropped now as outliers
};

// A measured point, ready for the point library.
struct SurveyPoint {
    // Type, code, WGS-84 position of the mark (form 0), observation blocks
    // and the antenna; the name is the caller's.
    CPointArray point;
    // The reference station of the corrections: set up on an unknown point,
    // identified by the station ID the receiver gives, with the position it
    // broadcasts when the source heard it (gpsd's RTCM 3 1005/1006). Without differential
    // corrections the point belongs to group 0 (no station).
    bool hasStation = false;
    CRefPt station;
    BLH wgs84;                      // of the mark (radians, m)
    int used = 0;                   // epochs in the mean
    int dropped = 0;                // epochs dropped for this point
    PrecisionSource source = PrecisionSource::kNone;
    double statedH = 0.0, statedV = 0.0;    // the receiver's (mean over the epochs used)
    double scatterH = 0.0, scatterV = 0.0;  // of the epochs used
    bool hFromScatter = false, vFromScatter = false;  // which one was stored
};

// One occupation (or one walk of continuous points).
class CSurveySession {
public:
    explicit CSurveySession(const SurveySettings& settings);
    ~CSurveySession();
    CSurveySession(const CSurveySession&) = delete;
    CSurveySession& operator=(const CSurveySession&) = delete;

    const SurveySettings& Settings() const { return m_settings; }

    // Takes the next epoch (a fix with its geoid separation already filled,
    // see bFillGeoidSeparation).
    EpochReport Take(const KvGpsFix& fix);
    // Topo, rapid, control: enough epochs are counted (outliers removed).
    bool bComplete() const;
    // Topo, rapid, control: the point from the epochs counted so far (when
    // complete, or at the end of the source with fewer); false with the
    // reason ("12 epochs, none RTK fixed") when no point can be made.
    bool bFinish(SurveyPoint& out, std::string& why) const;
    // Continuous: the point made by the last Take that answered kNewPoint.
    const SurveyPoint& LastPoint() const;

    // Every epoch taken, and those dropped for each reason.
    int nEpochs() const { return m_epochs; }
    int nDropped(EpochVerdict verdict) const;
    int nDroppedTotal() const;
    // Continuous: points made.
    int nPoints() const { return m_points; }

private:
    struct Impl;
    SurveySettings m_settings;
    Impl* m_p;
    int m_epochs = 0;
    int m_points = 0;
};

// Stores a measured point (its name set) in the point library: in the group
// of its station (a station known only by its ID: bAddOnePtByStationId;
// none: group 0). `point.station` then holds the group's reference point.
// A name used by a shown point is refused unless
// `sameNameBeside`, which stores the point beside it. False with the reason
// when the name is refused or the database refuses the point.
bool bStoreSurveyPoint(CGPSPoints& points, SurveyPoint& point, bool sameNameBeside, std::string& why);

// How a run over a fix source ended.
enum class SurveyEnd : int {
    kComplete = 0,  // topo, rapid, control: enough epochs
    kEndOfSource,   // the source ended
    kTimeout,       // no fix within the time-out
    kStopped,       // the stop flag was raised (a signal)
    kSourceError,   // the source failed; see the reason
    kStoreFailed,   // onPoint refused a point; see the reason
};

struct SurveyRunControl {
    double timeoutSeconds = 0.0;  // without a fix for so long the run ends; 0: wait for the end
    // Raised (non-zero) by a signal handler: the run ends before the next
    // epoch, keeping what was stored.
    const volatile std::sig_atomic_t* stop = nullptr;
    // Completes each fix before the session takes it (e.g. the geoid separation).
    std::function<void(KvGpsFix&)> prepare;
    // Each epoch with its verdict.
    std::function<void(const KvGpsFix&, const EpochReport&)> onEpoch;
    // Continuous: each point as it is made; false (with the reason) ends the run.
    std::function<bool(SurveyPoint&, std::string&)> onPoint;
};

// Feeds the source's fixes to the session until the occupation is complete,
// the source ends, the time-out passes or the stop flag is raised. A source
// failure after fixes came ends the run as the end of the source does
// (gpsd going away); before any, it is kSourceError with the reason.
SurveyEnd RunSurvey(CFixSource& source, CSurveySession& session, const SurveyRunControl& control,
                    std::string& why);

KVRTK_API_END
