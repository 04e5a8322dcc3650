// Lines in a DXF drawing: the name at the start point and the line itself,
// at X = grid east, Y = grid north, Z = height.
#include "kvrtk/geometry.h"

void CLineArray::vExportDxfFile(int& ok, CDxfFileWrite& dxf) const {
    XYH start, end;
    bGetStartPt(start);
    ok = dxf.SetCurrentLayer(kvdxf::kLayerMapText) && ok;
    ok = dxf.Text(m_strName.GetString(), start.y, start.x, kvdxf::kTextHeight, 0.0) && ok;
    if (!bGetEndPt(end)) return;  // no geometry yet: the name alone marks it
    ok = dxf.SetCurrentLayer(kvdxf::kLayerMap) && ok;
    ok = dxf.Line(start.y, start.x, start.h, end.y, end.x, end.h) && ok;
}

void CLines::vExportDxfFile(int& ok, CDxfFileWrite& dxf) const {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (const CLineArray* line = GetAt(i)) line->vExportDxfFile(ok, dxf);
}
