// Point library at scale: n points added by name (always flag FALSE, so each
// add first looks for a point of the same name) inside one transaction on a
// job database on disk, then every point looked up by name again. The time
// per point must stay flat as n grows (at one million at most twice the time
// at ten thousand). The outside reference is SQLite itself: the same number
// of rows of the same width inserted with a prepared statement in one
// transaction, the floor under any library that mirrors every point into a
// database row.
#include <cstdlib>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <malloc.h>
#include <string>

#include "kvrtk/model.h"
#include "kvrtk/job_database.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Result {
    double addSeconds = 0;
    double findSeconds = 0;
    double referenceSeconds = 0;
    double cpuSeconds = 0;  // processor time of add and find together
};
std::map<int, Result>& Results() {
    static std::map<int, Result> results;
    return results;
}

// A fresh folder for one job database; removed afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* tag) {
        char pattern[] = "/tmp/kvrtk-bench-XXXXXX";
        m_path = mkdtemp(pattern) ? pattern : "/tmp";
        m_path += "/";
        m_path += tag;
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(fs::path(m_path).parent_path(), ec);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

CString Name(int i) {
    CString name;
    name.Format(L"PT%07d", i);
    return name;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_AddThenFind(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ScratchFolder folder("job.rpb");
        CJobDatabase db;
        db.DataBase_Open(CString::FromUtf8(folder.path()));
        CJobDatabase::DataBase_Creat_Tables();
        IPointRowStore* old = kvInstallJobDbRowStore(true);
        {
            CGPSPoints lib;
            CPointArray point;
            point.m_GPSPoint.XYHSet(XYH(3'400'000.0, 500'000.0, 12.5));
            point.m_strCode = CString(L"CODE");

            const std::clock_t c0 = std::clock();
            const auto t0 = Clock::now();
            CJobDatabase::m_bTransaction = 0;
            g_JobDb.begin();
            for (int i = 0; i < n; ++i) {
                point.m_strName = Name(i);
                lib.bAddOnePt(point, nullptr, FALSE);
            }
            if (g_JobDb.commit() != 0) std::abort();  // a benchmark of an empty job measures nothing
            CJobDatabase::m_bTransaction = 1;
            const auto t1 = Clock::now();
            int found = 0;
            for (int i = 0; i < n; ++i) found += lib.pGetPoint(Name(i), CString()) != nullptr;
            const auto t2 = Clock::now();
            const std::clock_t c2 = std::clock();
            if (found != n) state.SkipWithError("a point was not found");

            Result& r = Results()[n];
            r.addSeconds = Seconds(t0, t1);
            r.findSeconds = Seconds(t1, t2);
            r.cpuSeconds = double(c2 - c0) / CLOCKS_PER_SEC;
            state.SetIterationTime(Seconds(t0, t2));
            state.counters["add_pts_per_s"] = n / r.addSeconds;
            state.counters["find_pts_per_s"] = n / r.findSeconds;
        }
        kvSetPointRowStore(old);
        CJobDatabase::DataBase_Close();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// SQLite alone: n rows of 36 columns (texts and numbers as the point rows
// carry them) through one prepared insert in one transaction.
void BM_SqliteReference(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ScratchFolder folder("reference.db");
        sqlite3* db = nullptr;
        sqlite3_open(folder.path().c_str(), &db);
        std::string create = "create table t (id integer primary key";
        std::string insert = "insert into t values (NULL";
        for (int c = 0; c < 35; ++c) {
            create += ", c" + std::to_string(c) + " text";
            insert += ", ?";
        }
        sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr);
        const auto t0 = Clock::now();
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        char name[32];
        for (int i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, "PT%07d", i);
            sqlite3_bind_text(stmt, 1, "1", -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, name, -1, SQLITE_TRANSIENT);
            for (int c = 3; c <= 35; ++c) sqlite3_bind_text(stmt, c, "3400000.00000000000000", -1, SQLITE_STATIC);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        const auto t1 = Clock::now();
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        Results()[n].referenceSeconds = Seconds(t0, t1);
        state.SetIterationTime(Seconds(t0, t1));
        state.counters["rows_per_s"] = n / Seconds(t0, t1);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

std::map<int, double>& RemovalSeconds() {
    static std::map<int, double> seconds;
    return seconds;
}

// A row store that keeps nothing: the point library alone is measured.
class NoRows : public IPointRowStore {
public:
    bool bAddPoint(int, CPointArray&) override { return true; }
    bool bReplacePoint(int, CPointArray&, CPointArray&) override { return true; }
    bool bUpdateShift(int, const CRefPt&) override { return true; }
};

// Heap bytes that one point held in the point library costs: n points added
// without a database, the heap in use (glibc's count of small blocks plus the
// large blocks it maps on their own, such as the arrays of a big index)
// before and after.
size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_MemoryPerPoint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    NoRows noRows;
    for (auto _ : state) {
        IPointRowStore* old = kvSetPointRowStore(&noRows);
        const size_t before = HeapInUse();
        {
            CGPSPoints lib;
            CPointArray point;
            point.m_GPSPoint.XYHSet(XYH(3'400'000.0, 500'000.0, 12.5));
            point.m_strCode = CString(L"CODE");
            for (int i = 0; i < n; ++i) {
                point.m_strName = Name(i);
                lib.bAddOnePt(point, nullptr, TRUE);
            }
            const size_t after = HeapInUse();
            if (lib.GetSize(FALSE) != n) state.SkipWithError("the points were not all added");
            state.counters["bytes_per_point"] = double(after - before) / n;
            state.counters["sizeof_CPointArray"] = sizeof(CPointArray);
        }
        kvSetPointRowStore(old);
    }
}

// Replacing and removing single points in a library of n points, each in
// its own transaction as the survey screens do. The library's own part is
// O(1) on average; what grows with n is measured here as a whole, database
// included.
void BM_ReplaceAndRemove(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kOps = 200;
    for (auto _ : state) {
        ScratchFolder folder("job.rpb");
        CJobDatabase db;
        db.DataBase_Open(CString::FromUtf8(folder.path()));
        CJobDatabase::DataBase_Creat_Tables();
        IPointRowStore* old = kvInstallJobDbRowStore(true);
        {
            CGPSPoints lib;
            CPointArray point;
            point.m_GPSPoint.XYHSet(XYH(3'400'000.0, 500'000.0, 12.5));
            CJobDatabase::m_bTransaction = 0;
            g_JobDb.begin();
            for (int i = 0; i < n; ++i) {
                point.m_strName = Name(i);
                lib.bAddOnePt(point, nullptr, FALSE);
            }
            if (g_JobDb.commit() != 0) std::abort();  // a benchmark of an empty job measures nothing
            CJobDatabase::m_bTransaction = 1;

            const int step = n / kOps;
            const auto t0 = Clock::now();
            for (int k = 0; k < kOps; ++k) {
                point.m_strName = Name(k * step);
                point.m_GPSPoint.XYHSet(XYH(1, 2, 3));
                lib.bAddOnePt(point, nullptr, FALSE);  // replaces
            }
            const auto t1 = Clock::now();
            for (int k = 0; k < kOps; ++k) lib.bRemoveOnePoint(Name(k * step + 1), CString());
            const auto t2 = Clock::now();
            state.SetIterationTime(Seconds(t0, t2));
            state.counters["replace_us"] = 1e6 * Seconds(t0, t1) / kOps;
            state.counters["remove_us"] = 1e6 * Seconds(t1, t2) / kOps;
            RemovalSeconds()[n] = Seconds(t1, t2) / kOps;
        }
        kvSetPointRowStore(old);
        CJobDatabase::DataBase_Close();
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {10'000, 100'000, 1'000'000}) b->Arg(n);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AddThenFind)->Apply(Sizes);
BENCHMARK(BM_SqliteReference)->Apply(Sizes);
BENCHMARK(BM_ReplaceAndRemove)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPerPoint)->Arg(100'000)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto& results = Results();
    std::printf("\n%10s %14s %14s %14s %12s %12s %10s\n", "points", "add pts/s", "find pts/s", "total pts/s",
                "us/point", "cpu us/pt", "vs SQLite");
    for (const auto& [n, r] : results) {
        const double total = r.addSeconds + r.findSeconds;
        if (total <= 0) continue;
        std::printf("%10d %14.0f %14.0f %14.0f %12.3f %12.3f %9.2fx\n", n, n / r.addSeconds, n / r.findSeconds,
                    n / total, 1e6 * total / n, 1e6 * r.cpuSeconds / n,
                    r.referenceSeconds > 0 ? r.addSeconds / r.referenceSeconds : 0.0);
    }
    auto small = results.find(10'000), large = results.find(1'000'000);
    if (small != results.end() && large != results.end() && small->second.addSeconds > 0) {
        const auto perPoint = [](int n, const Result& r) { return (r.addSeconds + r.findSeconds) / n; };
        const double ratio = perPoint(1'000'000, large->second) / perPoint(10'000, small->second);
        const double cpuRatio = (large->second.cpuSeconds / 1'000'000) / (small->second.cpuSeconds / 10'000);
        std::printf("time per point, 1,000,000 vs 10,000: %.2f wall, %.2f processor (target at most 2.00)\n", ratio,
                    cpuRatio);
    }
    const auto& removal = RemovalSeconds();
    auto r10k = removal.find(10'000), r1m = removal.find(1'000'000);
    if (r10k != removal.end() && r1m != removal.end() && r10k->second > 0)
        std::printf("removal of one point, 1,000,000 vs 10,000: %.2f (%.0f us vs %.0f us; target at most 2.00)\n",
                    r1m->second / r10k->second, 1e6 * r1m->second, 1e6 * r10k->second);
    return 0;
}
