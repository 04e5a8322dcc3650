// CDC on Cairo: every shape is turned into runs of whole pixels (spans) by our
// own rasteriser, so the picture follows the framework's pixel rules exactly
// and does not depend on Cairo's anti-aliasing. Spans go straight into the
// memory of an off-screen picture, or become one-pixel-high rectangles filled
// through Cairo on an attached context. Text goes through Pango.
#include "kvrtk/platform/mfc/dc.h"

#include "kvrtk/platform/mfc/file.h"

#include <dlfcn.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <unordered_map>

namespace {

constexpr double kCoordLimit = 1e7;  // Cairo's fixed-point range is about 8e6

inline uint32_t PixelOf(COLORREF c) {
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | uint32_t(GetBValue(c));
}

inline COLORREF ColorOf(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

inline void SetSourceColor(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Liang-Barsky on a box; false when nothing is left.
bool ClipToBox(double& x0, double& y0, double& x1, double& y1, double minX, double minY, double maxX, double maxY) {
    double t0 = 0.0, t1 = 1.0, dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - minX, maxX - x0, y0 - minY, maxY - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    return true;
}

// Dash patterns of cosmetic pens (on, off, on, off ...), in pixels.
const std::vector<int>& DashPattern(int style) {
    static const std::vector<int> solid;
    static const std::vector<int> dash = {18, 6};
    static const std::vector<int> dot = {3, 3};
    static const std::vector<int> dashDot = {9, 6, 3, 6};
    static const std::vector<int> dashDotDot = {9, 3, 3, 3, 3, 3};
    switch (style) {
        case PS_DASH: return dash;
        case PS_DOT: return dot;
        case PS_DASHDOT: return dashDot;
        case PS_DASHDOTDOT: return dashDotDot;
        default: return solid;
    }
}

// Row span [x0, x1) of the ellipse inscribed in [l, r) x [t, b) on row y:
// the pixels whose centres lie inside or on it. Empty when x0 >= x1.
void EllipseSpan(double l, double t, double r, double b, int y, double& x0, double& x1) {
    double cx = (l + r) / 2.0, cy = (t + b) / 2.0, a = (r - l) / 2.0, bb = (b - t) / 2.0;
    x0 = 0.0;
    x1 = 0.0;
    if (a <= 0.0 || bb <= 0.0) return;
    double dy = (y + 0.5 - cy) / bb;
    if (std::fabs(dy) > 1.0) return;
    double half = a * std::sqrt(std::max(0.0, 1.0 - dy * dy));
    x0 = std::ceil(cx - half - 0.5);
    x1 = std::floor(cx + half - 0.5) + 1.0;
}

std::map<UINT, std::string>& ResourceTable() {
    static std::map<UINT, std::string> table;
    return table;
}

std::string& ResourceFolderOverride() {
    static std::string folder;
    return folder;
}

}  // namespace

// ---- objects

BOOL CGdiObject::DeleteObject() {
    if (!bIsCreated()) return FALSE;
    vDelete();
    return TRUE;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    m_nStyle = (style >= PS_SOLID && style <= PS_INSIDEFRAME) ? style : PS_SOLID;
    m_nWidth = std::clamp(width, 1, 1000);
    m_color = color & 0x00FFFFFF;
    m_created = true;
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    m_color = color & 0x00FFFFFF;
    m_bNull = FALSE;
    m_created = true;
    return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return FALSE;
    m_lf = *lf;
    m_lf.lfFaceName[31] = 0;
    m_created = true;
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (faceName) {
        size_t n = std::min<size_t>(std::wcslen(faceName), 31);
        std::copy(faceName, faceName + n, lf.lfFaceName);
        lf.lfFaceName[n] = 0;
    }
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCTSTR faceName, CDC* /*dc*/) {
    int px = static_cast<int>(std::lround(pointSizeTenths / 10.0 * 96.0 / 72.0));
    return CreateFont(-std::max(1, px), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, faceName);
}

int CFont::GetLogFont(LOGFONT* lf) const {
    if (!lf || !m_created) return 0;
    *lf = m_lf;
    return static_cast<int>(sizeof(LOGFONT));
}

CBitmap::~CBitmap() { vDelete(); }

void CBitmap::vDelete() {
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = nullptr;
}

BOOL CBitmap::CreateBitmap(int width, int height) {
    if (width <= 0 || height <= 0 || double(width) * height > double(1 << 28) || width > 32767 || height > 32767)
        return FALSE;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return FALSE;
    }
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    vDelete();
    m_surface = s;
    return TRUE;
}

BOOL CBitmap::LoadPng(const std::string& path) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return FALSE;
    }
    // Always keep ARGB32, whatever the file held.
    int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(png);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return FALSE;
    }
    vDelete();
    m_surface = s;
    return TRUE;
}

std::string kvSetResourceFolder(const std::string& folder) {
    std::string old = ResourceFolderOverride();
    ResourceFolderOverride() = folder;
    return old;
}

// The installed resources: share/kvrtk/resources beside the lib folder that
// this library was loaded from (found through one of its own symbols), so an
// installation works wherever its prefix is moved. Empty when not installed.
static std::string InstalledResourceFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&kvGetResourceFolder), &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    const std::filesystem::path lib = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) return {};
    const std::filesystem::path f = lib.parent_path() / KVRTK_LIB_TO_RESOURCES;
    return std::filesystem::is_directory(f, ec) ? f.lexically_normal().string() : std::string();
}

// The resource folder: the one set by the host, else "res" under KVRTK_HOME,
// else "res" beside the running program, else the installed resources, else
// the source folder of the build tree.
std::string kvGetResourceFolder() {
    if (!ResourceFolderOverride().empty()) return ResourceFolderOverride();
    std::error_code ec;
    if (const char* home = std::getenv("KVRTK_HOME"); home && *home) {
        std::string f = std::string(home) + "/res";
        if (std::filesystem::is_directory(f, ec)) return f;
    }
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path f = exe.parent_path() / "res";
        if (std::filesystem::is_directory(f, ec)) return f.string();
    }
    if (std::string installed = InstalledResourceFolder(); !installed.empty()) return installed;
#ifdef KVRTK_RESOURCE_DIR
    return KVRTK_RESOURCE_DIR;
#else
    return "res";
#endif
}

void kvRegisterBitmapResource(UINT resourceId, const std::string& pngFileName) {
    ResourceTable()[resourceId] = pngFileName;
}

BOOL CBitmap::LoadBitmap(UINT resourceId) {
    auto it = ResourceTable().find(resourceId);
    if (it == ResourceTable().end()) return FALSE;
    return LoadPng(kvGetResourceFolder() + "/" + it->second);
}

BOOL CBitmap::bEncodePng(std::string& bytes) const {
    if (!m_surface) return FALSE;
    cairo_surface_flush(m_surface);
    std::string out;
    auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(m_surface, append, &out) != CAIRO_STATUS_SUCCESS) return FALSE;
    bytes = std::move(out);
    return TRUE;
}

BOOL CBitmap::SaveAsPng(const std::string& path) const {
    std::string bytes;
    if (!bEncodePng(bytes)) return FALSE;
    return kvWriteFileAtomically(CString::FromUtf8(path), bytes) ? TRUE : FALSE;
}

CSize CBitmap::GetBitmapDimension() const {
    if (!m_surface) return CSize(0, 0);
    return CSize(cairo_image_surface_get_width(m_surface), cairo_image_surface_get_height(m_surface));
}

COLORREF CBitmap::GetPixel(int x, int y) const {
    if (!m_surface) return CLR_INVALID;
    int w = cairo_image_surface_get_width(m_surface), h = cairo_image_surface_get_height(m_surface);
    if (x < 0 || y < 0 || x >= w || y >= h) return CLR_INVALID;
    cairo_surface_flush(m_surface);
    const unsigned char* row = cairo_image_surface_get_data(m_surface) + size_t(y) * cairo_image_surface_get_stride(m_surface);
    uint32_t p;
    std::memcpy(&p, row + size_t(x) * 4, 4);
    return ColorOf(p);
}

CGdiObject* kvStockObject(int index) {
    static CBrush white(RGB(255, 255, 255)), ltgray(RGB(192, 192, 192)), gray(RGB(128, 128, 128)),
        dkgray(RGB(64, 64, 64)), black(RGB(0, 0, 0));
    static CBrush nullBrush = [] {
        CBrush b(RGB(0, 0, 0));
        b.m_bNull = TRUE;
        return b;
    }();
    static CPen whitePen(PS_SOLID, 1, RGB(255, 255, 255)), blackPen(PS_SOLID, 1, RGB(0, 0, 0)),
        nullPen(PS_NULL, 1, RGB(0, 0, 0));
    static CFont systemFont = [] {
        CFont f;
        f.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
        return f;
    }();
    switch (index) {
        case WHITE_BRUSH: return &white;
        case LTGRAY_BRUSH: return &ltgray;
        case GRAY_BRUSH: return &gray;
        case DKGRAY_BRUSH: return &dkgray;
        case BLACK_BRUSH: return &black;
        case NULL_BRUSH: return &nullBrush;
        case WHITE_PEN: return &whitePen;
        case BLACK_PEN: return &blackPen;
        case NULL_PEN: return &nullPen;
        case SYSTEM_FONT:
        case DEFAULT_GUI_FONT: return &systemFont;
        default: return nullptr;
    }
}

// ---- the device context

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
    void vDropText() {
        if (layout) g_object_unref(layout);
        if (context) g_object_unref(context);
        layout = nullptr;
        context = nullptr;
    }
};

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

// ---- spans

void CDC::vBegin() {
    if (m_cr && !m_direct) cairo_new_path(m_cr);
}

void CDC::vSpan(int x0, int x1, int y) {
    if (y < m_clip.top || y >= m_clip.bottom) return;
    x0 = std::max<int>(x0, m_clip.left);
    x1 = std::min<int>(x1, m_clip.right);
    if (x0 >= x1 || !m_cr || m_rop == R2_NOP) return;
    if (m_direct) {
        if (!m_impl->surfaceTouched) {
            cairo_surface_flush(cairo_get_target(m_cr));
            m_impl->surfaceTouched = true;
        }
        uint32_t* p = reinterpret_cast<uint32_t*>(m_data + size_t(y) * m_stride) + x0;
        uint32_t* e = p + (x1 - x0);
        switch (m_rop) {
            case R2_NOT:
                for (; p < e; ++p) *p ^= 0x00FFFFFFu;
                break;
            case R2_XORPEN: {
                uint32_t v = PixelOf(m_spanColor) & 0x00FFFFFFu;
                for (; p < e; ++p) *p ^= v;
                break;
            }
            default: {
                uint32_t v = PixelOf(m_rop == R2_BLACK ? RGB(0, 0, 0) : m_rop == R2_WHITE ? RGB(255, 255, 255) : m_spanColor);
                std::fill(p, e, v);
            }
        }
        return;
    }
    cairo_rectangle(m_cr, x0, y, x1 - x0, 1);
}

void CDC::vEnd(COLORREF c) {
    if (!m_cr || m_direct || m_rop == R2_NOP) return;
    cairo_save(m_cr);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    switch (m_rop) {
        case R2_NOT:
            cairo_set_source_rgb(m_cr, 1, 1, 1);
            cairo_set_operator(m_cr, CAIRO_OPERATOR_DIFFERENCE);
            break;
        case R2_XORPEN:
            SetSourceColor(m_cr, c);
            cairo_set_operator(m_cr, CAIRO_OPERATOR_DIFFERENCE);
            break;
        default:
            SetSourceColor(m_cr, m_rop == R2_BLACK ? RGB(0, 0, 0) : m_rop == R2_WHITE ? RGB(255, 255, 255) : c);
            cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    }
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void CDC::vFillSpan(int x0, int x1, int y, COLORREF c) {
    m_spanColor = c & 0x00FFFFFF;
    vBegin();
    vSpan(x0, x1, y);
    vEnd(m_spanColor);
}

bool CDC::bPenDraws() const { return m_cr && m_pen && m_pen->m_nStyle != PS_NULL && m_rop != R2_NOP; }
bool CDC::bBrushFills() const { return m_cr && m_brush && !m_brush->m_bNull && m_rop != R2_NOP; }

void CDC::vPenPixel(int x, int y) {
    const std::vector<int>& dash = DashPattern(m_pen->m_nStyle);
    if (!dash.empty() && m_pen->m_nWidth == 1) {
        long period = 0;
        for (int d : dash) period += d;
        long pos = m_penStep++ % period;
        for (size_t i = 0; i < dash.size(); ++i) {
            if (pos < dash[i]) {
                if (i % 2) return;  // an off run
                break;
            }
            pos -= dash[i];
        }
    }
    int w = m_pen->m_nWidth;
    if (w <= 1) {
        vSpan(x, x + 1, y);
        return;
    }
    int x0 = x - w / 2, y0 = y - w / 2;
    for (int yy = y0; yy < y0 + w; ++yy) vSpan(x0, x0 + w, yy);
}

// Bresenham from (x0, y0) to (x1, y1); the end pixel only when asked. The
// segment is cut to the clip box (widened by the pen) first, so that far
// coordinates cost nothing.
void CDC::vPenLine(int x0, int y0, int x1, int y1, bool includeLast) {
    const int margin = m_pen->m_nWidth + 2;
    const double minX = double(m_clip.left) - margin, maxX = double(m_clip.right) + margin;
    const double minY = double(m_clip.top) - margin, maxY = double(m_clip.bottom) + margin;
    auto inside = [&](int x, int y) { return x >= minX && x <= maxX && y >= minY && y <= maxY; };
    if (!inside(x0, y0) || !inside(x1, y1)) {
        double a = x0, b = y0, c = x1, d = y1;
        if (!ClipToBox(a, b, c, d, minX, minY, maxX, maxY)) return;
        bool endCut = !inside(x1, y1);
        x0 = static_cast<int>(std::lround(a));
        y0 = static_cast<int>(std::lround(b));
        x1 = static_cast<int>(std::lround(c));
        y1 = static_cast<int>(std::lround(d));
        if (endCut) includeLast = true;
    }
    long dx = std::labs(long(x1) - x0), dy = -std::labs(long(y1) - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const int w = m_pen->m_nWidth;
    if (dy == 0 && w == 1 && DashPattern(m_pen->m_nStyle).empty()) {
        // A horizontal run in one span.
        int a = sx > 0 ? x0 : x1 + (includeLast ? 0 : 1);
        int b = sx > 0 ? x1 + (includeLast ? 1 : 0) : x0 + 1;
        vSpan(a, b, y0);
        return;
    }
    // A wide pen: the squares along the path, merged into one run per row so
    // that no pixel is mixed twice (R2_NOT stays reversible).
    const int top = std::min(y0, y1) - w / 2;
    std::vector<std::pair<int, int>> rows;
    if (w > 1) rows.assign(std::abs(y1 - y0) + w, {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()});
    long err = dx + dy;
    int x = x0, y = y0;
    while (true) {
        bool last = x == x1 && y == y1;
        if (last && !includeLast) break;
        if (w > 1) {
            for (int k = 0; k < w; ++k) {
                auto& r = rows[y - w / 2 + k - top];
                r.first = std::min(r.first, x - w / 2);
                r.second = std::max(r.second, x - w / 2 + w);
            }
        } else {
            vPenPixel(x, y);
        }
        if (last) break;
        long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first < rows[i].second) vSpan(rows[i].first, rows[i].second, top + static_cast<int>(i));
}

// ---- shapes

CPoint CDC::MoveTo(int x, int y) {
    CPoint old = m_cur;
    m_cur = CPoint(x, y);
    m_penStep = 0;
    return old;
}

BOOL CDC::LineTo(int x, int y) {
    if (bPenDraws()) {
        m_spanColor = m_pen->m_color;
        vBegin();
        vPenLine(m_cur.x, m_cur.y, x, y, false);
        vEnd(m_spanColor);
    }
    m_cur = CPoint(x, y);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* pts, int count) {
    if (!pts || count < 2) return FALSE;
    if (!bPenDraws()) return TRUE;
    m_spanColor = m_pen->m_color;
    long step = m_penStep;
    m_penStep = 0;
    vBegin();
    for (int i = 0; i + 1 < count; ++i) vPenLine(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, false);
    vEnd(m_spanColor);
    m_penStep = step;
    return TRUE;
}

// Even-odd fill sampled at pixel centres, one row at a time within the clip.
void CDC::vFillPolygonRows(const std::vector<double>& xs, const std::vector<double>& ys) {
    size_t n = xs.size();
    if (n < 3) return;
    double top = *std::min_element(ys.begin(), ys.end()), bottom = *std::max_element(ys.begin(), ys.end());
    int y0 = static_cast<int>(std::max<double>(m_clip.top, std::floor(top)));
    int y1 = static_cast<int>(std::min<double>(m_clip.bottom, std::ceil(bottom) + 1));
    std::vector<double> cross;
    for (int y = y0; y < y1; ++y) {
        double yc = y + 0.5;
        cross.clear();
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            double ya = ys[i], yb = ys[j];
            if ((ya <= yc && yc < yb) || (yb <= yc && yc < ya)) cross.push_back(xs[i] + (yc - ya) * (xs[j] - xs[i]) / (yb - ya));
        }
        std::sort(cross.begin(), cross.end());
        for (size_t k = 0; k + 1 < cross.size(); k += 2) {
            double a = std::clamp(std::ceil(cross[k] - 0.5), double(m_clip.left), double(m_clip.right));
            double b = std::clamp(std::ceil(cross[k + 1] - 0.5), double(m_clip.left), double(m_clip.right));
            vSpan(static_cast<int>(a), static_cast<int>(b), y);
        }
    }
}

BOOL CDC::Polygon(const POINT* pts, int count) {
    if (!pts || count < 2) return FALSE;
    if (bBrushFills() && count >= 3) {
        std::vector<double> xs(count), ys(count);
        for (int i = 0; i < count; ++i) {
            xs[i] = pts[i].x;
            ys[i] = pts[i].y;
        }
        m_spanColor = m_brush->m_color;
        vBegin();
        vFillPolygonRows(xs, ys);
        vEnd(m_spanColor);
    }
    if (bPenDraws()) {
        m_spanColor = m_pen->m_color;
        long step = m_penStep;
        m_penStep = 0;
        vBegin();
        for (int i = 0; i < count; ++i) {
            const POINT& a = pts[i];
            const POINT& b = pts[(i + 1) % count];
            vPenLine(a.x, a.y, b.x, b.y, false);
        }
        vEnd(m_spanColor);
        m_penStep = step;
    }
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    // 64-bit box: coordinates of any size, no overflow in the edges.
    long long L = std::min(l, r), R = std::max(l, r), T = std::min(t, b), B = std::max(t, b);
    if (L == R || T == B) return FALSE;
    long long w = bPenDraws() ? m_pen->m_nWidth : 0;
    auto cx = [&](long long v) { return static_cast<int>(std::clamp<long long>(v, m_clip.left, m_clip.right)); };
    int y0 = static_cast<int>(std::max<long long>(T, m_clip.top)), y1 = static_cast<int>(std::min<long long>(B, m_clip.bottom));
    if (bBrushFills()) {
        m_spanColor = m_brush->m_color;
        vBegin();
        for (long long y = std::max<long long>(y0, T + w); y < std::min<long long>(y1, B - w); ++y)
            vSpan(cx(L + w), cx(R - w), static_cast<int>(y));
        vEnd(m_spanColor);
    }
    if (w > 0) {
        m_spanColor = m_pen->m_color;
        vBegin();
        for (int y = y0; y < y1; ++y) {
            if (y < T + w || y >= B - w) {
                vSpan(cx(L), cx(R), y);
            } else {
                vSpan(cx(L), cx(std::min(L + w, R)), y);
                vSpan(cx(std::max(R - w, L + w)), cx(R), y);
            }
        }
        vEnd(m_spanColor);
    }
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    double L = std::min(l, r), R = std::max(l, r), T = std::min(t, b), B = std::max(t, b);
    if (L == R || T == B) return FALSE;
    struct {
        double left, top, right, bottom;
    } box{L, T, R, B};
    int w = bPenDraws() ? m_pen->m_nWidth : 0;
    int y0 = static_cast<int>(std::max<double>(box.top, m_clip.top)), y1 = static_cast<int>(std::min<double>(box.bottom, m_clip.bottom));
    auto clampX = [&](double v) { return static_cast<int>(std::clamp(v, double(m_clip.left), double(m_clip.right))); };
    // The point marker of the maps, a box of 2 x 2: the box less any pen width
    // leaves nothing for the brush, and both rows of the outline are the two
    // pixels of the box. The pen draws it, or the brush when there is no pen.
    if (R - L == 2 && B - T == 2) {
        const bool pen = w > 0;
        if (!pen && !bBrushFills()) return TRUE;
        m_spanColor = pen ? m_pen->m_color : m_brush->m_color;
        vBegin();
        for (int y = y0; y < y1; ++y) vSpan(clampX(L), clampX(R), y);
        vEnd(m_spanColor);
        return TRUE;
    }
    // Outer ellipse: the box; inner: the box less the pen width, which the brush fills.
    for (int pass = 0; pass < 2; ++pass) {
        bool pen = pass == 1;
        if (pen ? w == 0 : !bBrushFills()) continue;
        m_spanColor = pen ? m_pen->m_color : m_brush->m_color;
        vBegin();
        for (int y = y0; y < y1; ++y) {
            double i0 = 0, i1 = 0, o0, o1;
            if (w > 0) EllipseSpan(box.left + w, box.top + w, box.right - w, box.bottom - w, y, i0, i1);
            else EllipseSpan(box.left, box.top, box.right, box.bottom, y, i0, i1);
            if (!pen) {
                if (i0 < i1) vSpan(clampX(i0), clampX(i1), y);
                continue;
            }
            EllipseSpan(box.left, box.top, box.right, box.bottom, y, o0, o1);
            if (o0 >= o1) continue;
            if (i0 >= i1) {
                vSpan(clampX(o0), clampX(o1), y);
            } else {
                vSpan(clampX(o0), clampX(i0), y);
                vSpan(clampX(i1), clampX(o1), y);
            }
        }
        vEnd(m_spanColor);
    }
    return TRUE;
}

std::vector<POINT> CDC::vArcPoints(int l, int t, int r, int b, int x3, int y3, int x4, int y4) const {
    std::vector<POINT> pts;
    double cx = (double(l) + r) / 2.0, cy = (double(t) + b) / 2.0;
    double a = std::fabs(double(r) - l) / 2.0, bb = std::fabs(double(b) - t) / 2.0;
    if (a <= 0.0 || bb <= 0.0) return pts;
    double a3 = std::atan2(-(y3 - cy), x3 - cx), a4 = std::atan2(-(y4 - cy), x4 - cx);
    if (a4 <= a3) a4 += 2.0 * std::numbers::pi;
    double sweep = a4 - a3;
    int n = static_cast<int>(std::clamp((a + bb) * sweep / 2.0, 8.0, 2000.0));
    for (int i = 0; i <= n; ++i) {
        double th = a3 + sweep * i / n;
        double x = std::clamp(cx + (a - 0.5) * std::cos(th), -1e9, 1e9);
        double y = std::clamp(cy - (bb - 0.5) * std::sin(th), -1e9, 1e9);
        pts.push_back(POINT{static_cast<LONG>(std::lround(x - 0.5)), static_cast<LONG>(std::lround(y - 0.5))});
    }
    return pts;
}

BOOL CDC::Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    std::vector<POINT> pts = vArcPoints(l, t, r, b, x3, y3, x4, y4);
    if (pts.size() < 2) return FALSE;
    if (!bPenDraws()) return TRUE;
    m_spanColor = m_pen->m_color;
    long step = m_penStep;
    m_penStep = 0;
    vBegin();
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        vPenLine(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, i + 2 == pts.size());
    vEnd(m_spanColor);
    m_penStep = step;
    return TRUE;
}

BOOL CDC::Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    std::vector<POINT> pts = vArcPoints(l, t, r, b, x3, y3, x4, y4);
    if (pts.size() < 2) return FALSE;
    pts.insert(pts.begin(), POINT{static_cast<LONG>((l + r) / 2), static_cast<LONG>((t + b) / 2)});
    return Polygon(pts.data(), static_cast<int>(pts.size()));
}

void CDC::FillSolidRect(const RECT& rc, COLORREF c) {
    SetBkColor(c);
    int rop = m_rop;
    m_rop = R2_COPYPEN;
    int l = std::min(rc.left, rc.right), r = std::max(rc.left, rc.right);
    int t = std::min(rc.top, rc.bottom), b = std::max(rc.top, rc.bottom);
    m_spanColor = c & 0x00FFFFFF;
    vBegin();
    for (int y = std::max<int>(t, m_clip.top); y < std::min<int>(b, m_clip.bottom); ++y) vSpan(l, r, y);
    vEnd(m_spanColor);
    m_rop = rop;
}

void CDC::FillRect(const RECT& rc, CBrush* brush) {
    if (!brush || !brush->bIsCreated() || brush->m_bNull) return;
    COLORREF bk = m_bkColor;
    FillSolidRect(rc, brush->m_color);
    m_bkColor = bk;
}

void CDC::FrameRect(const RECT& rc, CBrush* brush) {
    if (!brush || !brush->bIsCreated() || brush->m_bNull) return;
    int l = std::min(rc.left, rc.right), r = std::max(rc.left, rc.right);
    int t = std::min(rc.top, rc.bottom), b = std::max(rc.top, rc.bottom);
    if (l == r || t == b) return;
    COLORREF bk = m_bkColor;
    FillSolidRect(CRect(l, t, r, t + 1), brush->m_color);
    FillSolidRect(CRect(l, b - 1, r, b), brush->m_color);
    FillSolidRect(CRect(l, t, l + 1, b), brush->m_color);
    FillSolidRect(CRect(r - 1, t, r, b), brush->m_color);
    m_bkColor = bk;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    if (!m_clip.PtInRect(CPoint(x, y))) return CLR_INVALID;
    int rop = m_rop;
    m_rop = R2_COPYPEN;
    vFillSpan(x, x + 1, y, c);
    m_rop = rop;
    return c & 0x00FFFFFF;
}

COLORREF CDC::GetPixel(int x, int y) const {
    if (!m_direct || !m_clip.PtInRect(CPoint(x, y))) return CLR_INVALID;
    uint32_t p;
    std::memcpy(&p, m_data + size_t(y) * m_stride + size_t(x) * 4, 4);
    return ColorOf(p);
}

// ---- text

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
    if (m_impl->surfaceTouched) {
        cairo_surface_mark_dirty(cairo_get_target(m_cr));
        m_impl->surfaceTouched = false;
    }
    cairo_t* cr = m_cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, m_clip.left, m_clip.top, m_clip.Width(), m_clip.Height());
    cairo_clip(cr);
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
    if (m_impl->surfaceTouched) {
        cairo_surface_mark_dirty(cairo_get_target(m_cr));
        m_impl->surfaceTouched = false;
    }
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

// ---- pixel copies

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    if (!m_cr || w <= 0 || h <= 0) return FALSE;
    CRect dst(std::max<int>(x, m_clip.left), std::max<int>(y, m_clip.top), static_cast<int>(std::min<long>(long(x) + w, m_clip.right)),
              static_cast<int>(std::min<long>(long(y) + h, m_clip.bottom)));
    if (dst.IsRectEmpty()) return TRUE;
    if (m_impl->surfaceTouched) {
        cairo_surface_mark_dirty(cairo_get_target(m_cr));
        m_impl->surfaceTouched = false;
    }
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
            if (src->m_impl->surfaceTouched) {
                cairo_surface_mark_dirty(cairo_get_target(src->m_cr));
                src->m_impl->surfaceTouched = false;
            }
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
    if (src->m_impl->surfaceTouched) {
        cairo_surface_mark_dirty(cairo_get_target(src->m_cr));
        src->m_impl->surfaceTouched = false;
    }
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
    if (m_impl->surfaceTouched) {
        cairo_surface_mark_dirty(cairo_get_target(m_cr));
        m_impl->surfaceTouched = false;
    }
    cairo_t* cr = m_cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, m_clip.left, m_clip.top, m_clip.Width(), m_clip.Height());
    cairo_clip(cr);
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
    if (m_impl->surfaceTouched) {
        cairo_surface_mark_dirty(cairo_get_target(m_cr));
        m_impl->surfaceTouched = false;
    }
    cairo_t* cr = m_cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, m_clip.left, m_clip.top, m_clip.Width(), m_clip.Height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, bmp->pGetSurface(), x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    if (m_direct) cairo_surface_flush(cairo_get_target(cr));
    return TRUE;
}
