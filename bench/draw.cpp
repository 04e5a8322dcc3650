// One map frame of 800 x 600 pixels over the whole extent of a point library
// of n points (grid positions spread over 1000 m x 750 m), names off and on:
// white picture, then CGPSPoints::Draw. The frame reads per-point arrays
// that the library keeps beside its records; the first frame after a point
// changed, which makes them again, is reported on its own. The outside
// reference, measured in the same run, is one pass that maps the same points to pixels with
// CRectRange::LPtoDP from a plain array, the least any map must do per point.
// Targets with names off: the frame of a million points costs at most four
// reference passes, and the time per point at a million is at most 1.5 times
// that at ten thousand. With names on, the frame of a million points costs
// at most ten names-off frames of the same view: the labels that overlap one
// already written are left out before they are laid out as text. Every part is timed on the thread's own processor
// clock, so that a machine shared with other work compares the work done
// rather than the time spent waiting for a processor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/dc.h"
#include "bench/machine_load.h"

namespace {

// Processor time of the calling thread.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadClock>;
    [[maybe_unused]] static constexpr bool is_steady = true;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<rep>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec));
    }
};
using Clock = ThreadClock;

// Takes every row write: the frame is measured, not the job database.
class AcceptAll : public IPointRowStore {
public:
    bool bAddPoint(int, CPointArray&) override { return true; }
    bool bReplacePoint(int, CPointArray&, CPointArray&) override { return true; }
    bool bUpdateShift(int, const CRefPt&) override { return true; }
};

struct Job {
    std::unique_ptr<CGPSPoints> points;
    std::vector<XYH> xyh;  // the same positions for the reference pass
};

Job& JobOf(int n) {
    static std::map<int, Job> jobs;
    Job& job = jobs[n];
    if (job.points) return job;
    static AcceptAll store;
    kvSetPointRowStore(&store);
    job.points = std::make_unique<CGPSPoints>();
    uint64_t seed = 20261212;
    CPointArray p;
    p.m_strCode = CString(L"CODE");
    for (int i = 0; i < n; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        double x = 3'400'000.0 + double(seed >> 40) / double(1 << 24) * 750.0;
        double y = 500'000.0 + double((seed >> 16) & 0xFFFFFF) / double(1 << 24) * 1000.0;
        p.m_GPSPoint.XYHSet(XYH(x, y, 10.0));
        p.m_strName.Format(L"PT%07d", i);
        job.points->bAddOnePt(p, nullptr, TRUE);
        job.xyh.push_back(XYH(x, y, 10.0));
    }
    return job;
}

struct Figures {
    double frame = 0, reference = 0, walk = 0, afterEdit = 0;
};
std::map<std::pair<int, bool>, Figures>& Results() {
    static std::map<std::pair<int, bool>, Figures> r;
    return r;
}

void BM_MapFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool names = state.range(1) != 0;
    Job& job = JobOf(n);
    job.points->vSetShowPtName(names ? TRUE : FALSE);
    job.points->vSetShowPTSym(FALSE);
    job.points->vSetShowPtCode(FALSE);
    CBitmap bmp;
    bmp.CreateBitmap(800, 600);
    CDC dc;
    dc.SelectObject(&bmp);
    const CRect client(0, 0, 800, 600);
    CRectRange range;
    int first = 1;
    job.points->bGetDrawRect(&range, first);
    range.ModiRect(client);
    double frame = 0, reference = 0, walk = 0;
    long long checksum = 0;
    // The first frame after a point moved in place: the per-point arrays of
    // the frame are made again from the records, once.
    CPointArray* moved = job.points->GetGroup(0)->GetAt(0);
    moved->m_GPSPoint.XYHSet(moved->m_GPSPoint.XYHGet());
    const auto e0 = Clock::now();
    dc.FillSolidRect(client, RGB(255, 255, 255));
    job.points->Draw(&dc, &range, nullptr);
    const double afterEdit = std::chrono::duration<double>(Clock::now() - e0).count();
    for (auto _ : state) {
        auto t0 = Clock::now();
        dc.FillSolidRect(client, RGB(255, 255, 255));
        job.points->Draw(&dc, &range, nullptr);
        auto t1 = Clock::now();
        for (const XYH& p : job.xyh) {
            CPoint q = range.LPtoDP(p.x, p.y);
            checksum += q.x + q.y;
        }
        auto t2 = Clock::now();
        // Diagnosis: the walk over the library alone (shown test and grid value per point).
        for (INT_PTR g = 0; g < job.points->GetGroupCount(); ++g) {
            CGPSPointArray* group = job.points->GetGroup(g);
            for (INT_PTR i = 0; i < group->GetSize(); ++i) {
                const CPointArray* point = group->GetAt(i);
                XYH xyh;
                if (point->bShowPoint() && group->bXYHGet(point, xyh)) checksum += static_cast<long long>(xyh.x);
            }
        }
        auto t3 = Clock::now();
        frame += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
        walk += std::chrono::duration<double>(t3 - t2).count();
    }
    benchmark::DoNotOptimize(checksum);
    const double it = static_cast<double>(state.iterations());
    Results()[{n, names}] = {frame / it, reference / it, walk / it, afterEdit};
    state.counters["after_edit_ms"] = afterEdit * 1e3;
    state.counters["walk_ms"] = walk / it * 1e3;
    state.counters["frame_ms"] = frame / it * 1e3;
    state.counters["LPtoDP_ms"] = reference / it * 1e3;
    state.counters["ratio"] = reference > 0 ? frame / reference : 0;
    state.counters["ns_per_point"] = frame / it / n * 1e9;
}

BENCHMARK(BM_MapFrame)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.2);
BENCHMARK(BM_MapFrame)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& r = Results();
    auto per = [&](int n, bool names) { return r[{n, names}].frame / n; };
    if (r.count({1'000'000, false}) && r.count({10'000, false})) {
        const Figures& m = r[{1'000'000, false}];
        double ratio = m.frame / m.reference, growth = per(1'000'000, false) / per(10'000, false);
        std::printf("names off, 1M points: frame %.1f ms, LPtoDP pass %.1f ms, ratio %.2f (target <= 4): %s\n",
                    m.frame * 1e3, m.reference * 1e3, ratio, ratio <= 4.0 ? "met" : "NOT met");
        std::printf("names off, 1M points: walking the library alone %.1f ms, first frame after an edit %.1f ms\n",
                    m.walk * 1e3, m.afterEdit * 1e3);
        std::printf("names off, time per point 1M / 10k: %.2f (target <= 1.5): %s\n", growth,
                    growth <= 1.5 ? "met" : "NOT met");
    }
    if (r.count({1'000'000, true}) && r.count({1'000'000, false})) {
        const double on = r[{1'000'000, true}].frame, off = r[{1'000'000, false}].frame, ratio = on / off;
        std::printf("names on, 1M points: frame %.1f ms, names-off frame %.1f ms, ratio %.2f (target <= 10): %s\n",
                    on * 1e3, off * 1e3, ratio, ratio <= 10.0 ? "met" : "NOT met");
    }
    if (const std::string load = kvbench::strMachineLoad(); !load.empty())
        std::printf("machine load (1, 5, 15 min): %s\n", load.c_str());
    benchmark::Shutdown();
    return 0;
}
