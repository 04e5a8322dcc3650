// CDaoHengGraph: guidance of the current position against the pile segment,
// and the tip of a tapped route point.
//
// The mileage base (mileage of the back pile) is a walk over the piles; it is
// taken again only when the back pile changes or the application reports a
// pile change (state 2), so that each fix costs the same on a route of any
// length.
#include <cmath>

#include "kvrtk/geometry.h"
#include "kvrtk/route.h"
#include "kvrtk/support.h"
#include "kvrtk/platform/win/win.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Azimuth of a grid direction (x north, y east), clockwise from north.
double dAzimuth(double dx, double dy) { return std::atan2(dy, dx); }

// Into [-π, π).
double dToHalfTurn(double a) {
    // Shifting by π first lets the fmod remainder map onto [-π, π). fmod keeps the sign of its
    // argument, so a negative remainder needs another 2π. Example: a = -3π/2 gives -π/2, then
    // 3π/2, then π/2.
    a = std::fmod(a + kPi, 2 * kPi);
    if (a < 0) a += 2 * kPi;
    return a - kPi;
}

}  // namespace

// The first fix creates the position and later fixes overwrite it. Every fix, including the first,
// is also appended to m_Trace.
void CDaoHengGraph::SetCurPos(double x, double y, double h) {
    if (!m_pCurPos)
        m_pCurPos = std::make_unique<XYH>(x, y, h);
    else
        *m_pCurPos = XYH(x, y, h);
    m_Trace.push_back(*m_pCurPos);
}

stDHGuidance CDaoHengGraph::Guidance() {
    stDHGuidance g;
    const CStakeDLOption* option = pGetOption();
    // Without options, the raw x/y/h text is off and the guidance lines are on.
    const bool showPos = option ? option->bDisCurPos01() : false;
    const bool showGuide = option ? option->bDisCurPos11() : true;
    if (showPos && m_pCurPos)
        g.strText.Format(L"x = %.3f\r\ny = %.3f\r\nh = %.3f\r\n", m_pCurPos->x, m_pCurPos->y, m_pCurPos->h);

    // A segment needs both piles and a fix. Two piles with the same name count as no segment, and
    // Guidance then returns only the red warning.
    g.bSegment = m_pBackZhuang && m_pForwardZhuang && m_pCurPos &&
                         m_pBackZhuang->strName != m_pForwardZhuang->strName
                     ? TRUE
                     : FALSE;
    if (!g.bSegment) {
        g.strState = L"尚未选择桩段...\r\n当前点不在所列桩段上,请核实...";
        g.crState = RGB(255, 0, 0);
        g.strText += g.strState;
        return g;
    }
    const XYHPT& b = *m_pBackZhuang;
    const XYHPT& f = *m_pForwardZhuang;
    const XYH& c = *m_pCurPos;

    // The base comes from a walk over the piles, so it is cached under the back pile's name. It is
    // taken again only on a pile change (state 2) or a new back pile.
    if (m_nState == 2 || m_strMileageOf != b.strName) {
        m_dMileageBase = fCalCurMileageBase(b.strName);
        m_strMileageOf = b.strName;
    }

    // bPt2Line fills the foot point in every case. Its result decides whether dAlong and dAngle
    // are computed; otherwise they keep the values stDHGuidance starts with.
    const bool direction = CLineArray::bPt2Line(b, f, c, g.foot) != FALSE;
    g.dToLine = std::hypot(c.x - g.foot.x, c.y - g.foot.y);
    g.dToBack = std::hypot(c.x - b.x, c.y - b.y);
    g.dToForward = std::hypot(c.x - f.x, c.y - f.y);
    if (direction) {
        const double length = std::hypot(f.x - b.x, f.y - b.y);
        // Projection of back→current onto back→forward. Example: b = (0,0), f = (10,0), c = (3,4)
        // gives 30 / 10 = 3.
        g.dAlong = ((c.x - b.x) * (f.x - b.x) + (c.y - b.y) * (f.y - b.y)) / length;
        // The angle is skipped when the fix sits on the back pile. A positive difference is shown
        // as 左偏. Example: segment due north, fix at (3,4) from b gives about -0.93 rad, so 右偏.
        if (g.dToBack > 1e-20)
            g.dAngle = dToHalfTurn(dToHalfTurn(dAzimuth(f.x - b.x, f.y - b.y)) -
                                   dToHalfTurn(dAzimuth(c.x - b.x, c.y - b.y)));
    }
    g.dMileage = fGetCurrentMileage(g.dAlong);

    // Any other state, 1 included, leaves the state text empty.
    switch (m_nState) {
    case -1:
        g.strState = L"当前点不固定，请稍后测量...";
        g.crState = RGB(0, 128, 0);
        break;
    case 0:
        g.strState = L"当前点不在所列桩段上，请确认...";
        g.crState = RGB(255, 0, 0);
        break;
    case 2:
        g.strState = L"换桩成功！";
        g.crState = RGB(0, 0, 255);
        break;
    default:
        break;
    }
    // The beep tolerance is compared with the perpendicular distance only, not with the distance
    // to either pile.
    g.bBeep = g.dToLine <= dTolerance() ? TRUE : FALSE;
    if (g.bBeep) MessageBeep(0);

    if (showGuide) {
        const CString angle = CString(g.dAngle > 0 ? L"左偏" : L"右偏") +
                              strAngleText(std::fabs(g.dAngle), 2, kAngleTextPlain);
        g.strText.AppendFormat(L"距电力线 = %.3f\r\n距拐角桩 = %.3f\r\n距最后桩 = %.3f\r\n角度 = %s\r\n里程 = %.3f\r\n%s",
                               g.dToLine, g.dToBack, g.dToForward, angle.GetString(), g.dMileage,
                               g.strState.GetString());
    }
    return g;
}

BOOL CDaoHengGraph::bGetTipText(double x, double y, double metresPerPixel, double viewAzimuth,
                                CString& text) const {
    const XYHPT* nearest = nullptr;
    double best = 0.0;
    for (const XYHPT& p : m_DHPtArray) {
        const double d = std::hypot(p.x - x, p.y - y);
        if (!nearest || d < best) {
            nearest = &p;
            best = d;
        }
    }
    // The test !(metresPerPixel > 0) also rejects NaN. Points 10 m or more away are never tipped.
    if (!nearest || !(metresPerPixel > 0) || best >= 10.0) return FALSE;
    const double dx = nearest->x - x, dy = nearest->y - y;
    // Rotates the offset into screen axes by the view azimuth. Each axis must stay under 11
    // pixels. Example: at 0.5 m/pixel, 4 m up is 8 px and is accepted, while 6 m is 12 px and is
    // rejected.
    const double up = dx * std::cos(viewAzimuth) + dy * std::sin(viewAzimuth);
    const double right = -dx * std::sin(viewAzimuth) + dy * std::cos(viewAzimuth);
    if (std::fabs(up) / metresPerPixel >= 11 || std::fabs(right) / metresPerPixel >= 11) return FALSE;
    text.Format(L"%s\r\nx = %.3f\r\ny = %.3f\r\nh = %.3f", nearest->strName.GetString(), nearest->x, nearest->y,
                nearest->h);
    return TRUE;
}
