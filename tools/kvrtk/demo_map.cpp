// kvrtk demo: the demo job's map, written next to the job.
#include "demo_steps.h"
#include "kvrtk/job.h"
#include "kvrtk/views/map_graph.h"

namespace kvtool {
namespace {

bool RunMapStep(DemoContext& context, std::string& error) {
    const std::string out = context.dir + (!context.dir.empty() && context.dir.back() == '/' ? "" : "/") + "demo_map.png";
    CRTKDoc& doc = context.doc;
    // Names on for the picture; the job keeps its own setting.
    const BOOL names = doc.m_pGPSPoints->bShowPtName();
    doc.m_pGPSPoints->vSetShowPtName(TRUE);
    CMapGraph map;
    map.m_pDoc = &doc;
    bool ok = map.Create(nullptr, CRect(0, 0, 800, 600)) && map.SaveAsPng(out);
    doc.m_pGPSPoints->vSetShowPtName(names);
    if (!ok) {
        error = "cannot write the map " + out;
        return false;
    }
    context.summary.push_back("map: " + out);
    return true;
}

const DemoStepRegistration step({"map", 60, RunMapStep});

}  // namespace
}  // namespace kvtool
