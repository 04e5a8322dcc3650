// The route window's picture: piles, the pile line, the other route points,
// the guide lines, the turned view, the text block and the tip, at known pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "common/temp_dir.h"
#include "job/job_fixture.h"
#include "kvrtk/route.h"
#include "route/route_fixture.h"
#include "kvrtk/platform/win/win.h"

namespace {

// Any pixel not of this colour counts as ink in the last test.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Each test gets a fresh job and a silent beep sink; Open builds the window so a test can choose
// the route and the window size.
class RouteWindow : public ::testing::Test {
protected:
    void SetUp() override {
        doc = jobtest::NewJob(dir.file(L"job.rpb"));
        ASSERT_TRUE(doc);
        oldBeep = kvSetBeepSink([](UINT) {});
    }
    void TearDown() override { kvSetBeepSink(oldBeep); }

    // A window over a route read from `text`.
    std::unique_ptr<CDaoHengGraph> Open(const std::string& text, int w = 200, int h = 300) {
        auto g = std::make_unique<CDaoHengGraph>(doc.get());
        g->vReadDHPTArray(routetest::WriteRouteFile(dir, text), 0);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(g->Create(nullptr, CRect(0, 0, w, h)));
        return g;
    }
    // Pixels of a colour within a box around a point.
    static int Count(const CDaoHengGraph& g, CPoint c, int r, COLORREF colour) {
        // Counts over the (2r + 1) by (2r + 1) box, so r = 1 checks 9 pixels.
        int n = 0;
        for (int y = c.y - r; y <= c.y + r; ++y)
            for (int x = c.x - r; x <= c.x + r; ++x) n += g.GetPixel(x, y) == colour;
        return n;
    }

    kvtest::TempDir dir;
    std::unique_ptr<CRTKDoc> doc;
    KvBeepSink oldBeep;
};

// The tests take x as north and y as east: J1 and J2 lie 100 m apart on a north-running line, and
// J01-001 sits 20 m east of its middle.
const char* const kTwoPiles = "0,0,0,J1\n100,0,0,J2\n50,20,0,J01-001\n";

TEST_F(RouteWindow, PilesLineAndOtherPoints) {
    auto g = Open(kTwoPiles);
    const CPoint j1 = g->m_rectRange.LPtoDP(0.0, 0.0);
    const CPoint j2 = g->m_rectRange.LPtoDP(100.0, 0.0);
    const CPoint mid = g->m_rectRange.LPtoDP(30.0, 0.0);
    const CPoint other = g->m_rectRange.LPtoDP(50.0, 20.0);
    EXPECT_EQ(j1.x, j2.x);  // north up: the pile line runs up the window
    EXPECT_GT(j1.y, j2.y);
    EXPECT_EQ(g->GetPixel(j1.x, j1.y), RGB(0, 0, 255));
    EXPECT_EQ(g->GetPixel(j2.x, j2.y), RGB(0, 0, 255));
    // Two or more black pixels in the 3 by 3 box at 30 m along show the pile line; piles draw blue
    // and other points dark green.
    EXPECT_GE(Count(*g, mid, 1, RGB(0, 0, 0)), 2);
    EXPECT_EQ(g->GetPixel(other.x, other.y), RGB(0, 100, 0));

    // Hiding other points removes the green mark but leaves the piles.
    doc->m_pStakeDLOption->vSetDisOther(FALSE);
    g->Redraw(FALSE);
    EXPECT_EQ(Count(*g, other, 3, RGB(0, 100, 0)), 0);
    EXPECT_EQ(g->GetPixel(j1.x, j1.y), RGB(0, 0, 255));
}

// (40, 15) is 15 m east of its foot (40, 0), so with north up both share a pixel row; the scan
// leaves 4 pixels out at the foot end and 6 at the position end.
TEST_F(RouteWindow, GuideLinesToTheCurrentPosition) {
    auto g = Open(kTwoPiles);
    ASSERT_TRUE(g->bSetZhuang(L"J1", L"J2"));
    g->SetCurPos(40, 15, 0);
    g->vSetState(0);
    g->Redraw(FALSE);
    const CPoint foot = g->m_rectRange.LPtoDP(40.0, 0.0);
    const CPoint c = g->m_rectRange.LPtoDP(40.0, 15.0);
    ASSERT_EQ(foot.y, c.y);
    int red = 0;
    for (int x = foot.x + 4; x < c.x - 6; ++x) red += g->GetPixel(x, foot.y) == RGB(255, 0, 0);
    EXPECT_GT(red, (c.x - foot.x - 10) / 3);      // dashed red from the foot to the position
    EXPECT_LT(red, c.x - foot.x - 10);             // with gaps
    doc->m_pStakeDLOption->vSetDisLine(FALSE);
    g->Redraw(FALSE);
    red = 0;
    for (int x = foot.x + 4; x < c.x - 6; ++x) red += g->GetPixel(x, foot.y) == RGB(255, 0, 0);
    EXPECT_EQ(red, 0);
}

// A new job turns the view so J1 to J2 runs left to right; turning that option off brings north
// back up, and both piles stay inside the client area either way.
TEST_F(RouteWindow, ViewTurnsAlongTheSegment) {
    auto g = Open("0,0,0,J1\n0,100,0,J2\n");  // the pile line runs east
    ASSERT_TRUE(g->bSetZhuang(L"J1", L"J2"));
    g->Redraw(TRUE);
    CPoint j1 = g->m_rectRange.LPtoDP(0.0, 0.0), j2 = g->m_rectRange.LPtoDP(0.0, 100.0);
    EXPECT_EQ(j1.y, j2.y);
    EXPECT_LT(j1.x, j2.x);
    doc->m_pStakeDLOption->vSetDLDIR(FALSE);
    g->Redraw(TRUE);
    j1 = g->m_rectRange.LPtoDP(0.0, 0.0);
    j2 = g->m_rectRange.LPtoDP(0.0, 100.0);
    EXPECT_NEAR(j1.x, j2.x, 1);  // now up the window
    EXPECT_GT(j1.y, j2.y);
    EXPECT_EQ(g->GetPixel(j2.x, j2.y), RGB(0, 0, 255));
    CRect client;
    g->GetClientRect(&client);
    EXPECT_TRUE(client.PtInRect(j1) && client.PtInRect(j2));
}

// With no segment the red warning text sits low: every red pixel in the lower third is below row
// 250 of 300, and the top right of the window holds none.
TEST_F(RouteWindow, TextBlockAtTheBottomInTheStateColour) {
    auto g = Open(kTwoPiles);
    g->SetCurPos(40, 15, 0);
    g->Redraw(FALSE);  // no segment: red message
    int red = 0, top = 300;
    for (int y = 200; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            if (g->GetPixel(x, y) == RGB(255, 0, 0)) {
                ++red;
                top = std::min(top, y);
            }
    EXPECT_GT(red, 20);
    EXPECT_GT(top, 250);  // two lines from the bottom up
    for (int y = 0; y < 60; ++y)
        for (int x = 60; x < 200; ++x) ASSERT_NE(g->GetPixel(x, y), RGB(255, 0, 0)) << x << "," << y;
}

// A right press 2 pixels right of and 1 below J2 opens its tip, drawn as a light yellow box about
// 14 pixels down and right; a press far from every point clears both. A PNG file starts with one
// byte and then the letters PNG.
TEST_F(RouteWindow, RightTapShowsTheTipAndPicturesAreSaved) {
    auto g = Open(kTwoPiles);
    const CPoint j2 = g->m_rectRange.LPtoDP(100.0, 0.0);
    g->SendMouse(WM_RBUTTONDOWN, j2.x + 2, j2.y + 1);
    EXPECT_EQ(g->strGetTip(), CString(L"J2\r\nx = 100.000\r\ny = 0.000\r\nh = 0.000"));
    EXPECT_GT(Count(*g, CPoint(j2.x + 14, j2.y + 14), 4, RGB(255, 255, 225)), 10);
    g->SendMouse(WM_RBUTTONDOWN, 5, 290);  // far from every point
    EXPECT_TRUE(g->strGetTip().IsEmpty());
    EXPECT_EQ(Count(*g, CPoint(j2.x + 14, j2.y + 14), 4, RGB(255, 255, 225)), 0);

    ASSERT_TRUE(g->SaveAsPng(dir.native("route.png")));
    EXPECT_EQ(kvtest::ReadFileBytes(dir.native("route.png")).substr(1, 3), "PNG");
}

// Three corners give a rectangle closed by the fourth corner (20, 10) + (40, 30) - (20, 30) = (40,
// 10); five corners are joined in order and back to the first.
TEST_F(RouteWindow, HouseOutlines) {
    // A rectangle from three corners and an L-shaped house from five.
    auto g = Open("0,0,0,J1\n100,0,0,J2\n"
                  "20,10,0,J01-001f1\n20,30,0,J01-001f2\n40,30,0,J01-001f3\n"
                  "60,10,0,J01-002f1\n60,30,0,J01-002f2\n70,30,0,J01-002f3\n70,20,0,J01-002f4\n80,10,0,J01-002f5\n",
                  300, 300);
    const COLORREF house = RGB(120, 120, 120);
    struct Edge {
        const char* what;
        double x, y;
    };
    const Edge edges[] = {
        {"rectangle, fourth corner (40, 10) back to corner 1", 30, 10},
        {"rectangle, corner 3 to the fourth corner", 40, 20},
        {"five corners, corner 4 to 5", 75, 15},
        {"five corners, corner 5 back to 1", 70, 10},
    };
    for (const Edge& e : edges) {
        const CPoint c = g->m_rectRange.LPtoDP(e.x, e.y);
        EXPECT_GT(Count(*g, c, 1, house), 0) << e.what;
    }
}

// The whole fixture route with names shown must leave over 500 ink pixels, and each pile keeps
// more than 8 blue pixels in the 7 by 7 box around it.
TEST_F(RouteWindow, FixtureRouteDrawsInsideTheWindow) {
    auto g = Open(routetest::RouteFileText(), 240, 320);
    doc->m_pStakeDLOption->vSetDisNam(TRUE);
    g->Redraw(TRUE);
    int ink = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x) ink += g->GetPixel(x, y) != kWhite;
    EXPECT_GT(ink, 500);
    for (const XYHPT& p : g->GetZhuangArray()) {
        const CPoint c = g->m_rectRange.LPtoDP(p.x, p.y);
        EXPECT_GT(Count(*g, c, 3, RGB(0, 0, 255)), 8) << p.strName.ToUtf8();  // names and text may cover a part
    }
}

}  // namespace
