// The map window base: range fitting, pan and zoom by touch, the compass and
// the markers at known pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kvrtk/platform/base/mygraph.h"
#include "common/temp_dir.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A map of two world points: marks each with a black pixel.
class TwoPoints : public CMyGraph {
public:
    int redraws = 0;
    BOOL bGetAllRange() override {
        int first = 1;
        m_rectRange.vSetEmpty();
        m_rectRange.vModiTheRange(first, 0.0, 0.0);
        m_rectRange.vModiTheRange(first, 100.0, 200.0);
        return CMyGraph::bGetAllRange();
    }
    void Redraw(int full) override {
        if (!GetSafeHwnd()) return;
        ++redraws;
        if (full) bGetAllRange();
        vClearMem();
        for (CPoint p : {m_rectRange.LPtoDP(0.0, 0.0), m_rectRange.LPtoDP(100.0, 200.0), m_rectRange.LPtoDP(50.0, 100.0)})
            m_dcMem.SetPixel(p.x, p.y, RGB(0, 0, 0));
        PasteBmp(nullptr);
    }
};

int Ink(CWnd& w, const CRect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += w.GetPixel(x, y) != kWhite && w.GetPixel(x, y) != CLR_INVALID;
    return n;
}

TEST(MyGraph, CreateFitsTheRangeAndPastesThePicture) {
    TwoPoints g;
    ASSERT_TRUE(g.Create(nullptr, CRect(0, 0, 200, 100)));
    EXPECT_GE(g.redraws, 1);
    EXPECT_DOUBLE_EQ(g.m_rectRange.dGetScale(), 1.0);
    EXPECT_EQ(g.m_rectRange.LPtoDP(50.0, 100.0), CPoint(100, 50));
    EXPECT_EQ(g.GetPixel(100, 50), RGB(0, 0, 0));  // the window's own picture, without a paint
    EXPECT_EQ(g.m_bmpMem.GetPixel(100, 50), RGB(0, 0, 0));
}

TEST(MyGraph, DragPansAndTapsZoomInTheirMode) {
    CWnd owner;
    owner.Create(nullptr, CRect(0, 0, 300, 300));
    TwoPoints g;
    g.Create(&owner, CRect(0, 0, 200, 100));
    double cx, cy;
    // A tap that wanders less than the threshold does not pan.
    g.SendMouse(WM_LBUTTONDOWN, 100, 50);
    g.SendMouse(WM_MOUSEMOVE, 102, 51, MK_LBUTTON);
    g.SendMouse(WM_LBUTTONUP, 102, 51);
    g.m_rectRange.vGetCenter(cx, cy);
    EXPECT_DOUBLE_EQ(cx, 50.0);
    EXPECT_DOUBLE_EQ(cy, 100.0);
    // Drag 20 pixels right and 10 down: the world moves with the finger.
    g.SendMouse(WM_LBUTTONDOWN, 100, 50);
    g.SendMouse(WM_MOUSEMOVE, 110, 55, MK_LBUTTON);
    g.SendMouse(WM_MOUSEMOVE, 120, 60, MK_LBUTTON);
    g.SendMouse(WM_LBUTTONUP, 120, 60);
    EXPECT_EQ(g.m_rectRange.LPtoDP(50.0, 100.0), CPoint(120, 60));
    EXPECT_EQ(g.GetPixel(120, 60), RGB(0, 0, 0));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    // Zoom-in mode: a tap doubles the scale about the tapped point.
    EXPECT_EQ(g.nSetZoomMode(CMyGraph::zoomIn), CMyGraph::zoomNone);
    double wx, wy;
    g.m_rectRange.DPtoLP(CPoint(40, 30), wx, wy);
    g.SendMouse(WM_LBUTTONDOWN, 40, 30);
    g.SendMouse(WM_LBUTTONUP, 40, 30);
    EXPECT_DOUBLE_EQ(g.m_rectRange.dGetScale(), 0.5);
    EXPECT_EQ(g.m_rectRange.LPtoDP(wx, wy), CPoint(40, 30));
    g.nSetZoomMode(CMyGraph::zoomOut);
    g.SendMouse(WM_LBUTTONDOWN, 40, 30);
    g.SendMouse(WM_LBUTTONUP, 40, 30);
    EXPECT_DOUBLE_EQ(g.m_rectRange.dGetScale(), 1.0);
    // Buttons: about the centre.
    g.vZoomIn();
    EXPECT_DOUBLE_EQ(g.m_rectRange.dGetScale(), 0.5);
    g.vZoomOut();
    g.vZoomOut();
    EXPECT_DOUBLE_EQ(g.m_rectRange.dGetScale(), 2.0);
}

TEST(MyGraph, EmptyRangeAndDegenerateClientsKeepWorking) {
    CMyGraph plain;  // the base computes no extent
    ASSERT_TRUE(plain.Create(nullptr, CRect(0, 0, 50, 40)));
    EXPECT_FALSE(plain.bGetAllRange());
    EXPECT_EQ(Ink(plain, CRect(0, 0, 50, 40)), 0);
    for (CSize s : {CSize(0, 0), CSize(20000, 20000)}) {
        TwoPoints g;
        ASSERT_TRUE(g.Create(nullptr, CRect(0, 0, s.cx, s.cy)));
        g.SendMouse(WM_LBUTTONDOWN, 10, 10);
        g.SendMouse(WM_MOUSEMOVE, 100, 100, MK_LBUTTON);
        g.SendMouse(WM_LBUTTONUP, 100, 100);
        g.vZoomIn();
        EXPECT_FALSE(g.m_bmpMem.bIsCreated());
    }
    // Resizing makes a new picture of the new size.
    TwoPoints g;
    g.Create(nullptr, CRect(0, 0, 0, 0));
    g.MoveWindow(0, 0, 200, 100);
    EXPECT_EQ(g.m_bmpMem.GetBitmapDimension(), CSize(200, 100));
}

TEST(MyGraph, CompassAndMarkersAtTheirPlaces) {
    TwoPoints g;
    g.Create(nullptr, CRect(0, 0, 120, 120));
    CDC& dc = g.m_dcMem;
    dc.FillSolidRect(CRect(0, 0, 120, 120), kWhite);
    g.DrawCompass(&dc, 22, 22, 20, 0.0, 0.0, -1.0, -1.0);
    // The rim passes through the four points at the radius; outside stays white.
    EXPECT_NE(g.m_bmpMem.GetPixel(22, 2), kWhite);
    EXPECT_NE(g.m_bmpMem.GetPixel(2, 22), kWhite);
    EXPECT_NE(g.m_bmpMem.GetPixel(42, 22), kWhite);
    EXPECT_NE(g.m_bmpMem.GetPixel(22, 42), kWhite);
    EXPECT_EQ(g.m_bmpMem.GetPixel(44, 22), kWhite);
    EXPECT_EQ(g.m_bmpMem.GetPixel(4, 4), kWhite);
    // The north needle is red above the centre, not below.
    EXPECT_EQ(g.m_bmpMem.GetPixel(22, 16), RGB(255, 0, 0));
    EXPECT_NE(g.m_bmpMem.GetPixel(22, 28), RGB(255, 0, 0));
    // Turning the view by 90 degrees turns the needle to the left (grid north is now west on screen).
    dc.FillSolidRect(CRect(0, 0, 120, 120), kWhite);
    g.DrawCompass(&dc, 60, 60, 20, std::numbers::pi / 2, 0.0, -1.0, -1.0);
    EXPECT_EQ(g.m_bmpMem.GetPixel(54, 60), RGB(255, 0, 0));
    EXPECT_NE(g.m_bmpMem.GetPixel(60, 54), RGB(255, 0, 0));
    // The letters: the N letter sits above the centre and is not upright after the turn.
    int inkAbove = 0, inkLeft = 0;
    for (int y = 41; y < 49; ++y)
        for (int x = 55; x < 66; ++x) inkAbove += g.m_bmpMem.GetPixel(x, y) != kWhite;
    for (int y = 55; y < 66; ++y)
        for (int x = 43; x < 50; ++x) inkLeft += g.m_bmpMem.GetPixel(x, y) != kWhite;
    EXPECT_GT(inkAbove, 3);  // E now at the top
    EXPECT_GT(inkLeft, 3);
    // Markers.
    dc.FillSolidRect(CRect(0, 0, 120, 120), kWhite);
    g.vDrawCurPoint(&dc, CPoint(60, 60), -1.0);
    EXPECT_EQ(g.m_bmpMem.GetPixel(60, 60), RGB(0, 0, 255));  // the cross
    EXPECT_EQ(g.m_bmpMem.GetPixel(66, 60), RGB(0, 0, 255));  // the ring
    EXPECT_EQ(g.m_bmpMem.GetPixel(63, 63), kWhite);
    dc.FillSolidRect(CRect(0, 0, 120, 120), kWhite);
    g.vDrawCurPoint(&dc, CPoint(60, 60), 0.0);  // arrow head pointing up
    EXPECT_EQ(g.m_bmpMem.GetPixel(60, 53), RGB(0, 0, 255));
    EXPECT_EQ(g.m_bmpMem.GetPixel(60, 66), kWhite);
    dc.FillSolidRect(CRect(0, 0, 120, 120), kWhite);
    g.vDrawObjPoint(&dc, CPoint(60, 60));
    EXPECT_EQ(g.m_bmpMem.GetPixel(64, 60), RGB(255, 0, 0));  // ring
    EXPECT_EQ(g.m_bmpMem.GetPixel(60, 50), RGB(0, 0, 0));    // pole
    EXPECT_EQ(g.m_bmpMem.GetPixel(64, 12 + 36), RGB(255, 0, 0));  // flag
}

}  // namespace
