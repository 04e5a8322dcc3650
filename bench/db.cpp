// Job database throughput. Recording a job of 100,000 realistic points (names,
// codes, every quality block, antenna, route properties) in one transaction is
// compared with the sqlite3 shell importing the same 100,000 rows from a CSV
// file into a table of the same columns, in the same run; the ratio is
// printed (target: at most 1.5 times the shell's time). Single adds, each in
// a transaction of its own with SQLite's default durability, are counted per
// second on a file in a temporary folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kvrtk/platform/base/myobarray.h"
#include "db/point_rows.h"
#include "kvrtk/model.h"
#include "kvrtk/job_database.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPoints = 100000;
double g_recordSeconds = 0;
double g_shellSeconds = 0;
double g_singleAddsPerSecond = 0;

class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/kvrtk-dbbench-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~ScratchFolder() { fs::remove_all(m_path); }
    std::string file(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A surveyed point as the controller stores it.
CPointArray* MakePoint(int i) {
    static const wchar_t* const kCodes[] = {L"TREE", L"FENCE", L"KERB", L"MH", L"电杆", L"EDGE OF ROAD"};
    auto* p = new CPointArray();
    wchar_t name[32];
    std::swprintf(name, 32, L"PT%06d", i);
    p->m_strName = name;
    p->m_strCode = kCodes[i % 6];
    p->m_GPSPoint.Set_X_Y_H(3456789.0 + i * 0.731, 512345.0 + i * 0.419, 45.0 + (i % 97) * 0.0137);
    p->m_GPSPoint.uSetCodType(CGPSPoint::kGrid);
    p->m_GPSPoint.vSetError(0.008 + (i % 7) * 0.001, 0.009, 0.015 + (i % 5) * 0.002);
    p->m_GPSPoint.vSetTime(2345, 345678900u + static_cast<unsigned>(i) * 1000u);
    p->m_GPSPoint.vSetPDOP(1.2f + static_cast<float>(i % 9) * 0.1f);
    p->m_GPSPoint.vSetSatElev(static_cast<BYTE>(14 + i % 10), 10.0f);
    p->m_GPSPoint.vSetCount(static_cast<unsigned>(i % 20 + 1));
    p->m_GPSPoint.vSetPosType(4);
    p->m_GPSPoint.vSetDiffDelay(1.0f + static_cast<float>(i % 3) * 0.5f);
    p->vSetPointType(CPointArray::kTopo);
    CAntType ant;
    ant.strType = L"HX-CSX601A";
    ant.nSurveyTo = 1;
    ant.fHeight = 1.8f;
    ant.fH0 = 0.0625f;
    ant.fH1 = 0.1f;
    ant.fH2 = 0.2f;
    ant.fH3 = 0.3f;
    p->vSetPtAntenna(ant);
    if (i % 10 == 0) {
        stDHProp prop;
        prop.fBase = 12.5f;
        prop.nType = 3;
        prop.strNote = L"pole";
        p->vSetDHProp(&prop);
    }
    return p;
}

CGPSPointArray* MakeGroup() {
    auto* group = new CGPSPointArray();
    group->m_RefPt.m_strBaseID = L"BASE01";
    group->m_RefPt.m_xyzGPSBase = XYZ(-2148744.123, 4426641.234, 4044655.345);
    for (int i = 0; i < kPoints; ++i) group->m_PointArray.Add(MakePoint(i));
    return group;
}

std::string CsvField(const std::string& v) {
    std::string out = "\"";
    for (char c : v) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

void BM_RecordJob(benchmark::State& state) {
    CMyObArray groups;
    CMyObArray stakes;
    groups.Add(MakeGroup());
    for (auto _ : state) {
        ScratchFolder dir;
        CJobDatabase doc;
        doc.DataBase_Open(CString::FromUtf8(dir.file("job.rpb")));
        CJobDatabase::DataBase_Creat_Tables();
        const auto start = Clock::now();
        if (!doc.DataBase_Record_FromFile(&groups, &stakes)) state.SkipWithError("record failed");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (g_recordSeconds == 0 || seconds < g_recordSeconds) g_recordSeconds = seconds;
        CJobDatabase::DataBase_Close();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_RecordJob)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows through the shell: a CSV of the values that the record
// writes, imported into a table of the same columns in one transaction.
void BM_ShellImport(benchmark::State& state) {
    ScratchFolder dir;
    {
        std::unique_ptr<CGPSPointArray> group(MakeGroup());
        std::ofstream csv(dir.file("points.csv"), std::ios::binary);
        kvdb::PointValues values;
        for (int i = 0; i < kPoints; ++i) {
            kvdb::vPointValues(*group->GetAt(i), values);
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
        const std::string command = "sqlite3 '" + db + "' \".import --csv '" + dir.file("points.csv") +
                                    "' Table_GpsPtArray_Point_Array\"";
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 shell failed");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Every row must have arrived for the time to count.
        CppSQLite3Connection check;
        check.open(db.c_str());
        if (check.queryScalar("select count(*) from Table_GpsPtArray_Point_Array") != kPoints) {
            state.SkipWithError("shell import incomplete");
        }
        state.SetIterationTime(seconds);
        if (g_shellSeconds == 0 || seconds < g_shellSeconds) g_shellSeconds = seconds;
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ShellImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One point added in its own transaction (commit and sync per point).
void BM_SingleAdd(benchmark::State& state) {
    ScratchFolder dir;
    CJobDatabase doc;
    doc.DataBase_Open(CString::FromUtf8(dir.file("single.rpb")));
    CJobDatabase::DataBase_Creat_Tables();
    std::unique_ptr<CPointArray> point(MakePoint(1));
    const auto start = Clock::now();
    for (auto _ : state) {
        if (!CPointTables::DB_Gps_AddOnePt(0, point.get())) state.SkipWithError("add failed");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds > 0) g_singleAddsPerSecond = static_cast<double>(state.iterations()) / seconds;
    state.SetItemsProcessed(state.iterations());
    CJobDatabase::DataBase_Close();
}
BENCHMARK(BM_SingleAdd)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_recordSeconds > 0 && g_shellSeconds > 0) {
        std::printf("record %d points: %.3f s; sqlite3 shell .import of the same rows: %.3f s; ratio %.2f (target <= 1.5)\n",
                    kPoints, g_recordSeconds, g_shellSeconds, g_recordSeconds / g_shellSeconds);
    }
    if (g_singleAddsPerSecond > 0) {
        std::printf("single adds, each in its own transaction: %.1f per second\n", g_singleAddsPerSecond);
    }
    return 0;
}
