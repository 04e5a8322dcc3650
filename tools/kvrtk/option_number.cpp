/*
 * Checks option values against an OptionRange and words the refusal. ReadOptionNumber parses with
 * ParseNumber and then tests InRange. ReadOptionWhole forces the whole flag and keeps the value
 * within long long. ReadOptionNumbers splits on commas, and ReadOptionSize splits on the first x
 * or X; each piece goes through the single-value readers. Every reader leaves its output unchanged
 * when it returns false, so a caller can report with BadOption and keep its default.
 */
#include "tools/kvrtk/option_number.h"

#include <cstdio>

#include "tools/kvrtk/field_text.h"

namespace kvtool {

namespace {

// A bound as a reader writes it: 16384, 0.5, 10000000 (never 1e+07).
std::string BoundText(double v) {
    // Whole values below 1e15 use %.0f, so 10000000 prints in full. Other values use %g, so 0.5
    // gives "0.5" and 1e-4 gives "0.0001".
    char text[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%g", v);
    return text;
}

bool InRange(double v, const OptionRange& r) {
    if (r.whole && v != std::floor(v)) return false;
    // With aboveLow the low end is exclusive: a low of 0 refuses 0 but takes 0.001. The default
    // low of -HUGE_VAL lets every finite value pass.
    if (r.aboveLow ? !(v > r.low) : !(v >= r.low)) return false;
    return v <= r.high;
}

}  // namespace

std::string OptionExpected(const OptionRange& r) {
    std::string s = std::string(r.option) + ": expected " + r.what;
    const bool hasLow = std::isfinite(r.low), hasHigh = std::isfinite(r.high);
    // The wording follows which ends are finite. A low of 0 with an open high end and aboveLow
    // false gives "of at least 0".
    if (hasLow && hasHigh && !r.aboveLow)
        s += " between " + BoundText(r.low) + " and " + BoundText(r.high);
    else if (hasLow && hasHigh)
        s += " above " + BoundText(r.low) + " and at most " + BoundText(r.high);
    else if (hasLow)
        s += (r.aboveLow ? " above " : " of at least ") + BoundText(r.low);
    else if (hasHigh)
        s += " of at most " + BoundText(r.high);
    if (r.note) s += r.note;
    return s;
}

int BadOption(const OptionRange& range) {
    std::fprintf(stderr, "kvrtk: %s\n", OptionExpected(range).c_str());
    return 2;
}

bool ReadOptionNumber(const std::string& text, const OptionRange& range, double& value) {
    double v = 0;
    if (!ParseNumber(text, v) || !InRange(v, range)) return false;
    value = v;
    return true;
}

bool ReadOptionWhole(const std::string& text, const OptionRange& range, long long& value) {
    OptionRange whole = range;
    whole.whole = true;
    double v = 0;
    // A long long holds every whole double below 2^63 exactly.
    if (!ReadOptionNumber(text, whole, v) || std::fabs(v) >= 9.2e18) return false;
    // 9.2e18 lies just under 2^63, so this cast stays in range.
    value = static_cast<long long>(v);
    return true;
}

bool ReadOptionNumbers(const std::string& text, const OptionRange& range, std::size_t fewest, std::size_t most,
                       std::vector<double>& values) {
    std::vector<double> read;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        double v = 0;
        if (!ReadOptionNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                              range, v))
            return false;
        read.push_back(v);
        // Checked for each piece, so an overlong list fails at the first number past most.
        if (read.size() > most) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (read.size() < fewest) return false;
    values = std::move(read);
    return true;
}

bool ReadOptionSize(const std::string& text, const OptionRange& range, int& width, int& height) {
    const std::size_t x = text.find_first_of("xX");
    long long w = 0, h = 0;
    if (x == std::string::npos || !ReadOptionWhole(text.substr(0, x), range, w) ||
        !ReadOptionWhole(text.substr(x + 1), range, h) || w > 1000000000 || h > 1000000000)
        return false;
    // The 1e9 cap above keeps both casts to int in range.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace kvtool
