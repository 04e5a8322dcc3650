// Building the lines of the point-list exports: numbers, angles and times
// appended to a wide line with exact conversions (the same digits as "%.3f" in
// a wide format), without a format string to parse per field and without a
// temporary string per field. The numbers come from fixed_text.h.
#pragma once
#include <charconv>
#include <cmath>
#include <string>

#include "exchange/fixed_text.h"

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

// The latitude and longitude texts of the lists ("d.mmsssssss" and the
// hemisphere letter) appended to a line.
void vAppendLatitudeText(std::wstring& out, double radians);
void vAppendLongitudeText(std::wstring& out, double radians);
// The local date and time of an observation as the lists write it, appended.
void vAppendListDateTime(std::wstring& out, const PointTime& time, bool trailingComma);

}  // namespace kvexchange
