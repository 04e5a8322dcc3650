// The span rasteriser of the device context: every line, outline and fill
// becomes runs of whole pixels (spans), written straight into an off-screen
// picture's memory or filled as one-pixel-high rectangles through Cairo on
// an attached context; the shapes of the framework on top of it.
#include "kvrtk/platform/mfc/dc_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>

#include "kvrtk/platform/mfc/clip_segment.h"

using namespace kvdc;

namespace {

// Dash patterns of cosmetic pens (on, off, on, off ...), in pixels.
const std::vector<int>& DashPattern(int style) {
    static const std::vector<int> solid;
    static const std::vector<int> dash = {18, 6};
    static const std::vector<int> dot = {3, 3};
    static const std::vector<int> dashDot = {9, 6, 3, 6};
    static const std::vector<int> dashDotDot = {9, 3, 3, 3, 3, 3};
    switch (style) {
        case PS_DASH: return dash;
        case PS_DOT: return dot;
        case PS_DASHDOT: return dashDot;
        case PS_DASHDOTDOT: return dashDotDot;
        default: return solid;
    }
}

// Row span [x0, x1) of the ellipse inscribed in [l, r) x [t, b) on row y:
// the pixels whose centres lie inside or on it. Empty when x0 >= x1.
void EllipseSpan(double l, double t, double r, double b, int y, double& x0, double& x1) {
    double cx = (l + r) / 2.0, cy = (t + b) / 2.0, a = (r - l) / 2.0, bb = (b - t) / 2.0;
    x0 = 0.0;
    x1 = 0.0;
    if (a <= 0.0 || bb <= 0.0) return;
    double dy = (y + 0.5 - cy) / bb;
    if (std::fabs(dy) > 1.0) return;
    double half = a * std::sqrt(std::max(0.0, 1.0 - dy * dy));
    x0 = std::ceil(cx - half - 0.5);
    x1 = std::floor(cx + half - 0.5) + 1.0;
}

}  // namespace

void CDC::vBegin() {
    if (m_cr && !m_direct) cairo_new_path(m_cr);
}

void CDC::vSpan(int x0, int x1, int y) {
    if (y < m_clip.top || y >= m_clip.bottom) return;
    x0 = std::max<int>(x0, m_clip.left);
    x1 = std::min<int>(x1, m_clip.right);
    if (x0 >= x1 || !m_cr || m_rop == R2_NOP) return;
    if (m_direct) {
        if (!m_impl->surfaceTouched) {
            cairo_surface_flush(cairo_get_target(m_cr));
            m_impl->surfaceTouched = true;
        }
        uint32_t* p = reinterpret_cast<uint32_t*>(m_data + size_t(y) * m_stride) + x0;
        uint32_t* e = p + (x1 - x0);
        switch (m_rop) {
            case R2_NOT:
                for (; p < e; ++p) *p ^= 0x00FFFFFFu;
                break;
            case R2_XORPEN: {
                uint32_t v = PixelOf(m_spanColor) & 0x00FFFFFFu;
                for (; p < e; ++p) *p ^= v;
                break;
            }
            default: {
                uint32_t v = PixelOf(m_rop == R2_BLACK ? RGB(0, 0, 0) : m_rop == R2_WHITE ? RGB(255, 255, 255) : m_spanColor);
                std::fill(p, e, v);
            }
        }
        return;
    }
    cairo_rectangle(m_cr, x0, y, x1 - x0, 1);
}

void CDC::vEnd(COLORREF c) {
    if (!m_cr || m_direct || m_rop == R2_NOP) return;
    cairo_save(m_cr);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    switch (m_rop) {
        case R2_NOT:
            cairo_set_source_rgb(m_cr, 1, 1, 1);
            cairo_set_operator(m_cr, CAIRO_OPERATOR_DIFFERENCE);
            break;
        case R2_XORPEN:
            SetSourceColor(m_cr, c);
            cairo_set_operator(m_cr, CAIRO_OPERATOR_DIFFERENCE);
            break;
        default:
            SetSourceColor(m_cr, m_rop == R2_BLACK ? RGB(0, 0, 0) : m_rop == R2_WHITE ? RGB(255, 255, 255) : c);
            cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    }
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void CDC::vFillSpan(int x0, int x1, int y, COLORREF c) {
    m_spanColor = c & 0x00FFFFFF;
    vBegin();
    vSpan(x0, x1, y);
    vEnd(m_spanColor);
}

bool CDC::bPenDraws() const { return m_cr && m_pen && m_pen->m_nStyle != PS_NULL && m_rop != R2_NOP; }
bool CDC::bBrushFills() const { return m_cr && m_brush && !m_brush->m_bNull && m_rop != R2_NOP; }

void CDC::vPenPixel(int x, int y) {
    const std::vector<int>& dash = DashPattern(m_pen->m_nStyle);
    if (!dash.empty() && m_pen->m_nWidth == 1) {
        long period = 0;
        for (int d : dash) period += d;
        long pos = m_penStep++ % period;
        for (size_t i = 0; i < dash.size(); ++i) {
            if (pos < dash[i]) {
                if (i % 2) return;  // an off run
                break;
            }
            pos -= dash[i];
        }
    }
    int w = m_pen->m_nWidth;
    if (w <= 1) {
        vSpan(x, x + 1, y);
        return;
    }
    int x0 = x - w / 2, y0 = y - w / 2;
    for (int yy = y0; yy < y0 + w; ++yy) vSpan(x0, x0 + w, yy);
}

// Bresenham from (x0, y0) to (x1, y1); the end pixel only when asked. The
// segment is cut to the clip box (widened by the pen) first, so that far
// coordinates cost nothing.
void CDC::vPenLine(int x0, int y0, int x1, int y1, bool includeLast) {
    const int margin = m_pen->m_nWidth + 2;
    const double minX = double(m_clip.left) - margin, maxX = double(m_clip.right) + margin;
    const double minY = double(m_clip.top) - margin, maxY = double(m_clip.bottom) + margin;
    auto inside = [&](int x, int y) { return x >= minX && x <= maxX && y >= minY && y <= maxY; };
    if (!inside(x0, y0) || !inside(x1, y1)) {
        double a = x0, b = y0, c = x1, d = y1;
        if (!kvClipSegment(a, b, c, d, minX, minY, maxX, maxY)) return;
        bool endCut = !inside(x1, y1);
        x0 = static_cast<int>(std::lround(a));
        y0 = static_cast<int>(std::lround(b));
        x1 = static_cast<int>(std::lround(c));
        y1 = static_cast<int>(std::lround(d));
        if (endCut) includeLast = true;
    }
    long dx = std::labs(long(x1) - x0), dy = -std::labs(long(y1) - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const int w = m_pen->m_nWidth;
    if (dy == 0 && w == 1 && DashPattern(m_pen->m_nStyle).empty()) {
        // A horizontal run in one span.
        int a = sx > 0 ? x0 : x1 + (includeLast ? 0 : 1);
        int b = sx > 0 ? x1 + (includeLast ? 1 : 0) : x0 + 1;
        vSpan(a, b, y0);
        return;
    }
    // A wide pen: the squares along the path, merged into one run per row so
    // that no pixel is mixed twice (R2_NOT stays reversible).
    const int top = std::min(y0, y1) - w / 2;
    std::vector<std::pair<int, int>> rows;
    if (w > 1) rows.assign(std::abs(y1 - y0) + w, {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()});
    long err = dx + dy;
    int x = x0, y = y0;
    while (true) {
        bool last = x == x1 && y == y1;
        if (last && !includeLast) break;
        if (w > 1) {
            for (int k = 0; k < w; ++k) {
                auto& r = rows[y - w / 2 + k - top];
                r.first = std::min(r.first, x - w / 2);
                r.second = std::max(r.second, x - w / 2 + w);
            }
        } else {
            vPenPixel(x, y);
        }
        if (last) break;
        long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first < rows[i].second) vSpan(rows[i].first, rows[i].second, top + static_cast<int>(i));
}

// ---- shapes

CPoint CDC::MoveTo(int x, int y) {
    CPoint old = m_cur;
    m_cur = CPoint(x, y);
    m_penStep = 0;
    return old;
}

BOOL CDC::LineTo(int x, int y) {
    if (bPenDraws()) {
        m_spanColor = m_pen->m_color;
        vBegin();
        vPenLine(m_cur.x, m_cur.y, x, y, false);
        vEnd(m_spanColor);
    }
    m_cur = CPoint(x, y);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* pts, int count) {
    if (!pts || count < 2) return FALSE;
    if (!bPenDraws()) return TRUE;
    m_spanColor = m_pen->m_color;
    long step = m_penStep;
    m_penStep = 0;
    vBegin();
    for (int i = 0; i + 1 < count; ++i) vPenLine(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, false);
    vEnd(m_spanColor);
    m_penStep = step;
    return TRUE;
}

// Even-odd fill sampled at pixel centres, one row at a time within the clip.
void CDC::vFillPolygonRows(const std::vector<double>& xs, const std::vector<double>& ys) {
    size_t n = xs.size();
    if (n < 3) return;
    double top = *std::min_element(ys.begin(), ys.end()), bottom = *std::max_element(ys.begin(), ys.end());
    int y0 = static_cast<int>(std::max<double>(m_clip.top, std::floor(top)));
    int y1 = static_cast<int>(std::min<double>(m_clip.bottom, std::ceil(bottom) + 1));
    std::vector<double> cross;
    for (int y = y0; y < y1; ++y) {
        double yc = y + 0.5;
        cross.clear();
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            double ya = ys[i], yb = ys[j];
            if ((ya <= yc && yc < yb) || (yb <= yc && yc < ya)) cross.push_back(xs[i] + (yc - ya) * (xs[j] - xs[i]) / (yb - ya));
        }
        std::sort(cross.begin(), cross.end());
        for (size_t k = 0; k + 1 < cross.size(); k += 2) {
            double a = std::clamp(std::ceil(cross[k] - 0.5), double(m_clip.left), double(m_clip.right));
            double b = std::clamp(std::ceil(cross[k + 1] - 0.5), double(m_clip.left), double(m_clip.right));
            vSpan(static_cast<int>(a), static_cast<int>(b), y);
        }
    }
}

BOOL CDC::Polygon(const POINT* pts, int count) {
    if (!pts || count < 2) return FALSE;
    if (bBrushFills() && count >= 3) {
        std::vector<double> xs(count), ys(count);
        for (int i = 0; i < count; ++i) {
            xs[i] = pts[i].x;
            ys[i] = pts[i].y;
        }
        m_spanColor = m_brush->m_color;
        vBegin();
        vFillPolygonRows(xs, ys);
        vEnd(m_spanColor);
    }
    if (bPenDraws()) {
        m_spanColor = m_pen->m_color;
        long step = m_penStep;
        m_penStep = 0;
        vBegin();
        for (int i = 0; i < count; ++i) {
            const POINT& a = pts[i];
            const POINT& b = pts[(i + 1) % count];
            vPenLine(a.x, a.y, b.x, b.y, false);
        }
        vEnd(m_spanColor);
        m_penStep = step;
    }
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    // 64-bit box: coordinates of any size, no overflow in the edges.
    long long L = std::min(l, r), R = std::max(l, r), T = std::min(t, b), B = std::max(t, b);
    if (L == R || T == B) return FALSE;
    long long w = bPenDraws() ? m_pen->m_nWidth : 0;
    auto cx = [&](long long v) { return static_cast<int>(std::clamp<long long>(v, m_clip.left, m_clip.right)); };
    int y0 = static_cast<int>(std::max<long long>(T, m_clip.top)), y1 = static_cast<int>(std::min<long long>(B, m_clip.bottom));
    if (bBrushFills()) {
        m_spanColor = m_brush->m_color;
        vBegin();
        for (long long y = std::max<long long>(y0, T + w); y < std::min<long long>(y1, B - w); ++y)
            vSpan(cx(L + w), cx(R - w), static_cast<int>(y));
        vEnd(m_spanColor);
    }
    if (w > 0) {
        m_spanColor = m_pen->m_color;
        vBegin();
        for (int y = y0; y < y1; ++y) {
            if (y < T + w || y >= B - w) {
                vSpan(cx(L), cx(R), y);
            } else {
                vSpan(cx(L), cx(std::min(L + w, R)), y);
                vSpan(cx(std::max(R - w, L + w)), cx(R), y);
            }
        }
        vEnd(m_spanColor);
    }
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    double L = std::min(l, r), R = std::max(l, r), T = std::min(t, b), B = std::max(t, b);
    if (L == R || T == B) return FALSE;
    struct {
        double left, top, right, bottom;
    } box{L, T, R, B};
    int w = bPenDraws() ? m_pen->m_nWidth : 0;
    int y0 = static_cast<int>(std::max<double>(box.top, m_clip.top)), y1 = static_cast<int>(std::min<double>(box.bottom, m_clip.bottom));
    auto clampX = [&](double v) { return static_cast<int>(std::clamp(v, double(m_clip.left), double(m_clip.right))); };
    // The point marker of the maps, a box of 2 x 2: the box less any pen width
    // leaves nothing for the brush, and both rows of the outline are the two
    // pixels of the box. The pen draws it, or the brush when there is no pen.
    if (R - L == 2 && B - T == 2) {
        const bool pen = w > 0;
        if (!pen && !bBrushFills()) return TRUE;
        m_spanColor = pen ? m_pen->m_color : m_brush->m_color;
        vBegin();
        for (int y = y0; y < y1; ++y) vSpan(clampX(L), clampX(R), y);
        vEnd(m_spanColor);
        return TRUE;
    }
    // Outer ellipse: the box; inner: the box less the pen width, which the brush fills.
    for (int pass = 0; pass < 2; ++pass) {
        bool pen = pass == 1;
        if (pen ? w == 0 : !bBrushFills()) continue;
        m_spanColor = pen ? m_pen->m_color : m_brush->m_color;
        vBegin();
        for (int y = y0; y < y1; ++y) {
            double i0 = 0, i1 = 0, o0, o1;
            if (w > 0) EllipseSpan(box.left + w, box.top + w, box.right - w, box.bottom - w, y, i0, i1);
            else EllipseSpan(box.left, box.top, box.right, box.bottom, y, i0, i1);
            if (!pen) {
                if (i0 < i1) vSpan(clampX(i0), clampX(i1), y);
                continue;
            }
            EllipseSpan(box.left, box.top, box.right, box.bottom, y, o0, o1);
            if (o0 >= o1) continue;
            if (i0 >= i1) {
                vSpan(clampX(o0), clampX(o1), y);
            } else {
                vSpan(clampX(o0), clampX(i0), y);
                vSpan(clampX(i1), clampX(o1), y);
            }
        }
        vEnd(m_spanColor);
    }
    return TRUE;
}

std::vector<POINT> CDC::vArcPoints(int l, int t, int r, int b, int x3, int y3, int x4, int y4) const {
    std::vector<POINT> pts;
    double cx = (double(l) + r) / 2.0, cy = (double(t) + b) / 2.0;
    double a = std::fabs(double(r) - l) / 2.0, bb = std::fabs(double(b) - t) / 2.0;
    if (a <= 0.0 || bb <= 0.0) return pts;
    double a3 = std::atan2(-(y3 - cy), x3 - cx), a4 = std::atan2(-(y4 - cy), x4 - cx);
    if (a4 <= a3) a4 += 2.0 * std::numbers::pi;
    double sweep = a4 - a3;
    int n = static_cast<int>(std::clamp((a + bb) * sweep / 2.0, 8.0, 2000.0));
    for (int i = 0; i <= n; ++i) {
        double th = a3 + sweep * i / n;
        double x = std::clamp(cx + (a - 0.5) * std::cos(th), -1e9, 1e9);
        double y = std::clamp(cy - (bb - 0.5) * std::sin(th), -1e9, 1e9);
        pts.push_back(POINT{static_cast<LONG>(std::lround(x - 0.5)), static_cast<LONG>(std::lround(y - 0.5))});
    }
    return pts;
}

BOOL CDC::Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    std::vector<POINT> pts = vArcPoints(l, t, r, b, x3, y3, x4, y4);
    if (pts.size() < 2) return FALSE;
    if (!bPenDraws()) return TRUE;
    m_spanColor = m_pen->m_color;
    long step = m_penStep;
    m_penStep = 0;
    vBegin();
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        vPenLine(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, i + 2 == pts.size());
    vEnd(m_spanColor);
    m_penStep = step;
    return TRUE;
}

BOOL CDC::Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    std::vector<POINT> pts = vArcPoints(l, t, r, b, x3, y3, x4, y4);
    if (pts.size() < 2) return FALSE;
    pts.insert(pts.begin(), POINT{static_cast<LONG>((l + r) / 2), static_cast<LONG>((t + b) / 2)});
    return Polygon(pts.data(), static_cast<int>(pts.size()));
}

void CDC::FillSolidRect(const RECT& rc, COLORREF c) {
    SetBkColor(c);
    int rop = m_rop;
    m_rop = R2_COPYPEN;
    int l = std::min(rc.left, rc.right), r = std::max(rc.left, rc.right);
    int t = std::min(rc.top, rc.bottom), b = std::max(rc.top, rc.bottom);
    m_spanColor = c & 0x00FFFFFF;
    vBegin();
    for (int y = std::max<int>(t, m_clip.top); y < std::min<int>(b, m_clip.bottom); ++y) vSpan(l, r, y);
    vEnd(m_spanColor);
    m_rop = rop;
}

void CDC::FillRect(const RECT& rc, CBrush* brush) {
    if (!brush || !brush->bIsCreated() || brush->m_bNull) return;
    COLORREF bk = m_bkColor;
    FillSolidRect(rc, brush->m_color);
    m_bkColor = bk;
}

void CDC::FrameRect(const RECT& rc, CBrush* brush) {
    if (!brush || !brush->bIsCreated() || brush->m_bNull) return;
    int l = std::min(rc.left, rc.right), r = std::max(rc.left, rc.right);
    int t = std::min(rc.top, rc.bottom), b = std::max(rc.top, rc.bottom);
    if (l == r || t == b) return;
    COLORREF bk = m_bkColor;
    FillSolidRect(CRect(l, t, r, t + 1), brush->m_color);
    FillSolidRect(CRect(l, b - 1, r, b), brush->m_color);
    FillSolidRect(CRect(l, t, l + 1, b), brush->m_color);
    FillSolidRect(CRect(r - 1, t, r, b), brush->m_color);
    m_bkColor = bk;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    if (!m_clip.PtInRect(CPoint(x, y))) return CLR_INVALID;
    int rop = m_rop;
    m_rop = R2_COPYPEN;
    vFillSpan(x, x + 1, y, c);
    m_rop = rop;
    return c & 0x00FFFFFF;
}

COLORREF CDC::GetPixel(int x, int y) const {
    if (!m_direct || !m_clip.PtInRect(CPoint(x, y))) return CLR_INVALID;
    uint32_t p;
    std::memcpy(&p, m_data + size_t(y) * m_stride + size_t(x) * 4, 4);
    return ColorOf(p);
}
