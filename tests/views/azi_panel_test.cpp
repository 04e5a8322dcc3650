// Azimuth and speed panel: speed and azimuth texts, where the needle points,
// the layout's colours, and a theme record of the wrong size.
#include <gtest/gtest.h>

#include <numbers>

#include "kvrtk/views/azi_panel.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A memory DC with a bitmap selected, so Paint draws into pixels that GetPixel can read; dc is
// declared after bmp, so it is destroyed before the bitmap it holds.
struct Canvas {
    CBitmap bmp;
    CDC dc;
    Canvas(int w, int h) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateBitmap(w, h);
        dc.SelectObject(&bmp);
    }
};

TEST(AziPanel, SpeedTextsFollowTheUnits) {
    struct Case {
        int dist, time;
        double speed;
        const wchar_t* value;
        const wchar_t* unit;
        int distAfter, timeAfter;
    };
    // The third row shows that a zero distance unit is replaced by 10000/3600 and shown as km/h:
    // 2.5 × 3600 / 1000 = 9.0. In the fourth, 1.0 × 3600 = 3600.0 m/h; 0.04 rounds to 0.0 at one
    // decimal.
    for (const Case& c : std::vector<Case>{{10, 1, 2.5, L"2.5", L"m/s", 10, 1},
                                           {10000, 3600, 2.5, L"9.0", L"km/h", 10000, 3600},
                                           {0, 7, 2.5, L"9.0", L"km/h", 10000, 3600},
                                           {10, 3600, 1.0, L"3600.0", L"m/h", 10, 3600},
                                           {10, 1, 0.04, L"0.0", L"m/s", 10, 1}}) {
        CAziPanel panel;
        panel.m_nDistUnit = c.dist;
        panel.m_nTimeUnit = c.time;
        panel.UpdateSpeed(c.speed);
        EXPECT_EQ(panel.strSpeedValue(), CString(c.value)) << c.dist << "/" << c.time;
        EXPECT_EQ(panel.strSpeedUnit(), CString(c.unit));
        EXPECT_EQ(panel.m_nDistUnit, c.distAfter);
        EXPECT_EQ(panel.m_nTimeUnit, c.timeAfter);
    }
}

TEST(AziPanel, AzimuthTextInDegreesMinutesSeconds) {
    CAziPanel panel;
    // 123° 4' 5.3" goes in as radians and comes back with two-digit minutes and seconds to one
    // decimal; zero gives 0:00:00.0.
    panel.UpdateAzimuth((123 + 4 / 60.0 + 5.3 / 3600.0) * kPi / 180.0);
    EXPECT_EQ(panel.strAzimuthValue(), CString(L"123:04:05.3"));
    panel.UpdateAzimuth(0.0);
    EXPECT_EQ(panel.strAzimuthValue(), CString(L"0:00:00.0"));
}

TEST(AziPanel, NeedlePointsAtTheAzimuth) {
    Canvas canvas(320, 200);
    // OPAQUE is set before the panel exists, so restoring it at the panel's end can be told apart
    // from the TRANSPARENT the panel paints with.
    const int oldMode = canvas.dc.SetBkMode(OPAQUE);
    {
        CAziPanel panel;
        panel.Initialize(&canvas.dc, CRect(0, 0, 320, 200));
        // The layout is checked for this rect, so the pixel positions below are fixed offsets from
        // (92, 100).
        EXPECT_EQ(panel.m_ptCenter, CPoint(92, 100));
        EXPECT_EQ(panel.m_nRadius, 90);
        EXPECT_EQ(panel.m_nRingRadius, 72);
        EXPECT_EQ(canvas.dc.GetPixel(2, 2), 0xC0C0C0u);     // background
        EXPECT_EQ(canvas.dc.GetPixel(92, 100 - 80), 0x606060u);  // dial face between marks
        const COLORREF needle = 0x00FFFF;
        struct Case {
            const char* name;
            double azimuth;
            CPoint tip;   // just inside the tip
            CPoint away;  // where the needle is not
        };
        // q = 64: the tip lies 64 pixels from the centre.
        for (const Case& c : std::vector<Case>{{"north", 0.0, CPoint(92, 100 - 58), CPoint(92 + 58, 100)},
                                               {"east", kPi / 2, CPoint(92 + 58, 100), CPoint(92, 100 - 58)},
                                               {"south", kPi, CPoint(92, 100 + 58), CPoint(92 + 58, 100)},
                                               {"west", 3 * kPi / 2, CPoint(92 - 58, 100), CPoint(92, 100 + 58)}}) {
            SCOPED_TRACE(c.name);
            // The needle is drawn only by Paint, so each azimuth is set and then painted before
            // its pixels are read.
            panel.UpdateAzimuth(c.azimuth);
            panel.Paint();
            EXPECT_EQ(canvas.dc.GetPixel(c.tip.x, c.tip.y), needle);
            // The away point is the same 58 pixels from the centre but a quarter turn off, so a
            // needle in the wrong direction shows up there.
            EXPECT_NE(canvas.dc.GetPixel(c.away.x, c.away.y), needle);
            EXPECT_EQ(canvas.dc.GetPixel(92, 100), 0x802020u);  // hub
        }
        // While the panel still exists, the mode left after Paint is TRANSPARENT.
        EXPECT_EQ(canvas.dc.SetBkMode(TRANSPARENT), TRANSPARENT);
        canvas.dc.SetBkMode(TRANSPARENT);
    }
    // The panel is destroyed at the closing brace above, so this reads the mode it restored.
    EXPECT_EQ(canvas.dc.SetBkMode(oldMode), OPAQUE);  // the panel put the mode back
}

TEST(AziPanel, ThemeOfAnotherSizeIsIgnored) {
    CAziPanel panel;
    _COLOR_THEME theme;
    CAziPanel::BuildDefaultTheme(theme);
    // The default record carries 44 as its size.
    EXPECT_EQ(theme.dwSize, 44u);
    theme.crNeedle = 0x0000FF;
    theme.dwSize = 40;
    // A record whose dwSize is 40 is refused as a whole, so the default needle colour stays; the
    // same record with 44 is then taken.
    panel.SetColorTheme(theme);
    EXPECT_EQ(panel.GetColorTheme().crNeedle, 0x00FFFFu);
    theme.dwSize = 44;
    panel.SetColorTheme(theme);
    EXPECT_EQ(panel.GetColorTheme().crNeedle, 0x0000FFu);
}

}  // namespace
