// Pixel copies of the device context: BitBlt with its raster operations,
// TransparentBlt with a key colour, and bitmaps drawn at a place.
#include "kvrtk/platform/mfc/dc_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace kvdc;

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    if (!m_cr || w <= 0 || h <= 0) return FALSE;
    CRect dst(std::max<int>(x, m_clip.left), std::max<int>(y, m_clip.top), static_cast<int>(std::min<long>(long(x) + w, m_clip.right)),
              static_cast<int>(std::min<long>(long(y) + h, m_clip.bottom)));
    if (dst.IsRectEmpty()) return TRUE;
    m_impl->vAnnounce(m_cr);
    cairo_t* cr = m_cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, dst.left, dst.top, dst.Width(), dst.Height());
    bool ok = true;
    switch (rop) {
        case BLACKNESS:
        case WHITENESS:
            SetSourceColor(cr, rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255));
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_fill(cr);
            break;
        case DSTINVERT:
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
            cairo_fill(cr);
            break;
        case SRCCOPY:
        case SRCINVERT:
        case SRCPAINT:
        case SRCAND: {
            if (!src || !src->m_cr) {
                ok = false;
                cairo_new_path(cr);
                break;
            }
            src->m_impl->vAnnounce(src->m_cr);
            cairo_surface_t* s = cairo_get_target(src->m_cr);
            cairo_surface_t* copy = nullptr;
            if (s == cairo_get_target(cr)) {
                // Copying within one picture: read from a snapshot of it.
                copy = cairo_surface_create_similar_image(s, CAIRO_FORMAT_ARGB32, m_width, m_height);
                cairo_t* c2 = cairo_create(copy);
                cairo_set_source_surface(c2, s, 0, 0);
                cairo_set_operator(c2, CAIRO_OPERATOR_SOURCE);
                cairo_paint(c2);
                cairo_destroy(c2);
                s = copy;
            }
            cairo_set_source_surface(cr, s, double(x) - sx, double(y) - sy);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_set_operator(cr, rop == SRCCOPY ? CAIRO_OPERATOR_SOURCE
                                   : rop == SRCINVERT ? CAIRO_OPERATOR_DIFFERENCE
                                   : rop == SRCPAINT ? CAIRO_OPERATOR_LIGHTEN
                                                     : CAIRO_OPERATOR_MULTIPLY);
            cairo_fill(cr);
            if (copy) cairo_surface_destroy(copy);
            break;
        }
        default:
            ok = false;
            cairo_new_path(cr);
    }
    cairo_restore(cr);
    if (m_direct) cairo_surface_flush(cairo_get_target(cr));
    return ok ? TRUE : FALSE;
}

BOOL CDC::TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, COLORREF transparent) {
    if (!m_cr || !src || !src->m_direct || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
    if (sx < 0 || sy < 0 || sx + sw > src->m_width || sy + sh > src->m_height) return FALSE;
    cairo_surface_t* keyed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    if (cairo_surface_status(keyed) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(keyed);
        return FALSE;
    }
    src->m_impl->vAnnounce(src->m_cr);
    cairo_surface_flush(cairo_get_target(src->m_cr));
    cairo_surface_flush(keyed);
    unsigned char* kd = cairo_image_surface_get_data(keyed);
    int ks = cairo_image_surface_get_stride(keyed);
    uint32_t key = PixelOf(transparent) & 0x00FFFFFFu;
    for (int r = 0; r < sh; ++r) {
        const uint32_t* in = reinterpret_cast<const uint32_t*>(src->m_data + size_t(sy + r) * src->m_stride) + sx;
        uint32_t* out = reinterpret_cast<uint32_t*>(kd + size_t(r) * ks);
        for (int c = 0; c < sw; ++c) out[c] = (in[c] & 0x00FFFFFFu) == key ? 0u : in[c];
    }
    cairo_surface_mark_dirty(keyed);
    m_impl->vAnnounce(m_cr);
    cairo_t* cr = m_cr;
    BeginClipped(cr, m_clip);
    cairo_translate(cr, x, y);
    cairo_scale(cr, double(w) / sw, double(h) / sh);
    cairo_set_source_surface(cr, keyed, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, sw, sh);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(keyed);
    if (m_direct) cairo_surface_flush(cairo_get_target(cr));
    return TRUE;
}

BOOL CDC::DrawBitmap(const CBitmap* bmp, int x, int y) {
    if (!m_cr || !bmp || !bmp->pGetSurface()) return FALSE;
    if (std::abs(double(x)) > kCoordLimit || std::abs(double(y)) > kCoordLimit) return TRUE;
    m_impl->vAnnounce(m_cr);
    cairo_t* cr = m_cr;
    BeginClipped(cr, m_clip);
    cairo_set_source_surface(cr, bmp->pGetSurface(), x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    if (m_direct) cairo_surface_flush(cairo_get_target(cr));
    return TRUE;
}
