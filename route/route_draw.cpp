// CDaoHengGraph: the route window's picture.
//
// Layers, bottom to top: the walked trace (grey), the pile line (black, two
// pixels), the route points by kind (piles blue squares; crossings magenta
// crosses; ditches and roads brown ticks across the pile line; paired points
// green triangles; house outlines; other points dark green dots), names in
// "Times New Roman", the dashed guide lines and the current position, the
// text block (Tahoma, 13 pixels, from the bottom up), the scale label, the
// compass at (22, 22) and the tip of a tapped point.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kvrtk/route.h"
#include "kvrtk/support.h"
#include "route/route_names.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kPileLine = RGB(0, 0, 0);
constexpr COLORREF kPile = RGB(0, 0, 255);
constexpr COLORREF kOther = RGB(0, 100, 0);
constexpr COLORREF kCrossing = RGB(200, 0, 200);
constexpr COLORREF kLinear = RGB(150, 80, 0);
constexpr COLORREF kPaired = RGB(0, 160, 0);
constexpr COLORREF kHouse = RGB(120, 120, 120);
constexpr COLORREF kTrace = RGB(160, 160, 160);

// A negative height asks GDI for a character height of that many pixels rather than a cell height.
void vFont(CFont& font, int height, const wchar_t* face) {
    LOGFONT lf;
    lf.lfHeight = -height;
    std::wcsncpy(lf.lfFaceName, face, 31);
    font.CreateFontIndirect(&lf);
}

}  // namespace

// The fit covers all route points plus the current position, if any.
BOOL CDaoHengGraph::bGetAllRange() {
    int first = 1;
    m_rectRange.vSetEmpty();
    for (const XYHPT& p : m_DHPtArray) m_rectRange.vModiTheRange(first, p.x, p.y);
    if (m_pCurPos) m_rectRange.vModiTheRange(first, m_pCurPos->x, m_pCurPos->y);
    // first is still 1 when nothing was added, so an empty route without a position returns FALSE
    // before the base class runs.
    if (first) return FALSE;
    if (!CMyGraph::bGetAllRange()) return FALSE;
    // A margin, so that the outermost piles and their symbols lie inside the window.
    m_rectRange.Zoom(0.85);
    return TRUE;
}

void CDaoHengGraph::Redraw(int all) {
    m_Guidance = Guidance();
    // Without a window nothing is fitted or drawn.
    if (!GetSafeHwnd()) return;
    if (all) bGetAllRange();
    const CStakeDLOption* option = pGetOption();
    // With north-up off the view turns so that the back pile looks at the forward pile.
    double turn = 0.0;
    // The view turns only with north-up off, both piles present and more than 0.005 apart;
    // otherwise turn stays 0. A forward pile with dx 0 and dy 10 from the back pile gives π/2.
    if (option && !option->bIsNorth1() && m_pBackZhuang && m_pForwardZhuang &&
        std::hypot(m_pForwardZhuang->x - m_pBackZhuang->x, m_pForwardZhuang->y - m_pBackZhuang->y) > 0.005)
        turn = std::atan2(m_pForwardZhuang->y - m_pBackZhuang->y, m_pForwardZhuang->x - m_pBackZhuang->x);
    // The rotation and refit happen only when the angle changed by more than 1e-12, so redraws
    // with unchanged piles keep the current frame.
    if (std::fabs(m_rectRange.dGetRotateAngle() - turn) > 1e-12) {
        m_rectRange.vRotate(turn);
        // Only full redraws refit; a partial redraw keeps the current zoom in the new rotation.
        if (all) {
            // Fit again in the turned frame.
            int first = 1;
            double vx, vy;
            CRectRange turned = m_rectRange;
            turned.vSetEmpty();
            // Unlike bGetAllRange, this fit uses route points only, not the current position.
            for (const XYHPT& p : m_DHPtArray) {
                m_rectRange.vToView(p.x, p.y, vx, vy);
                turned.vModiTheRange(first, vx, vy);
            }
            if (!first) {
                m_rectRange.vSetRange(turned.dGetMinX(), turned.dGetMinY(), turned.dGetMaxX(), turned.dGetMaxY());
                CRect client;
                GetClientRect(&client);
                m_rectRange.ModiRect(client);
                m_rectRange.Zoom(0.85);
            }
        }
    }
    // Drawing goes to the memory DC, and PasteBmp then shows the finished frame.
    vClearMem();
    DrawDaoHeng(&m_dcMem);
    PasteBmp(nullptr);
}

void CDaoHengGraph::DrawDaoHeng(CDC* dc) {
    const CStakeDLOption* option = pGetOption();
    // Without an option the trace and other points are shown, while names are shown only when an
    // option asks for them.
    if (!option || option->bGetDisTrace1()) vDrawTrace(dc);
    bDrawStakeLine(dc);
    const bool others = !option || option->bDisOther1();
    const bool names = option && option->bDisName1();
    // Corners of the house being drawn, by sequence.
    std::wstring houseKey;
    const XYHPT* corner[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    // m_nDrawPile is updated during the loop, because vDrawRidge reads it to choose the pile
    // segment of the point being drawn.
    size_t& pile = m_nDrawPile;  // piles passed so far
    pile = 0;
    for (const XYHPT& p : m_DHPtArray) {
        // A point counts as a pile only when it matches the next expected pile by name and exact x
        // and y, which relies on the piles being copies of route points in route order.
        if (pile < m_ZhuangArray.size() && p.strName == m_ZhuangArray[pile].strName && p.x == m_ZhuangArray[pile].x &&
            p.y == m_ZhuangArray[pile].y) {
            ++pile;
            vDrawDHPt(dc, p);
            if (names) vDrawName(dc, p);
            continue;
        }
        // With other points off, non-pile points and their names are skipped entirely.
        if (!others) continue;
        const kvroute::FeatureName f = kvroute::DecodeFeature(p.strName);
        switch (f.letter) {
        case L'v':
        case L'g': vDrawGL(dc, p); break;
        case L't':
        case L'a': vDrawTang(dc, p); break;
        case L'l':
        case L'k':
        case L'h':
        case L'p':
        case L'r': vDrawRidge(dc, p); break;
        case L'f': {
            // Corners group by head-sequence key; a new key clears the stored corners, so a house
            // whose corners are interleaved with another's gets no outline.
            const std::wstring key = f.head.str() + L"-" + f.sequence.str();
            if (key != houseKey) {
                houseKey = key;
                for (const XYHPT*& c : corner) c = nullptr;
            }
            // The corner number is the first digit, so digits "3" give corner 3; numbers outside
            // 1–5 are stored nowhere but still drawn as dots.
            const int n = f.digits.IsEmpty() ? 0 : f.digits[0] - L'0';
            if (n >= 1 && n <= 5) corner[n - 1] = &p;
            // A five-corner house gets both the rectangle at corner 3 and the five-point outline
            // at corner 5.
            if (n == 3 && corner[0] && corner[1]) vDrawFang(dc, *corner[0], *corner[1], p);
            if (n == 5 && corner[0] && corner[1] && corner[2] && corner[3]) {
                const XYH five[5] = {*corner[0], *corner[1], *corner[2], *corner[3], p};
                vDrawFang_5Pnts(dc, five);
            }
            vDrawSinglePnt(dc, p);
            break;
        }
        default: vDrawSinglePnt(dc, p); break;
        }
        if (names) vDrawName(dc, p);
    }
    vDrawGuide(dc);
    vDrawTextBlock(dc);

    CRect client;
    GetClientRect(&client);
    // The label is built from the map width the client spans, the scale per pixel times the client
    // width in pixels.
    const CString scale = strScaleText(m_rectRange.dGetScale() * client.Width(), client.Width());
    if (!scale.IsEmpty()) {
        CFont font;
        vFont(font, 12, L"Tahoma");
        CFont* old = dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(kBlack);
        CRect box = rcScaleTextBox(client);
        dc->DrawText(scale, &box, DT_CENTER);
        dc->SelectObject(old);
    }
    // The compass turns with the view rotation.
    DrawCompass(dc, 22, 22, 20, m_rectRange.dGetRotateAngle(), -1.0, -1.0, -1.0);
    vDrawTip(dc);
}

BOOL CDaoHengGraph::bDrawStakeLine(CDC* dc) {
    // Fewer than two piles draw no line and return FALSE.
    if (m_ZhuangArray.size() < 2) return FALSE;
    CPen pen(PS_SOLID, 2, kPileLine);
    CPen* old = dc->SelectObject(&pen);
    std::vector<POINT> pts;
    pts.reserve(m_ZhuangArray.size());
    for (const XYHPT& p : m_ZhuangArray) pts.push_back(m_rectRange.LPtoDP(p.x, p.y));
    dc->Polyline(pts.data(), static_cast<int>(pts.size()));
    dc->SelectObject(old);
    return TRUE;
}

void CDaoHengGraph::vDrawDHPt(CDC* dc, const XYHPT& pile) {
    const CPoint c = m_rectRange.LPtoDP(pile.x, pile.y);
    // A 7×7 square centred on the pile, from c-3 to c+3.
    dc->FillSolidRect(c.x - 3, c.y - 3, 7, 7, kPile);
}

void CDaoHengGraph::vDrawSinglePnt(CDC* dc, const XYHPT& point) {
    const CPoint c = m_rectRange.LPtoDP(point.x, point.y);
    CPen pen(PS_SOLID, 1, kOther);
    CBrush brush(kOther);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // Ellipse excludes the right and bottom edges, so this is a 5×5 dot centred on the point.
    dc->Ellipse(c.x - 2, c.y - 2, c.x + 3, c.y + 3);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CDaoHengGraph::vDrawGL(CDC* dc, const XYHPT& point) {
    const CPoint c = m_rectRange.LPtoDP(point.x, point.y);
    CPen pen(PS_SOLID, 1, kCrossing);
    CPen* old = dc->SelectObject(&pen);
    // LineTo leaves out its end pixel, so ending at +5 makes each stroke reach +4, symmetric with
    // the -4 start.
    dc->MoveTo(c.x - 4, c.y - 4);
    dc->LineTo(c.x + 5, c.y + 5);
    dc->MoveTo(c.x + 4, c.y - 4);
    dc->LineTo(c.x - 5, c.y + 5);
    dc->SelectObject(old);
}

void CDaoHengGraph::vDrawTang(CDC* dc, const XYHPT& point) {
    const CPoint c = m_rectRange.LPtoDP(point.x, point.y);
    CPen pen(PS_SOLID, 1, kPaired);
    CPen* old = dc->SelectObject(&pen);
    const POINT tri[3] = {{c.x, c.y - 4}, {c.x + 4, c.y + 3}, {c.x - 4, c.y + 3}};
    dc->SelectStockObject(NULL_BRUSH);
    dc->Polygon(tri, 3);
    dc->SelectObject(old);
}

void CDaoHengGraph::vDrawRidge(CDC* dc, const XYHPT& point) {
    // A tick across the pile line through the point.
    const CPoint c = m_rectRange.LPtoDP(point.x, point.y);
    // Without two piles, or when the segment projects to one pixel, the direction stays straight
    // up and the tick is horizontal.
    double dx = 0, dy = -1;  // screen direction of the pile segment the point belongs to
    const size_t n = m_ZhuangArray.size();
    if (n >= 2) {
        // Uses the segment that starts at the last pile passed, clamped to the last segment. With
        // three piles: before the first pile, segment 0→1; after the second, 1→2; after the third,
        // still 1→2.
        const size_t back = std::min(m_nDrawPile == 0 ? 0 : m_nDrawPile - 1, n - 2);
        const CPoint a = m_rectRange.LPtoDP(m_ZhuangArray[back].x, m_ZhuangArray[back].y);
        const CPoint b = m_rectRange.LPtoDP(m_ZhuangArray[back + 1].x, m_ZhuangArray[back + 1].y);
        const double len = std::hypot(double(b.x - a.x), double(b.y - a.y));
        if (len > 0) {
            dx = (b.x - a.x) / len;
            dy = (b.y - a.y) / len;
        }
    }
    CPen pen(PS_SOLID, 2, kLinear);
    CPen* old = dc->SelectObject(&pen);
    // The tick runs ±6 pixels along the perpendicular (-dy, dx); a segment pointing right (1,0)
    // gives a vertical tick from c.y+6 to c.y-6.
    dc->MoveTo(c.x + static_cast<int>(std::lround(-dy * 6)), c.y + static_cast<int>(std::lround(dx * 6)));
    dc->LineTo(c.x + static_cast<int>(std::lround(dy * 6)), c.y + static_cast<int>(std::lround(-dx * 6)));
    dc->SelectObject(old);
}

void CDaoHengGraph::vDrawFang(CDC* dc, const XYH& p1, const XYH& p2, const XYH& p3) {
    double x4 = 0, y4 = 0;
    // For corners (0,0), (4,0), (4,3) the fourth is (0,0) + ((4,3) − (4,0)) = (0,3); when the
    // first two corners share x, the fourth is (p3.x, p1.y) instead.
    vCalRect4thPnt(p1, p2, p3, x4, y4);
    // The order p1, p2, p3, p4 walks round the rectangle, so the polygon does not cross itself.
    const POINT pts[4] = {m_rectRange.LPtoDP(p1.x, p1.y), m_rectRange.LPtoDP(p2.x, p2.y),
                          m_rectRange.LPtoDP(p3.x, p3.y), m_rectRange.LPtoDP(x4, y4)};
    CPen pen(PS_SOLID, 1, kHouse);
    CPen* old = dc->SelectObject(&pen);
    dc->SelectStockObject(NULL_BRUSH);
    dc->Polygon(pts, 4);
    dc->SelectObject(old);
}

// Corners join in number order, and Polygon closes corner 5 back to corner 1.
void CDaoHengGraph::vDrawFang_5Pnts(CDC* dc, const XYH corners[5]) {
    POINT pts[5];
    for (int i = 0; i < 5; ++i) pts[i] = m_rectRange.LPtoDP(corners[i].x, corners[i].y);
    CPen pen(PS_SOLID, 1, kHouse);
    CPen* old = dc->SelectObject(&pen);
    dc->SelectStockObject(NULL_BRUSH);
    dc->Polygon(pts, 5);
    dc->SelectObject(old);
}

void CDaoHengGraph::vDrawName(CDC* dc, const XYHPT& point) {
    const CPoint c = m_rectRange.LPtoDP(point.x, point.y);
    CFont font;
    vFont(font, 12, L"Times New Roman");
    CFont* old = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kBlack);
    // Names sit 5 pixels right of the point and 14 pixels above it.
    dc->TextOut(c.x + 5, c.y - 14, point.strName);
    dc->SelectObject(old);
}

void CDaoHengGraph::vDrawTrace(CDC* dc) {
    // A trace of fewer than two points draws nothing.
    if (m_Trace.size() < 2) return;
    std::vector<POINT> pts;
    pts.reserve(m_Trace.size());
    for (const XYH& t : m_Trace) pts.push_back(m_rectRange.LPtoDP(t.x, t.y));
    CPen pen(PS_SOLID, 1, kTrace);
    CPen* old = dc->SelectObject(&pen);
    dc->Polyline(pts.data(), static_cast<int>(pts.size()));
    dc->SelectObject(old);
}

void CDaoHengGraph::vDrawDashLine(CDC* dc, CPoint from, CPoint to, COLORREF colour) {
    CPen pen(PS_DASH, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(from);
    dc->LineTo(to);
    dc->SelectObject(old);
}

void CDaoHengGraph::vDrawGuide(CDC* dc) {
    // Without a current position neither the guide lines nor the position marker are drawn.
    if (!m_pCurPos) return;
    const CPoint c = m_rectRange.LPtoDP(m_pCurPos->x, m_pCurPos->y);
    const CStakeDLOption* option = pGetOption();
    // The guide triangle needs a guidance segment, a forward pile and guide lines on, which is the
    // default without an option: blue forward pile to foot, red foot to position, black forward
    // pile to position.
    if (m_Guidance.bSegment && (!option || option->bGetDisLine1()) && m_pForwardZhuang) {
        const CPoint f = m_rectRange.LPtoDP(m_pForwardZhuang->x, m_pForwardZhuang->y);
        const CPoint foot = m_rectRange.LPtoDP(m_Guidance.foot.x, m_Guidance.foot.y);
        vDrawDashLine(dc, f, foot, RGB(0, 0, 255));
        vDrawDashLine(dc, foot, c, RGB(255, 0, 0));
        vDrawDashLine(dc, f, c, kBlack);
        CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
        CPen* old = dc->SelectObject(&pen);
        dc->SelectStockObject(NULL_BRUSH);
        // A red 7×7 circle centred on the foot point.
        dc->Ellipse(foot.x - 3, foot.y - 3, foot.x + 4, foot.y + 4);
        dc->SelectObject(old);
    }
    vDrawCurPoint(dc, c);
}

void CDaoHengGraph::vDrawTextBlock(CDC* dc) {
    if (m_Guidance.strText.IsEmpty()) return;
    std::vector<CString> lines;
    const CString& text = m_Guidance.strText;
    int start = 0;
    // Splits on CRLF; a trailing CRLF adds no empty last line, while "a\r\n\r\nb" keeps the empty
    // middle line.
    while (start < text.GetLength()) {
        int end = text.Find(L"\r\n", start);
        if (end < 0) end = text.GetLength();
        lines.push_back(text.Mid(start, end - start));
        start = end + 2;
    }
    CFont font;
    vFont(font, 13, L"Tahoma");
    CFont* old = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    CRect client;
    GetClientRect(&client);
    // From the bottom of the window upwards; the state message is the last line.
    int y = client.bottom - 4;
    const CString& state = m_Guidance.strState;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        y -= 15;
        // The test is a substring test, so any non-empty line contained in the state text takes
        // the state colour.
        const bool isState = !state.IsEmpty() && state.Find(*it) >= 0 && !it->IsEmpty();
        dc->SetTextColor(isState ? m_Guidance.crState : kBlack);
        dc->TextOut(4, y, *it);
    }
    dc->SelectObject(old);
}

void CDaoHengGraph::vDrawTip(CDC* dc) {
    if (m_strTip.IsEmpty()) return;
    CFont font;
    vFont(font, 12, L"Tahoma");
    CFont* old = dc->SelectObject(&font);
    CRect box(0, 0, 1000, 1000);
    // DT_CALCRECT only measures the text into box, so the frame can be sized before anything is
    // painted.
    dc->DrawText(m_strTip, &box, DT_CALCRECT);
    CRect client;
    GetClientRect(&client);
    // The tip sits 8 pixels right of and below the click, and is pushed back so its frame stays
    // inside the client's right and bottom edges.
    int x = m_ptTip.x + 8, y = m_ptTip.y + 8;
    if (x + box.Width() + 4 > client.right) x = client.right - box.Width() - 4;
    if (y + box.Height() + 4 > client.bottom) y = client.bottom - box.Height() - 4;
    CRect frame(x, y, x + box.Width() + 4, y + box.Height() + 4);
    dc->FillSolidRect(frame, RGB(255, 255, 225));
    CBrush edge(kBlack);
    dc->FrameRect(frame, &edge);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kBlack);
    CRect inner(frame.left + 2, frame.top + 2, frame.right - 2, frame.bottom - 2);
    dc->DrawText(m_strTip, &inner, DT_LEFT);
    dc->SelectObject(old);
}

// The click is converted to map coordinates; the old tip is cleared first, so a click on nothing
// removes it, and Redraw(FALSE) keeps the zoom.
void CDaoHengGraph::OnRButtonDown(UINT /*flags*/, CPoint pt) {
    double x = 0, y = 0;
    m_rectRange.DPtoLP(pt, x, y);
    CString tip;
    m_strTip.Empty();
    if (bGetTipText(x, y, m_rectRange.dGetScale(), m_rectRange.dGetRotateAngle(), tip)) {
        m_strTip = tip;
        m_ptTip = pt;
    }
    Redraw(FALSE);
}
