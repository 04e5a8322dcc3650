// The job's points in a DXF drawing: each point's name as a text and the
// point itself, at X = grid east, Y = grid north, Z = height.
#include "kvrtk/model/points.h"
#include "kvrtk/support/progress.h"

void CGPSPoints::vExportDxfFile(int& ok, CDxfFileWrite& dxf) {
    CProgressCounter progress(kvprogress::kWritingPoints);
    for (INT_PTR g = 0; g < GetGroupCount(); ++g) {
        CGPSPointArray* group = GetGroup(g);
        if (group == nullptr) continue;
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            progress.vStep();
            const CPointArray* point = group->GetAt(i);
            XYH xyh;
            if (point == nullptr || !group->bXYHGet(point, xyh)) continue;
            ok = dxf.SetCurrentLayer(kvdxf::kLayerMapText) && ok;
            ok = dxf.Text(point->m_strName.GetString(), xyh.y, xyh.x, kvdxf::kTextHeight, 0.0) && ok;
            ok = dxf.SetCurrentLayer(kvdxf::kLayerMap) && ok;
            ok = dxf.dxfPoint(xyh.y, xyh.x, xyh.h) && ok;
        }
    }
}
