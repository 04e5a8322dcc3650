// The kvrtk commands on a job of one million points, each run as a user runs
// it (a separate process), against the sqlite3 shell counting the same rows
// in the same run: `kvrtk info`, `kvrtk convert` of one line and `kvrtk
// add-point` need no point in memory and must cost about what opening the
// database and counting costs, not what loading a million points costs. Wall time and the child's peak
// memory are reported.
//
// The job is made with `kvrtk new` and `kvrtk add-point`; its point row is
// then copied a million times inside the database by SQL (different names),
// which is how a job of that size looks to the commands.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kPoints = 1'000'000;

std::string KvrtkBinary() {
    if (const char* bin = std::getenv("KVRTK_BIN")) return bin;
    // build/<tree>/bench/bench_commands -> build/<tree>/tools/kvrtk/kvrtk
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/kvrtk/kvrtk").string();
}

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    int status = -1;
};

// Runs a shell command line; wall time and the peak resident memory of the
// processes it started.
Run RunShell(const std::string& command) {
    Run r;
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.peakKiB = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class MillionPointJob {
public:
    MillionPointJob() {
        char pattern[] = "/tmp/kvrtk-bench-XXXXXX";
        m_folder = mkdtemp(pattern) ? pattern : "/tmp";
        m_job = m_folder + "/big.rpb";
        m_db = m_folder + "/big.db";
        const std::string kvrtk = "KVRTK_HOME='" + m_folder + "' '" + KvrtkBinary() + "' ";
        if (RunShell(kvrtk + "new '" + m_job + "' --system UTM50N >/dev/null").status != 0 ||
            RunShell(kvrtk + "add-point '" + m_job + "' P0 3300000 500000 10 >/dev/null").status != 0) {
            std::fprintf(stderr, "cannot make the job with %s\n", KvrtkBinary().c_str());
            std::exit(1);
        }
        Multiply();
    }
    ~MillionPointJob() {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    const std::string& job() const { return m_job; }
    const std::string& db() const { return m_db; }
    const std::string& folder() const { return m_folder; }

private:
    // Copies the one point row kPoints - 1 times with the names P1, P2, ...
    void Multiply() {
        sqlite3* db = nullptr;
        sqlite3_open(m_db.c_str(), &db);
        std::vector<std::string> columns;
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(db, "pragma table_info(Table_GpsPtArray_Point_Array)", -1, &info, nullptr);
        while (sqlite3_step(info) == SQLITE_ROW) columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
        sqlite3_finalize(info);
        std::string names, values;
        for (const std::string& c : columns) {
            if (c == "Db_GpsPt_AutoIndex") continue;
            names += (names.empty() ? "" : ",") + c;
            values += (values.empty() ? "" : ",") + (c == "Db_GpsPt_strName" ? std::string("'P' || n") : "t." + c);
        }
        const std::string sql = "begin; with recursive c(n) as (select 1 union all select n + 1 from c where n < " +
                                std::to_string(kPoints - 1) + ") insert into Table_GpsPtArray_Point_Array (" + names +
                                ") select " + values + " from c, (select * from Table_GpsPtArray_Point_Array limit 1) t; commit;";
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "cannot fill the job: %s\n", error ? error : "?");
            std::exit(1);
        }
        sqlite3_close(db);
    }

    std::string m_folder, m_job, m_db;
};

MillionPointJob& Job() {
    static MillionPointJob job;
    return job;
}

void Report(benchmark::State& state, const Run& r) {
    state.SetIterationTime(r.seconds);
    state.counters["peak_MiB"] = static_cast<double>(r.peakKiB) / 1024.0;
    if (r.status != 0) state.SkipWithError("the command failed");
}

std::string Kvrtk(const std::string& args) {
    return "KVRTK_HOME='" + Job().folder() + "' '" + KvrtkBinary() + "' " + args;
}

void BM_Sqlite3ShellCount(benchmark::State& state) {
    for (auto _ : state)
        Report(state, RunShell("sqlite3 '" + Job().db() + "' 'select count(*) from Table_GpsPtArray_Point_Array' >/dev/null"));
}

void BM_KvrtkInfo(benchmark::State& state) {
    for (auto _ : state) Report(state, RunShell(Kvrtk("info '" + Job().job() + "' >/dev/null")));
}

void BM_KvrtkConvertOneLine(benchmark::State& state) {
    for (auto _ : state)
        Report(state, RunShell("echo '30 117 10' | " + Kvrtk("convert '" + Job().job() + "' >/dev/null")));
}

void BM_KvrtkList(benchmark::State& state) {
    for (auto _ : state) Report(state, RunShell(Kvrtk("list '" + Job().job() + "' >/dev/null")));
}

// add-point finds a same-named record through the index and writes one row:
// a new name, and the name of a point in the middle of the job (replaced).
void BM_KvrtkAddPointNew(benchmark::State& state) {
    int n = 0;
    for (auto _ : state)
        Report(state, RunShell(Kvrtk("add-point '" + Job().job() + "' NEW" + std::to_string(++n) +
                                     " 3300001 500001 11 >/dev/null")));
}

void BM_KvrtkAddPointReplace(benchmark::State& state) {
    for (auto _ : state)
        Report(state, RunShell(Kvrtk("add-point '" + Job().job() + "' p500000 3300002 500002 12 >/dev/null")));
}

void BM_KvrtkAddStakePoint(benchmark::State& state) {
    for (auto _ : state)
        Report(state, RunShell(Kvrtk("add-point '" + Job().job() + "' K1 3300003 500003 13 --stake >/dev/null")));
}

BENCHMARK(BM_Sqlite3ShellCount)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvrtkInfo)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvrtkConvertOneLine)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvrtkList)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Last: they change the job.
BENCHMARK(BM_KvrtkAddPointNew)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvrtkAddPointReplace)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvrtkAddStakePoint)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Job();  // made before the first measurement
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
