// Storing point rows: the rows bound as the integers and reals their columns
// store, against the same rows bound as their texts (which SQLite reads back
// into numbers), and against the sqlite3 shell's .import of the points' five
// printed values (name, code, north, east, height) into a 5-column table, at
// 100,000 and 1,000,000 points, in the same run. Every kind of run takes its
// turn in each round, so all see the same machine load; the best round
// counts. Printed at the end: the ratios, and the time per point at 1M
// against that at 100k.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/machine_load.h"
#include "bench/manual_timing.h"
#include "db/point_rows.h"
#include "kvrtk/job_database.h"
#include "kvrtk/model.h"
#include "kvrtk/sqlite.h"

namespace {

namespace fs = std::filesystem;
using kvbench::Clock;

// A measured point as a grid-list import stores it.
CPointArray MakePoint(int i) {
    CPointArray p;
    wchar_t name[32];
    std::swprintf(name, 32, L"P%07d", i);
    p.m_strName = name;
    p.m_strCode = L"TOPO";
    p.m_GPSPoint.Set_X_Y_H(820000.0 + (i % 1000) * 0.517, 835000.0 + (i / 1000) * 0.431, 50.0 + (i % 97) * 0.0137);
    p.m_GPSPoint.uSetCodType(CGPSPoint::kGrid);
    p.vSetPointType(CPointArray::kTopo);
    return p;
}

class Folder {
public:
    Folder() {
        std::string pattern = "/tmp/kvrtk-bench-binding-XXXXXX";
        m_path = mkdtemp(pattern.data()) ? pattern : "/tmp";
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string file(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Stores `count` points into a new job's point table in one transaction,
// each value bound in its column's form or as its text; returns the seconds.
double StoreRows(const Folder& dir, int count, bool asText) {
    const std::string db = dir.file("job.db");
    fs::remove(db);
    CJobDatabase doc;
    doc.DataBase_Open(CString::FromUtf8(dir.file("job.rpb")));
    CJobDatabase::DataBase_Creat_Tables();
    const std::string sql = kvdb::strInsertPointRow(kvdb::PointTable::Points);
    const auto start = Clock::now();
    g_JobDb.begin();
    {
        CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(sql.c_str());
        kvdb::PointValues values;
        std::vector<std::string> texts(values.size());
        const std::string base = "1";
        for (int i = 0; i < count; ++i) {
            CPointArray point = MakePoint(i);
            kvdb::vPointValues(point, values);
            if (asText) {
                stmt.bindTextStatic(1, base.data(), 1);
                for (size_t v = 0; v < values.size(); ++v) {
                    texts[v].clear();
                    values[v].vAppendText(texts[v]);
                    stmt.bindTextStatic(2 + static_cast<int>(v), texts[v].data(), static_cast<int>(texts[v].size()));
                }
            } else {
                kvdb::vBindPointRow(stmt, 1, base, values);
            }
            stmt.executeUpdate();
        }
    }
    g_JobDb.commit();
    const double seconds = kvbench::Seconds(start, Clock::now());
    CJobDatabase::DataBase_Close();
    return seconds;
}

// The shell's .import of the five printed values of the same points.
double ShellImport(const Folder& dir, int count) {
    const std::string csv = dir.file("five.csv");
    if (!fs::exists(csv) || static_cast<int>(fs::file_size(csv) / 40) < count / 2) {
        std::ofstream out(csv, std::ios::binary | std::ios::trunc);
        char line[128];
        for (int i = 0; i < count; ++i) {
            const CPointArray p = MakePoint(i);
            double x = 0, y = 0, h = 0;
            p.m_GPSPoint.Get_X_Y_H(&x, &y, &h);
            std::snprintf(line, sizeof line, "P%07d,TOPO,%.3f,%.3f,%.3f\n", i, x, y, h);
            out << line;
        }
    }
    const std::string db = dir.file("shell.db");
    fs::remove(db);
    const std::string script = dir.file("import.sql");
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << "create table t (name text, code text, x real, y real, h real);\n.mode csv\n.import '" << csv
            << "' t\n";
    }
    const auto start = Clock::now();
    const std::string command = "sqlite3 -batch '" + db + "' < '" + script + "'";
    if (std::system(command.c_str()) != 0) return 0;
    return kvbench::Seconds(start, Clock::now());
}

void KeepBest(const std::string& key, double seconds) {
    double& best = kvbench::Times()[key];
    if (seconds > 0 && (best == 0 || seconds < best)) best = seconds;
}

void BM_StoreRows(benchmark::State& state) {
    Folder dir;
    const int count = static_cast<int>(state.range(0));
    const std::string n = std::to_string(count);
    for (auto _ : state) {
        // One round: each kind of run in turn.
        kvbench::Record(state, "typed " + n, StoreRows(dir, count, false));
        KeepBest("text " + n, StoreRows(dir, count, true));
        KeepBest("shell " + n, ShellImport(dir, count));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StoreRows)->Arg(100'000)->Arg(1'000'000)->Apply(kvbench::ThreeManualRuns);

void Report() {
    auto& t = kvbench::Times();
    std::printf("machine load: %s\n", kvbench::strMachineLoad().c_str());
    for (const char* n : {"100000", "1000000"}) {
        const double typed = t["typed " + std::string(n)], text = t["text " + std::string(n)],
                     shell = t["shell " + std::string(n)];
        if (typed <= 0 || text <= 0 || shell <= 0) continue;
        std::printf("store %s points: typed %.3f s, as texts %.3f s (typed/texts %.2f); sqlite3 .import into a "
                    "5-column table %.3f s; ratio typed/.import %.2f, texts/.import %.2f\n",
                    n, typed, text, typed / text, shell, typed / shell, text / shell);
    }
    if (t["typed 100000"] > 0 && t["typed 1000000"] > 0)
        std::printf("time per point at 1M / at 100k: typed %.2f, texts %.2f\n",
                    t["typed 1000000"] / 10 / t["typed 100000"], t["text 1000000"] / 10 / t["text 100000"]);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Report();
    benchmark::Shutdown();
    return 0;
}
