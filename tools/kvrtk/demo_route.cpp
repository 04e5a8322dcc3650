// kvrtk demo: a short power-line route (piles, crossings, a ditch, a road, a
// tomb) added to the demo job as POWER points, then written in both route
// export formats.
#include <string>

#include "kvrtk/job.h"
#include "kvrtk/route.h"
#include "tools/kvrtk/demo_steps.h"
#include "tools/kvrtk/job_access.h"
#include "kvrtk/platform/win/win.h"

namespace kvtool {

namespace {

bool RunRouteStep(DemoContext& context, std::string& error) {
    std::string lastMessage;
    const KvMessageSink old = kvSetMessageSink([&](const CString& text, const CString&, UINT) {
        lastMessage = text.ToUtf8();
        return IDOK;
    });
    struct Restore {
        KvMessageSink sink;
        ~Restore() { kvSetMessageSink(sink); }
    } restore{old};

    const std::string file = context.data + "/route_line.txt";
    CDaoHengGraph fromFile(&context.doc);
    fromFile.vReadDHPTArray(CString::FromUtf8(file), 0);
    if (!fromFile.bLastReadOk() || fromFile.GetZhuangArray().size() < 2) {
        error = "cannot read the demo route " + file + (lastMessage.empty() ? "" : ": " + lastMessage);
        return false;
    }
    CGPSPoints& points = *context.doc.m_pGPSPoints;
    for (const XYHPT& p : fromFile.GetDHPtArray()) {
        CGPSPoint pos;
        pos.XYHSet(p);
        if (!points.bAddOnePt(CPointArray(pos, CPointArray::kNormalKeyed, p.strName, L"POWER"), nullptr, FALSE)) {
            error = "cannot add route point " + p.strName.ToUtf8();
            return false;
        }
    }
    if (!SaveJob(context.doc, error)) return false;

    CDaoHengGraph route(&context.doc);
    route.vReadDHPTArray(&points);
    const std::string org = context.dir + "/route.org", dat = context.dir + "/route.dat";
    route.vExport(CString::FromUtf8(org), 1);
    if (!route.bLastExportOk()) {
        error = "DaoHeng export: " + lastMessage;
        return false;
    }
    route.vExportSiWei(CString::FromUtf8(dat));
    if (!route.bLastExportOk()) {
        error = "SiWei export: " + lastMessage;
        return false;
    }
    const XYHPT& last = route.GetZhuangArray().back();
    char length[32];
    std::snprintf(length, sizeof length, "%.3f m", route.fCalCurMileageBase(last.strName));
    context.summary.push_back("route: " + std::to_string(route.GetZhuangArray().size()) + " piles, " + length);
    context.summary.push_back("route DaoHeng export: " + context.dir + "/route.org, route.txt");
    context.summary.push_back("route SiWei export: " + context.dir + "/route.dat, route.med");
    return true;
}

const DemoStepRegistration step({"route", 300, RunRouteStep});

}  // namespace

}  // namespace kvtool
