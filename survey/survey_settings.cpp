// Survey settings: the method names and the rules a run takes from the
// job's option records.
#include <cmath>
#include <cstdio>

#include "kvrtk/survey/survey_session.h"
#include "kvrtk/job.h"
#include "kvrtk/options.h"

namespace {

// One table row ties a survey method to its text name and to the point type its points are stored
// with; the three lookups below scan the table in order and use the first match.
struct MethodRow {
    SurveyMethod method;
    const char* name;
    BYTE type;
};
// Each method appears once, so a name maps back to its method. A control survey stores its points
// with type kObserved.
constexpr MethodRow kMethods[] = {
        {SurveyMethod::kTopo, "topo", CPointArray::kTopo},
        {SurveyMethod::kRapid, "rapid", CPointArray::kRapid},
        {SurveyMethod::kControl, "control", CPointArray::kObserved},
        {SurveyMethod::kContinuous, "continuous", CPointArray::kContinuous},
};

// Mask of the save flags a run keeps; FromJob drops every other bit of an option record's
// m_bySaveFlags.
constexpr BYTE kObservationFlags =
        CTopoOption::kSaveError | CTopoOption::kSaveTime | CTopoOption::kSavePDOP | CTopoOption::kSaveSatElev;

}  // namespace

// Returns "?" for a value not in the table, so the result is a static string in every case.
const char* strSurveyMethodName(SurveyMethod method) {
    for (const MethodRow& row : kMethods)
        if (row.method == method) return row.name;
    return "?";
}

// The name must match a table name exactly, including case. When nothing matches it returns false
// and leaves method unchanged.
bool bSurveyMethodFromName(const std::string& name, SurveyMethod& method) {
    for (const MethodRow& row : kMethods)
        if (name == row.name) {
            method = row.method;
            return true;
        }
    return false;
}

// A method not in the table falls back to the topo point type.
BYTE uSurveyPointType(SurveyMethod method) {
    for (const MethodRow& row : kMethods)
        if (row.method == method) return row.type;
    return CPointArray::kTopo;
}

// The topo record fills the fields every method shares; the switch then overrides them from the
// method's own record. Each record is the job's own when its pointer is set, and otherwise a
// default-constructed local. Example: control with m_nObsCount 0 gives epochs 1; topo with
// m_nOccupyTime -3 gives occupySeconds 0.0.
SurveySettings SurveySettings::FromJob(const CRTKDoc& doc, SurveyMethod method) {
    SurveySettings s;
    s.method = method;
    s.antenna = g_Antenna;
    // Declared before the reference so that t stays valid until FromJob returns.
    const CTopoOption topo;  // defaults when the job has no record
    const CTopoOption& t = doc.m_pTopoOption ? *doc.m_pTopoOption : topo;
    s.hPrecision = t.m_dHPrecision;
    s.vPrecision = t.m_dVPrecision;
    s.fixedOnly = t.bGetSaveFix() != 0;
    s.sameNameBeside = t.bGetSameName() != 0;
    s.saveFlags = t.m_bySaveFlags & kObservationFlags;
    switch (method) {
        case SurveyMethod::kTopo:
            s.occupySeconds = t.m_nOccupyTime > 0 ? t.m_nOccupyTime : 0.0;
            s.epochs = t.m_nAutoStep > 0 ? t.m_nAutoStep : 1;
            break;
        // Rapid takes its precisions from its own record and clears fixedOnly, whatever the topo
        // record's save-fix setting is.
        case SurveyMethod::kRapid: {
            const CRapidOption rapid;
            const CRapidOption& r = doc.m_pRapidOption ? *doc.m_pRapidOption : rapid;
            s.hPrecision = r.m_dHPrecision;
            s.vPrecision = r.m_dVPrecision;
            s.fixedOnly = false;
            s.epochs = 1;
            break;
        }
        // Control keeps topo's fixedOnly and sameNameBeside, but takes its precisions, save flags
        // and epoch count from its own record.
        case SurveyMethod::kControl: {
            const CObsCtrlOption control;
            const CObsCtrlOption& c = doc.m_pObsCtrlOption ? *doc.m_pObsCtrlOption : control;
            s.hPrecision = c.m_dHPrecision;
            s.vPrecision = c.m_dVPrecision;
            s.saveFlags = c.m_bySaveFlags & kObservationFlags;
            s.epochs = c.m_nObsCount > 0 ? c.m_nObsCount : 1;
            break;
        }
        // Continuous keeps topo's precisions and adds the two tolerances that strCheck requires
        // for this method.
        case SurveyMethod::kContinuous: {
            const CContOption cont;
            const CContOption& c = doc.m_pContOption ? *doc.m_pContOption : cont;
            s.hTolerance = c.m_dHTolerance;
            s.vTolerance = c.m_dVTolerance;
            s.epochs = 1;
            break;
        }
    }
    return s;
}

// Returns an empty string when the settings pass, and otherwise the message of the first rule that
// fails, checked in this order. Example: vPrecision NaN gives the precision message showing "v
// nan".
std::string SurveySettings::strCheck() const {
    char text[160];
    // Rejects NaN, infinities, zero and negative values.
    auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    if (!positive(hPrecision) || !positive(vPrecision)) {
        std::snprintf(text, sizeof text, "the precision limits must be above 0 m (h %g, v %g)", hPrecision, vPrecision);
        return text;
    }
    if (!std::isfinite(occupySeconds) || occupySeconds < 0.0) return "the occupation time must be 0 s or more";
    // Epochs are checked only when there is no occupation time, so a timed occupation passes even
    // with epochs 0.
    if (occupySeconds == 0.0 && epochs < 1) return "the number of epochs must be 1 or more";
    // One tolerance above zero is enough; the other may be zero.
    if (method == SurveyMethod::kContinuous && !positive(hTolerance) && !positive(vTolerance))
        return "a continuous survey needs a horizontal or a vertical tolerance above 0 m";
    if (!std::isfinite(antenna.dGetAntHeight())) return "the antenna height is not a number";
    return {};
}

const char* strPrecisionSourceName(PrecisionSource source) {
    switch (source) {
        case PrecisionSource::kGst: return "GST";
        case PrecisionSource::kDop: return "HDOP/VDOP";
        case PrecisionSource::kHdop: return "HDOP";
        case PrecisionSource::kNone: break;
    }
    return "none";
}

// Returns the range error in metres for each fix quality. kNoFix and any unlisted value give
// infinity, which is greater than any finite limit.
double dRangeErrorM(FixQuality quality) {
    switch (quality) {
        case FixQuality::kRtkFixed: return 0.01;
        case FixQuality::kRtkFloat: return 0.25;
        case FixQuality::kDgps: return 0.5;
        case FixQuality::kSingle: return 2.5;
        case FixQuality::kNoFix: break;
    }
    return INFINITY;
}

const char* strEpochVerdictName(EpochVerdict verdict) {
    switch (verdict) {
        case EpochVerdict::kCounted: return "counted";
        case EpochVerdict::kNewPoint: return "point";
        case EpochVerdict::kNotMoved: return "not moved";
        case EpochVerdict::kNoPosition: return "no position";
        case EpochVerdict::kNoHeight: return "no height";
        case EpochVerdict::kNoTime: return "no time";
        case EpochVerdict::kNotFixed: return "not fixed";
        case EpochVerdict::kNoPrecision: return "no precision";
        case EpochVerdict::kOverLimit: return "over limit";
        case EpochVerdict::kOutlier: return "outlier";
    }
    return "?";
}
