// CDC and its drawing objects (CPen, CBrush, CFont, CBitmap) on Cairo.
//
// Usage:
//   CBitmap bmp; bmp.CreateBitmap(200, 100);          // off-screen picture, white
//   CDC dc; dc.CreateCompatibleDC(nullptr); CBitmap* old = dc.SelectObject(&bmp);
//   CPen red(PS_SOLID, 1, RGB(255, 0, 0)); CPen* oldPen = dc.SelectObject(&red);
//   dc.MoveTo(10, 10); dc.LineTo(50, 10);             // pixels x 10..49 on row 10
//   dc.TextOut(5, 20, CString(L"界桩-7"));              // Pango text, CJK through fallback
//   dc.SelectObject(oldPen); dc.SelectObject(old);
// or draw on a host window's context: CDC dc; dc.Attach(cr); ...; dc.Detach();
//
// Pixels follow the framework's rules, not anti-aliased vector art:
// - a pixel (x, y) covers [x, x+1) x [y, y+1);
// - LineTo draws from the current position up to, not including, the end;
// - Rectangle, Ellipse, FillRect and FillSolidRect cover left..right-1 and
//   top..bottom-1; the pen's outline lies inside that box;
// - a pen of width 1 is one pixel wide; PS_NULL and NULL_BRUSH draw nothing;
// - R2_NOT inverts what lies under the pen (drawing the same figure twice
//   restores the picture), R2_XORPEN xors the pen colour, R2_NOP draws nothing;
// - shapes are never anti-aliased; text (Pango) may be.
// Colours are COLORREF, 0x00BBGGRR. Coordinates of any size are accepted:
// shapes are cut to the picture before they are rasterised, so a far
// coordinate costs no more than a near one.
//
// On an off-screen picture (an image surface of the DC's own) the pixels are
// written directly; on an attached context the same pixel runs are filled
// through Cairo, so a host window shows exactly the picture of the tests.
// The objects selected into a DC must outlive their selection.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/gdi.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// Mix modes.
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOP = 11;
constexpr int R2_WHITE = 16;
constexpr int R2_COPYPEN = 13;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// Raster operations of BitBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Text alignment (TextOut) and DrawText formats.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Font weights and character sets of LOGFONT.
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE GB2312_CHARSET = 134;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// A font description. lfHeight < 0 is the character height in pixels, > 0
// the cell height (character plus internal leading), 0 the default of 12
// pixels. lfEscapement turns the text counter-clockwise, in tenths of a degree.
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = DEFAULT_CHARSET;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    wchar_t lfFaceName[32] = {};
};
using LOGFONTW = LOGFONT;

// The common base of the objects a DC selects.
class CGdiObject {
public:
    enum Kind { kindPen, kindBrush, kindFont, kindBitmap };
    virtual ~CGdiObject() = default;
    virtual Kind nGetKind() const = 0;
    // TRUE once the object was created (a default-constructed one is empty).
    virtual BOOL bIsCreated() const = 0;
    BOOL DeleteObject();

protected:
    virtual void vDelete() = 0;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    Kind nGetKind() const override { return kindPen; }
    BOOL bIsCreated() const override { return m_created ? TRUE : FALSE; }

    int m_nStyle = PS_SOLID;
    int m_nWidth = 1;
    COLORREF m_color = 0;

protected:
    void vDelete() override { m_created = false; }

private:
    bool m_created = false;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    Kind nGetKind() const override { return kindBrush; }
    BOOL bIsCreated() const override { return m_created ? TRUE : FALSE; }

    COLORREF m_color = 0;
    BOOL m_bNull = FALSE;  // the hollow brush: fills nothing

protected:
    void vDelete() override { m_created = false; }

private:
    bool m_created = false;
};

class CFont : public CGdiObject {
public:
    CFont() = default;
    BOOL CreateFontIndirect(const LOGFONT* lf);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName);
    // Height in points at 96 pixels per inch (tenths of a point), as the framework's helper.
    BOOL CreatePointFont(int pointSizeTenths, LPCTSTR faceName, class CDC* dc = nullptr);
    int GetLogFont(LOGFONT* lf) const;
    Kind nGetKind() const override { return kindFont; }
    BOOL bIsCreated() const override { return m_created ? TRUE : FALSE; }

    LOGFONT m_lf;

protected:
    void vDelete() override { m_created = false; }

private:
    bool m_created = false;
};

// A picture: an ARGB32 image surface. Loaded from a PNG file, made blank
// (white) at a size, or compatible with a DC.
class CBitmap : public CGdiObject {
public:
    CBitmap() = default;
    ~CBitmap() override;
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // A white picture of the size; FALSE for a size that is not positive or
    // too large to allocate (more than 2^28 pixels).
    BOOL CreateBitmap(int width, int height);
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height) {
        (void)dc;
        return CreateBitmap(width, height);
    }
    // Loads a PNG file; FALSE (bitmap unchanged) when it cannot be read.
    BOOL LoadPng(const std::string& path);
    // Loads the bitmap resource of the id from the program's resource table.
    BOOL LoadBitmap(UINT resourceId);
    // Writes the picture as PNG, replacing the file atomically (a failure
    // leaves any file at path as it was); FALSE on failure.
    BOOL SaveAsPng(const std::string& path) const;
    // The picture as PNG bytes; FALSE without a picture.
    BOOL bEncodePng(std::string& bytes) const;

    CSize GetBitmapDimension() const;
    // Colour of a pixel, or CLR_INVALID outside the picture.
    COLORREF GetPixel(int x, int y) const;
    cairo_surface_t* pGetSurface() const { return m_surface; }

    Kind nGetKind() const override { return kindBitmap; }
    BOOL bIsCreated() const override { return m_surface ? TRUE : FALSE; }

protected:
    void vDelete() override;

private:
    cairo_surface_t* m_surface = nullptr;
};

// Resource table of bitmaps: resource id -> PNG file name under the folder
// "res" of the program folder (or the folder set by kvSetResourceFolder).
// Returns the previous folder; an empty text restores the default.
std::string kvSetResourceFolder(const std::string& folder);
std::string kvGetResourceFolder();
void kvRegisterBitmapResource(UINT resourceId, const std::string& pngFileName);

class CDC {
public:
    CDC();
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // An off-screen DC: draws into the bitmap selected into it. dc is ignored.
    BOOL CreateCompatibleDC(CDC* dc);
    // Draws on a host's Cairo context. The DC keeps a reference to cr until
    // Detach or destruction; the host's clip is honoured.
    BOOL Attach(cairo_t* cr);
    cairo_t* Detach();
    // Lets go of whatever the DC draws on (an attached context or a selected
    // bitmap); the DC then draws nowhere until it gets a new target.
    BOOL DeleteDC();
    cairo_t* pGetContext() const { return m_cr; }
    // TRUE when the DC draws anywhere.
    BOOL bIsReady() const { return m_cr ? TRUE : FALSE; }

    // Selection: returns the object selected before, or null when the object
    // is not created (nothing changes then).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // Selects a stock pen, brush or font; returns the object it replaced.
    CGdiObject* SelectStockObject(int index);
    // Restores an object returned by SelectStockObject.
    CGdiObject* SelectObject(CGdiObject* obj);
    CPen* GetCurrentPen() const { return m_pen; }
    CBrush* GetCurrentBrush() const { return m_brush; }
    CFont* GetCurrentFont() const { return m_font; }

    int SetROP2(int mode);
    int GetROP2() const { return m_rop; }
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return m_textAlign; }

    // Clipping: the picture, narrowed by IntersectClipRect; SelectClipRgn(nullptr) resets it.
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(const RECT& r) { return IntersectClipRect(r.left, r.top, r.right, r.bottom); }
    int SelectClipRgn(void* rgnMustBeNull);
    CRect GetClipBox() const { return m_clip; }
    int SaveDC();
    BOOL RestoreDC(int saved);

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_cur; }
    BOOL Polyline(const POINT* pts, int count);
    BOOL Polygon(const POINT* pts, int count);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const RECT& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(const RECT& r) { return Ellipse(r.left, r.top, r.right, r.bottom); }
    // Counter-clockwise elliptic arc of the box, from the ray towards
    // (x3, y3) to the ray towards (x4, y4); Pie closes it to the centre and fills it.
    BOOL Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    BOOL Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    void FillSolidRect(const RECT& r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c) { FillSolidRect(CRect(x, y, x + cx, y + cy), c); }
    void FillRect(const RECT& r, CBrush* brush);
    void FrameRect(const RECT& r, CBrush* brush);
    COLORREF SetPixel(int x, int y, COLORREF c);
    // Colour of a pixel, or CLR_INVALID outside the clip box or on an attached context.
    COLORREF GetPixel(int x, int y) const;

    // Text at (x, y) per the text alignment (top-left by default), in the
    // selected font, text colour, and background when the mode is OPAQUE.
    BOOL TextOut(int x, int y, const CString& text);
    BOOL TextOut(int x, int y, LPCTSTR text, int count) { return TextOut(x, y, CString(std::wstring(text, count).c_str())); }
    int DrawText(const CString& text, RECT* rect, UINT format);
    int DrawText(const CString& text, RECT& rect, UINT format) { return DrawText(text, &rect, format); }
    CSize GetTextExtent(const CString& text) const;
    CSize GetTextExtent(LPCTSTR text, int count) const { return GetTextExtent(CString(std::wstring(text, count).c_str())); }
    CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
    // Characters of the text that no installed font can show (drawn as
    // boxes) in the selected font; -1 when the DC draws nowhere.
    int nCountMissingGlyphs(const CString& text) const;

    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop);
    // Copies the pixels of src that differ from the transparent colour (and
    // are not transparent in the picture itself), stretched to the target box.
    BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, COLORREF transparent);
    // Draws a bitmap at (x, y), blending its own transparency.
    BOOL DrawBitmap(const CBitmap* bmp, int x, int y);

    // The bitmap selected into an off-screen DC, or null.
    CBitmap* GetSelectedBitmap() const { return m_bitmap; }

    // One pixel run [x0, x1) on row y in the colour, under the current mix
    // mode and clip. The primitive that every shape is made of; exposed for
    // callers that paint pixel art of their own.
    void vFillSpan(int x0, int x1, int y, COLORREF c);

private:
    struct Impl;
    void vResetState();
    void vBindContext(cairo_t* cr, bool attached);
    void vBegin();                    // starts a batch of spans
    void vEnd(COLORREF c);            // flushes the batch (attached contexts)
    void vSpan(int x0, int x1, int y);  // one span of the current batch
    void vPenLine(int x0, int y0, int x1, int y1, bool includeLast);
    void vPenPixel(int x, int y);
    bool bPenDraws() const;
    bool bBrushFills() const;
    void vFillPolygonRows(const std::vector<double>& xs, const std::vector<double>& ys);
    std::vector<POINT> vArcPoints(int l, int t, int r, int b, int x3, int y3, int x4, int y4) const;
    BOOL bTextLayout(const CString& text, int& w, int& h, int& baseline) const;

    cairo_t* m_cr = nullptr;
    bool m_attached = false;
    bool m_direct = false;  // pixels written into the image surface's memory
    unsigned char* m_data = nullptr;
    int m_stride = 0;
    int m_width = 0, m_height = 0;
    CRect m_clip;
    CRect m_fullClip;
    std::vector<CRect> m_savedClips;

    CPen* m_pen = nullptr;
    CBrush* m_brush = nullptr;
    CFont* m_font = nullptr;
    CBitmap* m_bitmap = nullptr;
    int m_rop = R2_COPYPEN;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    UINT m_textAlign = TA_LEFT | TA_TOP;
    CPoint m_cur;
    long m_penStep = 0;  // position in the dash pattern
    COLORREF m_spanColor = 0;
    std::unique_ptr<Impl> m_impl;
};

// Stock objects shared by every DC.
CGdiObject* kvStockObject(int index);

KVRTK_API_END
