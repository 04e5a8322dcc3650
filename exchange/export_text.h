// Building the lines of the point-list exports: numbers, angles and times
// appended to a wide line with the standard library's exact conversions (the
// same digits as "%.3f" in a wide format), without a format string to parse
// per field and without a temporary string per field.
#pragma once
#include <charconv>
#include <cstdio>
#include <string>

struct PointTime;

namespace kvexchange {

// Appends `value` as printf's "%.*f" with `decimals` decimals would write it.
inline void vAppendFixed(std::wstring& out, double value, int decimals) {
    // Room for the 309 digits of values near 1e308 and their decimals.
    char buffer[352];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec == std::errc()) {
        out.append(buffer, r.ptr);
        return;
    }
    std::string large(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, value)) + 1, '\0');
    const int n = std::snprintf(large.data(), large.size(), "%.*f", decimals, value);
    if (n > 0) out.append(large.begin(), large.begin() + n);
}

inline void vAppendInt(std::wstring& out, long long value) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

// The latitude and longitude texts of the lists ("d.mmsssssss" and the
// hemisphere letter) appended to a line.
void vAppendLatitudeText(std::wstring& out, double radians);
void vAppendLongitudeText(std::wstring& out, double radians);
// The local date and time of an observation as the lists write it, appended.
void vAppendListDateTime(std::wstring& out, const PointTime& time, bool trailingComma);

}  // namespace kvexchange
