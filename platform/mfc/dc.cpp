// CDC on Cairo: every shape is turned into runs of whole pixels (spans) by our
// own rasteriser, so the picture follows the framework's pixel rules exactly
// and does not depend on Cairo's anti-aliasing. Spans go straight into the
// memory of an off-screen picture, or become one-pixel-high rectangles filled
// through Cairo on an attached context. Text goes through Pango.
//
// The device context is made of four parts, one file each: its state and the
// selection of objects (this file), the drawing objects (dc_objects.cpp), the
// span rasteriser with the shapes it draws (dc_spans.cpp), text through
// Pango (dc_text.cpp) and pixel copies between pictures (dc_copy.cpp).
#include "kvrtk/platform/mfc/dc_internal.h"

#include <algorithm>
#include <cmath>

using namespace kvdc;

CDC::CDC() : m_impl(std::make_unique<Impl>()) { vResetState(); }

CDC::~CDC() {
    if (m_cr) {
        if (m_impl->surfaceTouched) cairo_surface_mark_dirty(cairo_get_target(m_cr));
        cairo_destroy(m_cr);
    }
}

void CDC::vResetState() {
    m_pen = static_cast<CPen*>(kvStockObject(BLACK_PEN));
    m_brush = static_cast<CBrush*>(kvStockObject(WHITE_BRUSH));
    m_font = static_cast<CFont*>(kvStockObject(SYSTEM_FONT));
}

BOOL CDC::CreateCompatibleDC(CDC* /*dc*/) { return TRUE; }

void CDC::vBindContext(cairo_t* cr, bool attached) {
    if (m_cr) {
        if (m_impl->surfaceTouched) cairo_surface_mark_dirty(cairo_get_target(m_cr));
        cairo_destroy(m_cr);
    }
    m_impl->surfaceTouched = false;
    m_impl->vDropText();
    m_cr = cr;
    m_attached = attached;
    m_direct = false;
    m_data = nullptr;
    m_width = m_height = 0;
    m_fullClip = CRect();
    if (!cr) {
        m_clip = m_fullClip;
        return;
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (!attached) {
        cairo_surface_t* s = cairo_get_target(cr);
        m_width = cairo_image_surface_get_width(s);
        m_height = cairo_image_surface_get_height(s);
        m_stride = cairo_image_surface_get_stride(s);
        cairo_surface_flush(s);
        m_data = cairo_image_surface_get_data(s);
        m_direct = m_data != nullptr;
        m_fullClip = CRect(0, 0, m_width, m_height);
    } else {
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        auto lim = [](double v) { return static_cast<int>(std::clamp(v, -1e6, 1e6)); };
        m_fullClip = CRect(lim(std::ceil(x1)), lim(std::ceil(y1)), lim(std::floor(x2)), lim(std::floor(y2)));
    }
    m_clip = m_fullClip;
}

BOOL CDC::Attach(cairo_t* cr) {
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return FALSE;
    m_bitmap = nullptr;
    vBindContext(cairo_reference(cr), true);
    return TRUE;
}

cairo_t* CDC::Detach() {
    if (!m_attached || !m_cr) return nullptr;
    cairo_t* cr = m_cr;
    vBindContext(nullptr, false);  // drops our reference; the host keeps its own
    return cr;
}

BOOL CDC::DeleteDC() {
    if (!m_cr) return FALSE;
    m_bitmap = nullptr;
    vBindContext(nullptr, false);
    return TRUE;
}

CPen* CDC::SelectObject(CPen* pen) {
    if (!pen || !pen->bIsCreated()) return nullptr;
    CPen* old = m_pen;
    m_pen = pen;
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    if (!brush || !brush->bIsCreated()) return nullptr;
    CBrush* old = m_brush;
    m_brush = brush;
    return old;
}

CFont* CDC::SelectObject(CFont* font) {
    if (!font || !font->bIsCreated()) return nullptr;
    CFont* old = m_font;
    m_font = font;
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    if (!bitmap || !bitmap->bIsCreated() || m_attached) return nullptr;
    CBitmap* old = m_bitmap;
    m_bitmap = bitmap;
    vBindContext(cairo_create(bitmap->pGetSurface()), false);
    return old;
}

CGdiObject* CDC::SelectStockObject(int index) { return SelectObject(kvStockObject(index)); }

CGdiObject* CDC::SelectObject(CGdiObject* obj) {
    if (!obj) return nullptr;
    switch (obj->nGetKind()) {
        case CGdiObject::kindPen: return SelectObject(static_cast<CPen*>(obj));
        case CGdiObject::kindBrush: return SelectObject(static_cast<CBrush*>(obj));
        case CGdiObject::kindFont: return SelectObject(static_cast<CFont*>(obj));
        case CGdiObject::kindBitmap: return SelectObject(static_cast<CBitmap*>(obj));
    }
    return nullptr;
}

int CDC::SetROP2(int mode) {
    int old = m_rop;
    if (mode >= 1 && mode <= 16) m_rop = mode;
    return old;
}

COLORREF CDC::SetTextColor(COLORREF c) {
    COLORREF old = m_textColor;
    m_textColor = c & 0x00FFFFFF;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF c) {
    COLORREF old = m_bkColor;
    m_bkColor = c & 0x00FFFFFF;
    return old;
}

int CDC::SetBkMode(int mode) {
    int old = m_bkMode;
    if (mode == TRANSPARENT || mode == OPAQUE) m_bkMode = mode;
    return old;
}

UINT CDC::SetTextAlign(UINT align) {
    UINT old = m_textAlign;
    m_textAlign = align;
    return old;
}

int CDC::IntersectClipRect(int l, int t, int r, int b) {
    m_clip = CRect(std::max<int>(m_clip.left, l), std::max<int>(m_clip.top, t), std::min<int>(m_clip.right, r),
                   std::min<int>(m_clip.bottom, b));
    if (m_clip.IsRectEmpty()) m_clip = CRect(0, 0, 0, 0);
    return m_clip.IsRectEmpty() ? 1 : 2;  // NULLREGION, SIMPLEREGION
}

int CDC::SelectClipRgn(void* rgn) {
    if (rgn) return 0;
    m_clip = m_fullClip;
    return 2;
}

int CDC::SaveDC() {
    m_impl->saved.push_back({m_clip, m_pen, m_brush, m_font, m_rop, m_textColor, m_bkColor, m_bkMode, m_textAlign});
    return static_cast<int>(m_impl->saved.size());
}

BOOL CDC::RestoreDC(int saved) {
    auto& stack = m_impl->saved;
    int n = static_cast<int>(stack.size());
    if (saved < 0) saved = n + 1 + saved;
    if (saved < 1 || saved > n) return FALSE;
    const Impl::Saved& s = stack[saved - 1];
    m_clip = s.clip;
    m_pen = s.pen;
    m_brush = s.brush;
    m_font = s.font;
    m_rop = s.rop;
    m_textColor = s.text;
    m_bkColor = s.bk;
    m_bkMode = s.bkMode;
    m_textAlign = s.align;
    stack.resize(saved - 1);
    return TRUE;
}
