// Survey session: the processing cost of one receiver epoch (the epoch
// rules, the outlier test against the median of the latest epochs, and the
// share of the final Earth-centred mean and scatter) for observed-control
// occupations of 180 epochs (the job's default) and of 20,000 epochs (a long
// static occupation at 20 Hz), compared with the 50 ms between epochs of a
// receiver at 20 Hz: the counter "of_50ms" is the fraction of that period
// one epoch costs (target: below 0.01; Google Benchmark prints it with an SI
// prefix, "37u" being 3.7e-5).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "kvrtk/survey/survey_session.h"

namespace {

// A rover held on a mark at 20 Hz: RTK fixed, GST sigmas, millimetre noise
// and one wrong epoch in fifty.
std::vector<KvGpsFix> HeldFixes(int count) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.004);
    const double kDeg = std::numbers::pi / 180.0;
    std::vector<KvGpsFix> fixes;
    for (int i = 0; i < count; ++i) {
        KvGpsFix f;
        f.uHas = KvGpsFix::kPosition | KvGpsFix::kHeight | KvGpsFix::kSatellites | KvGpsFix::kHdop |
                 KvGpsFix::kDop | KvGpsFix::kPrecision | KvGpsFix::kTimeOfDay | KvGpsFix::kDate |
                 KvGpsFix::kDiffAge;
        f.quality = FixQuality::kRtkFixed;
        const double wrong = i % 50 == 49 ? 0.5 : 0.0;
        f.dLat = 22.3193 * kDeg + (noise(random) + wrong) / 6.37e6;
        f.dLon = 114.1694 * kDeg + noise(random) / 5.9e6;
        f.dHeight = 52.31 + noise(random);
        f.nSatellites = 18;
        f.dHdop = 0.9, f.dPdop = 1.6, f.dVdop = 1.3;
        f.dSigmaLat = 0.008, f.dSigmaLon = 0.007, f.dSigmaAlt = 0.015;
        f.dUtcSecondsOfDay = 36000.0 + 0.05 * i;
        f.nYear = 2026, f.nMonth = 12, f.nDay = 12;
        f.nWeek = 2448, f.dSecondsOfWeek = 554418.0 + 0.05 * i;
        f.dDiffAge = 1.0, f.nStationId = 31;
        fixes.push_back(f);
    }
    return fixes;
}

void BM_SurveyEpoch(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<KvGpsFix> fixes = HeldFixes(count);
    SurveySettings s;
    s.method = SurveyMethod::kControl;
    s.epochs = count / 2;  // the session takes every epoch, complete or not
    int used = 0;
    for (auto _ : state) {
        CSurveySession session(s);
        for (const KvGpsFix& f : fixes) benchmark::DoNotOptimize(session.Take(f));
        SurveyPoint p;
        std::string why;
        benchmark::DoNotOptimize(session.bFinish(p, why));
        used = p.used;
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["epochs_used"] = used;
    // Processor seconds per epoch over the 50 ms of a 20 Hz receiver.
    state.counters["of_50ms"] = benchmark::Counter(static_cast<double>(count) * 0.050,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_SurveyEpoch)->Arg(180)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
