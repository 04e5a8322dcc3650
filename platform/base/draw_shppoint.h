// CShpPoint: a polyline of the background drawing, a run of grid vertices
// drawn in one colour. The map window extends the last polyline of the
// drawing vertex by vertex; while it does, the shape carries the pixel
// anchor and moving end of the rubber band (not stored).
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <vector>

#include "kvrtk/platform/base/draw_shape.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/gdi.h"

KVRTK_API_BEGIN

class CShpPoint : public CDrawShape {
    DECLARE_SERIAL(CShpPoint)
public:
    CShpPoint() = default;
    explicit CShpPoint(COLORREF color, int width = 1);

    int nGetType() const override { return typePolyline; }
    void Serialize(CArchive& ar) override;
    void Draw(CDC* dc, const CRectRange& range) const override;
    BOOL bHitTest(CDC* dc, CPoint tap, const CRectRange& range) const override;

    void vAddPt(const stDrawPt& pt) { m_pts.push_back(pt); }
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_pts.size()); }

    CString m_strName;
    int m_nWidth = 1;       // pen width in pixels
    BOOL m_bClosed = FALSE;  // the last vertex joins the first
    std::vector<stDrawPt> m_pts;

    // Editing state of the map window; not stored and not copied by loading.
    BOOL m_bDrawing = FALSE;
    CPoint m_ptAnchor;
    CPoint m_ptMove;

protected:
    void vVisitPts(const std::function<void(stDrawPt&)>& fn) override {
        for (stDrawPt& pt : m_pts) fn(pt);
    }
};

KVRTK_API_END
