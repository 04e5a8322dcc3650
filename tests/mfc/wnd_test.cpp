// Windows without a window system: message map, owner queue, timers, paint
// targets and sizes without a picture.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>

#include "common/temp_dir.h"
#include "kvrtk/platform/mfc/wnd.h"

namespace {

// A window that paints a red box at the last tap and tells its owner.
class TapView : public CWnd {
public:
    CPoint last{-1, -1};
    int paints = 0, timers = 0, moves = 0;

protected:
    void OnPaint() override {
        CPaintDC dc(this);
        ++paints;
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(rc, RGB(255, 255, 255));
        if (last.x >= 0) dc.FillSolidRect(CRect(last.x, last.y, last.x + 2, last.y + 2), RGB(255, 0, 0));
    }
    void OnLButtonDown(UINT, CPoint pt) override {
        last = pt;
        Invalidate();
        if (GetOwner()) GetOwner()->SendMessage(WM_USER + 1, 0, MAKELPARAM(pt.x, pt.y));
    }
    void OnMouseMove(UINT, CPoint) override { ++moves; }
    void OnTimer(UINT_PTR id) override {
        ++timers;
        if (id == 2) KillTimer(2);
    }
};

TEST(Wnd, MouseReachesHandlersAndTheOwnerQueue) {
    CWnd owner;
    ASSERT_TRUE(owner.Create(nullptr, CRect(0, 0, 100, 100)));
    TapView view;
    ASSERT_TRUE(view.Create(&owner, CRect(10, 10, 50, 40), 7));
    EXPECT_FALSE(view.Create(&owner, CRect(0, 0, 1, 1)));
    CRect rc;
    view.GetClientRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 40, 30));
    EXPECT_EQ(view.GetDlgCtrlID(), 7u);
    view.SendMouse(WM_LBUTTONDOWN, 12, 7, MK_LBUTTON);
    view.SendMouse(WM_MOUSEMOVE, 13, 8);
    EXPECT_EQ(view.last, CPoint(12, 7));
    EXPECT_EQ(view.moves, 1);
    ASSERT_EQ(owner.GetMessages().size(), 1u);
    EXPECT_EQ(owner.GetMessages()[0].message, WM_USER + 1);
    EXPECT_EQ(GET_X_LPARAM(owner.GetMessages()[0].lParam), 12);
    EXPECT_EQ(GET_Y_LPARAM(owner.GetMessages()[0].lParam), 7);
    // Negative client coordinates survive the packing.
    view.SendMouse(WM_LBUTTONDOWN, -3, -4);
    EXPECT_EQ(view.last, CPoint(-3, -4));
    // Another owner than the parent.
    CWnd other;
    other.Create(nullptr, CRect(0, 0, 1, 1));
    view.SetOwner(&other);
    view.SendMouse(WM_LBUTTONDOWN, 1, 1);
    EXPECT_EQ(other.GetMessages().size(), 1u);
    EXPECT_EQ(owner.GetMessages().size(), 2u);
}

TEST(Wnd, PostedMessagesWaitForTheHostAndHandlersOverride) {
    CWnd w;
    w.Create(nullptr, CRect(0, 0, 10, 10));
    int got = 0;
    w.vSetMessageHandler(0x4CA, [&](WPARAM wp, LPARAM) {
        got += static_cast<int>(wp);
        return LRESULT(5);
    });
    EXPECT_TRUE(w.PostMessage(0x4CA, 2));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(w.DispatchPosted(), 1);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(w.DispatchPosted(), 0);
    EXPECT_EQ(w.SendMessage(0x4CA, 3), 5);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(w.GetMessages().size(), 2u);
    w.vSetMessageHandler(0x4CA, {});
    EXPECT_EQ(w.SendMessage(0x4CA, 3), 0);
    w.ClearMessages();
    EXPECT_TRUE(w.GetMessages().empty());
}

TEST(Wnd, TimersFireWhenTheCallerAdvancesTime) {
    TapView v;
    v.Create(nullptr, CRect(0, 0, 10, 10));
    v.SetTimer(1, 100);
    v.SetTimer(2, 50);
    EXPECT_EQ(v.FireTimers(49), 0);
    EXPECT_EQ(v.FireTimers(1), 1);  // timer 2, which kills itself
    EXPECT_FALSE(v.bHasTimer(2));
    EXPECT_EQ(v.FireTimers(1000), 1);  // many periods late: one message
    EXPECT_EQ(v.timers, 2);
    EXPECT_TRUE(v.KillTimer(1));
    EXPECT_EQ(v.FireTimers(1000), 0);
    EXPECT_EQ(v.SetTimer(0, 10), 0u);
}

TEST(Wnd, PaintsWhenInvalidAndSavesThePicture) {
    kvtest::TempDir dir;
    TapView v;
    v.Create(nullptr, CRect(0, 0, 30, 20));
    v.SendMouse(WM_LBUTTONDOWN, 5, 6);
    EXPECT_TRUE(v.bIsInvalid());
    ASSERT_TRUE(v.SaveAsPng(dir.native("v.png")));
    EXPECT_EQ(v.paints, 1);
    EXPECT_FALSE(v.bIsInvalid());
    v.UpdateWindow();
    EXPECT_EQ(v.paints, 1);  // nothing to paint
    CBitmap png;
    ASSERT_TRUE(png.LoadPng(dir.native("v.png")));
    EXPECT_EQ(png.GetBitmapDimension(), CSize(30, 20));
    EXPECT_EQ(png.GetPixel(5, 6), RGB(255, 0, 0));
    EXPECT_EQ(png.GetPixel(7, 6), RGB(255, 255, 255));
    EXPECT_FALSE(v.SaveAsPng(dir.native("no/such/folder/v.png")));
}

TEST(Wnd, HostContextGetsTheSamePicture) {
    TapView v;
    v.Create(nullptr, CRect(0, 0, 30, 20));
    v.SendMouse(WM_LBUTTONDOWN, 9, 9);
    v.UpdateWindow();
    cairo_surface_t* host = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 20);
    cairo_t* cr = cairo_create(host);
    v.SendMouse(WM_LBUTTONDOWN, 9, 9);
    ASSERT_TRUE(v.PaintTo(cr));
    EXPECT_TRUE(v.bIsInvalid());  // the picture itself still waits for its paint
    cairo_surface_flush(host);
    int differ = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            uint32_t p;
            std::memcpy(&p, cairo_image_surface_get_data(host) + y * cairo_image_surface_get_stride(host) + x * 4, 4);
            differ += RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) != v.GetPixel(x, y);
        }
    EXPECT_EQ(differ, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(host);
}

TEST(Wnd, SizesWithoutAPictureDrawNowhere) {
    kvtest::TempDir dir;
    for (CSize s : {CSize(0, 0), CSize(20000, 20000)}) {
        TapView v;
        ASSERT_TRUE(v.Create(nullptr, CRect(0, 0, s.cx, s.cy)));
        CRect rc;
        v.GetClientRect(&rc);
        EXPECT_EQ(rc.Size(), s);
        EXPECT_EQ(v.pGetPicture(), nullptr);
        v.SendMouse(WM_LBUTTONDOWN, 1, 1);
        v.UpdateWindow();
        EXPECT_FALSE(v.SaveAsPng(dir.native("none.png")));
        v.MoveWindow(0, 0, 8, 8);
        ASSERT_NE(v.pGetPicture(), nullptr);
        EXPECT_TRUE(v.SaveAsPng(dir.native("small.png")));
    }
}

}  // namespace
