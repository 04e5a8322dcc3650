// Demo step: the survey leaves the controller as a grid list, a
// measured-point report and a raw observation file.
#include <string>

#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/job.h"
#include "tools/kvrtk/demo_steps.h"

namespace kvtool {

namespace {

bool RunExports(DemoContext& context, std::string& error) {
    CRTKDoc& doc = context.doc;
    if (!doc.m_pGPSPoints) {
        error = "the demo job has no point library";
        return false;
    }
    const CString folder = CString::FromUtf8(context.dir);
    const CString grid = folder + L"/kowloon-points.csv";
    doc.m_pGPSPoints->vExportLocalPTFile(grid, 1);
    CString report;
    if (!doc.bExportMeaPtFile(folder + L"/kowloon-measured", &report)) {
        error = "the measured-point report could not be written";
        return false;
    }
    const CString raw = folder + L"/kowloon.raw";
    doc.vExportRAWFile(raw);
    for (const CString* path : {&grid, &raw}) {
        if (!kvFileExists(*path)) {
            error = path->ToUtf8() + " could not be written";
            return false;
        }
    }
    context.summary.push_back("grid list (name,code,N,E,H): " + grid.ToUtf8());
    context.summary.push_back("measured-point report: " + report.ToUtf8());
    context.summary.push_back("raw observation file: " + raw.ToUtf8());
    return true;
}

const DemoStepRegistration step({"point-list exports", 300, RunExports});

}  // namespace

}  // namespace kvtool
