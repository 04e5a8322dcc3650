// The scale text of the map-like windows: the world length that 60 pixels of
// the window stand for, in millimetres, metres or kilometres.
#include <cmath>

#include "kvrtk/support.h"

CString strScaleText(double eastExtent, int clientWidth) {
    CString text;
    if (clientWidth <= 0) return text;  // no window yet: nothing to scale
    const double perSixty = eastExtent / clientWidth * 60.0;
    const double mm = std::floor(perSixty * 1000.0 + 0.5);
    if (!std::isfinite(mm)) return text;
    if (mm < 1000) {
        text.Format(L"%.0lfmm", mm);
        return text;
    }
    const double m = std::floor(mm / 1000.0 + 0.5);
    if (m < 1000) {
        text.Format(L"%.0lfm", m);
        return text;
    }
    const double km = std::floor(m / 1000.0 + 0.5);
    if (km < 10000) text.Format(L"%.0lfKm", km);
    return text;
}

CRect rcScaleTextBox(const RECT& client) {
    const LONG left = client.right - 64;
    const LONG top = client.bottom - 24;
    return CRect(left, top, left + 60, top + 20);
}
