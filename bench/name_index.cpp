// The point library's name index at 10,000 and 1,000,000 names: the cost per
// look-up of a name that is there (the first record of its chain) and of one
// that is not (what every add of a new point asks first), against the
// standard library's unordered_map from the upper-cased name to the record,
// in the same run. The time per look-up at 1M should stay within 1.5 times
// that at 10k. Times are the thread's processor time, which a loaded machine
// disturbs less than the clock on the wall.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <time.h>

#include "bench/machine_load.h"
#include "bench/manual_timing.h"
#include "kvrtk/model.h"

namespace {

// The calling thread's processor time in seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

CString Name(int i, const wchar_t* prefix) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%ls%07d", prefix, i);
    return CString(text);
}

struct Library {
    CMyObArray groups;  // owns the group, which owns its records
    std::vector<CString> present, absent;
    explicit Library(int n) {
        auto* group = new CGPSPointArray();
        for (int i = 0; i < n; ++i) {
            auto* p = new CPointArray();
            p->m_strName = Name(i, L"PT");
            group->m_PointArray.Add(p);
            present.push_back(p->m_strName);
            absent.push_back(Name(i, L"NEW"));
        }
        groups.Add(group);
        // Looked up in an order of their own, as a list being imported is.
        std::mt19937 random(7);
        std::shuffle(present.begin(), present.end(), random);
        std::shuffle(absent.begin(), absent.end(), random);
    }
};

std::map<std::string, double>& Best() { return kvbench::Times(); }

void Keep(const std::string& key, double seconds) {
    double& best = Best()[key];
    if (best == 0 || seconds < best) best = seconds;
}

void BM_NameIndexProbes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Library library(n);
    kvrtk::CPointNameIndex index;
    index.vBuild(library.groups);
    std::unordered_map<std::wstring, CPointArray*> reference;
    reference.reserve(static_cast<size_t>(n));
    auto* group = static_cast<CGPSPointArray*>(library.groups.GetAt(0));
    for (INT_PTR i = 0; i < group->GetSize(); ++i) {
        CString key = group->GetAt(i)->m_strName;
        key.MakeUpper();
        reference.emplace(key.str(), group->GetAt(i));
    }
    const std::string tag = std::to_string(n);
    for (auto _ : state) {
        bool stale = false;
        size_t found = 0;
        double t0 = ThreadSeconds();
        for (const CString& name : library.present) found += index.uFind(name, stale) != kvrtk::CPointNameIndex::kNone;
        double t1 = ThreadSeconds();
        for (const CString& name : library.absent) found += index.uFind(name, stale) != kvrtk::CPointNameIndex::kNone;
        double t2 = ThreadSeconds();
        if (found != static_cast<size_t>(n)) state.SkipWithError("look-ups went wrong");
        Keep("hit " + tag, (t1 - t0) / n);
        Keep("miss " + tag, (t2 - t1) / n);
        // The reference: the same look-ups, the key upper-cased as ours is.
        size_t refFound = 0;
        t0 = ThreadSeconds();
        for (const CString& name : library.present) {
            CString key = name;
            key.MakeUpper();
            refFound += reference.count(key.str());
        }
        t1 = ThreadSeconds();
        for (const CString& name : library.absent) {
            CString key = name;
            key.MakeUpper();
            refFound += reference.count(key.str());
        }
        t2 = ThreadSeconds();
        if (refFound != static_cast<size_t>(n)) state.SkipWithError("reference look-ups went wrong");
        Keep("map hit " + tag, (t1 - t0) / n);
        Keep("map miss " + tag, (t2 - t1) / n);
        state.SetIterationTime((t2 - t0));
    }
}
BENCHMARK(BM_NameIndexProbes)->Arg(10'000)->Arg(1'000'000)->Apply(kvbench::ThreeManualRuns);

void Report() {
    auto& t = Best();
    std::printf("machine load: %s\n", kvbench::strMachineLoad().c_str());
    for (const char* kind : {"hit", "miss"}) {
        for (const char* n : {"10000", "1000000"}) {
            const double ours = t[std::string(kind) + " " + n], map = t[std::string("map ") + kind + " " + n];
            std::printf("name index, %s at %s names: %.1f ns a look-up; unordered_map %.1f ns; ratio %.2f\n", kind, n,
                        ours * 1e9, map * 1e9, map > 0 ? ours / map : 0.0);
        }
        const double small = t[std::string(kind) + " 10000"], large = t[std::string(kind) + " 1000000"];
        if (small > 0) std::printf("name index, %s: time per look-up at 1M / at 10k %.2f (target <= 1.5)\n", kind, large / small);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Report();
    benchmark::Shutdown();
    return 0;
}
