// kvrtk chart: the position chart of receiver fixes around the first one.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kvrtk/job.h"
#include "kvrtk/model/fix_point.h"
#include "kvrtk/views/pos_chart.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/fix_input.h"
#include "tools/kvrtk/job_access.h"
#include "tools/kvrtk/option_number.h"

namespace kvtool {

namespace {

int RunChart(const Args& given);

const Command kChart{"chart",
                     "kvrtk chart JOB.rpb (--nmea FILE | --gpsd [HOST[:PORT]]) OUT.png [--half-range METRES] "
                     "[--fixes N] [--timeout S]",
                     "Draws the position chart of the fixes (240 x 240 pixels): the first fix with a position\n"
                     "is the centre, every fix a dot, the circles at the half range, half of it and a tenth.\n"
                     "Without --half-range the smallest of 0.01, 0.02, 0.05, 0.1 ... 1000 m that holds every\n"
                     "fix is taken. Prints the spread: count of fixes with a position, mean and largest\n"
                     "horizontal distance from the centre.\n"
                     "--timeout S ends the reading after S seconds without a fix (5 unless given).\n"
                     "Only the horizontal positions are drawn; heights play no part in the chart.",
                     RunChart, 310};

const OptionRange kHalfRange{"--half-range", "a number of metres", 0, 1e7, true};

double NiceHalfRange(double largest) {
    for (double decade = 0.01; decade <= 1000.0; decade *= 10.0)
        for (double step : {1.0, 2.0, 5.0})
            if (step * decade >= largest) return step * decade;
    return 1000.0;
}

int RunChart(const Args& given) {
    Args args = given;
    double halfRange = 0.0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--half-range") continue;
        if (i + 1 >= args.size() || !ReadOptionNumber(args[i + 1], kHalfRange, halfRange)) return BadOption(kHalfRange);
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        break;
    }
    FixInput input;
    std::string error;
    if (!TakeFixInput(args, input, error)) return RefuseFixInput(input, error, kChart);
    if (args.size() != 2 || args[0].empty() || args[0][0] == '-' || args[1].empty() || args[1][0] == '-')
        return Usage(kChart);
    std::unique_ptr<CRTKDoc> doc = OpenJob(args[0], error);
    if (!doc) return Fail(error);

    std::vector<XYH> grid;
    std::string summary;
    bool timedOut = false;
    const int status = ReadFixes(
        input, [&](const KvGpsFix& fix) { if (fix.bHasPosition()) grid.push_back(XYHFromFix(fix)); }, error,
        summary, &timedOut);
    if (!summary.empty()) std::fprintf(stderr, "kvrtk: %s\n", summary.c_str());
    if (status != 0 && grid.empty()) return Fail(error);
    if (grid.empty())
        return Fail(std::string("no fix with a position to draw") +
                    (timedOut ? " (stopped after " + SecondsText(input.timeoutSeconds) + " s without a fix)" : ""));

    const XYH& centre = grid.front();
    double sum = 0.0, largest = 0.0;
    for (const XYH& p : grid) {
        const double d = std::hypot(p.x - centre.x, p.y - centre.y);
        sum += d;
        largest = std::max(largest, d);
    }
    CWnd owner;
    CPosChart chart;
    chart.m_dHalfRange = halfRange > 0 ? halfRange : NiceHalfRange(largest);
    chart.Create(&owner, CRect(0, 0, 240, 240));
    chart.vDrawPoint(centre, TRUE);
    for (std::size_t i = 1; i < grid.size(); ++i) chart.vDrawPoint(grid[i], FALSE);
    if (!chart.SaveAsPng(args[1])) return Fail("cannot write " + args[1]);
    std::printf("fixes: %zu\nmean distance: %.3f m\nlargest distance: %.3f m\nhalf range: %.3f m\n", grid.size(),
                sum / static_cast<double>(grid.size()), largest, chart.m_dHalfRange);
    if (status != 0) return Fail(error + " (the chart of the fixes so far is saved)");
    return 0;
}

const CommandRegistration reg(kChart);

}  // namespace

}  // namespace kvtool
