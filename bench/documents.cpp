// The job documents at scale: a job of 100,000 surveyed points written as KML
// and as a DXF drawing. The outside reference is GDAL's ogr2ogr converting a
// CSV of the same points (longitude, latitude and height for KML; east,
// north and height for DXF) in the same run; the target is at most half of
// ogr2ogr's time. ogr2ogr's time includes its start-up, as a surveyor who
// converts the same points with it would see.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/manual_timing.h"
#include "bench/scratch_job.h"
#include "kvrtk/job.h"
#include "kvrtk/model.h"

namespace {

namespace fs = std::filesystem;
using kvbench::Clock;
using kvbench::Record;
using kvbench::Seconds;
using kvbench::Times;
constexpr int kPoints = 100'000;
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// One job of kPoints measured points in a scratch folder, with the CSV
// files of the same points for ogr2ogr; made once for all benchmarks.
class BenchJob {
public:
    static BenchJob& Get() {
        static BenchJob job;
        return job;
    }
    CRTKDoc& doc() { return m_job.doc(); }
    std::string file(const std::string& name) const { return m_job.file(name); }

private:
    BenchJob() {
        CDatumNew utm;
        CDatumBase* tm = CDatumBase::pCreate(28);
        tm->Hemisphere = 'N';
        tm->Utm_Override = 1;
        tm->Utm_Zone = 50;
        tm->dOLon = 117 * kDeg;
        tm->dScale = 0.9996;
        tm->dE0 = 500000;
        utm.vSetDatumBase(tm);
        utm.strName = L"UTM 50N";
        m_job.doc().vSetCurNewDatum(utm);

        FILE* kml = std::fopen(file("points_wgs84.csv").c_str(), "w");
        FILE* dxf = std::fopen(file("points_grid.csv").c_str(), "w");
        std::fprintf(kml, "name,lon,lat,h\n");
        std::fprintf(dxf, "name,east,north,h\n");
        CJobDatabase::m_bTransaction = 0;
        CJobDatabase::DataBase_BeginTransaction();
        CGPSPoint pos;
        for (int i = 0; i < kPoints; ++i) {
            const double lat = 22.30 + (i / 400) * 1e-5, lon = 114.17 + (i % 400) * 1e-5, h = 10.0 + (i % 50) * 0.1;
            pos.BLH84Set(BLH(lat * kDeg, lon * kDeg, h));
            CString name;
            name.Format(L"PT%06d", i);
            CPointArray point(pos, CPointArray::kTopo, name, L"TOPO");
            m_job.doc().m_pGPSPoints->bAddOnePt(point, nullptr, TRUE);
            const XYH g = point.m_GPSPoint.XYHGet();
            std::fprintf(kml, "PT%06d,%.10f,%.10f,%.3f\n", i, lon, lat, h);
            std::fprintf(dxf, "PT%06d,%.4f,%.4f,%.3f\n", i, g.y, g.x, g.h);
        }
        if (!CJobDatabase::DataBase_CommitTransaction()) std::abort();  // an empty job measures nothing
        CJobDatabase::m_bTransaction = 1;
        std::fclose(kml);
        std::fclose(dxf);
    }
    kvbench::ScratchJob m_job{"documents"};
};

void BM_KvRtkKml(benchmark::State& state) {
    BenchJob& job = BenchJob::Get();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!job.doc().bExportKmlFile(CString::FromUtf8(job.file("out.kml")))) state.SkipWithError("KML failed");
        Record(state, "kml", Seconds(t0, Clock::now()));
    }
}

void BM_KvRtkDxf(benchmark::State& state) {
    BenchJob& job = BenchJob::Get();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!job.doc().bExportDxfFile(CString::FromUtf8(job.file("out.dxf")))) state.SkipWithError("DXF failed");
        Record(state, "dxf", Seconds(t0, Clock::now()));
    }
}

void Ogr2Ogr(benchmark::State& state, const char* key, const std::string& out, const std::string& command) {
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(out, ec);  // a fresh output each time, as the exports replace theirs
        const auto t0 = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("ogr2ogr failed");
        Record(state, key, Seconds(t0, Clock::now()));
    }
}

void BM_Ogr2OgrKml(benchmark::State& state) {
    BenchJob& job = BenchJob::Get();
    Ogr2Ogr(state, "ogr2ogr kml", job.file("ref.kml"),
            "ogr2ogr -f KML '" + job.file("ref.kml") + "' '" + job.file("points_wgs84.csv") +
                "' -oo X_POSSIBLE_NAMES=lon -oo Y_POSSIBLE_NAMES=lat -oo Z_POSSIBLE_NAMES=h -a_srs EPSG:4326 "
                "-nln points >/dev/null 2>&1");
}

void BM_Ogr2OgrDxf(benchmark::State& state) {
    BenchJob& job = BenchJob::Get();
    Ogr2Ogr(state, "ogr2ogr dxf", job.file("ref.dxf"),
            "ogr2ogr -f DXF '" + job.file("ref.dxf") + "' '" + job.file("points_grid.csv") +
                "' -oo X_POSSIBLE_NAMES=east -oo Y_POSSIBLE_NAMES=north -oo Z_POSSIBLE_NAMES=h >/dev/null 2>&1");
}

constexpr auto Runs = kvbench::ThreeManualRuns;
BENCHMARK(BM_KvRtkKml)->Apply(Runs);
BENCHMARK(BM_Ogr2OgrKml)->Apply(Runs);
BENCHMARK(BM_KvRtkDxf)->Apply(Runs);
BENCHMARK(BM_Ogr2OgrDxf)->Apply(Runs);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::map<std::string, double>& t = Times();
    for (const char* kind : {"kml", "dxf"}) {
        const double ours = t[kind], reference = t[std::string("ogr2ogr ") + kind];
        if (ours > 0 && reference > 0)
            std::printf("%s, %d points: KvRtk %.0f ms, ogr2ogr %.0f ms, ratio %.2f (target <= 0.50)\n", kind, kPoints,
                        ours * 1e3, reference * 1e3, ours / reference);
    }
    return 0;
}
