// Angle splitting, angle texts, the sexagesimal number and angle normalisation
// shared by the stakeout windows, the route window and the route exports.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "kvrtk/support.h"

namespace {

constexpr double kGuard = 0.0000001;   // keeps 29.99999995° from splitting into 29°59'60"
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Truncation toward zero that stays defined for values outside the int range
// (they saturate) and for NaN (0); a plain cast would be undefined there.
int nTruncate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Keeps the decimals of seconds within what a double can show.
int nClampDecimals(int decimals) {
    if (decimals < 0) return 0;
    if (decimals > 15) return 15;
    return decimals;
}

}  // namespace

void vDegreeToDMS(double v, int& d, int& m, double& s) {
    const bool negative = v < 0;
    if (negative) v = -v;
    d = nTruncate(v + kGuard);
    double minutes = (v - d) * 60.0;
    if (minutes < 0) minutes = 0;
    m = nTruncate(minutes + kGuard);
    s = (minutes - m) * 60.0;
    if (std::fabs(s) < kGuard) s = 0;
    if (negative) {
        d = -d;
        m = -m;
        s = -s;
    } else {
        s = std::fabs(s);
    }
}

void vRadianToDMS(double radians, int& d, int& m, double& s) {
    vDegreeToDMS(radians * kRadToDeg, d, m, s);
}

CString strAngleText(double a, int decimals, int form) {
    // The format is built in two stages: the field width (decimals + 3) and the
    // precision go into a template first, the parts of the angle afterwards.
    const int n = nClampDecimals(decimals);
    int d = 0, m = 0;
    double s = 0;
    CString tmpl, text;
    switch (form) {
    case kAngleTextPlain:
        vRadianToDMS(a, d, m, s);
        if (d < 0 || m < 0 || s < 0) {
            tmpl.Format(L"-%%d\u00B0%%d'%%%d.%df\"", n + 3, n);
            text.Format(tmpl, std::abs(d), std::abs(m), std::fabs(s));
        } else {
            tmpl.Format(L"%%d\u00B0%%d'%%%d.%df\"", n + 3, n);
            text.Format(tmpl, d, m, s);
        }
        return text;
    case kAngleTextLatitude:
    case kAngleTextLongitude: {
        const bool latitude = form == kAngleTextLatitude;
        const wchar_t* hemisphere = latitude ? (a >= 0 ? L"N" : L"S") : (a >= 0 ? L"E" : L"W");
        vRadianToDMS(a >= 0 ? a : -a, d, m, s);
        tmpl.Format(latitude ? L"%%02d\u00B0%%02d'%%0%d.%df\"" : L"%%03d\u00B0%%02d'%%0%d.%df\"",
                    n + 3, n);
        text.Format(tmpl, d, m, s);
        return text + hemisphere;
    }
    default:
        return CString();
    }
}

double dDegreeToSexagesimal(double degrees) {
    // The d.mmss text is built from the magnitude and the sign put back
    // afterwards: split parts of a negative angle are all negative, and a text
    // such as "-30.-30-00" would read back as -30 and lose the minutes.
    const bool negative = degrees < 0;
    int d = 0, m = 0;
    double s = 0;
    vDegreeToDMS(negative ? -degrees : degrees, d, m, s);
    CString text;
    text.Format(L"%d.%.2d%.2d", d, m, nTruncate(s));
    const double value = std::wcstod(text.GetString(), nullptr);
    return negative ? -value : value;
}

double dNormalAngle2Pi(double a) {
    double r = a - kTwoPi * std::floor(a / kTwoPi);
    // A tiny negative angle rounds to exactly 2π; the range is half-open.
    if (r >= kTwoPi) r = 0;
    return r;
}

double dNormalAnglePi(double a) {
    return a + kTwoPi * std::floor(0.5 - a / kTwoPi);
}
