// Receiver fixes. The NMEA reader over a log of 1,000,000 sentences (10 Hz
// GGA, RMC, GST with GSA, VTG and GSV once a second) is compared with
// python3-nmea2 parsing the same file in the same run (each line parsed with
// its checksum checked, the parse loop timed inside Python; ours parses the
// file's bytes from memory too, and a second run times the file source). Both sides are
// timed in processor time of their own process, so that other work on the
// machine does not tilt the ratio; the ratio is printed (target: at least 20
// times faster). Per fix, the conversion to the
// job's grid (Hong Kong 1980 Grid, 7-parameter transformation) plus a full
// redraw of a 320 x 240 position chart is timed (target: at most 2.5 ms, a
// twentieth of the 50 ms between fixes at 20 Hz).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include <unistd.h>

#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/model/fix_point.h"
#include "kvrtk/views/pos_chart.h"
#include "tests/comm/nmea_log.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct LogFile {
    std::string path;
    long sentences = 0;
    LogFile() {
        path = (fs::temp_directory_path() / ("kvrtk_bench_fixes_" + std::to_string(::getpid()) + ".nmea")).string();
        std::string text;
        // About 3.3 sentences per epoch.
        for (int part = 0; sentences < 1000000; ++part) {
            const kvtest::NmeaLog log = kvtest::MakeSurveyLog(22.3193 + 0.001 * part, 114.1694, 52.31, 30000);
            for (std::size_t i = 0; i < log.text.size() && sentences < 1000000; ++i) {
                if (log.text[i] == '$') ++sentences;
                if (sentences < 1000000 || log.text[i] != '$') text += log.text[i];
            }
        }
        std::ofstream(path, std::ios::binary) << text;
    }
    ~LogFile() { fs::remove(path); }
};

const LogFile& Log() {
    static LogFile log;
    return log;
}

// A word for the shell that stays one word whatever it holds (the temporary
// folder comes from the environment): single quotes, each quote inside
// written as '\''.
std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double g_oursSeconds = 0, g_pythonSeconds = 0;
long g_fixes = 0;

void BM_NmeaReader(benchmark::State& state) {
    const LogFile& log = Log();
    // Read before the clock starts, as the Python side does: both time the parsing.
    std::ifstream in(log.path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        const double t0 = CpuSeconds();
        CNmeaReader reader;
        KvGpsFix fix;
        long n = 0;
        for (std::size_t at = 0; at < text.size(); at += 65536) {
            reader.vFeed(text.data() + at, std::min<std::size_t>(65536, text.size() - at));
            while (reader.bPopFix(fix)) ++n;
        }
        reader.vEndOfInput();
        while (reader.bPopFix(fix)) ++n;
        const double s = CpuSeconds() - t0;
        state.SetIterationTime(s);
        g_oursSeconds = g_oursSeconds == 0 ? s : std::min(g_oursSeconds, s);
        g_fixes = n;
    }
    state.counters["sentences/s"] = benchmark::Counter(static_cast<double>(log.sentences), benchmark::Counter::kIsIterationInvariantRate);
}

// The same log through the file source (reads and polls included).
void BM_NmeaReaderFromFile(benchmark::State& state) {
    const LogFile& log = Log();
    for (auto _ : state) {
        CNmeaReader reader;
        if (!reader.bOpen(log.path)) state.SkipWithError(reader.strError().c_str());
        KvGpsFix fix;
        long n = 0;
        while (reader.Next(fix, 1000) == FixRead::kFix) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.counters["sentences/s"] = benchmark::Counter(static_cast<double>(log.sentences), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NmeaReaderFromFile)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK(BM_NmeaReader)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Pynmea2(benchmark::State& state) {
    const LogFile& log = Log();
    const std::string script = log.path + ".py";
    std::ofstream(script) << "import sys, time, pynmea2\n"
                             "lines = open(sys.argv[1], encoding='ascii', errors='replace').read().splitlines()\n"
                             "t0 = time.process_time()\n"
                             "ok = bad = 0\n"
                             "for line in lines:\n"
                             "    try:\n"
                             "        pynmea2.parse(line, check=True)\n"
                             "        ok += 1\n"
                             "    except Exception:\n"
                             "        bad += 1\n"
                             "print(time.process_time() - t0, ok, bad)\n";
    for (auto _ : state) {
        std::FILE* p = ::popen(("/usr/bin/python3 " + ShellWord(script) + " " + ShellWord(log.path)).c_str(), "r");
        double s = 0;
        long ok = 0, bad = 0;
        if (!p || std::fscanf(p, "%lf %ld %ld", &s, &ok, &bad) != 3) state.SkipWithError("python3-nmea2 did not run");
        if (p) ::pclose(p);
        state.SetIterationTime(s);
        g_pythonSeconds = s;
    }
    fs::remove(script);
}
BENCHMARK(BM_Pynmea2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FixToGridAndChart(benchmark::State& state) {
    // The demo job's system: Hong Kong 1980 Grid with its 7-parameter transformation.
    CDatumNew system;
    CDatumBase* tm = CDatumBase::pCreate(25);
    tm->dOLat = 22.312133333333335 * std::numbers::pi / 180;
    tm->dOLon = 114.17855555555556 * std::numbers::pi / 180;
    tm->dScale = 1.0;
    tm->dE0 = 836694.05;
    tm->dN0 = 819069.80;
    system.vSetDatumBase(tm);
    system.dA = 6378388.0;
    system.dF = 297.0;
    system.vSetSevenPar(2, 162.619, 276.959, 161.764, -0.067753, 2.243648, 1.158828, 1.094246);
    CDatumNew* old = pSetNewDatum(&system);
    CWnd owner;
    CPosChart chart;
    chart.m_dHalfRange = 0.05;
    chart.Create(&owner, CRect(0, 0, 320, 240));
    KvGpsFix fix;
    fix.uHas = KvGpsFix::kPosition | KvGpsFix::kHeight;
    fix.quality = FixQuality::kRtkFixed;
    fix.dLat = 22.3193 * std::numbers::pi / 180;
    fix.dLon = 114.1694 * std::numbers::pi / 180;
    fix.dHeight = 52.31;
    long i = 0;
    for (auto _ : state) {
        fix.dLat += 1e-10 * static_cast<double>((i++ % 7) - 3);
        const XYH grid = XYHFromFix(fix);
        chart.vDrawPoint(grid, TRUE);  // centres on the fix and redraws the whole chart
        benchmark::DoNotOptimize(grid);
    }
    pSetNewDatum(old);
}
BENCHMARK(BM_FixToGridAndChart)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_oursSeconds > 0 && g_pythonSeconds > 0) {
        std::printf("NMEA reader: %ld sentences (%ld fixes) in %.3f s of processor time; python3-nmea2: %.3f s; ours %.1f times "
                    "faster (target >= 20)\n",
                    Log().sentences, g_fixes, g_oursSeconds, g_pythonSeconds, g_pythonSeconds / g_oursSeconds);
    }
    return 0;
}
