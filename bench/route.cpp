// Power-line route: a route of 10,000 piles with two feature points per pile
// (30,000 route points). Measured: reading the route point file; the guidance
// (mileage, distances, angle) at a position once the segment is chosen, on
// routes of 100 and 10,000 piles (target: the same time for both); and both
// exports, compared with the sqlite3 shell's "-csv" export of the same
// points from a job database in the same run (target: each export at most
// 1.0 times the shell's time). The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "kvrtk/platform/base/myobarray.h"
#include "kvrtk/model.h"
#include "kvrtk/route.h"
#include "kvrtk/job_database.h"
#include "kvrtk/platform/win/win.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPiles = 10000;
double g_orgSeconds = 0, g_siweiSeconds = 0, g_shellSeconds = 0, g_readSeconds = 0;

class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/kvrtk-routebench-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~ScratchFolder() { fs::remove_all(m_path); }
    std::string file(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct RoutePoint {
    std::string name;
    double x, y, h;
};

// A pile name has at most four characters, "J" and no letter after it, so
// that 10,000 piles need more than digits: three symbols of a set of 36.
std::string PileName(int i) {
    static const char kSymbols[] = "0123456789!#$%&()*+./:;<=>?@[]^_{|}~";
    std::string name = "J";
    name += kSymbols[(i / 1296) % 36];
    name += kSymbols[(i / 36) % 36];
    name += kSymbols[i % 36];
    return name;
}

// Piles 200 m apart, turning now and then; a crossing and a terrain point per span.
std::vector<RoutePoint> MakeRoute(int piles) {
    std::vector<RoutePoint> route;
    double x = 2500000, y = 500000, az = 0.3;
    for (int i = 1; i <= piles; ++i) {
        char name[32];
        const std::string pile = PileName(i);
        route.push_back({pile, x, y, 40 + (i % 17) * 0.5});
        if (i % 7 == 0) az += (i % 2 ? 0.2 : -0.2);
        const double dx = std::cos(az), dy = std::sin(az);
        std::snprintf(name, sizeof name, "%s-001v3512", pile.c_str());
        route.push_back({name, x + 60 * dx + 2 * dy, y + 60 * dy - 2 * dx, 41});
        std::snprintf(name, sizeof name, "%s-002", pile.c_str());
        route.push_back({name, x + 130 * dx - 8 * dy, y + 130 * dy + 8 * dx, 42});
        x += 200 * dx;
        y += 200 * dy;
    }
    return route;
}

void WriteRouteFile(const std::string& path, const std::vector<RoutePoint>& route) {
    std::ofstream out(path, std::ios::binary);
    char line[128];
    for (const RoutePoint& p : route) {
        std::snprintf(line, sizeof line, "%.3f,%.3f,%.3f,%s\n", p.x, p.y, p.h, p.name.c_str());
        out << line;
    }
}

struct Fixture {
    ScratchFolder dir;
    std::vector<RoutePoint> route = MakeRoute(kPiles);
    Fixture() {
        kvSetMessageSink([](const CString&, const CString&, UINT) { return IDOK; });
        kvSetBeepSink([](UINT) {});
        WriteRouteFile(dir.file("route.txt"), route);
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_ReadRoute(benchmark::State& state) {
    Fixture& f = Shared();
    const CString path = CString::FromUtf8(f.dir.file("route.txt"));
    for (auto _ : state) {
        CDaoHengGraph route;
        const auto start = Clock::now();
        route.vReadDHPTArray(path, 0);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        if (g_readSeconds == 0 || s < g_readSeconds) g_readSeconds = s;
        if (route.GetZhuangArray().size() != kPiles) state.SkipWithError("piles lost");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.route.size()));
}
BENCHMARK(BM_ReadRoute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Guidance at a position on a chosen segment near the route's end.
void BM_GuidanceAtPosition(benchmark::State& state) {
    Fixture& f = Shared();
    const int piles = static_cast<int>(state.range(0));
    ScratchFolder dir;
    std::vector<RoutePoint> route = MakeRoute(piles);
    WriteRouteFile(dir.file("r.txt"), route);
    CDaoHengGraph graph;
    graph.vReadDHPTArray(CString::FromUtf8(dir.file("r.txt")), 0);
    const auto& p = graph.GetZhuangArray();
    if (static_cast<int>(p.size()) != piles) {
        state.SkipWithError("piles lost");
        return;
    }
    graph.bSetZhuang(p[piles - 2].strName, p[piles - 1].strName);
    graph.vSetState(0);
    const double x = (p[piles - 2].x + p[piles - 1].x) / 2 + 3, y = (p[piles - 2].y + p[piles - 1].y) / 2;
    graph.SetCurPos(x, y, 40);
    graph.Guidance();  // the mileage base of the segment, once
    double sum = 0;
    for (auto _ : state) {
        graph.SetCurPos(x, y, 40);
        sum += graph.Guidance().dMileage;
    }
    benchmark::DoNotOptimize(sum);
    (void)f;
}
BENCHMARK(BM_GuidanceAtPosition)->Arg(100)->Arg(kPiles)->Unit(benchmark::kMicrosecond);

void BM_ExportDaoHeng(benchmark::State& state) {
    Fixture& f = Shared();
    CDaoHengGraph route;
    route.vReadDHPTArray(CString::FromUtf8(f.dir.file("route.txt")), 0);
    const CString out = CString::FromUtf8(f.dir.file("out.org"));
    for (auto _ : state) {
        const auto start = Clock::now();
        route.vExport(out, 1);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        if (g_orgSeconds == 0 || s < g_orgSeconds) g_orgSeconds = s;
        if (!route.bLastExportOk()) state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportDaoHeng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExportSiWei(benchmark::State& state) {
    Fixture& f = Shared();
    CDaoHengGraph route;
    route.vReadDHPTArray(CString::FromUtf8(f.dir.file("route.txt")), 0);
    const CString out = CString::FromUtf8(f.dir.file("out.dat"));
    for (auto _ : state) {
        const auto start = Clock::now();
        route.vExportSiWei(out);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        if (g_siweiSeconds == 0 || s < g_siweiSeconds) g_siweiSeconds = s;
        if (!route.bLastExportOk()) state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportSiWei)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The reference: the same route points as rows of a job database, exported
// by the sqlite3 shell as CSV.
void BM_ShellCsvExport(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string db = f.dir.file("job.db");
    {
        CMyObArray groups, stakes;
        auto* group = new CGPSPointArray();
        for (const RoutePoint& p : f.route) {
            auto* point = new CPointArray();
            point->m_strName = CString::FromUtf8(p.name);
            point->m_strCode = L"POWER";
            point->m_GPSPoint.Set_X_Y_H(p.x, p.y, p.h);
            point->m_GPSPoint.uSetCodType(CGPSPoint::kGrid);
            group->m_PointArray.Add(point);
        }
        groups.Add(group);
        CJobDatabase doc;
        doc.DataBase_Open(CString::FromUtf8(f.dir.file("job.rpb")));
        CJobDatabase::DataBase_Creat_Tables();
        if (!doc.DataBase_Record_FromFile(&groups, &stakes)) state.SkipWithError("record failed");
        CJobDatabase::DataBase_Close();
    }
    const std::string command =
        "sqlite3 -csv '" + db + "' 'select * from Table_GpsPtArray_Point_Array' > '" + f.dir.file("points.csv") + "'";
    for (auto _ : state) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 shell failed");
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        if (g_shellSeconds == 0 || s < g_shellSeconds) g_shellSeconds = s;
    }
}
BENCHMARK(BM_ShellCsvExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_shellSeconds > 0) {
        std::printf("route of %d piles (%d route points): read %.3f s\n", kPiles, kPiles * 3, g_readSeconds);
        std::printf("sqlite3 -csv export of the same points: %.3f s\n", g_shellSeconds);
        std::printf("DaoHeng export %.3f s, ratio %.2f; SiWei export %.3f s, ratio %.2f (target <= 1.0)\n",
                    g_orgSeconds, g_orgSeconds / g_shellSeconds, g_siweiSeconds, g_siweiSeconds / g_shellSeconds);
    }
    return 0;
}
