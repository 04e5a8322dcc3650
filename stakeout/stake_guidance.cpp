// The guidance pieces shared by the stakeout windows.
#include "kvrtk/stakeout/stake_guidance.h"

#include <algorithm>
#include <cmath>

#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/geometry.h"
#include "kvrtk/stakeout/stake_line_par.h"

namespace {

constexpr double kSameLength = 0.005;  // geometric equality, metres

}  // namespace

BYTE uCloseRangeSwitch(BYTE flag, double distance) {
    if (flag == 0 && distance < kCloseRangeOn) return 1;
    if (flag != 0 && distance > kCloseRangeOff) return 0;
    return flag;
}

void vTakePosition(std::unique_ptr<XYH>& current, std::unique_ptr<XYH>& previous, const XYH& pos) {
    if (!current) {
        current = std::make_unique<XYH>(pos);
        return;
    }
    if (!previous)
        previous = std::make_unique<XYH>(*current);
    else
        *previous = *current;
    *current = pos;
}

bool bIsFinitePos(const XYH& pos) { return std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(pos.h); }

bool bLineHasDirection(const CLineArray& line) {
    double length = 0;
    return line.bGetDisAndAngle(&length, nullptr, nullptr) && std::isfinite(length) && length >= kSameLength;
}

BOOL bStakeLineDesignPoint(const CLineArray& line, const CStakeLinePar& par, const XYH& pos, XYH& out) {
    if (!bLineHasDirection(line)) return FALSE;
    double x = 0, y = 0, h = 0;
    switch (par.m_uMode) {
        case 0: {
            // Only the station is wanted: the nearest point of the line lies
            // at the position's station, offset 0, on the line's own height.
            double station = 0, offset = 0, dh = 0;
            line.FS(pos.x, pos.y, pos.h, &station, &offset, &dh);
            line.ZS(station, 0, 0, &x, &y, &h);
            break;
        }
        case 1: line.ZS(par.m_dValue1, 0, 0, &x, &y, &h); break;
        case 2: line.ZS(par.m_dValue1, par.m_dValue2, par.m_dValue3, &x, &y, &h); break;
        case 3:
            // A length of 9999.99 projects the point given in x and y, so
            // the position goes in first.
            x = pos.x, y = pos.y, h = pos.h;
            line.ZSAngLen(par.m_dValue1, par.m_dValue2, par.m_dValue3, &x, &y, &h);
            break;
        default: return FALSE;
    }
    out = XYH(x, y, h);
    return TRUE;
}

double dCloseRangeScale(const RECT& client) {
    const double w = client.right - client.left, hgt = client.bottom - client.top;
    return (std::min(w, hgt) - 8) / 6.0;
}

CPoint ptCloseRangeMark(const RECT& client, double distance, double azimuth, double rotation) {
    const double scale = dCloseRangeScale(client);
    const int cx = (client.right - client.left) / 2, cy = (client.bottom - client.top) / 2;
    const double a = azimuth - rotation;
    // Keep far positions on the page of integers; the view only shows 3 m.
    auto clampPx = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), -1e6, 1e6)); };
    return CPoint(cx - clampPx(distance * std::sin(a) * scale), cy + clampPx(distance * std::cos(a) * scale));
}

std::vector<std::vector<CPoint>> TracePieces(const XYH* trace, size_t count, const CRectRange& range) {
    std::vector<std::vector<CPoint>> pieces;
    bool open = false;
    for (size_t i = 0; i < count; ++i) {
        if (!range.InRange(trace[i].x, trace[i].y)) {
            open = false;
            continue;
        }
        if (!open) pieces.emplace_back();
        open = true;
        pieces.back().push_back(range.LPtoDP(trace[i].x, trace[i].y));
    }
    return pieces;
}
