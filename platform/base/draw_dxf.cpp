#include "kvrtk/platform/base/draw_dxf.h"

#include <algorithm>
#include <utility>

IMPLEMENT_SERIAL(CDxfDrawing, CDrawShape, 1)

namespace {

// Each entity list: its count, then each entity with its layer and colour
// first. Entities are appended as they arrive (see vReadDrawPts).
template <class T, class Fields>
void vWriteList(CArchive& ar, const std::vector<T>& list, Fields fields) {
    ar << static_cast<int>(list.size());
    for (const T& e : list) {
        ar << e.strLayer << e.color;
        fields(e);
    }
}

template <class T, class Fields>
void vReadList(CArchive& ar, std::vector<T>& list, Fields fields) {
    const int n = nReadDrawCount(ar);
    for (int i = 0; i < n; ++i) {
        T e;
        ar >> e.strLayer >> e.color;
        fields(e);
        list.push_back(std::move(e));
    }
}

}  // namespace

// Record version, colour, file name, then the lines, polylines, points and texts.
void CDxfDrawing::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_color << m_strFileName;
        vWriteList(ar, m_lines, [&](const stDxfLine& e) { ar << e.p1 << e.p2; });
        vWriteList(ar, m_polylines, [&](const stDxfPolyline& e) {
            ar << e.bClosed;
            vWriteDrawPts(ar, e.pts);
        });
        vWriteList(ar, m_points, [&](const stDxfPoint& e) { ar << e.pt; });
        vWriteList(ar, m_texts, [&](const stDxfText& e) {
            ar << e.pt << e.dHeight << e.dAngle << e.strText;
        });
        return;
    }
    // Read into a fresh drawing so that a failed read leaves this one as it was.
    CDxfDrawing t;
    int version = 0;
    ar >> version >> t.m_color >> t.m_strFileName;
    vReadList(ar, t.m_lines, [&](stDxfLine& e) { ar >> e.p1 >> e.p2; });
    vReadList(ar, t.m_polylines, [&](stDxfPolyline& e) {
        ar >> e.bClosed;
        vReadDrawPts(ar, e.pts);
    });
    vReadList(ar, t.m_points, [&](stDxfPoint& e) { ar >> e.pt; });
    vReadList(ar, t.m_texts, [&](stDxfText& e) {
        ar >> e.pt >> e.dHeight >> e.dAngle >> e.strText;
    });
    *this = std::move(t);
}

void CDxfDrawing::vVisitPts(const std::function<void(stDrawPt&)>& fn) {
    for (stDxfLine& e : m_lines) {
        fn(e.p1);
        fn(e.p2);
    }
    for (stDxfPolyline& e : m_polylines)
        for (stDrawPt& pt : e.pts) fn(pt);
    for (stDxfPoint& e : m_points) fn(e.pt);
    for (stDxfText& e : m_texts) fn(e.pt);
}

BOOL CDxfDrawing::bHasContent() const {
    if (!m_lines.empty() || !m_points.empty() || !m_texts.empty()) return TRUE;
    for (const stDxfPolyline& e : m_polylines)
        if (!e.pts.empty()) return TRUE;
    return FALSE;
}

BOOL CDxfDrawing::bGetBorder(stDrawPt& minCorner, stDrawPt& maxCorner) const {
    bool any = false;
    stDrawPt lo, hi;
    vForEachPt([&](const stDrawPt& pt) {
        if (!any) {
            lo = hi = stDrawPt{pt.x, pt.y, 0.0};
            any = true;
            return;
        }
        lo.x = std::min(lo.x, pt.x);
        lo.y = std::min(lo.y, pt.y);
        hi.x = std::max(hi.x, pt.x);
        hi.y = std::max(hi.y, pt.y);
    });
    if (!any) return FALSE;
    minCorner = lo;
    maxCorner = hi;
    return TRUE;
}

void CDxfDrawing::vRemoveAll() {
    m_lines.clear();
    m_polylines.clear();
    m_points.clear();
    m_texts.clear();
}
