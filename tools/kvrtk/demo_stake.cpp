// kvrtk demo: stakes out design point SP5 from a shipped receiver log (a walk
// of 60 fixes from 30 m away onto the mark), stores the staked point with its
// stake error in the job and keeps the picture of the final fix.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/job.h"
#include "kvrtk/model.h"
#include "kvrtk/model/fix_point.h"
#include "tools/kvrtk/demo_steps.h"
#include "tools/kvrtk/job_access.h"
#include "tools/kvrtk/stake_targets.h"

namespace kvtool {

namespace {

bool RunStakeStep(DemoContext& context, std::string& error) {
    StakeTargetChoice choice;
    choice.kind = StakeTargetChoice::kPoint;
    choice.name = "SP5";
    std::unique_ptr<StakeTarget> target = MakeStakeTarget(context.doc, choice, error);
    if (!target) return false;
    const std::string log = context.data + "/stake_sp5.nmea";
    CNmeaReader reader;
    if (!reader.bOpen(log)) {
        error = log + ": " + reader.strError();
        return false;
    }
    KvGpsFix fix, last;
    StakeGuidance guidance, lastGuidance;
    XYH lastPos;
    long fixes = 0;
    for (FixRead r; (r = reader.Next(fix, -1)) != FixRead::kEnd;) {
        if (r == FixRead::kError) {
            error = log + ": " + reader.strError();
            return false;
        }
        if (r != FixRead::kFix || !fix.bHasPosition() || fix.quality != FixQuality::kRtkFixed) continue;
        const XYH pos = XYHFromFix(fix);
        if (!bGetLastConvertOk() || !target->bProcess(pos, guidance)) continue;
        last = fix, lastGuidance = guidance, lastPos = pos;
        ++fixes;
    }
    if (fixes == 0) {
        error = log + ": no RTK fixed position";
        return false;
    }
    const std::string frame = context.dir + "/stake_SP5_final.png";
    if (!target->bSavePicture(frame)) {
        error = frame + ": cannot write the picture";
        return false;
    }
    CPointArray staked(GpsPointFromFix(last), CPointArray::kAsStaked, L"SP5-S", L"SP5");
    const XYH e(lastGuidance.target.x - lastPos.x, lastGuidance.target.y - lastPos.y,
                lastGuidance.target.h - lastPos.h);
    staked.vSetStakeError(e.x, e.y, e.h);
    if (!context.doc.m_pGPSPoints->bAddOnePt(staked, nullptr, FALSE)) {
        error = "the job database refused the staked point";
        return false;
    }
    if (!SaveJob(context.doc, error)) return false;
    char text[200];
    std::snprintf(text, sizeof text, "staked SP5 as SP5-S from %ld fixes: stake error %.3f %.3f %.3f m", fixes, e.x,
                  e.y, e.h);
    context.summary.push_back(text);
    context.summary.push_back("stakeout frame of the final fix: " + frame);
    return true;
}

const DemoStepRegistration step({"stake", 300, RunStakeStep});

}  // namespace

}  // namespace kvtool
