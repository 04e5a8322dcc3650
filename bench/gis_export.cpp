// GeoPackage export at scale: a job of 100,000 measured points (every
// attribute: precision, time, PDOP, satellites) written as a GeoPackage,
// against GDAL's ogr2ogr converting a CSV of the same points with the same
// attribute columns into a GeoPackage in the same run. The target is at most
// ogr2ogr's time (ratio <= 1.0). ogr2ogr's time includes its start-up, as a
// surveyor converting the points with it would see.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/machine_load.h"
#include "kvrtk/exchange/gis_export.h"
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
        EpsgImport info;
        CDatumNew utm;
        std::string error;
        if (!bSystemFromEpsg(32650, false, utm, info, error)) std::fprintf(stderr, "%s\n", error.c_str());
        m_job.doc().vSetCurNewDatum(utm);

        FILE* csv = std::fopen(file("points.csv").c_str(), "w");
        std::fprintf(csv, "name,code,point_type,point_type_text,north,east,height,latitude,longitude,"
                          "ellipsoidal_height,sigma_north,sigma_east,sigma_height,pdop,satellites,solution,"
                          "diff_age,observed_utc,antenna_height,base_station\n");
        CJobDatabase::m_bTransaction = 0;
        CJobDatabase::DataBase_BeginTransaction();
        for (int i = 0; i < kPoints; ++i) {
            const double lat = 22.30 + (i / 400) * 1e-5, lon = 117.17 + (i % 400) * 1e-5, h = 10.0 + (i % 50) * 0.1;
            CGPSPoint pos;
            pos.BLH84Set(BLH(lat * kDeg, lon * kDeg, h));
            pos.vSetError(0.011, 0.012, 0.021);
            pos.vSetTime(2447, 123456789u + static_cast<DWORD>(i) * 1000u);
            pos.vSetPDOP(1.7f);
            pos.vSetSatElev(21, 10.0f);
            pos.vSetPosType(4);
            pos.vSetDiffDelay(1.5f);
            CString name;
            name.Format(L"PT%06d", i);
            CPointArray point(pos, CPointArray::kTopo, name, L"TOPO");
            m_job.doc().m_pGPSPoints->bAddOnePt(point, nullptr, TRUE);
            const XYH g = point.m_GPSPoint.XYHGet();
            std::fprintf(csv, "PT%06d,TOPO,0,Topo point,%.4f,%.4f,%.4f,%.11f,%.11f,%.4f,0.011,0.012,0.021,1.7,21,4,1.5,"
                              "2026-11-30T10:17:18.789Z,0,\n",
                         i, g.x, g.y, g.h, lat, lon, h);
        }
        if (!CJobDatabase::DataBase_CommitTransaction()) std::abort();  // an empty job measures nothing
        CJobDatabase::m_bTransaction = 1;
        std::fclose(csv);
    }
    kvbench::ScratchJob m_job{"gis"};
};

void BM_KvRtkGeoPackage(benchmark::State& state) {
    BenchJob& job = BenchJob::Get();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::string error;
        if (!kvexchange::bExportGis(job.doc(), CString::FromUtf8(job.file("out.gpkg")),
                                    kvexchange::GisFormat::GeoPackage, error))
            state.SkipWithError(error.c_str());
        Record(state, "kvrtk", Seconds(t0, Clock::now()));
    }
}

void BM_Ogr2OgrGeoPackage(benchmark::State& state) {
    BenchJob& job = BenchJob::Get();
    const std::string out = job.file("ref.gpkg");
    const std::string command =
        "ogr2ogr -f GPKG '" + out + "' '" + job.file("points.csv") +
        "' -oo X_POSSIBLE_NAMES=east -oo Y_POSSIBLE_NAMES=north -oo Z_POSSIBLE_NAMES=height -oo AUTODETECT_TYPE=YES "
        "-a_srs EPSG:32650 -nln points >/dev/null 2>&1";
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(out, ec);  // a fresh output each time, as the export replaces its file
        const auto t0 = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("ogr2ogr failed");
        Record(state, "ogr2ogr", Seconds(t0, Clock::now()));
    }
}

constexpr auto Runs = kvbench::ThreeManualRuns;
BENCHMARK(BM_KvRtkGeoPackage)->Apply(Runs);
BENCHMARK(BM_Ogr2OgrGeoPackage)->Apply(Runs);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ours = Times()["kvrtk"], reference = Times()["ogr2ogr"];
    if (ours > 0 && reference > 0)
        std::printf("GeoPackage, %d points: KvRtk %.0f ms, ogr2ogr %.0f ms, ratio %.2f (target <= 1.00); load %s\n",
                    kPoints, ours * 1e3, reference * 1e3, ours / reference, kvbench::strMachineLoad().c_str());
    return 0;
}
