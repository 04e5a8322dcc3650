#include "tools/kvrtk/demo_steps.h"

#include <algorithm>

namespace kvtool {

namespace {
std::vector<DemoStep>& registry() {
    static std::vector<DemoStep> steps;
    return steps;
}
}  // namespace

DemoStepRegistration::DemoStepRegistration(const DemoStep& step) { registry().push_back(step); }

std::vector<DemoStep> DemoSteps() {
    std::vector<DemoStep> steps = registry();
    std::stable_sort(steps.begin(), steps.end(), [](const DemoStep& a, const DemoStep& b) { return a.order < b.order; });
    return steps;
}

}  // namespace kvtool
