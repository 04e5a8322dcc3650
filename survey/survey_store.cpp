// Storing a measured point in the point library, and running a survey over
// a fix source.
#include <chrono>
#include <cstdio>

#include "kvrtk/survey/survey_session.h"
#include "kvrtk/model/points.h"

bool bStoreSurveyPoint(CGPSPoints& points, SurveyPoint& point, bool sameNameBeside, std::string& why) {
    const CString& name = point.point.m_strName;
    if (name.IsEmpty()) {
        why = "the point has no name";
        return false;
    }
    if (!sameNameBeside && points.bExistPoint(name)) {
        why = "a point named \"" + name.ToUtf8() + "\" is already in the job";
        return false;
    }
    // Always append: a same-named point of the group stays (same-name set)
    // or cannot exist (refused above).
    // A station with its broadcast position is found by that position, one
    // known only by its identifier by the identifier.
    const BOOL added = points.bAddOnePt(point.point, point.hasStation ? &point.station : nullptr, TRUE);
    if (!added) {
        why = "the job database refused the point's station group";
        return false;
    }
    // A point without a station went to group 0: its reference point (and
    // shift) is the one the point's grid value is taken with.
    if (!point.hasStation && points.GetGroupCount() > 0) point.station = points.GetGroup(0)->m_RefPt;
    return true;
}

SurveyEnd RunSurvey(CFixSource& source, CSurveySession& session, const SurveyRunControl& control,
                    std::string& why) {
    using Clock = std::chrono::steady_clock;
    auto lastFix = Clock::now();
    bool timedOut = false, fixes = false;
    const bool continuous = session.Settings().method == SurveyMethod::kContinuous;
    KvGpsFix fix;
    for (;;) {
        if (control.stop && *control.stop) return SurveyEnd::kStopped;
        const int wait = control.timeoutSeconds > 0.0 || control.stop ? 200 : -1;
        const FixRead r = source.Next(fix, wait);
        if (r == FixRead::kEnd) return timedOut ? SurveyEnd::kTimeout : SurveyEnd::kEndOfSource;
        if (r == FixRead::kTimeout) {
            // Time is up: the epoch still open comes as the last fix.
            if (!timedOut && control.timeoutSeconds > 0.0 &&
                std::chrono::duration<double>(Clock::now() - lastFix).count() >= control.timeoutSeconds) {
                source.vStop();
                timedOut = true;
            }
            continue;
        }
        if (r == FixRead::kError) {
            why = source.strError();
            return fixes ? SurveyEnd::kEndOfSource : SurveyEnd::kSourceError;
        }
        fixes = true;
        lastFix = Clock::now();
        if (control.prepare) control.prepare(fix);
        const EpochReport report = session.Take(fix);
        if (control.onEpoch) control.onEpoch(fix, report);
        if (continuous && report.verdict == EpochVerdict::kNewPoint && control.onPoint) {
            SurveyPoint point = session.LastPoint();
            if (!control.onPoint(point, why)) return SurveyEnd::kStoreFailed;
        }
        if (!continuous && session.bComplete()) return SurveyEnd::kComplete;
    }
}
