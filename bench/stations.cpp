// Point library at many reference stations: network RTK changes the station
// often, so a job may hold one point group per point. Two measurements at
// 1,000, 10,000 and 100,000 stations, each on a job database on disk:
//   add  - n points, each with a station of its own, through bAddOnePt in one
//          transaction (each opens a group: a base row, a base point and the
//          point);
//   read - the text form of such a library read back with bReadFile into a
//          fresh library and database (one transaction, as the reader runs).
// The time per point must stay flat as n grows: at 100,000 at most 1.5 times
// that at 1,000. The outside reference is SQLite itself: the same rows (one
// base row and two point rows per station, of the tables' widths) inserted
// through prepared statements in one transaction, the floor under any library
// that mirrors every point into database rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/model.h"
#include "kvrtk/job_database.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Result {
    double addSeconds = 0;
    double readSeconds = 0;
    double referenceSeconds = 0;
};
std::map<int, Result>& Results() {
    static std::map<int, Result> results;
    return results;
}

// A fresh folder, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/kvrtk-bench-XXXXXX";
        m_path = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string file(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A job database open in `folder` with its tables and the database row store.
class OpenJob {
public:
    OpenJob(const ScratchFolder& folder, const char* name) {
        CJobDatabase db;
        db.DataBase_Open(CString::FromUtf8(folder.file(name)));
        CJobDatabase::DataBase_Creat_Tables();
        m_old = kvInstallJobDbRowStore(true);
    }
    ~OpenJob() {
        kvSetPointRowStore(m_old);
        CJobDatabase::DataBase_Close();
    }
    OpenJob(const OpenJob&) = delete;
    OpenJob& operator=(const OpenJob&) = delete;

private:
    IPointRowStore* m_old = nullptr;
};

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Station i, one metre east of station i - 1 in Earth-centred terms.
CRefPt Station(int i) {
    CRefPt ref;
    ref.m_xyzGPSBase = XYZ(-2'148'000.0 + i, 4'426'000.0, 4'044'000.0);
    ref.m_strBaseID.Format(L"VRS%06d", i);
    return ref;
}

// n points, each with its own station, added in one transaction.
void AddStations(CGPSPoints& lib, int n) {
    CPointArray point;
    point.m_GPSPoint.XYHSet(XYH(3'400'000.0, 500'000.0, 12.5));
    point.m_strCode = CString(L"CODE");
    CJobDatabase::m_bTransaction = 0;
    g_JobDb.begin();
    for (int i = 0; i < n; ++i) {
        point.m_strName.Format(L"PT%07d", i);
        CRefPt ref = Station(i);
        lib.bAddOnePt(point, &ref, FALSE);
    }
    if (g_JobDb.commit() != 0) std::abort();  // a benchmark of an empty job measures nothing
    CJobDatabase::m_bTransaction = 1;
}

void BM_AddStations(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ScratchFolder folder;
        OpenJob job(folder, "job.rpb");
        CGPSPoints lib;
        const auto t0 = Clock::now();
        AddStations(lib, n);
        const auto t1 = Clock::now();
        if (lib.GetGroupCount() != n + 1) state.SkipWithError("a station did not open its group");
        Results()[n].addSeconds = Seconds(t0, t1);
        state.SetIterationTime(Seconds(t0, t1));
        state.counters["us_per_point"] = 1e6 * Seconds(t0, t1) / n;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ReadStations(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ScratchFolder folder;
        const std::string text = folder.file("points.txt");
        {
            OpenJob job(folder, "source.rpb");
            CGPSPoints lib;
            AddStations(lib, n);
            CStdioFileCe out;
            out.Open(CString::FromUtf8(text).GetString(), "wt");
            lib.vWriteFile(out);
            out.Close();
        }
        OpenJob job(folder, "job.rpb");
        CGPSPoints lib;
        CStdioFileCe in;
        in.Open(CString::FromUtf8(text).GetString(), "rt");
        const auto t0 = Clock::now();
        const BOOL ok = lib.bReadFile(in);
        const auto t1 = Clock::now();
        if (!ok || lib.GetGroupCount() != n + 1) state.SkipWithError("the text form did not read back");
        Results()[n].readSeconds = Seconds(t0, t1);
        state.SetIterationTime(Seconds(t0, t1));
        state.counters["us_per_point"] = 1e6 * Seconds(t0, t1) / n;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// SQLite alone: per station one base row of 20 columns and two point rows of
// 36 columns, through prepared inserts in one transaction.
void BM_SqliteReference(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ScratchFolder folder;
        sqlite3* db = nullptr;
        sqlite3_open(folder.file("reference.db").c_str(), &db);
        auto table = [&](const char* name, int columns, sqlite3_stmt** insert) {
            std::string create = std::string("create table ") + name + " (id integer primary key";
            std::string sql = std::string("insert into ") + name + " values (NULL";
            for (int c = 0; c < columns; ++c) {
                create += ", c" + std::to_string(c) + " text";
                sql += ", ?";
            }
            sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr);
            sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, insert, nullptr);
        };
        sqlite3_stmt* base = nullptr;
        sqlite3_stmt* point = nullptr;
        table("base", 20, &base);
        table("point", 35, &point);
        const auto t0 = Clock::now();
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        char name[32];
        for (int i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, "PT%07d", i);
            for (int c = 1; c <= 20; ++c) sqlite3_bind_text(base, c, "-2148000.00000000000000", -1, SQLITE_STATIC);
            sqlite3_step(base);
            sqlite3_reset(base);
            for (int row = 0; row < 2; ++row) {
                sqlite3_bind_text(point, 1, "1", -1, SQLITE_STATIC);
                sqlite3_bind_text(point, 2, name, -1, SQLITE_TRANSIENT);
                for (int c = 3; c <= 35; ++c) sqlite3_bind_text(point, c, "3400000.00000000000000", -1, SQLITE_STATIC);
                sqlite3_step(point);
                sqlite3_reset(point);
            }
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        const auto t1 = Clock::now();
        sqlite3_finalize(base);
        sqlite3_finalize(point);
        sqlite3_close(db);
        Results()[n].referenceSeconds = Seconds(t0, t1);
        state.SetIterationTime(Seconds(t0, t1));
        state.counters["us_per_station"] = 1e6 * Seconds(t0, t1) / n;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1'000, 10'000, 100'000}) b->Arg(n);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AddStations)->Apply(Sizes);
BENCHMARK(BM_ReadStations)->Apply(Sizes);
BENCHMARK(BM_SqliteReference)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto& results = Results();
    std::printf("\n%10s %12s %12s %12s %10s %10s\n", "stations", "add us/pt", "read us/pt", "SQLite us", "add/SQLite",
                "read/SQLite");
    for (const auto& [n, r] : results) {
        auto us = [n = n](double s) { return 1e6 * s / n; };
        auto ratio = [&](double s) { return r.referenceSeconds > 0 ? s / r.referenceSeconds : 0.0; };
        std::printf("%10d %12.2f %12.2f %12.2f %9.2fx %9.2fx\n", n, us(r.addSeconds), us(r.readSeconds),
                    us(r.referenceSeconds), ratio(r.addSeconds), ratio(r.readSeconds));
    }
    auto small = results.find(1'000), large = results.find(100'000);
    if (small != results.end() && large != results.end()) {
        auto growth = [&](double Result::*field) {
            const double a = small->second.*field / 1'000, b = large->second.*field / 100'000;
            return a > 0 ? b / a : 0.0;
        };
        std::printf("time per point, 100,000 vs 1,000 stations: add %.2f, read %.2f (target at most 1.50)\n",
                    growth(&Result::addSeconds), growth(&Result::readSeconds));
    }
    return 0;
}
