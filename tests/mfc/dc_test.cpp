// Device context: pixels at known places, mix modes, clipping, text and the
// equality of off-screen and attached drawing.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <functional>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/platform/mfc/dc.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// A white off-screen picture with a DC on it.
struct Canvas {
    CBitmap bmp;
    CDC dc;
    Canvas(int w = 64, int h = 48) {
        EXPECT_TRUE(bmp.CreateBitmap(w, h));
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bmp);
    }
    COLORREF at(int x, int y) const { return bmp.GetPixel(x, y); }
    int ink(const CRect& r) const {  // pixels that are not white in the box
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += at(x, y) != kWhite && at(x, y) != CLR_INVALID;
        return n;
    }
    CRect inkBox() const {
        CRect b(1 << 20, 1 << 20, -1, -1);
        CSize s = bmp.GetBitmapDimension();
        for (int y = 0; y < s.cy; ++y)
            for (int x = 0; x < s.cx; ++x)
                if (at(x, y) != kWhite) {
                    b.left = std::min<int>(b.left, x);
                    b.top = std::min<int>(b.top, y);
                    b.right = std::max<int>(b.right, x + 1);
                    b.bottom = std::max<int>(b.bottom, y + 1);
                }
        return b;
    }
};

struct PixelCase {
    const char* what;
    int x, y;
    COLORREF expected;
};

void ExpectPixels(const Canvas& c, const std::vector<PixelCase>& cases) {
    for (const PixelCase& p : cases) EXPECT_EQ(c.at(p.x, p.y), p.expected) << p.what << " at " << p.x << "," << p.y;
}

TEST(DC, LinesLeaveOutTheirEndPixel) {
    Canvas c;
    CPen red(PS_SOLID, 1, kRed);
    c.dc.SelectObject(&red);
    c.dc.MoveTo(10, 10);
    c.dc.LineTo(50, 10);  // horizontal
    c.dc.MoveTo(5, 20);
    c.dc.LineTo(5, 30);   // vertical
    c.dc.MoveTo(20, 20);
    c.dc.LineTo(30, 30);  // diagonal
    c.dc.MoveTo(40, 40);
    c.dc.LineTo(30, 40);  // right to left
    ExpectPixels(c, {{"start", 10, 10, kRed},
                      {"before end", 49, 10, kRed},
                      {"end left out", 50, 10, kWhite},
                      {"row above", 30, 9, kWhite},
                      {"vertical start", 5, 20, kRed},
                      {"vertical before end", 5, 29, kRed},
                      {"vertical end", 5, 30, kWhite},
                      {"diagonal", 25, 25, kRed},
                      {"diagonal end", 30, 30, kWhite},
                      {"diagonal off", 26, 25, kWhite},
                      {"leftward start", 40, 40, kRed},
                      {"leftward before end", 31, 40, kRed},
                      {"leftward end", 30, 40, kWhite}});
    EXPECT_EQ(c.dc.GetCurrentPosition(), CPoint(30, 40));
    EXPECT_EQ(c.ink(CRect(0, 0, 64, 48)), 40 + 10 + 10 + 10);
}

TEST(DC, BoxesExcludeRightAndBottomEdges) {
    Canvas c;
    CPen red(PS_SOLID, 1, kRed);
    CBrush blue(kBlue);
    c.dc.SelectObject(&red);
    c.dc.SelectObject(&blue);
    c.dc.Rectangle(10, 10, 20, 16);
    c.dc.FillSolidRect(CRect(30, 30, 33, 32), kGreen);
    ExpectPixels(c, {{"top-left outline", 10, 10, kRed},
                      {"right outline", 19, 12, kRed},
                      {"bottom outline", 15, 15, kRed},
                      {"right edge left out", 20, 12, kWhite},
                      {"bottom edge left out", 15, 16, kWhite},
                      {"interior brush", 11, 11, kBlue},
                      {"interior last", 18, 14, kBlue},
                      {"fill", 32, 31, kGreen},
                      {"fill right edge", 33, 31, kWhite},
                      {"fill bottom edge", 32, 32, kWhite}});
    EXPECT_EQ(c.ink(CRect(0, 0, 64, 48)), 10 * 6 + 3 * 2);
}

TEST(DC, SmallEllipseIsAPointMarker) {
    Canvas c;
    CPen red(PS_SOLID, 1, kRed);
    CBrush blue(kBlue);
    c.dc.SelectObject(&red);
    c.dc.SelectObject(&blue);
    c.dc.Ellipse(20 - 1, 20 - 1, 20 + 2, 20 + 2);  // the +-1 marker of a point at (20, 20)
    // Three by three: ring in the pen colour, centre in the brush.
    for (int y = 19; y <= 21; ++y)
        for (int x = 19; x <= 21; ++x) EXPECT_EQ(c.at(x, y), (x == 20 && y == 20) ? kBlue : kRed) << x << "," << y;
    EXPECT_EQ(c.ink(CRect(0, 0, 64, 48)), 9);
    // A larger one: round, within its box, hollow brush leaves the inside.
    c.dc.SelectStockObject(NULL_BRUSH);
    c.dc.Ellipse(30, 10, 50, 30);
    ExpectPixels(c, {{"leftmost", 30, 19, kRed},
                      {"rightmost", 49, 20, kRed},
                      {"right edge left out", 50, 20, kWhite},
                      {"corner is outside", 30, 10, kWhite},
                      {"inside untouched", 40, 20, kWhite},
                      {"top", 40, 10, kRed},
                      {"bottom", 40, 29, kRed}});
}

TEST(DC, NotMixModeInvertsAndTwiceRestores) {
    Canvas c;
    c.dc.FillSolidRect(CRect(0, 0, 32, 48), kBlue);
    std::vector<COLORREF> before;
    for (int x = 0; x < 64; ++x) before.push_back(c.at(x, 20));
    CPen pen(PS_SOLID, 1, kRed);
    c.dc.SelectObject(&pen);
    EXPECT_EQ(c.dc.SetROP2(R2_NOT), R2_COPYPEN);
    POINT band[] = {{5, 20}, {60, 20}, {60, 40}};
    c.dc.Polyline(band, 3);
    EXPECT_EQ(c.at(10, 20), RGB(255, 255, 0));  // blue inverted
    EXPECT_EQ(c.at(40, 20), RGB(0, 0, 0));      // white inverted
    EXPECT_EQ(c.at(60, 20), RGB(0, 0, 0));      // the shared vertex is drawn once
    c.dc.Polyline(band, 3);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(c.at(x, 20), before[x]) << x;
    EXPECT_EQ(c.at(60, 30), kWhite);
    EXPECT_EQ(c.at(60, 40), kWhite);
}

TEST(DC, PolygonFillsInsideAndOutlinesWithThePen) {
    Canvas c;
    CPen red(PS_SOLID, 1, kRed);
    CBrush green(kGreen);
    c.dc.SelectObject(&red);
    c.dc.SelectObject(&green);
    POINT tri[] = {{10, 40}, {30, 10}, {50, 40}};
    c.dc.Polygon(tri, 3);
    ExpectPixels(c, {{"inside", 30, 30, kGreen},
                      {"apex", 30, 10, kRed},
                      {"base", 30, 40, kRed},
                      {"outside left", 12, 20, kWhite},
                      {"below", 30, 42, kWhite}});
}

TEST(DC, DotPenAndNullPen) {
    Canvas c;
    CPen dot(PS_DOT, 1, kRed);
    c.dc.SelectObject(&dot);
    c.dc.MoveTo(0, 5);
    c.dc.LineTo(12, 5);
    const int on[] = {1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0};
    for (int x = 0; x < 12; ++x) EXPECT_EQ(c.at(x, 5), on[x] ? kRed : kWhite) << x;
    c.dc.SelectStockObject(NULL_PEN);
    c.dc.MoveTo(0, 8);
    c.dc.LineTo(20, 8);
    EXPECT_EQ(c.ink(CRect(0, 8, 64, 9)), 0);
}

TEST(DC, FarAndOversizedShapesAreCutToThePicture) {
    Canvas c;
    CPen red(PS_SOLID, 1, kRed);
    CBrush blue(kBlue);
    c.dc.SelectObject(&red);
    c.dc.SelectObject(&blue);
    c.dc.MoveTo(-1000000000, 24);
    c.dc.LineTo(1000000000, 24);                                          // across the picture
    c.dc.Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);      // covers everything
    c.dc.Rectangle(-1000000000, -1000000000, 1000000000, 1000000000);
    POINT far[] = {{-900000000, -900000000}, {900000000, 0}, {0, 900000000}};
    c.dc.Polygon(far, 3);
    c.dc.TextOut(1000000000, -1000000000, CString(L"far away"));
    EXPECT_EQ(c.at(0, 0), kBlue);
    EXPECT_EQ(c.at(63, 47), kBlue);
    // Clip rectangle: nothing outside it changes.
    Canvas d;
    d.dc.SelectObject(&red);
    d.dc.IntersectClipRect(10, 10, 20, 20);
    d.dc.FillSolidRect(CRect(0, 0, 64, 48), kGreen);
    EXPECT_EQ(d.ink(CRect(0, 0, 64, 48)), 100);
    EXPECT_EQ(d.at(9, 10), kWhite);
    d.dc.SelectClipRgn(nullptr);
    EXPECT_EQ(d.dc.GetClipBox(), CRect(0, 0, 64, 48));
}

TEST(DC, BitBltCopiesPixels) {
    Canvas src(16, 16), dst;
    src.dc.FillSolidRect(CRect(2, 3, 6, 7), kRed);
    EXPECT_TRUE(dst.dc.BitBlt(20, 20, 16, 16, &src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.at(22, 23), kRed);
    EXPECT_EQ(dst.at(25, 26), kRed);
    EXPECT_EQ(dst.at(26, 26), kWhite);
    EXPECT_EQ(dst.ink(CRect(0, 0, 64, 48)), 16);
    // Within one picture, overlapping.
    EXPECT_TRUE(dst.dc.BitBlt(21, 20, 16, 16, &dst.dc, 20, 20, SRCCOPY));
    EXPECT_EQ(dst.at(26, 26), kRed);
    EXPECT_EQ(dst.at(23, 23), kRed);
    EXPECT_EQ(dst.at(22, 23), kWhite);  // the copied block moved one pixel right
}

TEST(DC, TextLatinAndCjkRenderWithRealGlyphs) {
    Canvas c(200, 60);
    CFont font;
    font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, L"宋体");
    c.dc.SelectObject(&font);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.SetTextColor(RGB(0, 0, 0));
    const CString mixed(L"界桩-7 电杆");
    EXPECT_EQ(c.dc.nCountMissingGlyphs(mixed), 0);
    CSize ext = c.dc.GetTextExtent(mixed);
    EXPECT_GT(ext.cx, 40);
    EXPECT_GE(ext.cy, 16);
    c.dc.TextOut(4, 4, mixed);
    EXPECT_GT(c.ink(CRect(4, 4, 4 + ext.cx, 4 + ext.cy)), 60);
    EXPECT_EQ(c.ink(CRect(4 + ext.cx + 2, 0, 200, 60)), 0);
    // The Latin faces map to installed families as well.
    for (const wchar_t* face : {L"Tahoma", L"Times New Roman"}) {
        CFont f;
        f.CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        c.dc.SelectObject(&f);
        EXPECT_EQ(c.dc.nCountMissingGlyphs(mixed), 0) << CString(face).ToUtf8();
        c.dc.SelectObject(&font);
    }
}

TEST(DC, EscapementTurnsTheText) {
    Canvas flat(120, 120), turned(120, 120);
    CFont f0, f90;
    f0.CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    f90.CreateFont(-20, 0, 900, 900, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    flat.dc.SelectObject(&f0);
    turned.dc.SelectObject(&f90);
    flat.dc.SetBkMode(TRANSPARENT);
    turned.dc.SetBkMode(TRANSPARENT);
    flat.dc.TextOut(10, 50, CString(L"NNNN"));
    turned.dc.TextOut(50, 110, CString(L"NNNN"));  // reads upwards from the reference point
    CRect a = flat.inkBox(), b = turned.inkBox();
    EXPECT_GT(a.Width(), 2 * a.Height());
    EXPECT_GT(b.Height(), 2 * b.Width());
    EXPECT_LE(b.bottom, 111);
}

TEST(DC, OpaqueTextFillsItsBackground) {
    Canvas c(100, 40);
    c.dc.SetBkColor(kBlue);
    c.dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    c.dc.TextOut(90, 30, CString(L"ab"));
    CSize ext = c.dc.GetTextExtent(CString(L"ab"));
    EXPECT_EQ(c.at(90 - ext.cx, 30 - ext.cy), kBlue);
    EXPECT_EQ(c.at(90, 29), kWhite);
    EXPECT_EQ(c.at(90 - ext.cx - 1, 29), kWhite);
}

// One scene, drawn through a DC.
void DrawScene(CDC& dc) {
    CPen red(PS_SOLID, 1, kRed), wide(PS_SOLID, 3, kGreen);
    CBrush blue(kBlue);
    CFont font;
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    CPen* oldPen = dc.SelectObject(&red);
    CBrush* oldBrush = dc.SelectObject(&blue);
    CFont* oldFont = dc.SelectObject(&font);
    dc.FillSolidRect(CRect(0, 0, 80, 60), RGB(250, 250, 240));
    dc.Rectangle(5, 5, 30, 20);
    dc.Ellipse(40, 5, 60, 25);
    POINT pts[] = {{2, 50}, {30, 30}, {70, 55}};
    dc.Polyline(pts, 3);
    dc.SelectObject(&wide);
    dc.MoveTo(10, 40);
    dc.LineTo(70, 45);
    dc.SetROP2(R2_NOT);
    dc.MoveTo(0, 28);
    dc.LineTo(80, 28);
    dc.SetROP2(R2_COPYPEN);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(20, 44, CString(L"界桩-7"));
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldFont);
}

TEST(DC, AttachedContextDrawsTheSamePixels) {
    Canvas off(80, 60);
    DrawScene(off.dc);
    cairo_surface_t* host = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 60);
    cairo_t* cr = cairo_create(host);
    {
        CDC dc;
        ASSERT_TRUE(dc.Attach(cr));
        DrawScene(dc);
        EXPECT_EQ(dc.GetPixel(1, 1), CLR_INVALID);  // an attached context is not read back
        EXPECT_EQ(dc.Detach(), cr);
    }
    cairo_surface_flush(host);
    const unsigned char* data = cairo_image_surface_get_data(host);
    int stride = cairo_image_surface_get_stride(host), differ = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            uint32_t p;
            std::memcpy(&p, data + y * stride + x * 4, 4);
            COLORREF c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            differ += c != off.at(x, y);
        }
    EXPECT_EQ(differ, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(host);
}

TEST(DC, HostClipAndTranslationAreHonoured) {
    cairo_surface_t* host = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
    cairo_t* cr = cairo_create(host);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, 10, 10);
    cairo_rectangle(cr, 0, 0, 10, 10);
    cairo_clip(cr);
    CDC dc;
    ASSERT_TRUE(dc.Attach(cr));
    EXPECT_EQ(dc.GetClipBox(), CRect(0, 0, 10, 10));
    dc.FillSolidRect(CRect(-5, -5, 50, 50), kRed);
    dc.Detach();
    cairo_surface_flush(host);
    auto at = [&](int x, int y) {
        uint32_t p;
        std::memcpy(&p, cairo_image_surface_get_data(host) + y * cairo_image_surface_get_stride(host) + x * 4, 4);
        return p & 0xFFFFFF;
    };
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    EXPECT_EQ(at(19, 19), 0xFF0000u);
    EXPECT_EQ(at(20, 20), 0xFFFFFFu);
    EXPECT_EQ(at(9, 9), 0xFFFFFFu);
    cairo_destroy(cr);
    cairo_surface_destroy(host);
}

TEST(DC, SelectionReturnsThePreviousObject) {
    Canvas c;
    CPen a(PS_SOLID, 1, kRed), b(PS_SOLID, 1, kBlue), empty;
    CPen* stock = c.dc.SelectObject(&a);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(c.dc.SelectObject(&b), &a);
    EXPECT_EQ(c.dc.SelectObject(&empty), nullptr);  // not created: nothing changes
    EXPECT_EQ(c.dc.GetCurrentPen(), &b);
    CGdiObject* old = c.dc.SelectStockObject(NULL_BRUSH);
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(c.dc.GetCurrentBrush()->m_bNull);
    c.dc.SelectObject(old);
    EXPECT_FALSE(c.dc.GetCurrentBrush()->m_bNull);
    int saved = c.dc.SaveDC();
    c.dc.SelectObject(&a);
    c.dc.SetTextColor(kRed);
    c.dc.IntersectClipRect(0, 0, 5, 5);
    EXPECT_TRUE(c.dc.RestoreDC(saved));
    EXPECT_EQ(c.dc.GetCurrentPen(), &b);
    EXPECT_EQ(c.dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(c.dc.GetClipBox(), CRect(0, 0, 64, 48));
}

TEST(Bitmap, PngRoundTripAndBadFiles) {
    kvtest::TempDir dir;
    Canvas c(10, 8);
    c.dc.SetPixel(3, 4, kRed);
    c.dc.SetPixel(9, 7, kBlue);
    ASSERT_TRUE(c.bmp.SaveAsPng(dir.native("a.png")));
    CBitmap back;
    ASSERT_TRUE(back.LoadPng(dir.native("a.png")));
    EXPECT_EQ(back.GetBitmapDimension(), CSize(10, 8));
    EXPECT_EQ(back.GetPixel(3, 4), kRed);
    EXPECT_EQ(back.GetPixel(9, 7), kBlue);
    EXPECT_EQ(back.GetPixel(10, 7), CLR_INVALID);
    kvtest::WriteFileBytes(dir.native("bad.png"), std::string("\x89PNG\r\n\x1a\n garbage", 17));
    EXPECT_FALSE(back.LoadPng(dir.native("bad.png")));
    EXPECT_EQ(back.GetBitmapDimension(), CSize(10, 8));  // unchanged
    EXPECT_FALSE(back.LoadPng(dir.native("missing.png")));
    CBitmap huge;
    EXPECT_FALSE(huge.CreateBitmap(20000, 20000));
    EXPECT_FALSE(huge.CreateBitmap(0, 0));
    // A DC without a picture draws nowhere and does not fail.
    CDC none;
    none.MoveTo(0, 0);
    EXPECT_TRUE(none.LineTo(10, 10));
    EXPECT_EQ(none.GetPixel(0, 0), CLR_INVALID);
}

}  // namespace
