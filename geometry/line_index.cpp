// CLineIndex: the line library's segments bucketed in a uniform grid of about
// one cell per line. A search measures the lines of the cells about the fix,
// ring by ring, and stops once no unvisited cell can hold a nearer line.
#include "line_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kvrtk/platform/datum/datumstate.h"
#include "kvrtk/geometry.h"

namespace {

// A line spread over more cells than this is measured on every search rather
// than entered in all of them, so that a few very long lines cannot make the
// grid quadratic in the library's size.
constexpr long kMaxCellsPerLine = 64;

// Slack for rounding between a box's distance and the line's own distance.
double dSlack(double d) { return d * 1e-9 + 1e-9; }

// The exact-zero rule of the scan: the first line at 1e-20 or closer wins.
double dKey(double d) { return d <= 1e-20 ? 0.0 : d; }

// Column or row of a coordinate, clamped to the grid before it becomes an int.
int nCellOf(double v, double origin, double cell, int count) {
    const double k = std::floor((v - origin) / cell);
    return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(count - 1)));
}

bool bSameXYH(const XYH& a, const XYH& b) {
    // Equal bit for bit, NaN included, so that an unchanged system is always recognised.
    auto same = [](double u, double v) { return u == v || (std::isnan(u) && std::isnan(v)); };
    return same(a.x, b.x) && same(a.y, b.y) && same(a.h, b.h);
}

}  // namespace

bool CLineIndex::SystemState::bSame(const SystemState& o) const {
    return datum == o.datum && egm == o.egm && dir == o.dir && bSameXYH(shift, o.shift) &&
           bSameXYH(probe[0], o.probe[0]) && bSameXYH(probe[1], o.probe[1]);
}

CLineIndex::SystemState CLineIndex::Current(const CLines& lines) {
    SystemState s;
    s.datum = pGetNewDatum();
    s.egm = pGetEgm();
    s.shift = GetShiftPar();
    s.dir = bGetDir();
    if (lines.GetSize() > 0) CLineArray::bSegmentEnds(lines.GetAt(0), s.probe[0], s.probe[1]);
    return s;
}

CLineIndex::CLineIndex(const CLines& lines) : m_nLines(static_cast<size_t>(lines.GetSize())) {
    m_state = Current(lines);
    m_boxes.resize(m_nLines);
    m_seen.assign(m_nLines, 0);
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    std::vector<char> finite(m_nLines, 0);
    for (size_t i = 0; i < m_nLines; ++i) {
        XYH a, b;
        // A line without a segment is measured from its start point alone.
        if (!CLineArray::bSegmentEnds(lines.GetAt(static_cast<INT_PTR>(i)), a, b)) b = a;
        Box& box = m_boxes[i];
        box = {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
        if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)) {
            finite[i] = 1;
            x0 = std::min(x0, box.x0), y0 = std::min(y0, box.y0);
            x1 = std::max(x1, box.x1), y1 = std::max(y1, box.y1);
        } else {
            m_always.push_back(static_cast<int>(i));
        }
    }
    if (!(x0 <= x1)) return;  // no line with finite ends: every search is the scan of m_always
    // About one cell per line, square cells; a flat extent gets a row of cells.
    const double w = x1 - x0, h = y1 - y0, n = static_cast<double>(m_nLines);
    double cell = (w > 0 && h > 0) ? std::sqrt(w * h / n) : std::max(w, h) / n;
    cell = std::max({cell, std::max(w, h) / 4096.0, 1e-6});
    if (!std::isfinite(cell)) {  // an extent beyond the doubles' range
        for (size_t i = 0; i < m_nLines; ++i)
            if (finite[i]) m_always.push_back(static_cast<int>(i));
        std::sort(m_always.begin(), m_always.end());
        return;
    }
    m_x0 = x0, m_y0 = y0, m_cell = cell;
    m_nx = static_cast<int>(std::min(4096.0, std::floor(w / cell) + 1));
    m_ny = static_cast<int>(std::min(4096.0, std::floor(h / cell) + 1));
    auto col = [&](double x) { return nCellOf(x, m_x0, m_cell, m_nx); };
    auto row = [&](double y) { return nCellOf(y, m_y0, m_cell, m_ny); };
    // Two passes: count the entries per cell, then fill them in line order.
    std::vector<uint32_t> count(static_cast<size_t>(m_nx) * m_ny + 1, 0);
    std::vector<char> wide(m_nLines, 0);
    for (size_t i = 0; i < m_nLines; ++i) {
        if (!finite[i]) continue;
        const Box& b = m_boxes[i];
        const int c0 = col(b.x0), c1 = col(b.x1), r0 = row(b.y0), r1 = row(b.y1);
        if (long(c1 - c0 + 1) * long(r1 - r0 + 1) > kMaxCellsPerLine) {
            wide[i] = 1;
            m_always.push_back(static_cast<int>(i));
            continue;
        }
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) ++count[static_cast<size_t>(r) * m_nx + c];
    }
    std::sort(m_always.begin(), m_always.end());
    m_cellStart.assign(count.size(), 0);
    for (size_t k = 0; k + 1 < count.size(); ++k) m_cellStart[k + 1] = m_cellStart[k] + count[k];
    m_cellLines.resize(m_cellStart.back());
    std::vector<uint32_t> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t i = 0; i < m_nLines; ++i) {
        if (!finite[i] || wide[i]) continue;
        const Box& b = m_boxes[i];
        const int c0 = col(b.x0), c1 = col(b.x1), r0 = row(b.y0), r1 = row(b.y1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) m_cellLines[fill[static_cast<size_t>(r) * m_nx + c]++] = static_cast<int>(i);
    }
}

bool CLineIndex::bValidFor(const CLines& lines) const {
    return static_cast<size_t>(lines.GetSize()) == m_nLines && m_state.bSame(Current(lines));
}

// Distance from p to the cells outside the block of rings 0..r about (cx, cy):
// the nearest of the block's sides that still has cells beyond it, or infinity
// when the block covers the whole grid.
double CLineIndex::dCellLowerBound(XYH p, int cx, int cy, int r) const {
    double bound = std::numeric_limits<double>::infinity();
    if (cx + r < m_nx - 1) bound = std::min(bound, std::max(0.0, m_x0 + (cx + r + 1) * m_cell - p.x));
    if (cx - r > 0) bound = std::min(bound, std::max(0.0, p.x - (m_x0 + (cx - r) * m_cell)));
    if (cy + r < m_ny - 1) bound = std::min(bound, std::max(0.0, m_y0 + (cy + r + 1) * m_cell - p.y));
    if (cy - r > 0) bound = std::min(bound, std::max(0.0, p.y - (m_y0 + (cy - r) * m_cell)));
    return bound;
}

int CLineIndex::nNearest(const CLines& lines, XYH p, double& distance, XYH& foot) const {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return lines.nDistanceScan(p, distance, foot);
    if (++m_stamp == 0) {  // the stamps wrapped: start them afresh
        std::fill(m_seen.begin(), m_seen.end(), 0);
        m_stamp = 1;
    }
    // The scan keeps the first line of the smallest distance, where any
    // distance at or below 1e-20 counts as zero, and accepts nothing at 1e20
    // or beyond; the lines here come in cell order, so ties go to the lower index.
    int best = -1;
    double bestKey = 1e20, bestDistance = 0;
    XYH bestFoot;
    auto measure = [&](int i) {
        if (m_seen[static_cast<size_t>(i)] == m_stamp) return;
        m_seen[static_cast<size_t>(i)] = m_stamp;
        const CLineArray* line = lines.GetAt(i);
        if (!line->bGetShowLine()) return;
        const Box& b = m_boxes[static_cast<size_t>(i)];
        const double gx = std::max({0.0, b.x0 - p.x, p.x - b.x1}), gy = std::max({0.0, b.y0 - p.y, p.y - b.y1});
        if (std::hypot(gx, gy) > bestKey + dSlack(bestKey)) return;  // false for NaN boxes: measured
        XYH f;
        const double d = CLineArray::ptToSegment(p, line, f);
        const double key = dKey(d);
        if (key < bestKey || (key == bestKey && best >= 0 && i < best)) {
            best = i, bestKey = key, bestDistance = d, bestFoot = f;
        }
    };
    for (int i : m_always) measure(i);
    if (m_nx > 0) {
        const int cx = nCellOf(p.x, m_x0, m_cell, m_nx), cy = nCellOf(p.y, m_y0, m_cell, m_ny);
        auto visit = [&](int c, int r) {
            const size_t k = static_cast<size_t>(r) * m_nx + c;
            for (uint32_t e = m_cellStart[k]; e < m_cellStart[k + 1]; ++e) measure(m_cellLines[e]);
        };
        for (int ring = 0;; ++ring) {
            // The ring's cells that lie in the grid: its top and bottom rows,
            // then its left and right columns between them.
            const int c0 = std::max(0, cx - ring), c1 = std::min(m_nx - 1, cx + ring);
            const int r0 = std::max(0, cy - ring + 1), r1 = std::min(m_ny - 1, cy + ring - 1);
            if (cy - ring >= 0)
                for (int c = c0; c <= c1; ++c) visit(c, cy - ring);
            if (ring > 0 && cy + ring < m_ny)
                for (int c = c0; c <= c1; ++c) visit(c, cy + ring);
            if (ring > 0 && cx - ring >= 0)
                for (int r = r0; r <= r1; ++r) visit(cx - ring, r);
            if (ring > 0 && cx + ring < m_nx)
                for (int r = r0; r <= r1; ++r) visit(cx + ring, r);
            const double bound = dCellLowerBound(p, cx, cy, ring);
            if (!std::isfinite(bound)) break;  // every cell visited
            if (best >= 0 && bound > bestKey + dSlack(bestKey)) break;
        }
    }
    if (best >= 0) {
        distance = bestDistance;
        foot = bestFoot;
    }
    return best;
}
