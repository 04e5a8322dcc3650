// The drawing objects of the device context: pens, brushes, fonts, bitmaps
// (with their PNG form and the bitmap resource table) and the stock objects.
#include "kvrtk/platform/mfc/dc_internal.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "kvrtk/platform/mfc/file.h"

using namespace kvdc;

namespace {

std::map<UINT, std::string>& ResourceTable() {
    static std::map<UINT, std::string> table;
    return table;
}

std::string& ResourceFolderOverride() {
    static std::string folder;
    return folder;
}

}  // namespace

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
