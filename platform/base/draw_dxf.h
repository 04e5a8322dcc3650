// CDxfDrawing: a DXF drawing brought into the job, kept as its lines,
// polylines, points and texts in grid coordinates (x north, y east). Each
// entity keeps its layer name and its colour resolved to 0x00BBGGRR.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <vector>

#include "kvrtk/platform/base/draw_shape.h"
#include "kvrtk/platform/mfc/cstring.h"

KVRTK_API_BEGIN

struct stDxfLine {
    CString strLayer;
    COLORREF color = 0;
    stDrawPt p1, p2;
};

struct stDxfPolyline {
    CString strLayer;
    COLORREF color = 0;
    BOOL bClosed = FALSE;
    std::vector<stDrawPt> pts;
};

struct stDxfPoint {
    CString strLayer;
    COLORREF color = 0;
    stDrawPt pt;
};

struct stDxfText {
    CString strLayer;
    COLORREF color = 0;
    stDrawPt pt;           // insertion point
    double dHeight = 0.0;  // text height in metres
    double dAngle = 0.0;   // degrees, counter-clockwise from grid east as in DXF
    CString strText;
};

class CDxfDrawing : public CDrawShape {
    DECLARE_SERIAL(CDxfDrawing)
public:
    CDxfDrawing() = default;

    int nGetType() const override { return typeDxf; }
    void Serialize(CArchive& ar) override;
    void Draw(CDC* dc, const CRectRange& range) const override;
    BOOL bHitTest(CDC* dc, CPoint tap, const CRectRange& range) const override;
    // Plots every entity in its colour: lines, polylines, points as small
    // crosses, and texts at their height in metres (left out below 4 pixels).
    void drwPlot(CDC* dc, const CRectRange* range) const;

    // TRUE when the drawing holds at least one grid point.
    BOOL bHasContent() const;
    // The border: the smallest grid box around every point of the drawing
    // (h of the corners is 0). FALSE, corners untouched, without content.
    BOOL bGetBorder(stDrawPt& minCorner, stDrawPt& maxCorner) const;
    void vRemoveAll();

    CString m_strFileName;  // the DXF file the drawing came from
    std::vector<stDxfLine> m_lines;
    std::vector<stDxfPolyline> m_polylines;
    std::vector<stDxfPoint> m_points;
    std::vector<stDxfText> m_texts;

protected:
    void vVisitPts(const std::function<void(stDrawPt&)>& fn) override;
};

KVRTK_API_END
