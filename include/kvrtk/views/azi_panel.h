// CAziPanel: the azimuth and speed panel of the navigation screen, painted
// into a device context that the application owns: a dial with a mark every
// 10° (numbered every 30°), the letters N, E, S and W, a needle pointing at
// the azimuth (straight up at 0, clockwise), and two text panels with the
// azimuth in degrees, minutes and seconds and the speed in m/s or km/h.
//
// Usage:
//     CAziPanel panel;
//     panel.m_nDistUnit = 10; panel.m_nTimeUnit = 1;   // m/s (10000 and 3600: km/h)
//     panel.Initialize(&dc, CRect(0, 0, 320, 200));     // static layers
//     panel.UpdateAzimuth(fix.dCourse); panel.UpdateSpeed(fix.dSpeed);
//     panel.Paint();                                    // speed, needle, azimuth
//
// The device context stands for the window's own: its background mode is
// set to transparent by Initialize and restored by the destructor.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/dc.h"

KVRTK_API_BEGIN

// Colours of the panel (0x00BBGGRR); dwSize must be 44 for SetColorTheme.
struct _COLOR_THEME {
    DWORD dwSize;
    COLORREF crBackground;
    COLORREF crDialFace;
    COLORREF crMarks;
    COLORREF crText;
    COLORREF crLetterRing;
    COLORREF crLetters;
    COLORREF crNeedle;
    COLORREF crNeedleEdge;
    COLORREF crHub;
    COLORREF crHubEdge;
};

class CAziPanel {
public:
    CAziPanel();
    virtual ~CAziPanel();
    CAziPanel(const CAziPanel&) = delete;
    CAziPanel& operator=(const CAziPanel&) = delete;

    // Keeps the device context (not owned), makes its background transparent,
    // lays out the panel in rect and paints the static layers.
    void Initialize(CDC* dc, const CRect& rect);
    // Paints the speed panel, the dial again with the needle, and the azimuth panel.
    void Paint();
    void UpdateAzimuth(double radians) { m_dAzimuth = radians; }
    void UpdateSpeed(double metresPerSecond) { m_dSpeed = metresPerSecond; }
    // Copies the theme when its size field is 44; ignores it otherwise.
    void SetColorTheme(const _COLOR_THEME& theme);
    static void BuildDefaultTheme(_COLOR_THEME& theme);
    const _COLOR_THEME& GetColorTheme() const { return m_theme; }

    // The texts of the panels: value, unit. The speed's units are settled
    // here as at a paint (a distance unit other than 10 becomes 10000, a time
    // unit other than 1 becomes 3600).
    CString strSpeedValue();
    CString strSpeedUnit();
    CString strAzimuthValue() const;

    // Drawing steps.
    virtual void CalculateLayout();
    void PaintBackground();
    void PaintMarksBack();
    void PaintMarks();
    void PaintMarksText();
    void PaintNESWsBack();
    void PaintNESWsText();
    void PaintPointer();
    void PaintRectPanel(const CRect& rect, const CString& title, const CString& unit, const CString& value);
    void PaintRoundRect(const CRect& rect, int radius, COLORREF outline, COLORREF fill);
    void PaintCircle(CPoint centre, int radius, COLORREF fill, COLORREF outline, int penWidth = 1);
    void PaintSpeed();
    void PaintAzimuth();
    // Text centred on a point, turned clockwise by `angle` radians.
    void DrawRotatedText(const CString& text, CPoint centre, double angle, int height, COLORREF color,
                         bool bold = false);
    // One line centred in rect, bold "Tahoma", as high as fits.
    void DrawTextFitRect(const CString& text, const CRect& rect, COLORREF color);
    // A font of the height turned clockwise by `angle` radians.
    static void CreateRotatedFont(CFont& font, int height, double angle, bool bold, const wchar_t* face);
    // Turns the points by `angle` (clockwise on the screen) about the centre
    // and moves them there; each coordinate rounded by adding 0.5 and truncating.
    static void Rotate(const double* xs, const double* ys, int count, double angle, CPoint centre, POINT* out);

    double m_dAzimuth = 0.0;  // radians
    double m_dSpeed = 0.0;    // m/s
    int m_nDistUnit = 10;     // 10: metres; other values become 10000 (kilometres) at a paint
    int m_nTimeUnit = 1;      // 1: seconds; other values become 3600 (hours) at a paint

    // Layout
    CRect m_rcClient;
    CPoint m_ptCenter;
    int m_nRadius = 0;      // dial
    int m_nRingRadius = 0;  // letter ring
    CRect m_rcAzimuth;
    CRect m_rcSpeed;

private:
    CDC* m_pDC = nullptr;
    int m_nOldBkMode = 0;
    _COLOR_THEME m_theme{};
};

KVRTK_API_END
