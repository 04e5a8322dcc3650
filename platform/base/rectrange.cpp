/*
 * Maps world points to the pixels of a client rectangle through a view frame, which is the world
 * turned by the view's rotation plus a translation. The extent lives in that frame. Every pixel
 * conversion recomputes the scale from the extent and m_rect through FitScale, and m_scale is used
 * only as the fallback. An extent is built with vSetRange or vModiTheRange; ModiRect must then set
 * the rectangle before LPtoDP and DPtoLP give window pixels. Zoom and the rotation calls change
 * the extent or the view-frame transform in place.
 */
#include "kvrtk/platform/base/rectrange.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

constexpr double kDefaultScale = 0.1;  // world units per pixel when nothing else decides
constexpr double kPixelLimit = 1e9;

// A self-compare catches NaN; clamping to +-1e9 keeps the rounded value inside a 32-bit LONG.
LONG RoundPixel(double v) {
    if (!(v == v)) return 0;  // NaN
    v = std::clamp(v, -kPixelLimit, kPixelLimit);
    return static_cast<LONG>(std::lround(v));
}

}  // namespace

CRectRange::CRectRange() = default;

CRectRange::CRectRange(double minX, double minY, double maxX, double maxY) { vSetRange(minX, minY, maxX, maxY); }

void CRectRange::vSetRange(double minX, double minY, double maxX, double maxY) {
    // The corners are put in order here, so an inverted extent is never stored.
    m_minX = std::min(minX, maxX);
    m_maxX = std::max(minX, maxX);
    m_minY = std::min(minY, maxY);
    m_maxY = std::max(minY, maxY);
    m_empty = false;
}

void CRectRange::vSetEmpty() {
    m_minX = m_minY = m_maxX = m_maxY = 0.0;
    m_empty = true;
}

void CRectRange::vToView(double x, double y, double& vx, double& vy) const {
    // m_cos and m_sin belong to -angle, so this applies R(-angle) and then adds the translation.
    vx = m_cos * x - m_sin * y + m_tx;
    vy = m_sin * x + m_cos * y + m_ty;
}

void CRectRange::vFromView(double vx, double vy, double& x, double& y) const {
    double dx = vx - m_tx, dy = vy - m_ty;
    // The inverse: the translation is removed first, then the transposed rotation is applied.
    x = m_cos * dx + m_sin * dy;
    y = -m_sin * dx + m_cos * dy;
}

void CRectRange::vGetCenter(double& x, double& y) const {
    vFromView((m_minX + m_maxX) / 2.0, (m_minY + m_maxY) / 2.0, x, y);
}

void CRectRange::vModiTheRange(int& first, double x, double y) {
    // A point that is not finite has no place on a map; it would poison the extent.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    double vx, vy;
    vToView(x, y, vx, vy);
    // The first point seeds a zero-size extent at its own position; example: (5,5) and then (1,9)
    // give x 1..5 and y 5..9.
    if (first || m_empty) {
        m_minX = m_maxX = vx;
        m_minY = m_maxY = vy;
        m_empty = false;
        first = 0;
        return;
    }
    m_minX = std::min(m_minX, vx);
    m_maxX = std::max(m_maxX, vx);
    m_minY = std::min(m_minY, vy);
    m_maxY = std::max(m_maxY, vy);
}

BOOL CRectRange::vModiTheRange(double x, double y, const RECT& client, double unitsPerPixel) {
    CRect rect(client);
    if (!(unitsPerPixel > 0.0) || !std::isfinite(unitsPerPixel) || rect.IsRectEmpty()) return FALSE;
    // The rotation and translation are reset, so the view frame equals the world and the centre is
    // used unturned.
    m_angle = 0.0;
    m_cos = 1.0;
    m_sin = 0.0;
    m_tx = m_ty = 0.0;
    m_rect = rect;
    m_scale = unitsPerPixel;
    // x runs along the rows, so it spans the height. Example: 200 by 100 pixels at 0.5 give hx 25
    // and hy 50.
    double hx = rect.Height() * unitsPerPixel / 2.0, hy = rect.Width() * unitsPerPixel / 2.0;
    vSetRange(x - hx, y - hy, x + hx, y + hy);
    return TRUE;
}

BOOL CRectRange::ModiRect(const RECT& client) {
    CRect rect(client);
    if (rect.IsRectEmpty()) return FALSE;
    // An empty range is centred at 0 with no size, which sends s to the fallback below.
    double cx = m_empty ? 0.0 : (m_minX + m_maxX) / 2.0;
    double cy = m_empty ? 0.0 : (m_minY + m_maxY) / 2.0;
    double ex = m_empty ? 0.0 : m_maxX - m_minX;
    double ey = m_empty ? 0.0 : m_maxY - m_minY;
    // Example: an extent of 100 in x and 50 in y on 200 by 100 pixels gives 100/100 = 1 and 50/200
    // = 0.25, so s is 1 and y widens to 200.
    double s = std::max(ex / rect.Height(), ey / rect.Width());
    if (!(s > 0.0) || !std::isfinite(s)) s = m_scale > 0.0 ? m_scale : kDefaultScale;
    m_rect = rect;
    m_scale = s;
    double hx = rect.Height() * s / 2.0, hy = rect.Width() * s / 2.0;
    vSetRange(cx - hx, cy - hy, cx + hx, cy + hy);
    return TRUE;
}

// The scale that fits the extent into the rectangle (the larger of the two
// axes' needs), so the mapping follows every change of the extent.
static double FitScale(const CRect& rect, double ex, double ey, double fallback) {
    if (rect.Width() > 0 && rect.Height() > 0) {
        double s = std::max(ex / rect.Height(), ey / rect.Width());
        if (s > 0.0 && std::isfinite(s)) return s;
    }
    return fallback > 0.0 ? fallback : kDefaultScale;
}

void CRectRange::LPtoDP(double x, double y, double& px, double& py) const {
    double vx, vy;
    vToView(x, y, vx, vy);
    double s = FitScale(m_rect, m_maxX - m_minX, m_maxY - m_minY, m_scale);
    // The extent is never inverted and the scale divides: both are kept so
    // by every change of the range.
    assert(m_minX <= m_maxX && m_minY <= m_maxY);
    assert(s > 0.0 && std::isfinite(s));
    // The centre of the extent lands on the centre of the rectangle; py subtracts because x grows
    // north while py grows down.
    double rcx = (m_rect.left + m_rect.right) / 2.0, rcy = (m_rect.top + m_rect.bottom) / 2.0;
    px = rcx + (vy - (m_minY + m_maxY) / 2.0) / s;
    // Example: rect (0,0,200,100), extent centred at 0 and s 1; world (10,20) goes to px 120 and
    // py 40.
    py = rcy - (vx - (m_minX + m_maxX) / 2.0) / s;
}

void CRectRange::LPtoDP(double x, double y, int& px, int& py) const {
    double dx, dy;
    LPtoDP(x, y, dx, dy);
    px = static_cast<int>(RoundPixel(dx));
    py = static_cast<int>(RoundPixel(dy));
}

CPoint CRectRange::LPtoDP(double x, double y) const {
    int px, py;
    LPtoDP(x, y, px, py);
    return CPoint(px, py);
}

void CRectRange::DPtoLP(double px, double py, double& x, double& y) const {
    double s = FitScale(m_rect, m_maxX - m_minX, m_maxY - m_minY, m_scale);
    double rcx = (m_rect.left + m_rect.right) / 2.0, rcy = (m_rect.top + m_rect.bottom) / 2.0;
    double vy = (m_minY + m_maxY) / 2.0 + (px - rcx) * s;
    // This undoes LPtoDP with the same FitScale, so the two conversions stay inverse while the
    // extent is unchanged.
    double vx = (m_minX + m_maxX) / 2.0 - (py - rcy) * s;
    vFromView(vx, vy, x, y);
}

BOOL CRectRange::InRange(double x, double y) const {
    // An empty range contains no point; the test runs in the view frame, where the extent is
    // axis-aligned.
    if (m_empty) return FALSE;
    double vx, vy;
    vToView(x, y, vx, vy);
    return vx >= m_minX && vx <= m_maxX && vy >= m_minY && vy <= m_maxY ? TRUE : FALSE;
}

void CRectRange::SetCenter(double x, double y) {
    double vx, vy;
    vToView(x, y, vx, vy);
    // On an empty range the centre becomes a point-sized extent, which also clears the empty flag.
    if (m_empty) {
        vSetRange(vx, vy, vx, vy);
        return;
    }
    double hx = (m_maxX - m_minX) / 2.0, hy = (m_maxY - m_minY) / 2.0;
    vSetRange(vx - hx, vy - hy, vx + hx, vy + hy);
}

BOOL CRectRange::Zoom(double ratio) {
    if (m_empty) return FALSE;
    return Zoom(ratio, (m_rect.left + m_rect.right) / 2.0, (m_rect.top + m_rect.bottom) / 2.0);
}

BOOL CRectRange::Zoom(double ratio, double px, double py) {
    if (m_empty || !(ratio > 0.0) || !std::isfinite(ratio)) return FALSE;
    double x, y, vx, vy;
    // The pixel goes back to the world and then into the view frame; the extent shrinks toward
    // that point by 1/ratio. Example: ratio 2 about vx 0 turns x 0..100 into 0..50.
    DPtoLP(px, py, x, y);
    vToView(x, y, vx, vy);
    double s = FitScale(m_rect, m_maxX - m_minX, m_maxY - m_minY, m_scale);
    m_minX = vx + (m_minX - vx) / ratio;
    m_maxX = vx + (m_maxX - vx) / ratio;
    m_minY = vy + (m_minY - vy) / ratio;
    m_maxY = vy + (m_maxY - vy) / ratio;
    m_scale = s / ratio;
    return TRUE;
}

// Turns by the difference, so the total angle becomes the given one.
void CRectRange::vRotate(double angle) { vRotateAngle(angle - m_angle); }

// The int argument is ignored: the pivot is always the world point at the centre of the range.
void CRectRange::vRotateAngle(double angle, int /*aboutCentre*/) {
    double cx, cy;
    vGetCenter(cx, cy);
    vRotateAngle(angle, cx, cy);
}

// The pivot keeps its view-frame position vc: T'(w) = R(-d) (T(w) - vc) + vc.
void CRectRange::vRotateAngle(double angle, double pivotX, double pivotY) {
    // A non-finite angle leaves the mapping untouched.
    if (!std::isfinite(angle)) return;
    double vcx, vcy;
    vToView(pivotX, pivotY, vcx, vcy);
    // Only the translation is turned incrementally, about the pivot's view position.
    double c = std::cos(-angle), s = std::sin(-angle);
    double tx = m_tx - vcx, ty = m_ty - vcy;
    m_tx = c * tx - s * ty + vcx;
    m_ty = s * tx + c * ty + vcy;
    m_angle += angle;
    // The linear part from the total angle, so that turns do not pile up rounding.
    m_cos = std::cos(-m_angle);
    m_sin = std::sin(-m_angle);
}
