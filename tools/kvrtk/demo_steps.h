// Further steps of "kvrtk demo": each subsystem that makes something from the
// sample job (a drawing, an exchange file, a recorded track, a stakeout) adds
// one step in a file of its own with a static registration. The steps run in
// order on the saved and reopened job, after its summary is printed.
#pragma once
#include <string>
#include <vector>

class CRTKDoc;

namespace kvtool {

struct DemoContext {
    CRTKDoc& doc;          // the demo job, open; a step that changes it saves it itself
    std::string jobPath;   // the job's ".rpb"
    std::string dir;       // the folder the demo writes into
    std::string data;      // the folder of the shipped demo data
    // "label: path or result" lines a step adds; printed together at the end.
    std::vector<std::string> summary;
};

struct DemoStep {
    const char* name;
    int order;  // steps run by order
    // Returns false with the reason in error; the demo then fails.
    bool (*run)(DemoContext& context, std::string& error);
};

struct DemoStepRegistration {
    explicit DemoStepRegistration(const DemoStep& step);
};

// The registered steps, by order.
std::vector<DemoStep> DemoSteps();

}  // namespace kvtool
