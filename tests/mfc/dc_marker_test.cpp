// The point marker of the maps: an ellipse in a box of 2 x 2 pixels, drawn
// with every combination of pen, brush, mix mode and clipping a map uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvrtk/platform/mfc/dc.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct MarkerCase {
    const char* what;
    int penStyle;  // PS_NULL: no pen
    int penWidth;
    bool brush;  // a blue brush, else NULL_BRUSH
    int rop;
    CRect clip;      // empty: the whole picture
    int x, y;        // the point: box (x - 1, y - 1)-(x + 1, y + 1)
    COLORREF ink;    // colour of the pixels drawn
    CRect expected;  // the pixels that take it; the rest stays white
};

TEST(DCMarker, TwoByTwoBoxTakesPenOrBrushColourInsideTheClip) {
    const CRect none;
    const std::vector<MarkerCase> cases = {
        {"pen and brush", PS_SOLID, 1, true, R2_COPYPEN, none, 10, 10, kRed, CRect(9, 9, 11, 11)},
        {"pen only", PS_SOLID, 1, false, R2_COPYPEN, none, 10, 10, kRed, CRect(9, 9, 11, 11)},
        {"wide pen", PS_SOLID, 3, true, R2_COPYPEN, none, 10, 10, kRed, CRect(9, 9, 11, 11)},
        {"brush without pen", PS_NULL, 1, true, R2_COPYPEN, none, 10, 10, kBlue, CRect(9, 9, 11, 11)},
        {"neither", PS_NULL, 1, false, R2_COPYPEN, none, 10, 10, kWhite, CRect()},
        {"no mix", PS_SOLID, 1, true, R2_NOP, none, 10, 10, kWhite, CRect()},
        {"black mix", PS_SOLID, 1, true, R2_BLACK, none, 10, 10, RGB(0, 0, 0), CRect(9, 9, 11, 11)},
        {"inverting mix", PS_SOLID, 1, true, R2_NOT, none, 10, 10, RGB(0, 0, 0), CRect(9, 9, 11, 11)},
        {"top left corner", PS_SOLID, 1, true, R2_COPYPEN, none, 0, 0, kRed, CRect(0, 0, 1, 1)},
        {"bottom right corner", PS_SOLID, 1, true, R2_COPYPEN, none, 32, 24, kRed, CRect(31, 23, 32, 24)},
        {"outside the picture", PS_SOLID, 1, true, R2_COPYPEN, none, -5, 40, kWhite, CRect()},
        {"clip cuts a column", PS_SOLID, 1, true, R2_COPYPEN, CRect(10, 0, 32, 24), 10, 10, kRed, CRect(10, 9, 11, 11)},
        {"clip cuts a row", PS_SOLID, 1, true, R2_COPYPEN, CRect(0, 0, 32, 10), 10, 10, kRed, CRect(9, 9, 11, 10)},
    };
    for (const MarkerCase& c : cases) {
        CBitmap bmp;
        ASSERT_TRUE(bmp.CreateBitmap(32, 24));
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(CRect(0, 0, 32, 24), kWhite);
        CPen pen(c.penStyle, c.penWidth, kRed);
        CBrush brush(kBlue);
        dc.SelectObject(&pen);
        if (c.brush) dc.SelectObject(&brush);
        else dc.SelectStockObject(NULL_BRUSH);
        dc.SetROP2(c.rop);
        if (!c.clip.IsRectEmpty()) dc.IntersectClipRect(c.clip);
        dc.Ellipse(c.x - 1, c.y - 1, c.x + 1, c.y + 1);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool inked = c.expected.PtInRect(CPoint(x, y)) != FALSE;
                EXPECT_EQ(bmp.GetPixel(x, y), inked ? c.ink : kWhite) << c.what << " at " << x << "," << y;
            }
    }
}

// Xor twice over the same marker gives the picture back, as the moving
// markers of a survey map rely on.
TEST(DCMarker, XorMarkerTwiceRestoresThePicture) {
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateBitmap(16, 16));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bmp);
    dc.FillSolidRect(CRect(0, 0, 16, 16), kWhite);
    dc.FillSolidRect(CRect(8, 0, 16, 16), kBlue);
    CPen pen(PS_SOLID, 1, kRed);
    dc.SelectObject(&pen);
    dc.SetROP2(R2_XORPEN);
    dc.Ellipse(7, 7, 9, 9);  // straddles the white and the blue half
    EXPECT_EQ(bmp.GetPixel(7, 7), RGB(0, 255, 255));
    EXPECT_EQ(bmp.GetPixel(8, 8), RGB(255, 0, 255));
    dc.Ellipse(7, 7, 9, 9);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(bmp.GetPixel(x, y), x < 8 ? kWhite : kBlue) << x << "," << y;
}

}  // namespace
