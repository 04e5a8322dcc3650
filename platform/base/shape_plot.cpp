// Drawing and tap tests of the background drawing's shapes. Every shape is
// drawn through the map's CRectRange, so it follows the view's rotation and
// is cut to what the window shows; points that are not finite are skipped.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <numbers>

#include "kvrtk/platform/base/draw_dxf.h"
#include "kvrtk/platform/base/draw_point.h"
#include "kvrtk/platform/base/draw_shppoint.h"
#include "kvrtk/platform/base/draw_text.h"
#include "kvrtk/platform/base/draws.h"
#include "kvrtk/platform/base/plot.h"

namespace {

// Points and DXF items use this slack; polylines add half their pen width.
constexpr int kHitPixels = 4;  // how near a tap must come to a mark or a line

bool Finite(const stDrawPt& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A font of the given pixel height, turned counter-clockwise by tenths of a degree.
void MakeFont(CFont& font, int pixelHeight, LONG escapement) {
    LOGFONT lf;
    // A negative lfHeight asks GDI for character height in pixels, clamped to 1..400.
    lf.lfHeight = -std::clamp(pixelHeight, 1, 400);
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    font.CreateFontIndirect(&lf);
}

// The text's box in pixels with its top-left corner at p.
CRect TextBox(CDC* dc, const CString& text, int height, CPoint p) {
    CSize ext;
    if (dc) {
        CFont font;
        MakeFont(font, height, 0);
        CFont* old = dc->SelectObject(&font);
        ext = dc->GetTextExtent(text);
        if (old) dc->SelectObject(old);
    } else {
        // Without a DC the box is estimated: 0.6 times the height per character and 1.2 times the
        // height tall. Example: 5 characters at height 10 give 30 by 12.
        ext = CSize(static_cast<int>(text.GetLength()) * std::max(1, height) * 6 / 10, std::max(1, height) * 6 / 5);
    }
    return CRect(p.x, p.y, p.x + ext.cx, p.y + ext.cy);
}

bool NearPolyline(const std::vector<stDrawPt>& pts, bool closed, CPoint tap, const CRectRange& range, int slack) {
    size_t n = pts.size();
    // A single point is tested as a zero-length segment.
    if (n == 1 && Finite(pts[0])) {
        CPoint p = range.LPtoDP(pts[0].x, pts[0].y);
        return kvPixelDistanceToSegment(tap, p, p) <= slack;
    }
    // Only an outline with more than two points gets the closing segment; one point or none gives
    // no segments.
    size_t segments = closed && n > 2 ? n : (n ? n - 1 : 0);
    for (size_t i = 0; i < segments; ++i) {
        const stDrawPt& a = pts[i];
        const stDrawPt& b = pts[(i + 1) % n];
        // A non-finite end skips just that segment; the rest are still tested.
        if (!Finite(a) || !Finite(b)) continue;
        if (kvPixelDistanceToSegment(tap, range.LPtoDP(a.x, a.y), range.LPtoDP(b.x, b.y)) <= slack) return true;
    }
    return false;
}

void PlotPolyline(CDC* dc, const CRectRange& range, const std::vector<stDrawPt>& pts, bool closed) {
    size_t n = pts.size();
    // Same segment count as NearPolyline; a single point draws nothing here.
    size_t segments = closed && n > 2 ? n : (n ? n - 1 : 0);
    for (size_t i = 0; i < segments; ++i) {
        const stDrawPt& a = pts[i];
        const stDrawPt& b = pts[(i + 1) % n];
        kvPlotSegment(dc, range, a.x, a.y, b.x, b.y);
    }
}

}  // namespace

// ---- named point

void CDrawPoint::Draw(CDC* dc, const CRectRange& range) const {
    // The mark is skipped when its centre lies outside the range; marks keep a fixed pixel size at
    // every scale.
    if (!dc || !Finite(m_pt) || !range.InRange(m_pt.x, m_pt.y)) return;
    CPoint p = range.LPtoDP(m_pt.x, m_pt.y);
    CPen pen(PS_SOLID, 1, m_color);
    CBrush fill(m_color);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&fill);
    switch (m_nSymbol) {
        case symDot: dc->Rectangle(p.x - 1, p.y - 1, p.x + 2, p.y + 2); break;
        case symCross:
            dc->MoveTo(p.x - 3, p.y);
            dc->LineTo(p.x + 4, p.y);
            dc->MoveTo(p.x, p.y - 3);
            dc->LineTo(p.x, p.y + 4);
            break;
        case symSquare: {
            // The null brush leaves the square as an outline; the returned brush is put back after
            // it.
            CGdiObject* b = dc->SelectStockObject(NULL_BRUSH);
            dc->Rectangle(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
            dc->SelectObject(b);
            break;
        }
        case symTriangle: {
            CGdiObject* b = dc->SelectStockObject(NULL_BRUSH);
            POINT tri[3] = {{p.x, p.y - 4}, {p.x + 4, p.y + 3}, {p.x - 4, p.y + 3}};
            dc->Polygon(tri, 3);
            dc->SelectObject(b);
            break;
        }
        default: {  // a small circle of radius 3
            CGdiObject* b = dc->SelectStockObject(NULL_BRUSH);
            dc->Ellipse(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
            dc->SelectObject(b);
        }
    }
    if (!m_strName.IsEmpty()) {
        int mode = dc->SetBkMode(TRANSPARENT);
        COLORREF text = dc->SetTextColor(m_color);
        // The label sits 6 pixels left of and 8 below the mark, in the mark's colour.
        dc->TextOut(p.x - 6, p.y + 8, m_strName);
        dc->SetTextColor(text);
        dc->SetBkMode(mode);
    }
    // The pen and brush chosen before the mark was drawn are put back.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

BOOL CDrawPoint::bHitTest(CDC* /*dc*/, CPoint tap, const CRectRange& range) const {
    if (!Finite(m_pt)) return FALSE;
    CPoint p = range.LPtoDP(m_pt.x, m_pt.y);
    // A tap within 4 pixels of the mark's centre hits, whether or not the point is inside the
    // range.
    return kvPixelDistanceToSegment(tap, p, p) <= kHitPixels ? TRUE : FALSE;
}

// ---- text

void CDrawText::Draw(CDC* dc, const CRectRange& range) const {
    if (!dc || !Finite(m_pt) || m_strText.IsEmpty()) return;
    // There is no range test here: text whose anchor lies off the window is still drawn, unturned,
    // with its top-left corner at the anchor.
    CPoint p = range.LPtoDP(m_pt.x, m_pt.y);
    CFont font;
    MakeFont(font, m_nFontHeight, 0);
    CFont* old = dc->SelectObject(&font);
    int mode = dc->SetBkMode(TRANSPARENT);
    COLORREF text = dc->SetTextColor(m_color);
    UINT align = dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(p.x, p.y, m_strText);
    dc->SetTextAlign(align);
    dc->SetTextColor(text);
    dc->SetBkMode(mode);
    if (old) dc->SelectObject(old);
}

BOOL CDrawText::bHitTest(CDC* dc, CPoint tap, const CRectRange& range) const {
    if (!Finite(m_pt) || m_strText.IsEmpty()) return FALSE;
    CRect box = TextBox(dc, m_strText, m_nFontHeight, range.LPtoDP(m_pt.x, m_pt.y));
    // Two pixels of slack on every side of the measured box.
    box.InflateRect(2, 2);
    return box.PtInRect(tap) ? TRUE : FALSE;
}

// ---- polyline

void CShpPoint::Draw(CDC* dc, const CRectRange& range) const {
    if (!dc || m_pts.empty()) return;
    CPen pen(PS_SOLID, std::max(1, m_nWidth), m_color);
    CPen* old = dc->SelectObject(&pen);
    // A lone point gets a 3 by 3 pixel square.
    if (m_pts.size() == 1) {
        const stDrawPt& p = m_pts[0];
        if (Finite(p) && range.InRange(p.x, p.y)) {
            CPoint q = range.LPtoDP(p.x, p.y);
            dc->FillSolidRect(CRect(q.x - 1, q.y - 1, q.x + 2, q.y + 2), m_color);
        }
    }
    PlotPolyline(dc, range, m_pts, m_bClosed != FALSE);
    dc->SelectObject(old);
}

BOOL CShpPoint::bHitTest(CDC* /*dc*/, CPoint tap, const CRectRange& range) const {
    // Example: a pen width of 4 gives 4 + 2 = 6 pixels of slack.
    return NearPolyline(m_pts, m_bClosed != FALSE, tap, range, kHitPixels + m_nWidth / 2) ? TRUE : FALSE;
}

// ---- DXF drawing

void CDxfDrawing::drwPlot(CDC* dc, const CRectRange* range) const {
    if (!dc || !range) return;
    const CRectRange& r = *range;
    for (const stDxfLine& l : m_lines) {
        CPen pen(PS_SOLID, 1, l.color);
        CPen* old = dc->SelectObject(&pen);
        kvPlotSegment(dc, r, l.p1.x, l.p1.y, l.p2.x, l.p2.y);
        dc->SelectObject(old);
    }
    for (const stDxfPolyline& pl : m_polylines) {
        CPen pen(PS_SOLID, 1, pl.color);
        CPen* old = dc->SelectObject(&pen);
        PlotPolyline(dc, r, pl.pts, pl.bClosed != FALSE);
        dc->SelectObject(old);
    }
    for (const stDxfPoint& pt : m_points) {
        // Each point is drawn as a 5-pixel cross when inside the range.
        if (!Finite(pt.pt) || !r.InRange(pt.pt.x, pt.pt.y)) continue;
        CPoint p = r.LPtoDP(pt.pt.x, pt.pt.y);
        CPen pen(PS_SOLID, 1, pt.color);
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(p.x - 2, p.y);
        dc->LineTo(p.x + 3, p.y);
        dc->MoveTo(p.x, p.y - 2);
        dc->LineTo(p.x, p.y + 3);
        dc->SelectObject(old);
    }
    const double rotDeg = r.dGetRotateAngle() * 180.0 / std::numbers::pi;
    for (const stDxfText& t : m_texts) {
        if (!Finite(t.pt) || t.strText.IsEmpty() || !r.InRange(t.pt.x, t.pt.y)) continue;
        if (!std::isfinite(t.dHeight) || !std::isfinite(t.dAngle)) continue;
        double px0, py0, px1, py1;
        r.LPtoDP(t.pt.x, t.pt.y, px0, py0);
        // The height is measured by mapping a point dHeight further north, and hypot makes the
        // result the same at any rotation.
        r.LPtoDP(t.pt.x + t.dHeight, t.pt.y, px1, py1);
        double h = std::hypot(px1 - px0, py1 - py0);
        // The negated test also skips a NaN height.
        if (!(h >= 4.0)) continue;  // too small to read
        CFont font;
        // Escapement is in tenths of a degree; fmod keeps it within plus or minus 3600. Example:
        // angle 30 with rotation 45 gives 750.
        double esc = std::fmod(t.dAngle + rotDeg, 360.0) * 10.0;
        MakeFont(font, static_cast<int>(std::min(h, 400.0)), static_cast<LONG>(std::lround(esc)));
        CFont* old = dc->SelectObject(&font);
        int mode = dc->SetBkMode(TRANSPARENT);
        COLORREF color = dc->SetTextColor(t.color);
        // The text's baseline sits on the anchor.
        UINT align = dc->SetTextAlign(TA_LEFT | TA_BASELINE);
        CPoint p = r.LPtoDP(t.pt.x, t.pt.y);
        dc->TextOut(p.x, p.y, t.strText);
        dc->SetTextAlign(align);
        dc->SetTextColor(color);
        dc->SetBkMode(mode);
        if (old) dc->SelectObject(old);
    }
}

void CDxfDrawing::Draw(CDC* dc, const CRectRange& range) const { drwPlot(dc, &range); }

BOOL CDxfDrawing::bHitTest(CDC* /*dc*/, CPoint tap, const CRectRange& range) const {
    for (const stDxfLine& l : m_lines)
        if (NearPolyline({l.p1, l.p2}, false, tap, range, kHitPixels)) return TRUE;
    for (const stDxfPolyline& pl : m_polylines)
        if (NearPolyline(pl.pts, pl.bClosed != FALSE, tap, range, kHitPixels)) return TRUE;
    for (const stDxfPoint& pt : m_points)
        if (NearPolyline({pt.pt}, false, tap, range, kHitPixels)) return TRUE;
    return FALSE;
}

// ---- the whole drawing

void CDraws::Draw(CDC* dc, CRectRange* range, RECT* /*rect*/) const {
    if (!dc || !range) return;
    // Shapes are drawn in index order, so later shapes paint over earlier ones.
    for (INT_PTR i = 0; i < m_shapes.GetSize(); ++i) pGetDrawShape(i)->Draw(dc, *range);
}

INT_PTR CDraws::nHitShape(CDC* dc, CPoint tap, const CRectRange& range) const {
    for (INT_PTR i = 0; i < m_shapes.GetSize(); ++i)
        if (pGetDrawShape(i)->bHitTest(dc, tap, range)) return i;
    return -1;
}
