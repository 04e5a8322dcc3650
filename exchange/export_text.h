// Building the lines of the point-list exports: numbers appended to a wide
// line with the C library's own fixed-point conversion (the same digits as
// "%.3f" in a wide format), without a format string to parse per field.
#pragma once
#include <cstdio>
#include <string>

namespace kvexchange {

// Appends `value` as printf's "%.*f" with `decimals` decimals would write it.
inline void vAppendFixed(std::wstring& out, double value, int decimals) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, buffer + n);
        return;
    }
    std::string large(static_cast<size_t>(n) + 1, '\0');  // values near 1e308 have 300 digits
    std::snprintf(large.data(), large.size(), "%.*f", decimals, value);
    out.append(large.begin(), large.begin() + n);
}

inline void vAppendInt(std::wstring& out, long long value) {
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%lld", value);
    if (n > 0) out.append(buffer, buffer + n);
}

}  // namespace kvexchange
