// Building the lines of the point-list exports: numbers, angles and times
// appended to a wide line with exact conversions (the same digits as "%.3f" in
// a wide format), without a format string to parse per field and without a
// temporary string per field.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

struct PointTime;
class CAntType;

namespace kvexchange {

// The value that a stored single-precision number stands for, as a double:
// the shortest decimal that reads back as the same float (what the surveyor
// typed, or what the receiver sent), not the float's binary value. Widened
// as it is, a PDOP of 1.3 prints as 1.29999995 under "%.8f"; this prints
// 1.30000000. Non-finite values are returned as they are.
inline double dFloatValue(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double decimal = static_cast<double>(value);
    if (written.ec == std::errc()) std::from_chars(buffer, written.ptr, decimal);
    return decimal;
}

// Height of the antenna's phase centre above the mark, reduced from the
// decimal values its stored heights and offsets stand for (dFloatValue).
double dAntennaHeightValue(const CAntType& antenna);

// Appends ASCII digits and signs to a wide line. The standard library's
// append from a range of narrow characters builds a temporary wide string
// (an allocation per number); widening into a small buffer first does not.
inline void vAppendAscii(std::wstring& out, const char* first, const char* last) {
    wchar_t wide[64];
    while (first != last) {
        size_t n = 0;
        for (; first != last && n < 64; ++first) wide[n++] = static_cast<wchar_t>(static_cast<unsigned char>(*first));
        out.append(wide, n);
    }
}

namespace detail {

// Writes "%.*f" of a value below a billion with at most six decimals so that
// it ends just before `end`, and returns where it begins; null when the value
// is out of that range (or NaN) and the standard conversion must write it.
// The value times 10^decimals is rounded to a whole number of last digits
// exactly as printf rounds: to nearest, an exact half to the even neighbour.
inline wchar_t* pSmallFixed(wchar_t* end, double value, int decimals) {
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
    wchar_t* p = end;
    for (int i = 0; i < decimals; ++i, units /= 10) *--p = static_cast<wchar_t>(L'0' + units % 10);
    if (decimals > 0) *--p = L'.';
    do {
        *--p = static_cast<wchar_t>(L'0' + units % 10);
        units /= 10;
    } while (units != 0);
    if (std::signbit(value)) *--p = L'-';
    return p;
}

}  // namespace detail

// Appends `value` as printf's "%.*f" with `decimals` decimals would write it.
inline void vAppendFixed(std::wstring& out, double value, int decimals) {
    wchar_t small[32];
    if (const wchar_t* begin = detail::pSmallFixed(small + 32, value, decimals)) {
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

inline void vAppendInt(std::wstring& out, long long value) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    vAppendAscii(out, buffer, r.ptr);
}

// The latitude and longitude texts of the lists ("d.mmsssssss" and the
// hemisphere letter) appended to a line.
void vAppendLatitudeText(std::wstring& out, double radians);
void vAppendLongitudeText(std::wstring& out, double radians);
// The local date and time of an observation as the lists write it, appended.
void vAppendListDateTime(std::wstring& out, const PointTime& time, bool trailingComma);

}  // namespace kvexchange
