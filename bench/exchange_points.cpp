// Point lists in and out, each against the sqlite3 shell on the same data in
// the same run (the ratios are printed at the end):
//  - importing a 100,000-line grid list (line format 1) into a new job, against
//    the shell's .import of the same rows (every column of the point table)
//    into the point table (target: at most 1.5 times the shell);
//  - exporting 100,000 points as grid layout 1 and as the measured-point
//    report, against "sqlite3 -csv" selecting the columns each file shows from
//    the job database into a file (target: at most 1.0 times the shell).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "db/point_rows.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/job.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPoints = 100000;
double g_import = 0, g_importShell = 0;
double g_grid = 0, g_gridShell = 0;
double g_measured = 0, g_measuredShell = 0;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
void KeepBest(double& best, double seconds) {
    if (best == 0 || seconds < best) best = seconds;
}

class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/kvrtk-exchbench-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~ScratchFolder() { fs::remove_all(m_path); }
    std::string file(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

CDatumNew Utm50() {
    CDatumNew s;
    CDatumBase* utm = CDatumBase::pCreate(28);
    utm->Utm_Override = 1;
    utm->Utm_Zone = 50;
    utm->dScale = 0.9996;
    utm->dE0 = 500000;
    s.vSetDatumBase(utm);
    s.strName = L"WGS 84 / UTM zone 50N";
    return s;
}

// A new job in `folder` as the application makes one.
std::unique_ptr<CRTKDoc> NewJob(const std::string& path) {
    auto doc = std::make_unique<CRTKDoc>();
    if (!doc->DataBase_Open(CString::FromUtf8(path)) || !CJobDatabase::DataBase_Creat_Tables()) return nullptr;
    doc->SetPathName(CString::FromUtf8(path));
    doc->vInitialDoc();
    doc->vSetCurNewDatum(Utm50());
    return doc;
}

void WriteGridList(const std::string& path) {
    static const char* const kCodes[] = {"TREE", "FENCE", "KERB", "MH", "电杆", "EDGE OF ROAD"};
    std::ofstream out(path, std::ios::binary);
    char line[160];
    for (int i = 0; i < kPoints; ++i) {
        std::snprintf(line, sizeof line, "PT%06d,%s,%.3f,%.3f,%.3f\n", i, kCodes[i % 6], 3456789.0 + i * 0.731,
                      512345.0 + i * 0.419, 45.0 + (i % 97) * 0.0137);
        out << line;
    }
}

std::string CsvField(const std::string& v) {
    std::string out = "\"";
    for (char c : v) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

void BM_ImportGridList(benchmark::State& state) {
    ScratchFolder dir;
    WriteGridList(dir.file("list.csv"));
    for (auto _ : state) {
        fs::remove(dir.file("job.db"));
        auto doc = NewJob(dir.file("job.rpb"));
        if (!doc) {
            state.SkipWithError("job not created");
            break;
        }
        const auto start = Clock::now();
        const BOOL ok = doc->m_pGPSPoints->bGetPtFromFile(CString::FromUtf8(dir.file("list.csv")), 1, FALSE);
        const double seconds = Since(start);
        if (!ok || doc->m_pGPSPoints->GetSize(FALSE) != kPoints) state.SkipWithError("import incomplete");
        state.SetIterationTime(seconds);
        KeepBest(g_import, seconds);
        doc.reset();
        CJobDatabase::DataBase_Close();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ImportGridList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same lines as rows of the point table, through the shell's .import.
void BM_ShellImportReference(benchmark::State& state) {
    ScratchFolder dir;
    {
        WriteGridList(dir.file("list.csv"));
        std::ifstream in(dir.file("list.csv"), std::ios::binary);
        std::ofstream csv(dir.file("rows.csv"), std::ios::binary);
        std::string line;
        kvdb::PointValues values;
        for (int i = 0; std::getline(in, line); ++i) {
            CPointArray point = kvexchange::PointFromGridLine(CString::FromUtf8(line), 1);
            kvdb::vPointValues(point, values);
            csv << (i + 1) << ",1";
            for (const std::string& v : values) csv << ',' << CsvField(v);
            csv << '\n';
        }
    }
    for (auto _ : state) {
        const std::string db = dir.file("shell.db");
        fs::remove(db);
        {
            CJobDatabase doc;
            doc.DataBase_Open(CString::FromUtf8(dir.file("shell.rpb")));
            CJobDatabase::DataBase_Creat_Tables();
            CJobDatabase::DataBase_Close();
        }
        const std::string command = "sqlite3 '" + db + "' \".import --csv '" + dir.file("rows.csv") +
                                    "' Table_GpsPtArray_Point_Array\"";
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 shell failed");
        const double seconds = Since(start);
        CppSQLite3Connection check;
        check.open(db.c_str());
        if (check.queryScalar("select count(*) from Table_GpsPtArray_Point_Array") != kPoints)
            state.SkipWithError("shell import incomplete");
        state.SetIterationTime(seconds);
        KeepBest(g_importShell, seconds);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ShellImportReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A job of 100,000 measured points stored in grid form with every quality
// value, as a survey leaves the field.
struct ExportJob {
    ScratchFolder dir;
    std::unique_ptr<CRTKDoc> doc;
    ExportJob() {
        doc = NewJob(dir.file("job.rpb"));
        if (!doc) return;
        CJobDatabase::m_bTransaction = 0;
        g_JobDb.begin();
        for (int i = 0; i < kPoints; ++i) {
            CGPSPoint pos;
            pos.XYHSet(XYH(3456789.0 + i * 0.731, 512345.0 + i * 0.419, 45.0 + (i % 97) * 0.0137));
            pos.vSetError(0.008 + (i % 7) * 0.001, 0.009, 0.015);
            pos.vSetTime(2345, 345678900u + static_cast<unsigned>(i) * 1000u);
            pos.vSetPDOP(1.2f + (i % 9) * 0.1f);
            pos.vSetSatElev(static_cast<BYTE>(14 + i % 10), 10.0f);
            pos.vSetCount(static_cast<unsigned>(i % 20 + 1));
            wchar_t name[32];
            std::swprintf(name, 32, L"PT%06d", i);
            doc->m_pGPSPoints->bAddOnePt(CPointArray(pos, CPointArray::kTopo, name, L"TOPO"), nullptr, TRUE);
        }
        g_JobDb.commit();
        CJobDatabase::m_bTransaction = 1;
    }
    ~ExportJob() {
        doc.reset();
        CJobDatabase::DataBase_Close();
    }
};

ExportJob& Job() {
    static ExportJob job;
    return job;
}

template <class Export>
void RunExport(benchmark::State& state, Export write, double& best) {
    ExportJob& job = Job();
    if (!job.doc) {
        state.SkipWithError("job not created");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        write(*job.doc, job.dir);
        const double seconds = Since(start);
        state.SetIterationTime(seconds);
        KeepBest(best, seconds);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ExportGrid1(benchmark::State& state) {
    RunExport(state, [](CRTKDoc& doc, ScratchFolder& dir) {
        doc.m_pGPSPoints->vExportLocalPTFile(CString::FromUtf8(dir.file("grid.csv")), 1);
    }, g_grid);
}
BENCHMARK(BM_ExportGrid1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportMeasured(benchmark::State& state) {
    RunExport(state, [](CRTKDoc& doc, ScratchFolder& dir) {
        doc.m_pGPSPoints->bExportMeaPtFile(CString::FromUtf8(dir.file("measured.csv")), false);
    }, g_measured);
}
BENCHMARK(BM_ExportMeasured)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void ShellSelect(benchmark::State& state, const char* columns, double& best) {
    ExportJob& job = Job();
    const std::string command = "sqlite3 -csv '" + job.dir.file("job.db") + "' 'select " + columns +
                                " from Table_GpsPtArray_Point_Array' > '" + job.dir.file("shell.csv") + "'";
    for (auto _ : state) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 shell failed");
        const double seconds = Since(start);
        state.SetIterationTime(seconds);
        KeepBest(best, seconds);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ShellSelectGridColumns(benchmark::State& state) {
    ShellSelect(state, "Db_GpsPt_strName, Db_GpsPt_strCode, Db_GpsPt_dX, Db_GpsPt_dY, Db_GpsPt_dH", g_gridShell);
}
BENCHMARK(BM_ShellSelectGridColumns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShellSelectMeasuredColumns(benchmark::State& state) {
    ShellSelect(state,
                "Db_GpsPt_strName, Db_GpsPt_strCode, Db_GpsPt_dX, Db_GpsPt_dY, Db_GpsPt_dH, Db_GpsPt_pfEchoHeight, "
                "Db_GpsPt_pPtErrorX, Db_GpsPt_pPtErrorY, Db_GpsPt_pPtErrorH, Db_GpsPt_pfPDOP, Db_GpsPt_uSat, "
                "Db_GpsPt_fElev, Db_GpsPt_usGPSWeek, Db_GpsPt_ulMillisecs, Db_GpsPt_AntTypeHeigh, Db_GpsPt_nCount, "
                "Db_GpsPt_nPos_type, Db_GpsPt_fDiff",
                g_measuredShell);
}
BENCHMARK(BM_ShellSelectMeasuredColumns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void Ratio(const char* what, double ours, double shell, const char* reference, double target) {
    if (ours > 0 && shell > 0)
        std::printf("%s: %.3f s; %s: %.3f s; ratio %.2f (target <= %.1f)\n", what, ours, reference, shell,
                    ours / shell, target);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Wall-clock ratios on a shared machine mean little without its load.
    if (std::ifstream load("/proc/loadavg"); load) {
        std::string averages;
        std::getline(load, averages);
        std::printf("load average (1, 5, 15 min, runnable/threads, last pid): %s\n", averages.c_str());
    }
    Ratio("import 100000-line grid list", g_import, g_importShell, "sqlite3 shell .import of the same rows", 1.5);
    Ratio("export 100000 points as grid:1", g_grid, g_gridShell, "sqlite3 -csv of the same columns", 1.0);
    Ratio("export 100000 points as measured", g_measured, g_measuredShell, "sqlite3 -csv of the same columns", 1.0);
    return 0;
}
