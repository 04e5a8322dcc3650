// Texts of stations and angles used by the line forms and the point exports.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <limits>

#include "kvrtk/geometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Truncation toward zero that saturates outside the int range and maps NaN to
// 0, where a plain cast would be undefined.
int nTruncate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

// "%d" at the start of the text (leading blanks allowed); saturates on overflow.
bool bScanInt(const wchar_t* text, int& value) {
    wchar_t* end = nullptr;
    errno = 0;
    const long v = std::wcstol(text, &end, 10);
    if (end == text) return false;
    if (v > INT_MAX) value = INT_MAX;
    else if (v < INT_MIN) value = INT_MIN;
    else value = static_cast<int>(v);
    return true;
}

// "%lf" at the start of the text.
bool bScanDouble(const wchar_t* text, double& value) {
    wchar_t* end = nullptr;
    const double v = std::wcstod(text, &end);
    if (end == text) return false;
    value = v;
    return true;
}

bool bHasSouthWest(const CString& rest) { return rest.FindOneOf(L"WwSs") >= 0; }

}  // namespace

CString strStationText(double station) {
    const int k = nTruncate(station + 0.005) / 1000;
    CString text;
    text.Format(L"%d+%.3f", k, station - 1000.0 * k);
    return text;
}

CString strAngleToDMS(double radians) {
    const double g = std::fabs(radians) * 180.0 / kPi;
    double d = std::floor(g + 1e-6);
    double m = std::floor(std::fabs((g - d) * 60.0) + 1e-6);
    double s = std::floor(std::fabs(((g - d) * 60.0 - m) * 60.0) * 100000.0 + 0.5);
    if (g < 1e9) {
        // The angle rounded once to the last digit written (1e-5 arc-seconds)
        // and then split, so that an angle just below a whole degree or minute
        // carries into it instead of being written on the wrong side of it.
        const long long units = std::llround(g * 360000000.0);
        d = static_cast<double>(units / 360000000);
        m = static_cast<double>(units % 360000000 / 6000000);
        s = static_cast<double>(units % 6000000);
    }
    CString text;
    text.Format(radians < 0 ? L"-%d.%02d%07d" : L"%d.%02d%07d", nTruncate(d), nTruncate(m), nTruncate(s));
    return text;
}

double dAngleFromText(const CString& text) {
    if (text.IsEmpty() || text == L"?") return 0.0;
    double d = 0, m = 0, s = 0;
    bool negative = false;
    CString rest;
    const int degreeMark = text.Find(L'\u00B0');
    if (degreeMark < 0) {
        // Decimal d.mmss form.
        double v = 0;
        if (!bScanDouble(text.GetString(), v)) v = 0;
        if (v < 0) {
            negative = true;
            v = -v;
        }
        const int whole = nTruncate(v);
        d = whole;
        m = nTruncate((v - whole) * 100.0 + 1e-7);
        s = (v - whole) * 10000.0 - m * 100.0;
        rest = text;
    } else {
        CString body = text;
        if (!body.IsEmpty() && body[0] == L'-') {
            negative = true;
            body = body.Mid(1);
        }
        int deg = 0;
        if (!bScanInt(body.GetString(), deg)) return 0.0;
        d = deg;
        rest = body.Mid(body.Find(L'\u00B0') + 1);
        int minutes = 0;
        if (bScanInt(rest.GetString(), minutes) && minutes >= 0 && minutes < 60) {
            m = minutes;
            const int secondMark = rest.Find(L'\'');
            if (secondMark >= 0) {
                rest = rest.Mid(secondMark + 1);
                double seconds = 0;
                if (bScanDouble(rest.GetString(), seconds) && seconds > 0) s = seconds;
            }
        }
    }
    double value = d + m / 60.0 + s / 3600.0;
    if (negative) value = -value;
    if (bHasSouthWest(rest)) value = -value;
    return value * kPi / 180.0;
}
