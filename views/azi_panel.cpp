// Azimuth and speed panel: layout, static layers, needle and text panels.
#include "kvrtk/views/azi_panel.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {
constexpr double kPi = std::numbers::pi;
}

CAziPanel::CAziPanel() { BuildDefaultTheme(m_theme); }

CAziPanel::~CAziPanel() {
    // Gives back the background mode that Initialize replaced on the device context.
    if (m_pDC) m_pDC->SetBkMode(m_nOldBkMode);
}

void CAziPanel::BuildDefaultTheme(_COLOR_THEME& t) {
    t.dwSize = sizeof(_COLOR_THEME);
    t.crBackground = 0xC0C0C0;
    t.crDialFace = 0x606060;
    t.crMarks = 0xFFFFFF;
    t.crText = 0xFFFFFF;
    t.crLetterRing = 0x803030;
    t.crLetters = 0x00FF00;
    t.crNeedle = 0x00FFFF;
    t.crNeedleEdge = 0x000000;
    t.crHub = 0x802020;
    t.crHubEdge = 0x000000;
}
// SetColorTheme uses this size as a check: a record whose dwSize differs is ignored.
static_assert(sizeof(_COLOR_THEME) == 44, "the theme record is 44 bytes");

void CAziPanel::SetColorTheme(const _COLOR_THEME& theme) {
    if (theme.dwSize != 44) return;
    m_theme = theme;
}

// Must be called before Paint, which does nothing while m_pDC is null. When switching to a new
// device context, the old one gets its background mode back first. The static layers are painted
// once here, and Paint later repaints only what the needle and the text panels cover.
void CAziPanel::Initialize(CDC* dc, const CRect& rect) {
    if (m_pDC) m_pDC->SetBkMode(m_nOldBkMode);
    m_pDC = dc;
    m_nOldBkMode = dc->SetBkMode(TRANSPARENT);
    m_rcClient = rect;
    CalculateLayout();
    PaintBackground();
    PaintMarksBack();
    PaintMarks();
    PaintMarksText();
    PaintNESWsBack();
    PaintNESWsText();
}

// Everything scales with the height. For h=200, w=400 at (0,0): centre (92,100), radius 90, ring
// radius 72, azimuth panel (170,5)-(395,45), speed panel (170,155)-(395,195).
void CAziPanel::CalculateLayout() {
    const int w = m_rcClient.Width(), h = m_rcClient.Height();
    const int x0 = m_rcClient.left, y0 = m_rcClient.top;
    m_ptCenter = CPoint(x0 + h * 92 / 200, y0 + h / 2);
    m_nRadius = h * 9 / 20;
    m_nRingRadius = h * 36 / 100;
    m_rcAzimuth = CRect(x0 + h * 85 / 100, y0 + 5, x0 + w - 5, y0 + h * 2 / 10 + 5);
    m_rcSpeed = CRect(x0 + h * 85 / 100, y0 + h - h * 2 / 10 - 5, x0 + w - 5, y0 + h - 5);
}

void CAziPanel::PaintBackground() { m_pDC->FillSolidRect(m_rcClient, m_theme.crBackground); }

void CAziPanel::PaintCircle(CPoint c, int radius, COLORREF fill, COLORREF outline, int penWidth) {
    // When the outline matches the fill and is at most 1 pixel, a null pen is used, so only the
    // filled disc is drawn.
    CPen pen(outline == fill && penWidth <= 1 ? PS_NULL : PS_SOLID, penWidth, outline);
    CBrush brush(fill);
    CPen* oldPen = m_pDC->SelectObject(&pen);
    CBrush* oldBrush = m_pDC->SelectObject(&brush);
    m_pDC->Ellipse(c.x - radius, c.y - radius, c.x + radius, c.y + radius);
    m_pDC->SelectObject(oldPen);
    m_pDC->SelectObject(oldBrush);
}

void CAziPanel::PaintMarksBack() { PaintCircle(m_ptCenter, m_nRadius, m_theme.crDialFace, m_theme.crDialFace); }

// Draws 18 diameters turned in steps of 10°, which gives 36 marks around the dial, each reaching
// 85% of the radius on both sides of the centre.
void CAziPanel::PaintMarks() {
    CPen pen(PS_SOLID, 2, m_theme.crMarks);
    CPen* oldPen = m_pDC->SelectObject(&pen);
    const double half = m_nRadius * 85 / 100;
    for (int i = 0; i < 18; ++i) {
        const double xs[2] = {-half, half}, ys[2] = {0.0, 0.0};
        POINT p[2];
        Rotate(xs, ys, 2, i * kPi / 18, m_ptCenter, p);
        m_pDC->MoveTo(p[0]);
        m_pDC->LineTo(p[1]);
    }
    m_pDC->SelectObject(oldPen);
}

void CAziPanel::PaintMarksText() {
    // Numbers every 30° just beyond the marks' ends, between the letter ring
    // and the dial's rim, upright towards the rim.
    const int height = m_nRadius * 15 / 100;
    // The text sits 0.35 of its height beyond the marks' ends. Angles run clockwise from north on
    // screen: x uses sin and y uses -cos, so 90° lands to the right of the centre.
    const double at = m_nRadius * 85 / 100 + height * 0.35;
    // Steps i = 0, 3, …, 15 each label a mark and its opposite, giving twelve numbers from 0 to
    // 330.
    for (int i = 0; i < 18; i += 3) {
        for (int deg : {i * 10, i * 10 + 180}) {
            const double a = deg * kPi / 180.0;
            const CPoint p(static_cast<int>(m_ptCenter.x + at * std::sin(a) + 0.5),
                           static_cast<int>(m_ptCenter.y - at * std::cos(a) + 0.5));
            CString text;
            text.Format(L"%d", deg);
            DrawRotatedText(text, p, a, height, m_theme.crText);
        }
    }
}

void CAziPanel::PaintNESWsBack() {
    PaintCircle(m_ptCenter, m_nRingRadius, m_theme.crLetterRing, m_theme.crMarks, 2);
}

void CAziPanel::PaintNESWsText() {
    const int r = m_nRingRadius;
    const CPoint c = m_ptCenter;
    struct Letter {
        const wchar_t* text;
        CPoint at;
        double angle;
    };
    const Letter letters[] = {{L"N", CPoint(c.x, c.y - r), 0.0},
                              {L"E", CPoint(c.x + r, c.y), kPi / 2},
                              {L"S", CPoint(c.x, c.y + r), kPi},
                              {L"W", CPoint(c.x - r, c.y), 3 * kPi / 2}};
    // Each letter sits on the ring, turned by its bearing so its top faces outwards, at a quarter
    // of the ring radius in height.
    for (const Letter& l : letters) DrawRotatedText(l.text, l.at, l.angle, r / 4, m_theme.crLetters, true);
}

void CAziPanel::Rotate(const double* xs, const double* ys, int count, double angle, CPoint centre, POINT* out) {
    const double c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < count; ++i) {
        out[i].x = static_cast<LONG>(xs[i] * c - ys[i] * s + centre.x + 0.5);
        out[i].y = static_cast<LONG>(xs[i] * s + ys[i] * c + centre.y + 0.5);
    }
}

void CAziPanel::PaintPointer() {
    // The needle lies along +x with its tip at q, its barbs at -0.8q, ±q/6, and a notch at -0.6q.
    // Turning it by azimuth - π/2 points azimuth 0 up and π/2 to the right, so m_dAzimuth is in
    // radians clockwise from north.
    const double q = m_nRingRadius * 9 / 10;
    const double xs[4] = {-q * 6 / 10, -q * 8 / 10, q, -q * 8 / 10};
    const double ys[4] = {0.0, q / 6, 0.0, -q / 6};
    POINT p[4];
    Rotate(xs, ys, 4, m_dAzimuth - kPi / 2, m_ptCenter, p);
    CPen pen(PS_SOLID, 1, m_theme.crNeedle);
    CBrush brush(m_theme.crNeedle);
    CPen* oldPen = m_pDC->SelectObject(&pen);
    CBrush* oldBrush = m_pDC->SelectObject(&brush);
    m_pDC->Polygon(p, 4);
    m_pDC->SelectObject(oldPen);
    m_pDC->SelectObject(oldBrush);
    PaintCircle(m_ptCenter, static_cast<int>(q / 8), m_theme.crHub, m_theme.crHub);
}

void CAziPanel::PaintRoundRect(const CRect& rect, int radius, COLORREF outline, COLORREF fill) {
    // The outline as a polygon: straight sides and quarter circles of six steps.
    std::vector<POINT> pts;
    const double r = radius;
    const struct {
        double cx, cy, start;
    } corners[] = {{rect.right - 1 - r, rect.top + r, -kPi / 2},
                   {rect.right - 1 - r, rect.bottom - 1 - r, 0.0},
                   {rect.left + r, rect.bottom - 1 - r, kPi / 2},
                   {rect.left + r, rect.top + r, kPi}};
    for (const auto& c : corners) {
        for (int k = 0; k <= 6; ++k) {
            const double a = c.start + k * (kPi / 2) / 6;
            pts.push_back({static_cast<LONG>(std::lround(c.cx + r * std::cos(a))),
                           static_cast<LONG>(std::lround(c.cy + r * std::sin(a)))});
        }
    }
    CPen pen(PS_SOLID, 1, outline);
    CBrush brush(fill);
    CPen* oldPen = m_pDC->SelectObject(&pen);
    CBrush* oldBrush = m_pDC->SelectObject(&brush);
    m_pDC->Polygon(pts.data(), static_cast<int>(pts.size()));
    m_pDC->SelectObject(oldPen);
    m_pDC->SelectObject(oldBrush);
}

void CAziPanel::CreateRotatedFont(CFont& font, int height, double angle, bool bold, const wchar_t* face) {
    // Escapement turns counterclockwise in tenths of a degree.
    const int escapement = -static_cast<int>(std::lround(angle * 1800.0 / kPi));
    font.CreateFont(height, 0, escapement, escapement, bold ? FW_BOLD : 400, 0, 0, 0, 0, 0, 0, 0, 0, face);
}

void CAziPanel::DrawRotatedText(const CString& text, CPoint centre, double angle, int height, COLORREF color,
                                bool bold) {
    if (height <= 0) return;
    CFont upright;
    CreateRotatedFont(upright, height, 0.0, bold, L"Tahoma");
    CFont* old = m_pDC->SelectObject(&upright);
    // The size is measured with an upright font, because the extent of the turned text would not
    // give the box to be centred.
    const CSize size = m_pDC->GetTextExtent(text);
    m_pDC->SelectObject(old);
    // The text's top-left corner, turned with the text about its centre.
    const double xs[1] = {-size.cx / 2.0}, ys[1] = {-size.cy / 2.0};
    POINT corner;
    Rotate(xs, ys, 1, angle, centre, &corner);
    CFont turned;
    CreateRotatedFont(turned, height, angle, bold, L"Tahoma");
    old = m_pDC->SelectObject(&turned);
    const COLORREF oldColor = m_pDC->SetTextColor(color);
    m_pDC->TextOut(corner.x, corner.y, text);
    m_pDC->SetTextColor(oldColor);
    m_pDC->SelectObject(old);
}

void CAziPanel::DrawTextFitRect(const CString& text, const CRect& rect, COLORREF color) {
    const int chars = text.GetLength();
    if (chars == 0 || rect.Height() <= 0 || rect.Width() <= 0) return;
    // For example, 8 characters in a 100-wide, 40-tall box: 8*40/2 = 160 > 100, so the font height
    // drops to 100*2/8 = 25.
    int height = rect.Height();
    // Counted at half the font height per character.
    if (chars * height / 2 > rect.Width()) height = rect.Width() * 2 / chars;
    CFont font;
    CreateRotatedFont(font, height, 0.0, true, L"Tahoma");
    CFont* old = m_pDC->SelectObject(&font);
    const COLORREF oldColor = m_pDC->SetTextColor(color);
    CRect r = rect;
    m_pDC->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    m_pDC->SetTextColor(oldColor);
    m_pDC->SelectObject(old);
}

void CAziPanel::PaintRectPanel(const CRect& rect, const CString& title, const CString& unit, const CString& value) {
    const int h = rect.Height();
    // The corner radius and inner margin are a tenth of the panel height; the title and unit share
    // a top line a fifth of the height, and the value fills the rest.
    PaintRoundRect(rect, h / 10, m_theme.crLetterRing, m_theme.crDialFace);
    CRect inner = rect;
    inner.DeflateRect(h / 10, h / 10);
    const int small = h / 5;
    CFont font;
    CreateRotatedFont(font, small, 0.0, false, L"Tahoma");
    CFont* old = m_pDC->SelectObject(&font);
    const COLORREF oldColor = m_pDC->SetTextColor(m_theme.crText);
    CRect top(inner.left, inner.top, inner.right, inner.top + small);
    m_pDC->DrawText(title, &top, DT_LEFT | DT_TOP | DT_SINGLELINE);
    m_pDC->DrawText(unit, &top, DT_RIGHT | DT_TOP | DT_SINGLELINE);
    m_pDC->SetTextColor(oldColor);
    m_pDC->SelectObject(old);
    const CRect below(inner.left, inner.top + small, inner.right, inner.bottom);
    DrawTextFitRect(value, below, m_theme.crText);
}

CString CAziPanel::strSpeedValue() {
    // Any unit value other than 10 is reset to 10000, and likewise the time unit to 3600, so only
    // the m/s and km/h pairs occur. With km/h, 5 m/s shows as 5*10*3600/10000 = 18.0.
    if (m_nDistUnit != 10) m_nDistUnit = 10000;
    if (m_nTimeUnit != 1) m_nTimeUnit = 3600;
    CString text;
    text.Format(L"%0.1lf", m_dSpeed * 10.0 * m_nTimeUnit / m_nDistUnit);
    return text;
}

CString CAziPanel::strSpeedUnit() {
    if (m_nDistUnit != 10) m_nDistUnit = 10000;
    if (m_nTimeUnit != 1) m_nTimeUnit = 3600;
    CString text;
    text.Format(L"%s/%s", m_nDistUnit == 10 ? L"m" : L"km", m_nTimeUnit == 1 ? L"s" : L"h");
    return text;
}

CString CAziPanel::strAzimuthValue() const {
    DMS dms;
    dms = m_dAzimuth;
    CString text;
    // Formatted as degrees:minutes:seconds with one decimal on the seconds, e.g. "45:07:03.5".
    text.Format(L"%d:%02d:%04.1lf", dms.nDeg, dms.nMin, dms.dSec);
    return text;
}

void CAziPanel::PaintSpeed() {
    const CString value = strSpeedValue();
    PaintRectPanel(m_rcSpeed, CString(L"Speed"), strSpeedUnit(), value);
}

void CAziPanel::PaintAzimuth() { PaintRectPanel(m_rcAzimuth, CString(L"Azimuth"), CString(L"DMS"), strAzimuthValue()); }

void CAziPanel::Paint() {
    // The background is not repainted, and the layers below the needle are drawn again in the same
    // order Initialize used, so the needle ends up on top.
    if (!m_pDC) return;
    PaintSpeed();
    // The dial under the needle is painted again, so that the needle of the
    // previous azimuth does not stay behind.
    PaintMarksBack();
    PaintMarks();
    PaintMarksText();
    PaintNESWsBack();
    PaintNESWsText();
    PaintPointer();
    PaintAzimuth();
}
