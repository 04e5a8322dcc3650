// "kvrtk demo": the demo job's field book, KML and DXF drawing, and its
// project file, written beside the job.
#include <string>

#include "tools/kvrtk/demo_steps.h"
#include "tools/kvrtk/document_exports.h"

namespace kvtool {

namespace {

bool RunDocuments(DemoContext& context, std::string& error) {
    const struct {
        const char* label;
        const char* format;
        const char* file;
    } documents[] = {
        {"field book", "html", "demo_field_book.html"},
        {"KML", "kml", "demo_points.kml"},
        {"DXF drawing", "dxf", "demo_drawing.dxf"},
        {"project file", "project", "demo_project.rpt"},
    };
    for (const auto& d : documents) {
        std::string written;
        if (ExportDocument(context.doc, d.format, context.dir + "/" + d.file, written, error) !=
            DocumentExport::Written)
            return false;
        context.summary.push_back(std::string(d.label) + ": " + written);
    }
    return true;
}

const DemoStepRegistration step({"documents", 40, RunDocuments});

}  // namespace

}  // namespace kvtool
