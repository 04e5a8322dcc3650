// CMyGraph: the base of the map-like windows. It owns the world range
// (m_rectRange), an off-screen picture of the client size with its DC
// (m_dcMem), pan and zoom by touch, and the symbols every map shares: the
// compass, the current-position marker and the target marker.
//
// Usage (a derived window):
//   class CMyMap : public CMyGraph {
//   public:
//       BOOL bGetAllRange() override {
//           int first = 1; m_rectRange.vSetEmpty();
//           m_rectRange.vModiTheRange(first, 100.0, 200.0);   // every world point shown
//           return CMyGraph::bGetAllRange();                  // fits the range to the client
//       }
//       void Redraw(int full) override {
//           if (!GetSafeHwnd()) return;
//           if (full) bGetAllRange();
//           vClearMem();                                      // white picture
//           CPoint p = m_rectRange.LPtoDP(100.0, 200.0);
//           vDrawObjPoint(&m_dcMem, p);
//           DrawCompass(&m_dcMem, 22, 22, 20, 0.0, 0.0, -1.0, -1.0);
//           PasteBmp(nullptr);                                // to the window
//       }
//   };
//   CMyMap map; map.Create(&owner, CRect(0, 0, 320, 240));   // Create calls InvalidateCtrl
//
// Touch: with the zoom mode zoomNone a drag pans the map (the world point
// under the finger follows it) and a tap is left to the derived window; with
// zoomIn or zoomOut a tap zooms by 2 about the tapped point. vZoomIn and
// vZoomOut zoom about the centre. Every change of the view redraws with
// Redraw(FALSE).
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/mfc/dc.h"
#include "kvrtk/platform/mfc/wnd.h"

KVRTK_API_BEGIN

class CMyGraph : public CWnd {
public:
    enum { zoomNone = 0, zoomIn = 1, zoomOut = 2 };

    CMyGraph();
    ~CMyGraph() override;

    // Creates the window and its off-screen picture, then draws the full range. Returns 1.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id = 0);
    BOOL Create(CWnd* parent, const RECT& rect, UINT id = 0) { return Create(WS_CHILD | WS_VISIBLE, rect, parent, id); }
    using CWnd::Create;

    // (Re)creates the off-screen picture at the client size and redraws
    // (recomputing the range when full is non-zero).
    virtual void InvalidateCtrl(BOOL full = TRUE);
    // Draws the window. The base clears the picture and pastes it.
    virtual void Redraw(int full);
    // Finishes an extent that the derived window put into m_rectRange: fits
    // it to the client rectangle. FALSE when the range is empty or the
    // client has no area (the range then stays as it was).
    virtual BOOL bGetAllRange();
    // Copies the off-screen picture to dc, or to the window when dc is null.
    virtual void PasteBmp(CDC* dc);

    void vZoomIn();
    void vZoomOut();
    int nSetZoomMode(int mode);
    int nGetZoomMode() const { return m_nZoomMode; }

    // Compass rose of the given radius centred on (x, y).
    //   rotate: the view's rotation (clockwise, radians); the rose turns the
    //           other way so that its N letter points to grid north;
    //   up:     direction of the window's top marker, clockwise from the top
    //           (0 marks the top of the rose); negative: no marker;
    //   heading: the direction of travel on the rose, negative for none (a blue needle);
    //   target: the target's bearing relative to the heading (relative to
    //           the top when there is no heading), negative for none (a red arrow).
    void DrawCompass(CDC* dc, int x, int y, int radius, double rotate, double up, double heading, double target);
    // Current position: a circle with a cross, or, for a direction >= 0
    // (clockwise from the top, radians), an arrow head pointing that way.
    void vDrawCurPoint(CDC* dc, CPoint pt, double direction = -1.0);
    void vDrawCurPoint(CDC* dc, double x, double y, double direction) { vDrawCurPoint(dc, m_rectRange.LPtoDP(x, y), direction); }
    // Target: a red flag on a pole standing on the point, with a ring at its foot.
    void vDrawObjPoint(CDC* dc, CPoint pt);
    void vDrawObjPoint(CDC* dc, double x, double y) { vDrawObjPoint(dc, m_rectRange.LPtoDP(x, y)); }

    CRectRange m_rectRange;  // the world range shown
    CDC m_dcMem;             // DC of the off-screen picture
    CBitmap m_bmpMem;        // the off-screen picture (none for an empty or huge client)

protected:
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    // Fills the off-screen picture with white.
    void vClearMem();
    // TRUE while the finger is down and has moved far enough to be a drag.
    BOOL bIsDragging() const { return m_bDragging ? TRUE : FALSE; }

    BOOL m_bButtonDown = FALSE;
    CPoint m_ptDown;

private:
    int m_nZoomMode = zoomNone;
    bool m_bDragging = false;
    CRectRange m_rangeAtDown;
};

KVRTK_API_END
