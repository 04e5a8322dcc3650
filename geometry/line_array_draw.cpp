// CLineArray in the map windows: the extent a shown line needs, and the
// line with its name, station marks and labels drawn through the range.
#include <algorithm>
#include <cmath>

#include "kvrtk/platform/base/clipline.h"
#include "kvrtk/platform/base/plot.h"
#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/geometry.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/platform/mfc/dc.h"
#include "geometry/label_space.h"
#include "geometry/line_array_draw.h"

int CLineArray::bGetDrawRect(CRectRange* range) const {
    int first = 0;  // widen the range as it is
    return bGetDrawRect(range, first);
}

int CLineArray::bGetDrawRect(CRectRange* range, int& first) const {
    if (!range || !bGetShowLine()) return FALSE;
    XYH p;
    bGetStartPt(p);
    range->vModiTheRange(first, p.x, p.y);
    if (bGetEndPt(p)) range->vModiTheRange(first, p.x, p.y);
    return TRUE;
}

// ---- drawing in the map windows

namespace {

bool Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// How a line's labels meet the labels already on the picture.
struct LabelRule {
    CLabelSpace* space = nullptr;  // null: every label is written
    bool reserveOnly = false;      // take the labels' room ahead, write nothing
};

// Text with its top-left corner at (x, y), without a background, in the DC's
// text colour; with a label space only where the space has room for it.
void Label(CDC* dc, int x, int y, const CString& text, const LabelRule& rule) {
    if (rule.space) {
        // A text's box holds its top-left pixel: when that pixel is taken,
        // the text cannot have room, and need not be measured.
        if (!rule.reserveOnly && rule.space->bOverlaps(RECT{x, y, x + 1, y + 1})) return;
        const CSize size = dc->GetTextExtent(text);
        const RECT box{x, y, x + size.cx, y + size.cy};
        if (rule.reserveOnly) {
            rule.space->vReserve(box);
            return;
        }
        if (!rule.space->bPlace(box)) return;
    }
    int mode = dc->SetBkMode(TRANSPARENT);
    UINT align = dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(x, y, text);
    dc->SetTextAlign(align);
    dc->SetBkMode(mode);
}

// Where a line's labels are written, from their points: the name below its
// start point, a station's text below and right of its mark.
constexpr int kNameDx = -14, kNameDy = 20;
constexpr int kStationDx = 3, kStationDy = 3;

// A station mark covers 4 x 4 pixels about its point: marks closer than
// that along the line run into one blot.
constexpr double kMarkSize = 4.0;

// Station marks and labels of a line: stations start + i * interval for
// i = 0 .. n - 1 (stopping past the end station), only those on the part of
// the line that the range shows, so a long line or a tiny interval costs no
// more than the window's size. Marks that would stand closer than a pixel
// are all left out. Stations closer than a mark's size along the line are
// taken every k-th (i a multiple of k, the smallest k that puts them a mark's
// size apart), marks and labels alike; where stations lie that far apart
// every one is drawn.
void StationMarks(const CLineArray& line, CDC* dc, const CRectRange& range, bool symbols, bool names,
                  const LabelRule& rule) {
    if (!symbols && !names) return;
    const double s0 = line.m_dStartStation, step = line.m_dInterval;
    if (!(std::fabs(step) >= 1e-20) || !std::isfinite(step) || !std::isfinite(s0)) return;
    // A line runs straight from its start point along its direction (as ZS
    // walks it), so the direction is taken once here instead of once for
    // every station; the points are the ones ZS gives, to the last bit.
    double length = 0.0, azimuth = 0.0;
    if (!line.bGetDisAndAngle(&length, &azimuth, nullptr)) return;
    XYH start;
    line.bGetStartPt(start);
    const double c = std::cos(azimuth), sn = std::sin(azimuth);
    auto at = [&](double station, double& x, double& y) {
        const double l = station - s0;
        x = start.x + l * c;
        y = start.y + l * sn;
    };
    const double end = s0 + length;
    const double count = std::trunc((end - s0) / step) + 1.0;
    if (!std::isfinite(count) || count < 1.0) return;
    double sx, sy, ex, ey;
    at(s0, sx, sy);
    at(end, ex, ey);
    double px0, py0, px1, py1;
    range.LPtoDP(sx, sy, px0, py0);
    range.LPtoDP(ex, ey, px1, py1);
    if (count > 2.0 && std::hypot(px1 - px0, py1 - py0) / (count - 1.0) < 1.0) return;
    // The visible stretch, as distances from the start.
    CClipLine clip(sx, sy, ex, ey);
    if (!clip.ClipLine(range)) return;
    double d0 = std::hypot(clip.m_x1 - sx, clip.m_y1 - sy), d1 = std::hypot(clip.m_x2 - sx, clip.m_y2 - sy);
    if (d0 > d1) std::swap(d0, d1);
    double first = 0.0, last = 0.0;
    if (step > 0.0) {
        first = std::max(0.0, std::ceil(d0 / step - 1e-9));
        last = std::min(count - 1.0, std::floor(d1 / step + 1e-9));
    }
    double stride = 1.0;
    const double pixels = std::fabs(step) / range.dGetScale();  // station spacing along the line
    if (std::isfinite(pixels) && pixels > 0.0 && pixels < kMarkSize) stride = std::ceil(kMarkSize / pixels);
    first = std::ceil(first / stride) * stride;
    for (double i = first; i <= last; i += stride) {
        const double station = s0 + i * step;
        if ((step > 0 && station > end + 1e-9) || (step < 0 && station < end - 1e-9)) break;
        double x, y;
        at(station, x, y);
        if (!Finite(x, y) || !range.InRange(x, y)) continue;
        CPoint p = range.LPtoDP(x, y);
        if (symbols) dc->Ellipse(p.x - 2, p.y - 2, p.x + 2, p.y + 2);
        if (names) Label(dc, p.x + kStationDx, p.y + kStationDy, strStationText(station), rule);
    }
}

// The line with its name, station marks and labels (CLineArray::Draw).
void DrawLine(const CLineArray& line, CDC* dc, const CRectRange& range, const LabelRule& rule) {
    if (!line.bGetShowLine()) return;
    XYH a, b;
    if (!line.bGetStartPt(a)) return;
    if (!rule.reserveOnly && line.bGetEndPt(b)) kvPlotSegment(dc, range, a.x, a.y, b.x, b.y);
    if (line.bGetShowLineName() && Finite(a.x, a.y) && range.InRange(a.x, a.y)) {
        CPoint p = range.LPtoDP(a.x, a.y);
        Label(dc, p.x + kNameDx, p.y + kNameDy, line.m_strName, rule);
    }
    StationMarks(line, dc, range, !rule.reserveOnly && line.bGetShowPileSym() != 0, line.bGetShowPileName() != 0,
                 rule);
}

}  // namespace

void vDrawLineAmong(const CLineArray& line, CDC* dc, const CRectRange& range, CLabelSpace& labels) {
    if (dc) DrawLine(line, dc, range, LabelRule{&labels, false});
}

void vReserveLineLabels(const CLineArray& line, CDC* dc, const CRectRange& range, CLabelSpace& labels) {
    if (dc) DrawLine(line, dc, range, LabelRule{&labels, true});
}

void vWidenByLineLabels(const CLineArray& line, CDC* dc, RECT& reach) {
    if (!dc || !line.bGetShowLine()) return;
    auto widen = [&reach](int dx, int dy, const CSize& size) {
        reach.left = std::max<LONG>(reach.left, -dx);
        reach.top = std::max<LONG>(reach.top, -dy);
        reach.right = std::max<LONG>(reach.right, dx + size.cx);
        reach.bottom = std::max<LONG>(reach.bottom, dy + size.cy);
    };
    if (line.bGetShowLineName()) widen(kNameDx, kNameDy, dc->GetTextExtent(line.m_strName));
    double length = 0.0;
    if (line.bGetShowPileName() && line.bGetDisAndAngle(&length, nullptr, nullptr) && std::isfinite(length))
        widen(kStationDx, kStationDy, dc->GetTextExtent(strStationText(line.m_dStartStation + length)));
}

void CLineArray::Draw(CDC* dc, CRectRange* range, RECT* /*rect*/, int /*flag*/) const {
    if (dc && range) DrawLine(*this, dc, *range, LabelRule{});
}

void CLineArray::Draw(CRectRange* range, CDC* dc, RECT* /*rect*/, int /*flag*/, int withSymbols) const {
    if (!dc || !range) return;
    XYH a, b;
    if (!bGetStartPt(a) || !bGetEndPt(b)) return;
    kvPlotSegment(dc, *range, a.x, a.y, b.x, b.y);
    if (withSymbols) StationMarks(*this, dc, *range, true, false, LabelRule{});
}

void CLineArray::vDraw(CRectRange* range, CDC* dc, RECT* /*rect*/, CStakeLineOption* option) const {
    if (!dc || !range) return;
    XYH a, b;
    if (!bGetStartPt(a)) return;
    const bool hasEnd = bGetEndPt(b) != 0;
    if (hasEnd && kvPlotSegment(dc, *range, a.x, a.y, b.x, b.y) && Finite(b.x, b.y) && range->InRange(b.x, b.y)) {
        // Arrowhead: tip at the end, corners 20 pixels back along the
        // segment's screen direction, turned by +-0.2 rad.
        double ax, ay, bx, by;
        range->LPtoDP(a.x, a.y, ax, ay);
        range->LPtoDP(b.x, b.y, bx, by);
        double dir = std::atan2(ay - by, ax - bx);  // from the tip back towards the start
        if (std::isfinite(dir) && (ax != bx || ay != by)) {
            CPoint tip = range->LPtoDP(b.x, b.y);
            POINT head[3] = {tip,
                             {static_cast<LONG>(std::lround(tip.x + 20.0 * std::cos(dir + 0.2))),
                              static_cast<LONG>(std::lround(tip.y + 20.0 * std::sin(dir + 0.2)))},
                             {static_cast<LONG>(std::lround(tip.x + 20.0 * std::cos(dir - 0.2))),
                              static_cast<LONG>(std::lround(tip.y + 20.0 * std::sin(dir - 0.2)))}};
            CPen black(PS_SOLID, 1, RGB(0, 0, 0));
            CBrush fill(RGB(0, 0, 0));
            CPen* oldPen = dc->SelectObject(&black);
            CBrush* oldBrush = dc->SelectObject(&fill);
            dc->Polygon(head, 3);
            dc->SelectObject(oldPen);
            dc->SelectObject(oldBrush);
        }
    }
    if (option && option->bGetDisName()) {
        if (Finite(a.x, a.y) && range->InRange(a.x, a.y)) {
            CPoint p = range->LPtoDP(a.x, a.y);
            Label(dc, p.x - 6, p.y + 8, m_StartPt.m_strName, LabelRule{});
        }
        if (pGetEndPt() && hasEnd && Finite(b.x, b.y) && range->InRange(b.x, b.y)) {
            CPoint p = range->LPtoDP(b.x, b.y);
            Label(dc, p.x - 6, p.y + 8, pGetEndPt()->m_strName, LabelRule{});
        }
    }
}

void CLineArray::vDraw2Station(double station1, double station2, CDC* dc, CRectRange* range, RECT* /*rect*/,
                               int /*flag*/) const {
    if (!dc || !range) return;
    double x1, y1, x2, y2;
    if (!ZS(station1, 0.0, &x1, &y1, nullptr) || !ZS(station2, 0.0, &x2, &y2, nullptr)) return;
    kvPlotSegment(dc, *range, x1, y1, x2, y2);
}

void CLineArray::vDrawAngLen(CDC* dc, CRectRange* range, RECT* /*rect*/, double station, double x, double y) const {
    if (!dc || !range) return;
    double sx, sy;
    if (!ZS(station, 0.0, &sx, &sy, nullptr)) return;
    if (!Finite(sx, sy) || !Finite(x, y) || !range->InRange(sx, sy) || !range->InRange(x, y)) return;
    CPen dash(PS_DASH, 1, RGB(255, 0, 0));
    CPen* old = dc->SelectObject(&dash);
    dc->MoveTo(range->LPtoDP(sx, sy));
    dc->LineTo(range->LPtoDP(x, y));
    dc->SelectObject(old);
}

void CLineArray::DrawExtendLine(CDC* dc, CRectRange* range, RECT* /*rect*/, double station, int /*flag*/) const {
    if (!dc || !range || !std::isfinite(station)) return;
    const double end = dGetEndStation();
    double from, to;
    if (station < m_dStartStation) {
        from = station;
        to = m_dStartStation;
    } else if (station > end) {
        from = end;
        to = station;
    } else {
        return;
    }
    double x1, y1, x2, y2;
    if (!ZS(from, 0.0, &x1, &y1, nullptr) || !ZS(to, 0.0, &x2, &y2, nullptr)) return;
    CPen dash(PS_DASH, 1, RGB(0, 0, 255));
    CPen* old = dc->SelectObject(&dash);
    kvPlotSegment(dc, *range, x1, y1, x2, y2);
    dc->SelectObject(old);
}
