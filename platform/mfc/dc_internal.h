// What the parts of the device context share: the pixel form of a colour,
// Cairo's coordinate limit and the context's private state. Private to the
// framework library.
#pragma once
#include "kvrtk/platform/mfc/dc.h"

#include <pango/pangocairo.h>

#include <cstdint>
#include <vector>

namespace kvdc {

constexpr double kCoordLimit = 1e7;  // Cairo's fixed-point range is about 8e6

// A colour as an opaque ARGB32 pixel of an image surface, and back.
inline uint32_t PixelOf(COLORREF c) {
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | uint32_t(GetBValue(c));
}

inline COLORREF ColorOf(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

inline void SetSourceColor(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Saves the Cairo state and clips to the given box: the opening of every
// drawing that goes through Cairo (text, copies). cairo_restore ends it.
inline void BeginClipped(cairo_t* cr, const CRect& clip) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
    cairo_clip(cr);
}

}  // namespace kvdc

// The Pango context and layout of the context's own text, the states kept by
// SaveDC, and whether pixels were written into the surface's memory behind
// Cairo's back (Cairo must be told before it reads or draws the surface).
struct CDC::Impl {
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    struct Saved {
        CRect clip;
        CPen* pen;
        CBrush* brush;
        CFont* font;
        int rop;
        COLORREF text, bk;
        int bkMode;
        UINT align;
    };
    std::vector<Saved> saved;
    bool surfaceTouched = false;  // direct writes not yet announced to Cairo

    ~Impl() { vDropText(); }
    // Tells Cairo about pixels written behind its back, before it reads or
    // draws the surface.
    void vAnnounce(cairo_t* cr) {
        if (!surfaceTouched) return;
        cairo_surface_mark_dirty(cairo_get_target(cr));
        surfaceTouched = false;
    }
    void vDropText() {
        if (layout) g_object_unref(layout);
        if (context) g_object_unref(context);
        layout = nullptr;
        context = nullptr;
    }
};
