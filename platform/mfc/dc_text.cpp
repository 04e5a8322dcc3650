// Text of the device context through Pango on Cairo with fontconfig: the
// framework's face names mapped to installed families with CJK fallback,
// escapement, alignment, and a cache of laid-out texts.
#include "kvrtk/platform/mfc/dc_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

using namespace kvdc;

namespace {

// Family list for a face name: the installed family that stands in for the
// face, then the CJK family for characters the first one lacks.
std::string FamilyFor(const wchar_t* face) {
    std::wstring f = face ? face : L"";
    std::string lower;
    for (wchar_t ch : f) lower += (ch < 128) ? static_cast<char>(std::tolower(static_cast<int>(ch))) : '?';
    const char* cjk = "Noto Sans CJK SC";
    if (f == L"宋体" || f == L"新宋体" || f == L"黑体" || f == L"微软雅黑" || lower == "simsun" || lower == "simhei" ||
        lower == "nsimsun")
        return std::string(cjk) + ",DejaVu Sans";
    if (lower == "times new roman" || lower == "serif") return std::string("DejaVu Serif,") + cjk;
    if (lower == "courier new" || lower == "courier") return std::string("DejaVu Sans Mono,") + cjk;
    return std::string("DejaVu Sans,") + cjk;
}

}  // namespace

namespace {

// Laid-out texts kept between calls of TextOut, per font and text: a map
// window redraws the same point and line names on every fix, and shaping them
// anew costs far more than showing them. The layouts share one Pango context
// with the font options every DC uses; showing one through a DC brings the
// context to that DC's transformation first, as for the DC's own layout.
class TextLayoutCache {
public:
    ~TextLayoutCache() {
        vClear();
        if (m_context) g_object_unref(m_context);
    }

    struct Entry {
        PangoLayout* layout;
        int w, h, baseline;
    };

    const Entry* pFind(cairo_t* cr, const LOGFONT& lf, const std::string& family, double px,
                       const std::string& utf8) {
        std::string key;
        key.reserve(family.size() + utf8.size() + 32);
        key.append(family).push_back('\0');
        key.append(std::to_string(std::lround(px * 64))).push_back('\0');
        key.push_back(lf.lfWeight >= 600 ? 'b' : 'n');
        key.push_back(lf.lfItalic ? 'i' : 'r');
        key.push_back('\0');
        key.append(utf8);
        auto it = m_entries.find(key);
        if (it != m_entries.end()) return &it->second;
        if (!m_context) {
            m_context = pango_cairo_create_context(cr);
            cairo_font_options_t* fo = cairo_font_options_create();
            cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
            pango_cairo_context_set_font_options(m_context, fo);
            cairo_font_options_destroy(fo);
        }
        // Bounded: a long session of changing texts starts the cache afresh.
        if (m_entries.size() >= kMaxEntries) vClear();
        pango_cairo_update_context(cr, m_context);
        PangoLayout* layout = pango_layout_new(m_context);
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, family.c_str());
        pango_font_description_set_absolute_size(desc, px * PANGO_SCALE);
        pango_font_description_set_weight(desc, lf.lfWeight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
        pango_layout_set_width(layout, -1);
        Entry e{layout, 0, 0, 0};
        pango_layout_get_pixel_size(layout, &e.w, &e.h);
        e.baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
        return &m_entries.emplace(std::move(key), e).first->second;
    }

private:
    static constexpr size_t kMaxEntries = 8192;
    void vClear() {
        for (auto& [key, e] : m_entries) g_object_unref(e.layout);
        m_entries.clear();
    }
    PangoContext* m_context = nullptr;
    std::unordered_map<std::string, Entry> m_entries;
};

TextLayoutCache& LayoutCache() {
    thread_local TextLayoutCache cache;
    return cache;
}

double dFontPixels(const LOGFONT& lf) {
    long hgt = lf.lfHeight;
    double px = hgt < 0 ? -double(hgt) : hgt > 0 ? static_cast<double>(hgt) * 0.82 : 12.0;
    return std::clamp(px, 1.0, 2000.0);
}

}  // namespace

BOOL CDC::bTextLayout(const CString& text, int& w, int& h, int& baseline) const {
    if (!m_cr) return FALSE;
    Impl& im = *m_impl;
    if (!im.context) {
        im.context = pango_cairo_create_context(m_cr);
        im.layout = pango_layout_new(im.context);
    }
    pango_cairo_update_context(m_cr, im.context);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(im.context, fo);
    cairo_font_options_destroy(fo);
    const LOGFONT& lf = m_font->m_lf;
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, FamilyFor(lf.lfFaceName).c_str());
    pango_font_description_set_absolute_size(desc, dFontPixels(lf) * PANGO_SCALE);
    pango_font_description_set_weight(desc, lf.lfWeight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(im.layout, desc);
    pango_font_description_free(desc);
    pango_layout_context_changed(im.layout);
    std::string utf8 = text.ToUtf8();
    pango_layout_set_text(im.layout, utf8.c_str(), static_cast<int>(utf8.size()));
    pango_layout_set_width(im.layout, -1);
    pango_layout_get_pixel_size(im.layout, &w, &h);
    baseline = pango_layout_get_baseline(im.layout) / PANGO_SCALE;
    return TRUE;
}

CSize CDC::GetTextExtent(const CString& text) const {
    // The size TextOut gives the text, from the same kept layouts: a map that
    // measures its labels before writing them lays each text out once.
    if (m_cr && m_font) {
        const TextLayoutCache::Entry* laid = LayoutCache().pFind(
            m_cr, m_font->m_lf, FamilyFor(m_font->m_lf.lfFaceName), dFontPixels(m_font->m_lf), text.ToUtf8());
        return CSize(laid->w, laid->h);
    }
    int w = 0, h = 0, base = 0;
    if (!bTextLayout(text, w, h, base)) {
        // Without a surface: an estimate from the font height.
        LONG hgt = m_font ? m_font->m_lf.lfHeight : 0;
        int px = hgt < 0 ? -hgt : hgt > 0 ? hgt : 12;
        return CSize(static_cast<int>(text.GetLength()) * px * 6 / 10, px + px / 6);
    }
    return CSize(w, h);
}

int CDC::nCountMissingGlyphs(const CString& text) const {
    int w, h, base;
    if (!bTextLayout(text, w, h, base)) return -1;
    return pango_layout_get_unknown_glyphs_count(m_impl->layout);
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
    if (!m_cr || text.IsEmpty() || m_rop == R2_NOP) return FALSE;
    // Far from the picture the text cannot show; Cairo's coordinates end near 8e6.
    const double reach = 1e5;
    if (x < m_clip.left - reach || x > m_clip.right + reach || y < m_clip.top - reach || y > m_clip.bottom + reach)
        return TRUE;
    const double angle = -m_font->m_lf.lfEscapement / 10.0 * std::numbers::pi / 180.0;
    const bool turned = angle != 0.0 && std::isfinite(angle);
    // An upright text comes from the kept layouts. A turned one is laid out
    // on the DC's own layout: turning a kept layout would turn the context
    // that all kept layouts share, and each of them would be laid out anew
    // at its next showing (a compass's turned letters did that on every
    // redraw of a map).
    PangoLayout* layout = nullptr;
    int w = 0, h = 0, base = 0;
    if (turned) {
        if (!bTextLayout(text, w, h, base)) return FALSE;
        layout = m_impl->layout;
    } else {
        const TextLayoutCache::Entry* laid =
            LayoutCache().pFind(m_cr, m_font->m_lf, FamilyFor(m_font->m_lf.lfFaceName), dFontPixels(m_font->m_lf),
                                text.ToUtf8());
        w = laid->w, h = laid->h, base = laid->baseline;
        layout = laid->layout;
    }
    double ox = 0.0, oy = 0.0;  // the layout's top-left relative to the reference point
    UINT hAlign = m_textAlign & TA_CENTER;
    if (hAlign == TA_CENTER) ox = -w / 2.0;
    else if (hAlign == TA_RIGHT) ox = -w;
    if ((m_textAlign & TA_BASELINE) == TA_BASELINE) oy = -base;
    else if (m_textAlign & TA_BOTTOM) oy = -h;
    m_impl->vAnnounce(m_cr);
    cairo_t* cr = m_cr;
    BeginClipped(cr, m_clip);
    cairo_translate(cr, x, y);
    if (turned) cairo_rotate(cr, angle);
    if (m_bkMode == OPAQUE) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        SetSourceColor(cr, m_bkColor);
        cairo_rectangle(cr, ox, oy, w, h);
        cairo_fill(cr);
    }
    cairo_move_to(cr, ox, oy);
    if (m_rop == R2_NOT) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    } else {
        SetSourceColor(cr, m_textColor);
    }
    // An upright text keeps the layout as it was laid out; a turned one
    // lays it out again for the turned transformation.
    if (turned) pango_cairo_update_layout(cr, layout);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    if (m_direct) cairo_surface_flush(cairo_get_target(cr));
    return TRUE;
}

int CDC::DrawText(const CString& text, RECT* rect, UINT format) {
    if (!rect) return 0;
    auto lim = [](LONG v) { return static_cast<int>(std::clamp<LONG>(v, -1000000, 1000000)); };
    CRect r(lim(rect->left), lim(rect->top), lim(rect->right), lim(rect->bottom));
    if (!m_cr) return 0;
    Impl& im = *m_impl;
    int w, h, base;
    if (!bTextLayout(text, w, h, base)) return 0;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && r.Width() > 0) {
        pango_layout_set_width(im.layout, r.Width() * PANGO_SCALE);
        pango_layout_set_wrap(im.layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_get_pixel_size(im.layout, &w, &h);
    }
    if (format & DT_CALCRECT) {
        rect->right = rect->left + w;
        rect->bottom = rect->top + h;
        return h;
    }
    int x = r.left, y = r.top;
    if (format & DT_CENTER) x = r.left + (r.Width() - w) / 2;
    else if (format & DT_RIGHT) x = r.right - w;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = r.top + (r.Height() - h) / 2;
        else if (format & DT_BOTTOM) y = r.bottom - h;
    }
    m_impl->vAnnounce(m_cr);
    cairo_t* cr = m_cr;
    cairo_save(cr);
    cairo_new_path(cr);
    CRect clip = m_clip;
    if (!(format & DT_NOCLIP)) {
        clip = CRect(std::max(clip.left, r.left), std::max(clip.top, r.top), std::min(clip.right, r.right),
                     std::min(clip.bottom, r.bottom));
    }
    if (clip.IsRectEmpty()) {
        cairo_restore(cr);
        return h;
    }
    cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
    cairo_clip(cr);
    if (m_bkMode == OPAQUE) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        SetSourceColor(cr, m_bkColor);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
    }
    SetSourceColor(cr, m_textColor);
    cairo_move_to(cr, x, y);
    pango_cairo_update_layout(cr, im.layout);
    pango_cairo_show_layout(cr, im.layout);
    cairo_restore(cr);
    if (m_direct) cairo_surface_flush(cairo_get_target(cr));
    return h;
}
