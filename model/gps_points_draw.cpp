// CGPSPoints on a map: point markers, type symbols, names and codes, and the
// continuous-point track.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/dc.h"
#include "model/point_draw_cache.h"

namespace {

// The point-type symbols: one small picture per type in the resource folder.
const bool kSymbolsRegistered = [] {
    for (int type = 0; type < 32; ++type) {
        char name[32];
        std::snprintf(name, sizeof name, "point_type_%02d.png", type);
        kvRegisterBitmapResource(static_cast<UINT>(CGPSPoints::kPointSymbolResource + type), name);
    }
    return true;
}();

// Symbols loaded once per drawing; a type whose picture is missing stays null.
class SymbolCache {
public:
    CDC* pGet(int type) {
        auto it = m_dcs.find(type);
        if (it != m_dcs.end()) return it->second.get();
        std::unique_ptr<CDC> dc;
        auto bmp = std::make_unique<CBitmap>();
        if (bmp->LoadBitmap(static_cast<UINT>(CGPSPoints::kPointSymbolResource + type))) {
            dc = std::make_unique<CDC>();
            dc->SelectObject(bmp.get());
            m_bitmaps.push_back(std::move(bmp));
        }
        return (m_dcs[type] = std::move(dc)).get();
    }

private:
    std::vector<std::unique_ptr<CBitmap>> m_bitmaps;
    std::map<int, std::unique_ptr<CDC>> m_dcs;
};

// Pixels that already carry a plain marker in this drawing: drawing the same
// marker there again would change nothing, so a dense job costs about one
// marker per pixel of the window.
class MarkedPixels {
public:
    MarkedPixels(const CRect& clip, bool enabled) : m_clip(clip) {
        long long area = static_cast<long long>(clip.Width()) * clip.Height();
        if (enabled && area > 0 && area <= (1LL << 26)) m_bits.assign(static_cast<size_t>(area), false);
    }
    // TRUE when p was marked before; marks it.
    bool bTestAndSet(CPoint p) {
        if (m_bits.empty() || !m_clip.PtInRect(p)) return false;
        const size_t i = static_cast<size_t>(p.y - m_clip.top) * static_cast<size_t>(m_clip.Width()) +
                         static_cast<size_t>(p.x - m_clip.left);
        if (m_bits[i]) return true;
        m_bits[i] = true;
        return false;
    }

private:
    CRect m_clip;
    std::vector<bool> m_bits;
};

void OpaqueText(CDC* dc, int x, int y, const CString& text) {
    int mode = dc->SetBkMode(OPAQUE);
    UINT align = dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(x, y, text);
    dc->SetTextAlign(align);
    dc->SetBkMode(mode);
}

}  // namespace

kvrtk::CPointDrawCache& CGPSPoints::DrawCache() {
    Index();  // every list watched: the list counter sees any change of membership
    if (!m_pDrawCache) m_pDrawCache = std::make_unique<kvrtk::CPointDrawCache>();
    const std::uint64_t changes = m_Index.uListChanges();
    if (!m_pDrawCache->bCurrent(changes, m_GPSPtArray.GetSize())) m_pDrawCache->vBuild(m_GPSPtArray, changes);
    return *m_pDrawCache;
}

void CGPSPoints::Draw(CDC* dc, CRectRange* range, RECT* /*rect*/) {
    if (!dc || !range || !bShowPoint()) return;
    const bool symbols = bShowPTSym(), names = bShowPtName(), codes = bShowPtCode();
    SymbolCache cache;
    MarkedPixels marked(dc->GetClipBox(), !symbols && !names && !codes && dc->GetROP2() == R2_COPYPEN);
    // The shown switch and the stored grid value come from the frame's arrays,
    // in library order; a record is read only for what the arrays lack (a
    // grid value through the coordinate system, a symbol, a name, a code).
    const kvrtk::CPointDrawCache& points = DrawCache();
    const std::uint8_t* flags = points.Flags();
    const double* xs = points.X();
    const double* ys = points.Y();
    size_t k = 0;
    for (INT_PTR g = 0; g < m_GPSPtArray.GetSize(); ++g) {
        CGPSPointArray* group = GetGroup(g);
        if (!group) continue;
        const INT_PTR size = group->GetSize();
        assert(k + static_cast<size_t>(size) <= points.uSize());
        for (INT_PTR i = 0; i < size; ++i, ++k) {
            const std::uint8_t f = flags[k];
            if (!(f & kvrtk::CPointDrawCache::kShown)) continue;
            const CPointArray* point = nullptr;
            double x = xs[k], y = ys[k];
            if (!(f & kvrtk::CPointDrawCache::kStoredGrid)) {
                point = group->GetAt(i);
                XYH xyh;
                if (!group->bXYHGet(point, xyh)) continue;
                x = xyh.x;
                y = xyh.y;
            }
            if (!range->InRange(x, y)) continue;
            CPoint p = range->LPtoDP(x, y);
            if (marked.bTestAndSet(p)) continue;
            dc->Ellipse(p.x - 1, p.y - 1, p.x + 1, p.y + 1);
            if (!symbols && !names && !codes) continue;
            if (!point) point = group->GetAt(i);
            if (symbols) {
                CDC* symbol = cache.pGet(point->uGetPointype());
                if (!symbol) continue;
                dc->BitBlt(p.x - 6, p.y - 6, 16, 16, symbol, 2, 2, SRCCOPY);
            }
            if (names) OpaqueText(dc, p.x - 6, p.y + 8, point->m_strName);
            if (codes && !point->m_strCode.IsEmpty() && point->m_strCode != CString(L"?"))
                OpaqueText(dc, p.x - 6, p.y + 24, point->m_strCode);
        }
    }
}

int CGPSPoints::nDrawContPT(CDC* dc, CRectRange* range, RECT* /*rect*/, XYH& last) {
    if (!dc || !range) return 0;
    int count = 0;
    bool penUp = true;
    for (INT_PTR g = 0; g < m_GPSPtArray.GetSize(); ++g) {
        CGPSPointArray* group = GetGroup(g);
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            const CPointArray* point = group->GetAt(i);
            if (!point->bShowPoint() || point->uGetPointype() != CPointArray::kContinuous) continue;
            XYH xyh;
            if (!group->bXYHGet(point, xyh)) continue;
            if (!range->InRange(xyh.x, xyh.y)) {
                penUp = true;
                continue;
            }
            CPoint p = range->LPtoDP(xyh.x, xyh.y);
            if (penUp) dc->MoveTo(p);
            else dc->LineTo(p);
            penUp = false;
            dc->Ellipse(p.x - 2, p.y - 2, p.x + 2, p.y + 2);
            ++count;
            last = xyh;
        }
    }
    return count;
}
