// Point lists in and out, each against the sqlite3 shell on the same data in
// the same run (the ratios are printed at the end):
//  - importing a 100,000-line grid list (line format 1) into a new job, against
//    the shell's .import of the same rows (every column of the point table)
//    into the point table (target: at most 1.5 times the shell);
//  - exporting 100,000 points as grid layout 1 and as the measured-point
//    report in both forms, against "sqlite3 -csv" selecting the columns each
//    file shows from the job database into a file in the same folder (target:
//    at most 1.0 times the shell).
// Each export and its shell run take turns in the same iteration, so both see
// the same machine load; the best of the iterations counts. Wall-clock and
// processor time (ours: this process; the shell's: its child processes) are
// both reported, beside the machine's load. Our exports also make their file
// durable (written to a temporary file, synced, renamed, folder synced); the
// shell's output is left in the page cache.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/resource.h>

#include "db/point_rows.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/job.h"
#include "bench/machine_load.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPoints = 100000;

// The best wall-clock and processor seconds of one side of a comparison.
struct Best {
    double wall = 0, cpu = 0;
    void Keep(double w, double c) {
        if (wall == 0 || w < wall) wall = w;
        if (cpu == 0 || c < cpu) cpu = c;
    }
};
Best g_import, g_importShell;
Best g_grid, g_gridShell;
Best g_measured, g_measuredShell;
Best g_tabbed, g_tabbedShell;
long long g_gridBytes = 0, g_gridShellBytes = 0, g_measuredBytes = 0, g_measuredShellBytes = 0;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor seconds (user and system) of this process.
double OwnCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds of the child processes that have ended (the shell and sqlite3).
double ChildCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// Wall-clock and processor seconds of one run of `work`.
template <class Work>
void Measure(Work work, double (*cpuClock)(), double& wall, double& cpu) {
    const double cpu0 = cpuClock();
    const auto start = Clock::now();
    work();
    wall = Since(start);
    cpu = cpuClock() - cpu0;
}

long long CountLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    long long lines = 0;
    std::string line;
    while (std::getline(in, line)) ++lines;
    return lines;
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
        BOOL ok = FALSE;
        double wall = 0, cpu = 0;
        Measure([&] { ok = doc->m_pGPSPoints->bGetPtFromFile(CString::FromUtf8(dir.file("list.csv")), 1, FALSE); },
                OwnCpu, wall, cpu);
        if (!ok || doc->m_pGPSPoints->GetSize(FALSE) != kPoints) state.SkipWithError("import incomplete");
        state.SetIterationTime(wall);
        g_import.Keep(wall, cpu);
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
            for (const kvdb::DbValue& v : values) csv << ',' << CsvField(v.strText());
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
        int status = 0;
        double wall = 0, cpu = 0;
        Measure([&] { status = std::system(command.c_str()); }, ChildCpu, wall, cpu);
        if (status != 0) state.SkipWithError("sqlite3 shell failed");
        CppSQLite3Connection check;
        check.open(db.c_str());
        if (check.queryScalar("select count(*) from Table_GpsPtArray_Point_Array") != kPoints)
            state.SkipWithError("shell import incomplete");
        state.SetIterationTime(wall);
        g_importShell.Keep(wall, cpu);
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
            pos.vSetPDOP(1.2f + static_cast<float>(i % 9) * 0.1f);
            pos.vSetSatElev(static_cast<BYTE>(14 + i % 10), 10.0f);
            pos.vSetCount(static_cast<unsigned>(i % 20 + 1));
            wchar_t name[32];
            std::swprintf(name, 32, L"PT%06d", i);
            doc->m_pGPSPoints->bAddOnePt(CPointArray(pos, CPointArray::kTopo, name, L"TOPO"), nullptr, TRUE);
        }
        if (g_JobDb.commit() != 0) std::abort();  // a benchmark of an empty job measures nothing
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

// The stored columns that each file shows, as the shell selects them.
constexpr const char* kGridColumns = "Db_GpsPt_strName, Db_GpsPt_strCode, Db_GpsPt_dX, Db_GpsPt_dY, Db_GpsPt_dH";
constexpr const char* kTabbedColumns =
    "Db_GpsPt_strName, Db_GpsPt_strCode, Db_GpsPt_dX, Db_GpsPt_dY, Db_GpsPt_dH, Db_GpsPt_pfEchoHeight, "
    "Db_GpsPt_pPtErrorX, Db_GpsPt_pPtErrorY, Db_GpsPt_pPtErrorH, Db_GpsPt_pfPDOP, Db_GpsPt_uSat, Db_GpsPt_fElev, "
    "Db_GpsPt_usGPSWeek, Db_GpsPt_ulMillisecs, Db_GpsPt_AntTypeHeigh";
const std::string kMeasuredColumns =
    std::string(kTabbedColumns) + ", Db_GpsPt_nCount, Db_GpsPt_nPos_type, Db_GpsPt_fDiff";

struct Comparison {
    Best& ours;
    Best& shell;
    long long* ourBytes;
    long long* shellBytes;
};

// Runs our export into `file` and the shell's selection of `columns` into
// shell.csv in the same folder, in turns (the first of the two alternates).
// The first iteration checks that both files hold one line per point (ours
// below its header line when it has one).
template <class Export>
void RunExport(benchmark::State& state, Export write, const char* file, const std::string& columns, int headerLines,
               Comparison result) {
    ExportJob& job = Job();
    if (!job.doc) {
        state.SkipWithError("job not created");
        return;
    }
    const std::string ours = job.dir.file(file);
    const std::string shellOut = job.dir.file("shell.csv");
    const std::string command = "sqlite3 -csv '" + job.dir.file("job.db") + "' 'select " + columns +
                                " from Table_GpsPtArray_Point_Array' > '" + shellOut + "'";
    double shellWall = 0;
    int iteration = 0;
    for (auto _ : state) {
        double wall = 0, cpu = 0, sWall = 0, sCpu = 0;
        int status = 0;
        bool written = false;
        auto runOurs = [&] { Measure([&] { written = write(*job.doc, ours); }, OwnCpu, wall, cpu); };
        auto runShell = [&] { Measure([&] { status = std::system(command.c_str()); }, ChildCpu, sWall, sCpu); };
        if (iteration++ % 2 == 0) {
            runOurs();
            runShell();
        } else {
            runShell();
            runOurs();
        }
        if (!written) state.SkipWithError("export failed");
        if (status != 0) state.SkipWithError("sqlite3 shell failed");
        if (iteration == 1) {
            const long long ourLines = CountLines(ours) - headerLines, shellLines = CountLines(shellOut);
            if (ourLines != kPoints || shellLines != kPoints) state.SkipWithError("row counts differ");
            if (result.ourBytes) *result.ourBytes = static_cast<long long>(fs::file_size(ours));
            if (result.shellBytes) *result.shellBytes = static_cast<long long>(fs::file_size(shellOut));
        }
        state.SetIterationTime(wall);
        result.ours.Keep(wall, cpu);
        result.shell.Keep(sWall, sCpu);
        shellWall = result.shell.wall;
    }
    state.counters["shell_best_ms"] = shellWall * 1000;
    state.counters["cpu_best_ms"] = result.ours.cpu * 1000;
    state.counters["shell_cpu_best_ms"] = result.shell.cpu * 1000;
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ExportGrid1(benchmark::State& state) {
    RunExport(state,
              [](CRTKDoc& doc, const std::string& path) {
                  doc.m_pGPSPoints->vExportLocalPTFile(CString::FromUtf8(path), 1);
                  return true;
              },
              "grid.csv", kGridColumns, 0, {g_grid, g_gridShell, &g_gridBytes, &g_gridShellBytes});
}
BENCHMARK(BM_ExportGrid1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExportMeasured(benchmark::State& state) {
    RunExport(state,
              [](CRTKDoc& doc, const std::string& path) {
                  return doc.m_pGPSPoints->bExportMeaPtFile(CString::FromUtf8(path), false) != FALSE;
              },
              "measured.csv", kMeasuredColumns, 1,
              {g_measured, g_measuredShell, &g_measuredBytes, &g_measuredShellBytes});
}
BENCHMARK(BM_ExportMeasured)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExportMeasuredTabbed(benchmark::State& state) {
    RunExport(state,
              [](CRTKDoc& doc, const std::string& path) {
                  return doc.m_pGPSPoints->bExportMeaPtFile(CString::FromUtf8(path), true) != FALSE;
              },
              "measured_tab.csv", kTabbedColumns, 1, {g_tabbed, g_tabbedShell, nullptr, nullptr});
}
BENCHMARK(BM_ExportMeasuredTabbed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void Ratio(const char* what, const Best& ours, const Best& shell, const char* reference, double target) {
    if (ours.wall > 0 && shell.wall > 0)
        std::printf("%s: %.3f s (cpu %.3f s); %s: %.3f s (cpu %.3f s); ratio %.2f (cpu %.2f; target <= %.1f)\n", what,
                    ours.wall, ours.cpu, reference, shell.wall, shell.cpu, ours.wall / shell.wall,
                    shell.cpu > 0 ? ours.cpu / shell.cpu : 0.0, target);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Wall-clock ratios on a shared machine mean little without its load.
    if (const std::string load = kvbench::strMachineLoad(); !load.empty())
        std::printf("load average (1, 5, 15 min, runnable/threads, last pid): %s\n", load.c_str());
    Ratio("import 100000-line grid list", g_import, g_importShell, "sqlite3 shell .import of the same rows", 1.5);
    Ratio("export 100000 points as grid:1", g_grid, g_gridShell, "sqlite3 -csv of the same columns", 1.0);
    Ratio("export 100000 points as measured", g_measured, g_measuredShell, "sqlite3 -csv of the same columns", 1.0);
    Ratio("export 100000 points as measured-tab", g_tabbed, g_tabbedShell, "sqlite3 -csv of the same columns", 1.0);
    if (g_gridBytes > 0 && g_measuredBytes > 0)
        std::printf("bytes written: grid:1 %lld (shell %lld), measured %lld (shell %lld)\n", g_gridBytes,
                    g_gridShellBytes, g_measuredBytes, g_measuredShellBytes);
    return 0;
}
