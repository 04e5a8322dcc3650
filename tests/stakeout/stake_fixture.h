// Helpers of the stakeout window tests: a scripted walk with millimetre
// noise, and a recorder for the beep sink.
#pragma once
#include <cmath>
#include <random>
#include <vector>

#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/win/win.h"

namespace staketest {

// Fixes from `from` to `to` in steps of about `step` metres (the last fix is
// `to` itself plus noise), each coordinate disturbed by uniform noise of at
// most `noise` metres; the same seed gives the same walk.
inline std::vector<XYH> Walk(XYH from, XYH to, double step, double noise, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-noise, noise);
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
    std::vector<XYH> fixes;
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        fixes.emplace_back(from.x + t * (to.x - from.x) + jitter(rng), from.y + t * (to.y - from.y) + jitter(rng),
                           from.h + t * (to.h - from.h) + jitter(rng));
    }
    return fixes;
}

// Counts the beeps while it lives; the previous sink comes back afterwards.
class BeepCounter {
public:
    BeepCounter() : m_old(kvSetBeepSink([this](UINT) { ++m_count; })) {}
    ~BeepCounter() { kvSetBeepSink(m_old); }
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;
    int count() const { return m_count; }

private:
    int m_count = 0;
    KvBeepSink m_old;
};

}  // namespace staketest
