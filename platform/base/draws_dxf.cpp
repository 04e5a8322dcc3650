// The background drawing in a DXF drawing. Names and texts go to the layer
// "Draw_Text", geometry to "Draw_Map"; X is grid east, Y grid north. A text
// annotation's height is kept in pixels on the map, which has no size in the
// drawing, so it is written with the height of the other name texts.
#include <vector>

#include "kvrtk/platform/base/draws.h"

namespace {

void ExportPolyline(int& ok, CDxfFileWrite& dxf, const std::vector<stDrawPt>& pts, bool closed) {
    for (size_t i = 1; i < pts.size(); ++i)
        ok = dxf.Line(pts[i - 1].y, pts[i - 1].x, pts[i - 1].h, pts[i].y, pts[i].x, pts[i].h) && ok;
    if (closed && pts.size() > 2)
        ok = dxf.Line(pts.back().y, pts.back().x, pts.back().h, pts.front().y, pts.front().x, pts.front().h) && ok;
}

void ExportText(int& ok, CDxfFileWrite& dxf, const CString& text, const stDrawPt& at, double height, double angle) {
    if (text.IsEmpty()) return;
    ok = dxf.SetCurrentLayer(kvdxf::kLayerDrawText) && ok;
    ok = dxf.Text(text.GetString(), at.y, at.x, height, angle) && ok;
}

void ExportImported(int& ok, CDxfFileWrite& dxf, const CDxfDrawing& drawing) {
    ok = dxf.SetCurrentLayer(kvdxf::kLayerDrawMap) && ok;
    for (const stDxfLine& l : drawing.m_lines) ok = dxf.Line(l.p1.y, l.p1.x, l.p1.h, l.p2.y, l.p2.x, l.p2.h) && ok;
    for (const stDxfPolyline& p : drawing.m_polylines) ExportPolyline(ok, dxf, p.pts, p.bClosed != FALSE);
    for (const stDxfPoint& p : drawing.m_points) ok = dxf.dxfPoint(p.pt.y, p.pt.x, p.pt.h) && ok;
    for (const stDxfText& t : drawing.m_texts)
        ExportText(ok, dxf, t.strText, t.pt, t.dHeight > 0 ? t.dHeight : kvdxf::kTextHeight, t.dAngle);
}

}  // namespace

void CDraws::vExportDxfFile(int& ok, CDxfFileWrite& dxf) const {
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CDrawShape* shape = pGetDrawShape(i);
        if (const auto* point = dynamic_cast<const CDrawPoint*>(shape)) {
            ExportText(ok, dxf, point->m_strName, point->m_pt, kvdxf::kTextHeight, 0.0);
            ok = dxf.SetCurrentLayer(kvdxf::kLayerDrawMap) && ok;
            ok = dxf.dxfPoint(point->m_pt.y, point->m_pt.x, point->m_pt.h) && ok;
        } else if (const auto* text = dynamic_cast<const CDrawText*>(shape)) {
            ExportText(ok, dxf, text->m_strText, text->m_pt, kvdxf::kTextHeight, 0.0);
        } else if (const auto* line = dynamic_cast<const CShpPoint*>(shape)) {
            ok = dxf.SetCurrentLayer(kvdxf::kLayerDrawMap) && ok;
            ExportPolyline(ok, dxf, line->m_pts, line->m_bClosed != FALSE);
        } else if (const auto* drawing = dynamic_cast<const CDxfDrawing*>(shape)) {
            ExportImported(ok, dxf, *drawing);
        }
    }
}
