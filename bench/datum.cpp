// Throughput of the whole conversion chain (WGS-84 geodetic -> seven-parameter
// transformation -> local geodetic -> Gauss grid with plane adjustment, height
// fitting and base shift) against PROJ's proj_trans_generic over the
// equivalent pipeline (cart, helmert, inverse cart, tmerc) in the same run.
// Prints ours / PROJ's throughput at the end.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kvrtk/platform/datum/kvdatum.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
constexpr int kPoints = 4096;

struct Input {
    std::vector<double> lat, lon, h;  // radians, metres
    Input() {
        for (int i = 0; i < kPoints; ++i) {
            lat.push_back((29.0 + 4.0 * ((i * 37) % kPoints) / kPoints) * kDeg);
            lon.push_back((115.6 + 2.8 * ((i * 91) % kPoints) / kPoints) * kDeg);
            h.push_back(-50.0 + (i % 400));
        }
    }
};

const Input& Points() {
    static Input in;
    return in;
}

CDatumNew& System() {
    static CDatumNew d = [] {
        CDatumNew s;
        s.dA = 6378245.0;
        s.dF = 298.3;
        s.dMapHigh = 50;
        s.vSetSevenPar(2, -12.5, 130.8, 81.2, 1.2, -0.7, 3.1, 4.5);
        s.vSetFourParamter1(1, 3440000, 500000, 12.34, -56.78, 1.5e-4, 1.0000123);
        s.vSetNihePar(1.25, 2e-6, -3e-6, 3441000, 501000);
        s.bSetDatumType(29);
        s.pGetDatumBase()->dOLon = 117 * kDeg;
        s.pGetDatumBase()->dE0 = 500000;
        return s;
    }();
    return d;
}

void BM_KvDatumChain(benchmark::State& state) {
    const Input& in = Points();
    CDatumNew* old = pSetNewDatum(&System());
    const XYH oldShift = SetShiftPar(0.8, -1.1, 0.25);
    CConvert c;
    double sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            double X, Y, Z;
            c.BLHtoXYZ(in.lat[i], in.lon[i], in.h[i], &X, &Y, &Z);
            XYZ xyz(X, Y, Z);
            xyz.bConvert();
            BLH local;
            local = xyz;
            XYH g;
            g = local;
            sink += g.x;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kPoints);
    SetShiftPar(oldShift);
    pSetNewDatum(old);
}
BENCHMARK(BM_KvDatumChain);

void BM_ProjPipeline(benchmark::State& state) {
    const Input& in = Points();
    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    const double f = 1 / 298.3, e2 = f * (2 - f);
    const double k = 1 + 50 / (6378245.0 * std::sqrt(1 - e2) / (1 - 0.0 * e2));
    char def[600];
    std::snprintf(def, sizeof def,
                  "+proj=pipeline +step +proj=cart +ellps=WGS84 "
                  "+step +proj=helmert +x=-12.5 +y=130.8 +z=81.2 +rx=1.2 +ry=-0.7 +rz=3.1 +s=4.5 "
                  "+convention=position_vector +step +inv +proj=cart +a=6378245 +rf=298.3 "
                  "+step +proj=tmerc +lat_0=0 +lon_0=117 +k_0=%.17g +x_0=500000 +a=6378245 +rf=298.3",
                  k);
    PJ* pj = proj_create(ctx, def);
    if (!pj) {
        state.SkipWithError("PROJ pipeline not created");
        proj_context_destroy(ctx);
        return;
    }
    std::vector<double> x(kPoints), y(kPoints), z(kPoints);
    double sink = 0;
    for (auto _ : state) {
        x = in.lon;
        y = in.lat;
        z = in.h;
        proj_trans_generic(pj, PJ_FWD, x.data(), sizeof(double), kPoints, y.data(), sizeof(double), kPoints,
                           z.data(), sizeof(double), kPoints, nullptr, 0, 0);
        sink += y[0];
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kPoints);
    proj_destroy(pj);
    proj_context_destroy(ctx);
}
BENCHMARK(BM_ProjPipeline);

class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.rates["BM_KvDatumChain"], proj = reporter.rates["BM_ProjPipeline"];
    if (ours > 0 && proj > 0)
        std::printf("KvDatum chain / PROJ pipeline throughput: %.2f (target >= 0.8)\n", ours / proj);
    benchmark::Shutdown();
    return 0;
}
