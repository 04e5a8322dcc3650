// Fixed-point decimal text of a double, digit for digit what printf's "%.*f"
// writes (round to nearest, an exact half to the even neighbour), appended to
// a narrow or a wide string without a format string to parse and without a
// temporary string per number. The exports, `kvrtk convert` and `kvrtk list`
// print their numbers through it.
//
// Values below a billion with at most six decimals take an exact integer
// path (see pSmallFixed); everything else goes through std::to_chars, which
// is exact as well, and only values too long for its buffer through printf.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace kvexchange {

namespace detail {

// Writes "%.*f" of a value below a billion with at most six decimals so that
// it ends just before `end`, and returns where it begins; null when the value
// is out of that range (or NaN) and the standard conversion must write it.
// The value times 10^decimals is rounded to a whole number of last digits
// exactly as printf rounds: to nearest, an exact half to the even neighbour.
template <class Char>
Char* pSmallFixed(Char* end, double value, int decimals) {
    static constexpr double kScale[] = {1, 10, 100, 1000, 1e4, 1e5, 1e6};
    const double magnitude = value < 0 ? -value : value;
    // Below 1e-200 the product's rounding error could underflow.
    if (!(magnitude < 1e9) || decimals < 0 || decimals > 6 || (magnitude != 0 && magnitude < 1e-200)) return nullptr;
    const double scale = kScale[decimals];
    const double product = magnitude * scale;  // below 1e15 < 2^50: its whole part is exact
    const double whole = std::floor(product);
    const double fraction = product - whole;  // exact
    auto units = static_cast<unsigned long long>(whole);
    // The fraction is a multiple of the product's last place, which is at
    // most an eighth, so it is either exactly a half or at least a last place
    // away from it, while the product's rounding error is below half a last
    // place: that error only decides exact halves. It is exact itself (fma).
    if (fraction > 0.5) {
        ++units;
    } else if (fraction == 0.5) {
        const double rest = std::fma(magnitude, scale, -product);  // magnitude * scale - product, exactly
        if (rest > 0 || (rest == 0 && (units & 1) != 0)) ++units;
    }
    Char* p = end;
    for (int i = 0; i < decimals; ++i, units /= 10) *--p = static_cast<Char>('0' + units % 10);
    if (decimals > 0) *--p = static_cast<Char>('.');
    do {
        *--p = static_cast<Char>('0' + units % 10);
        units /= 10;
    } while (units != 0);
    if (std::signbit(value)) *--p = static_cast<Char>('-');
    return p;
}

}  // namespace detail

// Appends ASCII digits and signs to a string of `Char`. For wide text the
// characters are widened through a small buffer: the standard library's
// append from a range of narrow characters would build a temporary wide
// string (an allocation per number).
template <class Char>
void vAppendAscii(std::basic_string<Char>& out, const char* first, const char* last) {
    if constexpr (sizeof(Char) == 1) {
        out.append(first, last);
    } else {
        Char wide[64];
        while (first != last) {
            size_t n = 0;
            for (; first != last && n < 64; ++first) wide[n++] = static_cast<Char>(static_cast<unsigned char>(*first));
            out.append(wide, n);
        }
    }
}

// Appends `value` as printf's "%.*f" with `decimals` decimals would write it.
template <class Char>
void vAppendFixed(std::basic_string<Char>& out, double value, int decimals) {
    Char small[32];
    if (const Char* begin = detail::pSmallFixed(small + 32, value, decimals)) {
        out.append(begin, static_cast<size_t>(small + 32 - begin));
        return;
    }
    // Room for the 309 digits of values near 1e308 and their decimals.
    char buffer[352];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec == std::errc()) {
        vAppendAscii(out, buffer, r.ptr);
        return;
    }
    std::string large(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, value)) + 1, '\0');
    const int n = std::snprintf(large.data(), large.size(), "%.*f", decimals, value);
    if (n > 0) vAppendAscii(out, large.data(), large.data() + n);
}

// Appends a whole number in decimal.
template <class Char>
void vAppendInt(std::basic_string<Char>& out, long long value) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    vAppendAscii(out, buffer, r.ptr);
}

}  // namespace kvexchange
