// Stakeout guidance per fix: for each guidance window, one position fix
// processed (distance, azimuth, heading, target) and the window redrawn at
// 320 x 240, on a line library of 1,000 lines (10 for the comparison). A fix
// arrives every 50 ms at 20 Hz; the budget is a twentieth of that, 2.5 ms per
// fix and window. The line-library window also searches the nearest of all
// lines when it has none chosen; that search is timed on its own at 10 and
// 1,000 lines.
//
// The outside reference is PROJ: one WGS-84 to Hong Kong 1980 Grid
// transformation (proj_trans), which every fix needs before any guidance.
// The summary prints each window's CPU time per fix (the median when run
// with repetitions), its share of the 50 ms fix interval, its ratio to the
// reference and the machine's load. The windows draw from the line library
// and the design point only; the job's points do not enter a fix's cost.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kvrtk/geometry.h"
#include "kvrtk/stakeout.h"
#include "bench/machine_load.h"

namespace {

constexpr double kX0 = 820000, kY0 = 835700;

// A library of n lines spread over a 2 km square, deterministic.
std::unique_ptr<CLines> MakeLines(int n) {
    auto lines = std::make_unique<CLines>();
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> at(-1000, 1000), dir(0, 2 * 3.14159265358979323846);
    for (int i = 0; i < n; ++i) {
        CLineArray line;
        wchar_t name[32];
        std::swprintf(name, 32, L"L%05d", i);
        line.m_strName = name;
        line.vSetLineType(CLineArray::kTwoPoint);
        const double x = kX0 + at(rng), y = kY0 + at(rng), a = dir(rng);
        line.m_StartPt.m_GPSPoint.XYHSet(XYH(x, y, 50));
        line.pGetEndPt()->m_GPSPoint.XYHSet(XYH(x + 150 * std::cos(a), y + 150 * std::sin(a), 51));
        line.m_dInterval = 20;
        lines->bAddOneLine(&line);
    }
    return lines;
}

// A walk of fixes circling 3 m around a design point, so the windows switch
// between their views as they would in the field.
XYH Fix(long i) {
    const double a = 0.05 * static_cast<double>(i);
    const double r = 1.0 + 3.0 * (0.5 + 0.5 * std::sin(0.01 * static_cast<double>(i)));
    return XYH(kX0 + r * std::cos(a), kY0 + r * std::sin(a), 50 + 0.001 * static_cast<double>(i % 7));
}

const CRect kClient(0, 0, 320, 240);

void BM_PointChart(benchmark::State& state) {
    CStakePtOption option;
    CStakePtChart chart;
    chart.m_pOption = &option;
    chart.m_ObjPt = XYH(kX0, kY0, 50);
    chart.Create(nullptr, kClient);
    long i = 0;
    for (auto _ : state) {
        // A fresh trace every 30 s of fixes: one stakeout of one point.
        if (chart.m_Trace.GetSize() >= 600) chart.m_Trace.RemoveAll();
        benchmark::DoNotOptimize(chart.bProcessGPSPT(Fix(i++)));
    }
}

void BM_LineGraph(benchmark::State& state) {
    auto lines = MakeLines(static_cast<int>(state.range(0)));
    CStakeLinePar par;
    CStakeLineOption option;
    CStakeLineGraph graph;
    graph.m_pLine = lines->GetAt(0);
    graph.m_pPar = &par;
    graph.m_pOption = &option;
    graph.Create(nullptr, kClient);
    XYH start;
    lines->GetAt(0)->bGetStartPt(start);
    long i = 0;
    for (auto _ : state) {
        XYH f = Fix(i++);
        f.x += start.x - kX0, f.y += start.y - kY0;
        benchmark::DoNotOptimize(graph.bProcessGPSPT(f));
    }
}

void BM_LineLibGraph(benchmark::State& state) {
    auto lines = MakeLines(static_cast<int>(state.range(0)));
    CStakeLineOption option;
    option.vSetDisTrace(TRUE);
    CStakeLineLibGraph graph;
    graph.m_pLines = lines.get();
    graph.m_pOption = &option;
    graph.Create(nullptr, kClient);
    long i = 0;
    for (auto _ : state) {
        if (graph.m_Trace.GetSize() >= 600) graph.m_Trace.RemoveAll();
        benchmark::DoNotOptimize(graph.bProcessGPSPT(Fix(i++)));
    }
}

// The same with the map zoomed in to about 100 m around the surveyor, as a
// surveyor walking onto the line would see it.
void BM_LineLibGraphZoomed(benchmark::State& state) {
    auto lines = MakeLines(static_cast<int>(state.range(0)));
    CStakeLineOption option;
    option.vSetDisTrace(TRUE);
    CStakeLineLibGraph graph;
    graph.m_pLines = lines.get();
    graph.m_pOption = &option;
    graph.Create(nullptr, kClient);
    graph.bProcessGPSPT(Fix(0));
    graph.m_rectRange.Zoom(2000.0 / 100.0);
    long i = 1;
    for (auto _ : state) {
        if (graph.m_Trace.GetSize() >= 600) graph.m_Trace.RemoveAll();
        benchmark::DoNotOptimize(graph.bProcessGPSPT(Fix(i++)));
    }
}

// The nearest-line search alone: every fix starts without a chosen line.
void BM_LineLibSearch(benchmark::State& state) {
    auto lines = MakeLines(static_cast<int>(state.range(0)));
    CStakeLineLibGraph graph;  // no window: the search and the guidance only
    graph.m_pLines = lines.get();
    long i = 0;
    for (auto _ : state) {
        graph.m_nLine = -1;
        benchmark::DoNotOptimize(graph.bProcessGPSPT(Fix(i++)));
    }
}

void BM_RefLineGraph(benchmark::State& state) {
    CPointArray a, b;
    a.m_GPSPoint.XYHSet(XYH(kX0 - 50, kY0 - 40, 50));
    b.m_GPSPoint.XYHSet(XYH(kX0 + 60, kY0 + 70, 52));
    CStakeLineOption option;
    option.vSetDisRefTrace(TRUE);
    CStakeRefLineGraph graph;
    graph.m_pOption = &option;
    graph.bSetRefPoints(&a, &b);
    graph.Create(nullptr, kClient);
    long i = 0;
    for (auto _ : state) {
        if (graph.m_Trace.GetSize() >= 600) graph.m_Trace.RemoveAll();
        benchmark::DoNotOptimize(graph.bProcessGPSPT(Fix(i++)));
    }
}

void BM_RoadQuakeGraph(benchmark::State& state) {
    CQuakLine quake;
    quake.vSetLineType(CLineArray::kTwoPoint);
    quake.m_StartPt.m_GPSPoint.XYHSet(XYH(kX0 - 100, kY0 - 2, 50));
    quake.pGetEndPt()->m_GPSPoint.XYHSet(XYH(kX0 + 100, kY0 + 2, 50));
    for (int k = 0; k < 40; ++k) quake.m_PtArray.Add(XYHPT(L"Q" + std::to_wstring(k).substr(0), kX0 - 100 + 5 * k, kY0, 50));
    CStakeGraph graph;
    graph.m_pQuakeLine = &quake;
    graph.m_pRefLine = &quake;
    graph.Create(nullptr, kClient);
    graph.m_Option.m_dTolerance = -1;  // no beeps in the measurement
    long i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(graph.bProcessGPSPT(Fix(i++)));
}

// Outside reference: one fix converted by PROJ from WGS-84 to the grid.
void BM_Reference_ProjTrans(benchmark::State& state) {
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* p = proj_create_crs_to_crs(ctx, "EPSG:4326", "EPSG:2326", nullptr);
    if (!p) {
        state.SkipWithError("PROJ cannot make the transformation");
        proj_context_destroy(ctx);
        return;
    }
    long i = 0;
    for (auto _ : state) {
        const double d = 1e-6 * static_cast<double>(i++ % 1000);
        PJ_COORD c = proj_coord(22.3191 + d, 114.1705 + d, 0, 0);
        benchmark::DoNotOptimize(proj_trans(p, PJ_FWD, c));
    }
    proj_destroy(p);
    proj_context_destroy(ctx);
}

BENCHMARK(BM_PointChart);
BENCHMARK(BM_LineGraph)->Arg(1000);
BENCHMARK(BM_LineLibGraph)->Arg(10)->Arg(1000);
BENCHMARK(BM_LineLibGraphZoomed)->Arg(10)->Arg(1000);
BENCHMARK(BM_LineLibSearch)->Arg(10)->Arg(1000);
BENCHMARK(BM_RefLineGraph);
BENCHMARK(BM_RoadQuakeGraph);
BENCHMARK(BM_Reference_ProjTrans);

// Collects the CPU times per fix for the summary: the median of the
// repetitions when there are several (--benchmark_repetitions), else the one
// run. CPU time, not wall time: on a machine shared with other work the wall
// time measures the queue for the processor, not the guidance.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") m_median[name] = run.GetAdjustedCPUTime();
            } else {
                m_single[name] = run.GetAdjustedCPUTime();
            }
        }
    }
    void Summary() const {
        std::map<std::string, double> ns = m_single;
        for (const auto& [name, t] : m_median) ns[name] = t;
        const double ref = ns.count("BM_Reference_ProjTrans") ? ns.at("BM_Reference_ProjTrans") : 0;
        std::printf("\nCPU time per fix (budget 2.5 ms = 1/20 of the 50 ms fix interval; reference: PROJ "
                    "proj_trans %.0f ns)\n",
                    ref);
        for (const auto& [name, t] : ns) {
            if (name == "BM_Reference_ProjTrans") continue;
            std::printf("  %-26s %9.1f us  %5.2f%% of 50 ms  %s  %9.1fx PROJ\n", name.c_str(), t / 1000,
                        t / 5e7 * 100, t <= 2.5e6 ? "within budget" : "OVER BUDGET", ref > 0 ? t / ref : 0.0);
        }
        auto ratio = [&](const char* a, const char* b) {
            return ns.count(a) && ns.count(b) ? ns.at(a) / ns.at(b) : 0.0;
        };
        std::printf("  nearest-line search 1000 / 10 lines: %.1fx (target at most 10x)\n",
                    ratio("BM_LineLibSearch/1000", "BM_LineLibSearch/10"));
        std::printf("  line-library window per fix 1000 / 10 lines: %.1fx (whole library in view), %.1fx (100 m view)\n",
                    ratio("BM_LineLibGraph/1000", "BM_LineLibGraph/10"),
                    ratio("BM_LineLibGraphZoomed/1000", "BM_LineLibGraphZoomed/10"));
        // Times on a shared machine mean little without its load.
        if (const std::string load = kvbench::strMachineLoad(); !load.empty())
            std::printf("  load average (1, 5, 15 min, runnable/threads, last pid): %s on %u processors\n",
                        load.c_str(), std::thread::hardware_concurrency());
    }

private:
    std::map<std::string, double> m_single, m_median;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Summary();
    benchmark::Shutdown();
    return 0;
}
