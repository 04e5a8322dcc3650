// CMapGraph: the map of the job. It shows what the job document draws
// (points, lines, background drawing), an optional DXF drawing, two
// polylines and named points handed in by the application, the scale label
// and the compass; and it lets the surveyor annotate the map with the tool
// modes below. Annotations are shapes of the job's background drawing, so
// they are saved with the job.
//
// Tool modes (m_nToolMode; a tap is a left-button press):
//   -1  the owner gets message 0x4C9 (both parameters 0)
//    0  the coordinates of the tapped place in the tip window (hidden on release)
//    5  deletes the first annotation under the tap, after an OK/Cancel question
//    6  adds a point annotation
//    7  adds a vertex to the polyline annotation being drawn (the last shape,
//       which the application appends); a double or right tap ends it
//    8  a first tap shows a text field, the next one places its text
// Every mouse move first sends the owner message 0x4CA (both parameters 0).
// After its tool, each event goes to the base window, which pans and zooms.
//
// Usage:
//   CMapGraph map; map.m_pDoc = &doc;
//   map.Create(&owner, CRect(0, 0, 800, 600));      // draws the whole extent
//   map.m_nToolMode = 0; map.SendMouse(WM_LBUTTONDOWN, 400, 300);
//   map.m_TipWnd.strGetTipText();                    // "x = ...\r\ny = ..."
//   map.SaveAsPng("map.png");
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <string>
#include <vector>

#include "kvrtk/platform/base/draw_dxf.h"
#include "kvrtk/platform/base/mygraph.h"
#include "kvrtk/platform/base/mytipwnd.h"
#include "kvrtk/platform/datum/coords.h"
#include "kvrtk/platform/mfc/listctrl.h"

KVRTK_API_BEGIN

class CRTKDoc;

class CMapGraph : public CMyGraph {
public:
    enum : UINT { kMsgTap = 0x4C9, kMsgMove = 0x4CA };
    enum { modeNotify = -1, modeCoord = 0, modeDelete = 5, modePoint = 6, modePolyline = 7, modeText = 8 };

    CMapGraph();
    ~CMapGraph() override;

    // Creates the window with its tip window, then draws the whole extent.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id = 0);

    // Draws the map; full recomputes the range first (only while the window exists).
    void Redraw(int full) override;
    // The extent of the document, the DXF drawing's border, polyline B,
    // polyline A and the named points, fitted to the client; the result is
    // the document's extent flag.
    BOOL bGetAllRange() override;
    void PasteBmp(CDC* dc) override;

    // The coordinate tip for a tapped pixel.
    void vShowTipWnd(CPoint pt);
    // Polyline B: blue, broken at vertices outside the range, its last vertex
    // (when in range) a 2 x 2 blue square.
    void vDrawPoint();
    // One position: the 2 x 2 blue square at the grid point, when in range.
    void vDrawPoint(const XYH& position);

    // Reads named points from a text file (UTF-8, UTF-16 or GB18030, as the
    // text-file class reads it), one per line whatever its length:
    // "name,x,y,h" or, with exactly four commas, "name,code,x,y,h". A file
    // that does not open leaves the array as it was; otherwise the array is
    // replaced by the points read. A line whose coordinates are not decimal
    // numbers (blanks around them allowed) is skipped. TRUE when the file opened.
    static BOOL vReadXYHPTArray(const std::string& path, std::vector<XYHPT>& points);

    // The range as last drawn (the range fitted to the client).
    const CRectRange& GetShownRange() const { return m_rangeShown; }

    // What the last frame drew where, in pixels (right and bottom edges
    // excluded): the marks of the job's points and of the named points
    // (markers, type symbols), the labels written (point names and codes,
    // named points' names; a label that would overlap one written before is
    // left out and has no box), and the compass.
    struct DrawnBoxes {
        std::vector<RECT> marks;
        std::vector<RECT> labels;
        RECT compass{};
    };
    const DrawnBoxes& GetDrawnBoxes() const { return m_drawn; }

    CRTKDoc* m_pDoc = nullptr;
    int m_nToolMode = modeNotify;
    std::vector<XYH> m_aLineA;        // polyline A, red
    std::vector<XYHPT> m_aNamedPts;   // named points (targets), dots with names always written
    CString m_strChosenPt;            // the job's chosen point: its labels are always written
    std::vector<XYH> m_aLineB;        // polyline B, blue with its last vertex marked
    CDxfDrawing* m_pDxf = nullptr;    // not owned; may be null
    CMyTipWnd m_TipWnd;
    CEdit* m_pEdit = nullptr;         // the text field of mode 8, created on demand

protected:
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonDblClk(UINT flags, CPoint pt) override;
    void OnRButtonDown(UINT flags, CPoint pt) override;

private:
    void vNotifyOwner(UINT message);
    void vDeleteAt(CPoint pt);
    void vAddPointAt(CPoint pt);
    void vPolylineAt(CPoint pt);
    void vTextAt(CPoint pt);
    void vEndPolyline();
    void vDestroyEditor();
    // The rubber band of the polyline tool, drawn with the inverting mix.
    void vDrawBand(CPoint a, CPoint b);
    class CShpPoint* pDrawingPolyline() const;

    CRectRange m_rangeShown;
    DrawnBoxes m_drawn;
};

KVRTK_API_END
