// Stakeout guidance: how a window, its guidance value and its drawing relate.
//
// A stakeout window (point, line, line library, reference line, road) is fed
// one grid fix at a time through bProcessGPSPT. From the fix and its design
// (a point, a line with a design-point mode, the line library, two points, a
// road or quake line) it computes one plain value, KvStakeGuidance: the target,
// distance and azimuth to it, the grid differences and cut/fill, station and
// offset on the line, the heading and the target's bearing from it, and
// whether the close-range view is shown. The computation is the same function
// for every window (StakeGuidanceTo and the design-point functions below);
// what differs per window is only where its target comes from and which
// heading rule it follows (KvHeadingRule, one CStakeHeading implementation).
//
// The window keeps the value of its last fix (Guidance()) and draws from it:
// the map or close-range view, the compass with the bearing, the text lines.
// The drawing reads the value and the window's view state (range, saved
// range, close-range hysteresis); it never computes guidance of its own, and
// nothing outside a window (the kvrtk command, the browser controller) reads
// a window's drawing members to learn the guidance: they read the value.
//
// The four map windows share one base, CStakeWindow (stake_window.cpp): the
// walked trace, the heading with its rule, the saved range, the value and the
// opening of every redraw. The road window draws at a fixed scale without the
// map base and uses the same value and heading object.
//
// Grid coordinates throughout: x north, y east, h height, metres; azimuths in
// radians clockwise from north, headings and bearings in [0, 2π) or
// kNoHeading. Pixels: x to the right, y downwards.
#include "kvrtk/stakeout/stake_guidance.h"

#include <algorithm>
#include <cmath>

#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/geometry.h"
#include "kvrtk/stakeout/stake_line_par.h"
#include "kvrtk/support.h"

namespace {

constexpr double kSameLength = 0.005;  // geometric equality, metres

}  // namespace

KvStakeGuidance StakeGuidanceTo(const XYH& position, const XYH& target) {
    KvStakeGuidance g;
    g.valid = true;
    g.position = position;
    g.target = target;
    g.north = target.x - position.x;
    g.east = target.y - position.y;
    g.cutFill = target.h - position.h;
    g.distance = std::hypot(g.north, g.east);
    g.azimuth = std::atan2(g.east, g.north);
    return g;
}

double dTargetBearing(double azimuth, double heading) {
    return heading == kNoHeading ? kNoHeading : dNormalAngle2Pi(azimuth - heading);
}

void CStakeHeading::vAddFix(const XYH& pos) {
    ++m_nFixes;
    if (m_Rule.lag == 0) {
        if (!m_bAnchored) m_Anchor = pos, m_bAnchored = true;
    }
    m_Recent.push_back(pos);
    while (m_Recent.size() > static_cast<size_t>(m_Rule.lag) + 1) m_Recent.pop_front();
}

bool CStakeHeading::bUpdate(double& heading, double relativeTo, bool force) {
    if (m_Recent.empty() || m_nFixes < m_Rule.minFixes) return false;
    const XYH& now = m_Recent.back();
    const XYH* from = nullptr;
    if (m_Rule.lag == 0)
        from = pAnchor();
    else if (m_Recent.size() > static_cast<size_t>(m_Rule.lag))
        from = &m_Recent[m_Recent.size() - 1 - static_cast<size_t>(m_Rule.lag)];
    if (!from) return false;
    const double dx = now.x - from->x, dy = now.y - from->y;
    if (!force && std::hypot(dx, dy) < m_Rule.minStep) return false;
    heading = dNormalAngle2Pi(std::atan2(dy, dx) - relativeTo);
    m_bHasHeading = true;
    if (m_Rule.lag == 0) m_Anchor = now;
    return true;
}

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

void vLineReadout(const CLineArray& line, const XYH& pos, KvStakeGuidance& guidance) {
    double dh = 0;
    guidance.hasStation = true;
    line.FS(pos.x, pos.y, pos.h, &guidance.station, &guidance.offset, &dh);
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
