// CGPSPoints on a map: point markers, type symbols, names and codes, and the
// continuous-point track.
//
// Names and codes follow the label-room rule of the map pictures
// (geometry/label_space.h): a label whose box overlaps a label already
// written is left out, so a crowded picture stays readable and writes a few
// hundred labels instead of a million. A label's box is the sum of its
// characters' advances (each measured once per frame) by the tallest of
// them, so deciding costs a few lookups per point; only the labels written
// are laid out as text.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/dc.h"
#include "geometry/label_space.h"
#include "model/point_draw_cache.h"
#include "model/point_map_frame.h"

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

// Boxes of label texts in the device context's current font, from the
// advances of their characters.
class TextBoxes {
public:
    explicit TextBoxes(CDC* dc) : m_dc(dc) {}
    RECT Box(int x, int y, const CString& text) {
        LONG width = 0, height = 0;
        for (wchar_t c : text.str()) {
            auto it = m_chars.find(c);
            if (it == m_chars.end()) it = m_chars.emplace(c, m_dc->GetTextExtent(CString(std::wstring(1, c)))).first;
            width += it->second.cx;
            height = std::max<LONG>(height, it->second.cy);
        }
        return RECT{x, y, x + width, y + height};
    }

private:
    CDC* m_dc;
    std::unordered_map<wchar_t, CSize> m_chars;
};

void OpaqueText(CDC* dc, int x, int y, const CString& text) {
    int mode = dc->SetBkMode(OPAQUE);
    UINT align = dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(x, y, text);
    dc->SetTextAlign(align);
    dc->SetBkMode(mode);
}

thread_local kvrtk::CPointMapFrame* t_frame = nullptr;

bool bHasCode(const CPointArray& point) { return !point.m_strCode.IsEmpty() && point.m_strCode != CString(L"?"); }

}  // namespace

namespace kvrtk {

CPointMapFrame::CPointMapFrame(CLabelSpace& labels, std::vector<RECT>* marks, const CString& chosen)
    : m_labels(labels), m_pMarks(marks), m_strChosen(chosen), m_pPrevious(t_frame) {
    t_frame = this;
}

CPointMapFrame::~CPointMapFrame() { t_frame = m_pPrevious; }

CPointMapFrame* CPointMapFrame::pCurrent() { return t_frame; }

PointMarkMargins PointMarksReach(const CGPSPoints& points, CDC* dc) {
    PointMarkMargins m;
    if (!dc || !points.bShowPoint()) return m;
    const bool symbols = points.bShowPTSym(), names = points.bShowPtName(), codes = points.bShowPtCode();
    TextBoxes boxes(dc);
    bool any = false;
    LONG nameWidth = 0, nameHeight = 0, codeWidth = 0, codeHeight = 0;
    for (INT_PTR g = 0; g < points.GetGroupCount(); ++g) {
        const CGPSPointArray* group = points.GetGroup(g);
        for (INT_PTR i = 0; group && i < group->GetSize(); ++i) {
            const CPointArray* point = group->GetAt(i);
            if (!point || !point->bShowPoint()) continue;
            any = true;
            if (names) {
                const RECT r = boxes.Box(0, 0, point->m_strName);
                nameWidth = std::max(nameWidth, r.right);
                nameHeight = std::max(nameHeight, r.bottom);
            }
            if (codes && bHasCode(*point)) {
                const RECT r = boxes.Box(0, 0, point->m_strCode);
                codeWidth = std::max(codeWidth, r.right);
                codeHeight = std::max(codeHeight, r.bottom);
            }
        }
    }
    if (!any) return m;
    // The marker covers the point's pixel and one pixel around it; a type
    // symbol is copied at 6 pixels up and left, 16 pixels square.
    m = {1, 1, 1, 1};
    if (symbols) m = {6, 6, 10, 10};
    if (names && nameWidth > 0) {
        m.left = std::max(m.left, kLabelLeft);
        m.right = std::max(m.right, static_cast<int>(nameWidth) - kLabelLeft);
        m.bottom = std::max(m.bottom, kNameTop + static_cast<int>(nameHeight));
    }
    if (codes && codeWidth > 0) {
        m.left = std::max(m.left, kLabelLeft);
        m.right = std::max(m.right, static_cast<int>(codeWidth) - kLabelLeft);
        m.bottom = std::max(m.bottom, kCodeTop + static_cast<int>(codeHeight));
    }
    return m;
}

}  // namespace kvrtk

kvrtk::CPointDrawCache& CGPSPoints::DrawCache() {
    Index();  // every list watched: the list counter sees any change of membership
    if (!m_pDrawCache) m_pDrawCache = std::make_unique<kvrtk::CPointDrawCache>();
    const std::uint64_t changes = m_Index.uListChanges();
    if (!m_pDrawCache->bCurrent(changes, m_GPSPtArray.GetSize())) m_pDrawCache->vBuild(m_GPSPtArray, changes);
    return *m_pDrawCache;
}

void CGPSPoints::Draw(CDC* dc, CRectRange* range, RECT* rect) {
    if (!dc || !range || !bShowPoint()) return;
    const bool symbols = bShowPTSym(), names = bShowPtName(), codes = bShowPtCode();
    SymbolCache cache;
    // Without symbols a point's marks are its marker, which a second point on
    // the same pixel would only draw again; its labels are still offered.
    MarkedPixels marked(dc->GetClipBox(), !symbols && dc->GetROP2() == R2_COPYPEN);
    kvrtk::CPointMapFrame* frame = kvrtk::CPointMapFrame::pCurrent();
    std::unique_ptr<CLabelSpace> own;
    if (!frame && (names || codes))
        own = std::make_unique<CLabelSpace>(rect ? *rect : static_cast<RECT>(dc->GetClipBox()));
    CLabelSpace* labels = frame ? &frame->m_labels : own.get();
    std::vector<RECT>* marks = frame ? frame->m_pMarks : nullptr;
    TextBoxes boxes(dc);
    // The chosen point's labels take their room first.
    const CPointArray* chosen = nullptr;
    if (frame && !frame->m_strChosen.IsEmpty() && (names || codes)) {
        XYH at;
        chosen = pGetPoint(frame->m_strChosen, CString());
        if (chosen && chosen->bShowPoint() && bXYHGet(at, frame->m_strChosen, CString()) && range->InRange(at.x, at.y)) {
            const CPoint p = range->LPtoDP(at.x, at.y);
            if (names) labels->vReserve(boxes.Box(p.x - kvrtk::kLabelLeft, p.y + kvrtk::kNameTop, chosen->m_strName));
            if (codes && bHasCode(*chosen))
                labels->vReserve(boxes.Box(p.x - kvrtk::kLabelLeft, p.y + kvrtk::kCodeTop, chosen->m_strCode));
        } else {
            chosen = nullptr;
        }
    }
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
            if (!marked.bTestAndSet(p)) {
                dc->Ellipse(p.x - 1, p.y - 1, p.x + 1, p.y + 1);
                if (marks) marks->push_back(RECT{p.x - 1, p.y - 1, p.x + 1, p.y + 1});
            } else if (!names && !codes) {
                continue;
            }
            if (!symbols && !names && !codes) continue;
            if (!point) point = group->GetAt(i);
            if (symbols) {
                CDC* symbol = cache.pGet(point->uGetPointype());
                if (!symbol) continue;
                dc->BitBlt(p.x - 6, p.y - 6, 16, 16, symbol, 2, 2, SRCCOPY);
                if (marks) marks->push_back(RECT{p.x - 6, p.y - 6, p.x + 10, p.y + 10});
            }
            // A point's name and code are weighed against the labels written
            // before, not against each other; the chosen point's were reserved.
            const int left = p.x - kvrtk::kLabelLeft;
            const bool code = codes && bHasCode(*point);
            RECT nameBox{}, codeBox{};
            if (names) nameBox = boxes.Box(left, p.y + kvrtk::kNameTop, point->m_strName);
            if (code) codeBox = boxes.Box(left, p.y + kvrtk::kCodeTop, point->m_strCode);
            const bool isChosen = point == chosen;
            const bool nameFree = names && (isChosen || !labels->bOverlaps(nameBox));
            const bool codeFree = code && (isChosen || !labels->bOverlaps(codeBox));
            if (nameFree) {
                if (!isChosen) labels->vReserve(nameBox);
                OpaqueText(dc, left, p.y + kvrtk::kNameTop, point->m_strName);
            }
            if (codeFree) {
                if (!isChosen) labels->vReserve(codeBox);
                OpaqueText(dc, left, p.y + kvrtk::kCodeTop, point->m_strCode);
            }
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
