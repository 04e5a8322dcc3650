// The map window: the job, the application's polylines and named points, the
// scale label and the compass; and the annotation tools.
#include "kvrtk/views/map_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kvrtk/platform/base/draws.h"
#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/platform/comm/textform.h"
#include "kvrtk/platform/base/plot.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/support.h"
#include "kvrtk/platform/mfc/utf.h"
#include "kvrtk/platform/win/win.h"
#include "geometry/label_space.h"
#include "geometry/line_array_draw.h"
#include "model/point_map_frame.h"
#include "support/language_label.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A point that fails this check (NaN or infinite) gets no dot or name, and the callback below
// passes each point's result to kvPlotBrokenPolyline.
bool Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

void PlotBroken(CDC* dc, const CRectRange& range, const std::vector<XYH>& pts) {
    kvPlotBrokenPolyline(dc, range, static_cast<long long>(pts.size()), [&](long long i, double& x, double& y) {
        x = pts[static_cast<size_t>(i)].x;
        y = pts[static_cast<size_t>(i)].y;
        return Finite(x, y);
    });
}

CString DeleteQuestion() {
    return CString(kvsupport::pszLabel(L"Are you sure to delete the object?", L"确定要删除吗?", L"確定要刪除嗎?"));
}

CString PromptCaption() { return CString(kvsupport::pszLabel(L"Prompt", L"提示", L"提示")); }

// The compass in the top-left corner: its centre and radius, and its box.
constexpr int kCompassX = 22, kCompassY = 22, kCompassRadius = 20;
// The right and bottom edges are one past the circle, because GDI rectangles leave those edges
// out.
constexpr RECT kCompassBox{kCompassX - kCompassRadius, kCompassY - kCompassRadius, kCompassX + kCompassRadius + 1,
                           kCompassY + kCompassRadius + 1};

// A named point's dot (radius 2) and the box of its name.
RECT NamedDot(CPoint q) { return RECT{q.x - 2, q.y - 2, q.x + 3, q.y + 3}; }
// The name's top-left corner sits kLabelLeft pixels left of the point and kNameTop pixels below
// it. The box size is the text extent in the font currently selected into dc.
RECT NamedLabel(CDC* dc, CPoint q, const CString& name) {
    const CSize ext = dc->GetTextExtent(name);
    const int left = q.x - kvrtk::kLabelLeft, top = q.y + kvrtk::kNameTop;
    return RECT{left, top, left + static_cast<int>(ext.cx), top + static_cast<int>(ext.cy)};
}

// Pixels that the map's marks and labels reach beyond their points, in the
// picture's font: the room kept free around the whole extent.
RECT MarksReach(const CMapGraph& map, CDC& dc) {
    // Each side holds how many pixels marks reach past their point in that direction, starting at
    // zero.
    RECT reach{0, 0, 0, 0};
    if (map.m_pDoc && map.m_pDoc->m_pGPSPoints) {
        const kvrtk::PointMarkMargins m = kvrtk::PointMarksReach(*map.m_pDoc->m_pGPSPoints, &dc);
        reach = RECT{m.left, m.top, m.right, m.bottom};
    }
    if (map.m_pDoc && map.m_pDoc->m_pLines) {
        const CLines& lines = *map.m_pDoc->m_pLines;
        for (INT_PTR i = 0; i < lines.GetSize(); ++i) vWidenByLineLabels(*lines.GetAt(i), &dc, reach);
    }
    for (const XYHPT& p : map.m_aNamedPts) {
        if (!Finite(p.x, p.y)) continue;
        // Both boxes are measured around the origin, so the negated left and top give the reach to
        // the left and upward. For example, the dot alone reaches 2 pixels left and up and 3 right
        // and down.
        const RECT dot = NamedDot(CPoint(0, 0)), label = NamedLabel(&dc, CPoint(0, 0), p.strName);
        reach.left = std::max({reach.left, -dot.left, -label.left});
        reach.top = std::max({reach.top, -dot.top, -label.top});
        reach.right = std::max({reach.right, dot.right, label.right});
        reach.bottom = std::max({reach.bottom, dot.bottom, label.bottom});
    }
    // A pixel more on each side: a point on the edge of the fitted extent may
    // round to the pixel beside it.
    if (reach.left || reach.top || reach.right || reach.bottom) {
        ++reach.left;
        ++reach.top;
        ++reach.right;
        ++reach.bottom;
    }
    return reach;
}

}  // namespace

CMapGraph::CMapGraph() = default;

CMapGraph::~CMapGraph() { vDestroyEditor(); }

// The tip window is created as a child of the map before the first invalidate.
BOOL CMapGraph::Create(CWnd* parent, const RECT& rect, UINT id) {
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id)) return FALSE;
    m_TipWnd.Create(this);
    InvalidateCtrl(TRUE);
    return TRUE;
}

BOOL CMapGraph::bGetAllRange() {
    m_rectRange.vSetEmpty();
    int first = 1;
    // The result reflects only the job's extent. The drawing, both lines and the named points
    // widen the range but never change the return value.
    BOOL result = m_pDoc ? m_pDoc->bGetDrawRect(first, &m_rectRange) : FALSE;
    if (m_pDxf && m_pDxf->bHasContent()) {
        stDrawPt lo, hi;
        if (m_pDxf->bGetBorder(lo, hi)) {
            m_rectRange.vModiTheRange(first, lo.x, lo.y);
            m_rectRange.vModiTheRange(first, hi.x, hi.y);
        }
    }
    for (const XYH& p : m_aLineB) m_rectRange.vModiTheRange(first, p.x, p.y);
    for (const XYH& p : m_aLineA) m_rectRange.vModiTheRange(first, p.x, p.y);
    for (const XYHPT& p : m_aNamedPts) m_rectRange.vModiTheRange(first, p.x, p.y);
    // The whole extent is fitted into the client less the room that marks
    // and labels take beyond their points, so that each lies wholly inside
    // the picture; the range is then widened by that room at the same scale.
    CRect client;
    GetClientRect(&client);
    // Labels are measured in m_dcMem, so the font selected there decides how much room is kept.
    const RECT reach = MarksReach(*this, m_dcMem);
    const CRect inner(client.left + reach.left, client.top + reach.top, client.right - reach.right,
                      client.bottom - reach.bottom);
    // If nothing is in range, or the marks leave no room inside the client, the range stays as the
    // raw extent.
    if (!m_rectRange.bIsEmpty() && inner.Width() > 0 && inner.Height() > 0) {
        CRectRange fit = m_rectRange;
        fit.ModiRect(inner);
        // s turns pixels into grid units at the fitted scale. For example, with s = 0.5 and
        // reach.left = 10, the minimum y moves 5 units further west.
        const double s = fit.dGetScale();
        // Grid x is north (up the picture), y east (to the right).
        m_rectRange.vSetRange(fit.dGetMinX() - reach.bottom * s, fit.dGetMinY() - reach.left * s,
                              fit.dGetMaxX() + reach.top * s, fit.dGetMaxY() + reach.right * s);
    }
    // The base call's result is dropped; the caller gets the job's result from above.
    CMyGraph::bGetAllRange();
    return result;
}


void CMapGraph::Redraw(int full) {
    if (!GetSafeHwnd()) return;
    if (full) bGetAllRange();
    CRect client;
    GetClientRect(&client);
    // m_rangeShown is the working copy fitted to the client. Drawing, hit tests and tap
    // conversions all use it, while m_rectRange keeps the extent.
    m_rangeShown = m_rectRange;
    m_rangeShown.ModiRect(client);
    vClearMem();
    CDC* dc = &m_dcMem;
    // One label room for the frame: the compass corner and the named points'
    // names (the application's targets) first, then the chosen point's
    // labels, then the job's point labels and the lines' names and stations
    // where they have room.
    CLabelSpace labels(client);
    // m_drawn is rebuilt on every redraw, so boxes from an earlier picture never carry over.
    m_drawn = DrawnBoxes();
    m_drawn.compass = kCompassBox;
    labels.vReserve(kCompassBox);
    // The compass box comes before this index, so it is left out of the label list stored at the
    // end.
    const size_t firstLabel = labels.Boxes().size();
    for (const XYHPT& p : m_aNamedPts) {
        if (!Finite(p.x, p.y) || !m_rangeShown.InRange(p.x, p.y)) continue;
        labels.vReserve(NamedLabel(dc, m_rangeShown.LPtoDP(p.x, p.y), p.strName));
    }
    if (m_pDoc) {
        // The job as CRTKDoc::Draw draws it (points, lines, background
        // drawing), with the lines' labels in the same label room.
        {
            // The frame sits in its own block, so it lives only across the points' Draw call and
            // is gone before the lines are drawn.
            kvrtk::CPointMapFrame frame(labels, &m_drawn.marks, m_strChosenPt);
            if (m_pDoc->m_pGPSPoints) m_pDoc->m_pGPSPoints->Draw(dc, &m_rangeShown, &client);
        }
        if (m_pDoc->m_pLines)
            for (INT_PTR i = 0; i < m_pDoc->m_pLines->GetSize(); ++i)
                vDrawLineAmong(*m_pDoc->m_pLines->GetAt(i), dc, m_rangeShown, labels);
        if (m_pDoc->m_pDraws) m_pDoc->m_pDraws->Draw(dc, &m_rangeShown, &client);
    }
    {
        CPen red(PS_SOLID, 1, kRed);
        CPen* old = dc->SelectObject(&red);
        // Line A is drawn in red before the DXF drawing and the named points, which are drawn over
        // it.
        PlotBroken(dc, m_rangeShown, m_aLineA);
        dc->SelectObject(old);
    }
    if (m_pDxf) m_pDxf->drwPlot(dc, &m_rangeShown);
    {
        CPen pen(PS_SOLID, 1, kBlack);
        CBrush fill(kBlack);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&fill);
        int mode = dc->SetBkMode(TRANSPARENT);
        COLORREF text = dc->SetTextColor(kBlack);
        for (const XYHPT& p : m_aNamedPts) {
            if (!Finite(p.x, p.y) || !m_rangeShown.InRange(p.x, p.y)) continue;
            CPoint q = m_rangeShown.LPtoDP(p.x, p.y);
            dc->Ellipse(NamedDot(q));
            // The dots are recorded among the point marks; their names were reserved earlier.
            m_drawn.marks.push_back(NamedDot(q));
            dc->TextOut(q.x - kvrtk::kLabelLeft, q.y + kvrtk::kNameTop, p.strName);
        }
        dc->SetTextColor(text);
        dc->SetBkMode(mode);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    }
    // Every label written: the reserved ones, then those the points placed.
    m_drawn.labels.assign(labels.Boxes().begin() + static_cast<std::ptrdiff_t>(firstLabel), labels.Boxes().end());
    vDrawScaleText(dc, &m_rangeShown, client);
    DrawCompass(dc, kCompassX, kCompassY, kCompassRadius, 0.0, 0.0, -1.0, -1.0);
    // Line B and its end point are drawn last, over everything else.
    vDrawPoint();
    PasteBmp(nullptr);
}

void CMapGraph::PasteBmp(CDC* dc) { CMyGraph::PasteBmp(dc); }

void CMapGraph::vDrawPoint() {
    CDC* dc = &m_dcMem;
    CPen blue(PS_SOLID, 1, kBlue);
    CPen* old = dc->SelectObject(&blue);
    PlotBroken(dc, m_rangeShown, m_aLineB);
    dc->SelectObject(old);
    // The last point of line B gets a 2×2 blue square that marks the current end.
    if (!m_aLineB.empty()) {
        const XYH& last = m_aLineB.back();
        if (Finite(last.x, last.y) && m_rangeShown.InRange(last.x, last.y)) {
            CPoint p = m_rangeShown.LPtoDP(last.x, last.y);
            dc->FillSolidRect(CRect(p.x, p.y, p.x + 2, p.y + 2), kBlue);
        }
    }
}

// Draws onto the existing picture without a redraw, so the square lasts only until the next Redraw
// clears the memory.
void CMapGraph::vDrawPoint(const XYH& position) {
    if (!Finite(position.x, position.y) || !m_rangeShown.InRange(position.x, position.y)) return;
    CPoint p = m_rangeShown.LPtoDP(position.x, position.y);
    m_dcMem.FillSolidRect(CRect(p.x, p.y, p.x + 2, p.y + 2), kBlue);
    PasteBmp(nullptr);
}

void CMapGraph::vNotifyOwner(UINT message) {
    // SendMessage returns only after the owner has handled the message.
    if (CWnd* owner = GetOwner()) owner->SendMessage(message, 0, 0);
}

void CMapGraph::vShowTipWnd(CPoint pt) {
    double x, y;
    m_rangeShown.DPtoLP(pt, x, y);
    CString text, first, second;
    text.Format(L"x = %.3f\r\ny = %.3f", x, y);
    first.Format(L"x = %.3f\r\n", x);
    second.Format(L"y = %.3f", y);
    CFont font;
    // Widths are measured with the tip's own font: the wider of the two lines plus 8 pixels. The
    // old font is restored before this font object is destroyed at the end of the method.
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    CFont* old = m_dcMem.SelectObject(&font);
    int width = std::max(m_dcMem.GetTextExtent(first).cx, m_dcMem.GetTextExtent(second).cx) + 8;
    if (old) m_dcMem.SelectObject(old);
    m_TipWnd.vShowTip(pt, text, width);
}

// ---- tools

CShpPoint* CMapGraph::pDrawingPolyline() const {
    // Only the job drawing's last shape can count as the polyline being drawn, and only if its
    // type is polyline.
    if (!m_pDoc || !m_pDoc->m_pDraws || m_pDoc->m_pDraws->GetSize() == 0) return nullptr;
    CDrawShape* last = m_pDoc->m_pDraws->pGetDrawShape(m_pDoc->m_pDraws->GetSize() - 1);
    return last && last->nGetType() == CDrawShape::typePolyline ? static_cast<CShpPoint*>(last) : nullptr;
}

void CMapGraph::vDrawBand(CPoint a, CPoint b) {
    CPen pen(PS_SOLID, 1, kBlack);
    CPen* old = m_dcMem.SelectObject(&pen);
    // R2_NOT inverts each pixel, so drawing the same band twice leaves the picture as it was.
    // Every erase of the band below depends on this pairing.
    int rop = m_dcMem.SetROP2(R2_NOT);
    m_dcMem.MoveTo(a);
    m_dcMem.LineTo(b);
    m_dcMem.SetROP2(rop);
    m_dcMem.SelectObject(old);
}

void CMapGraph::vDeleteAt(CPoint pt) {
    if (!m_pDoc || !m_pDoc->m_pDraws) return;
    CDraws* draws = m_pDoc->m_pDraws;
    INT_PTR hit = draws->nHitShape(&m_dcMem, pt, m_rangeShown);
    if (hit < 0) return;
    // Only the first shape under the tap is offered; the walk ends either way.
    if (MessageBox(GetSafeHwnd(), DeleteQuestion(), PromptCaption(), MB_OKCANCEL) != IDOK) return;
    if (draws->bRemoveAt(hit)) {
        m_pDoc->SetModifiedFlag(TRUE);
        // FALSE keeps the current range, so the view does not refit after a deletion.
        Redraw(FALSE);
    }
}

void CMapGraph::vAddPointAt(CPoint pt) {
    double x, y;
    m_rangeShown.DPtoLP(pt, x, y);
    // The circle is drawn at once in the shape's colour, before the shape is added. If bAddOneDraw
    // fails, the shape is freed but the circle stays on screen until the next redraw.
    auto shape = std::make_unique<CDrawPoint>(CString(), stDrawPt{x, y, 0.0}, CDrawPoint::symCircle);
    CPen pen(PS_SOLID, 1, shape->m_color);
    CPen* oldPen = m_dcMem.SelectObject(&pen);
    CGdiObject* oldBrush = m_dcMem.SelectStockObject(NULL_BRUSH);
    m_dcMem.Ellipse(pt.x - 3, pt.y - 3, pt.x + 4, pt.y + 4);
    m_dcMem.SelectObject(oldPen);
    m_dcMem.SelectObject(oldBrush);
    PasteBmp(nullptr);
    if (m_pDoc && m_pDoc->m_pDraws && m_pDoc->m_pDraws->bAddOneDraw(shape.get())) {
        // Ownership passes to the drawing list only when the add succeeds.
        shape.release();
        m_pDoc->SetModifiedFlag(TRUE);
    }
}

void CMapGraph::vPolylineAt(CPoint pt) {
    CShpPoint* shape = pDrawingPolyline();
    // Nothing happens unless the last shape is a polyline. Getting a shape also means m_pDoc is
    // set, which the call below relies on.
    if (!shape) return;
    double x, y;
    m_rangeShown.DPtoLP(pt, x, y);
    // Every tap adds a vertex, the first one included.
    shape->vAddPt(stDrawPt{x, y, 0.0});
    m_pDoc->SetModifiedFlag(TRUE);
    // The first tap only starts a band anchored at the tap; no segment is drawn yet.
    if (!shape->m_bDrawing) {
        shape->m_bDrawing = TRUE;
        shape->m_ptAnchor = pt;
        shape->m_ptMove = pt;
        return;
    }
    // Each later tap erases the rubber band, draws the fixed segment from the anchor to the tap,
    // and makes the tap the new anchor.
    vDrawBand(shape->m_ptAnchor, shape->m_ptMove);  // erase the band
    CPen pen(PS_SOLID, std::max(1, shape->m_nWidth), shape->m_color);
    CPen* old = m_dcMem.SelectObject(&pen);
    m_dcMem.MoveTo(shape->m_ptAnchor);
    m_dcMem.LineTo(pt);
    m_dcMem.SelectObject(old);
    shape->m_ptAnchor = pt;
    shape->m_ptMove = pt;
    PasteBmp(nullptr);
}

void CMapGraph::vEndPolyline() {
    if (m_nToolMode != modePolyline) return;
    if (CShpPoint* shape = pDrawingPolyline(); shape && shape->m_bDrawing) {
        vDrawBand(shape->m_ptAnchor, shape->m_ptMove);
        shape->m_bDrawing = FALSE;
        PasteBmp(nullptr);
    }
    // Double-clicking or right-clicking in polyline mode always ends it and returns to modeNotify.
    m_nToolMode = modeNotify;
}

void CMapGraph::vDestroyEditor() {
    if (!m_pEdit) return;
    // The window is destroyed before the object is deleted.
    m_pEdit->DestroyWindow();
    delete m_pEdit;
    m_pEdit = nullptr;
}

void CMapGraph::vTextAt(CPoint pt) {
    // The editor is created hidden once and reused after that.
    if (!m_pEdit) {
        m_pEdit = new CEdit();
        m_pEdit->Create(WS_CHILD, CRect(0, 0, 80, 20), this, 0);
        m_pEdit->ShowWindow(SW_HIDE);
    }
    // A tap while the editor is hidden places an empty editor at the tap. The next tap, with the
    // editor showing, commits its text.
    if (!m_pEdit->IsWindowVisible()) {
        m_pEdit->SetWindowText(CString());
        m_pEdit->MoveWindow(pt.x, pt.y, 80, 20);
        m_pEdit->ShowWindow(SW_SHOW);
        return;
    }
    CString text = m_pEdit->strGetWindowText();
    // Empty text adds nothing; the editor is just hidden again.
    if (!text.IsEmpty()) {
        CRect where;
        m_pEdit->GetWindowRect(&where);
        double x, y;
        // The text is anchored at the editor's top-left corner, not at the second tap.
        m_rangeShown.DPtoLP(where.TopLeft(), x, y);
        auto shape = std::make_unique<CDrawText>(text, stDrawPt{x, y, 0.0});
        if (m_pDoc && m_pDoc->m_pDraws && m_pDoc->m_pDraws->bAddOneDraw(shape.get())) {
            shape.release();
            m_pDoc->SetModifiedFlag(TRUE);
        }
        Redraw(FALSE);
    }
    m_pEdit->ShowWindow(SW_HIDE);
}

// ---- mouse

void CMapGraph::OnLButtonDown(UINT flags, CPoint pt) {
    // Any tap in another mode destroys the editor, which drops text that was not yet committed.
    if (m_nToolMode != modeText) vDestroyEditor();
    switch (m_nToolMode) {
        case modeNotify: vNotifyOwner(kMsgTap); break;
        case modeCoord: vShowTipWnd(pt); break;
        case modeDelete: vDeleteAt(pt); break;
        case modePoint: vAddPointAt(pt); break;
        case modePolyline: vPolylineAt(pt); break;
        case modeText: vTextAt(pt); break;
        default: break;
    }
    // The base handler runs after the tool in every mode.
    CMyGraph::OnLButtonDown(flags, pt);
}

void CMapGraph::OnLButtonUp(UINT flags, CPoint pt) {
    // The coordinate tip shows only while the button is held in coordinate mode.
    if (m_nToolMode == modeCoord) m_TipWnd.vHideTip();
    CMyGraph::OnLButtonUp(flags, pt);
}

void CMapGraph::OnMouseMove(UINT flags, CPoint pt) {
    // The owner is told of every move, whatever the mode.
    vNotifyOwner(kMsgMove);
    if (m_nToolMode == modePolyline) {
        if (CShpPoint* shape = pDrawingPolyline(); shape && shape->m_bDrawing) {
            // Erases the band at its old end, then draws it again to the pointer.
            vDrawBand(shape->m_ptAnchor, shape->m_ptMove);
            shape->m_ptMove = pt;
            vDrawBand(shape->m_ptAnchor, shape->m_ptMove);
            PasteBmp(nullptr);
            return;  // no panning while a polyline is being drawn
        }
    }
    CMyGraph::OnMouseMove(flags, pt);
}

void CMapGraph::OnLButtonDblClk(UINT flags, CPoint pt) {
    vEndPolyline();
    CMyGraph::OnLButtonDblClk(flags, pt);
}

void CMapGraph::OnRButtonDown(UINT flags, CPoint pt) {
    vEndPolyline();
    CMyGraph::OnRButtonDown(flags, pt);
}

// ---- named points

namespace {

// The text without the given characters on either side.
std::wstring Trimmed(const std::wstring& text, const wchar_t* blanks) {
    // Gives an empty string if the text is all blanks. For example, "  a b " with blank " " gives
    // "a b".
    const size_t a = text.find_first_not_of(blanks);
    if (a == std::wstring::npos) return std::wstring();
    return text.substr(a, text.find_last_not_of(blanks) - a + 1);
}

// A coordinate field: a decimal number (exponent allowed) with nothing but
// blanks around it.
bool bCoordinate(const std::wstring& field, double& value) {
    const std::wstring t = Trimmed(field, L" \t");
    std::string ascii;
    for (wchar_t c : t) {
        // Any character outside ASCII rejects the field before it is parsed.
        if (c <= 0 || c >= 0x80) return false;
        ascii.push_back(static_cast<char>(c));
    }
    return kvcomm::ParseDecimal(ascii, value, true);
}

}  // namespace

BOOL CMapGraph::vReadXYHPTArray(const std::string& path, std::vector<XYHPT>& points) {
    CStdioFileCe file;
    // If the file cannot be opened, points is left unchanged.
    if (!file.Open(CString::FromUtf8(path), "rt")) return FALSE;
    std::vector<XYHPT> read;
    CString text;
    while (file.ReadString(text)) {
        const std::wstring line = Trimmed(text.str(), L" \t\r\n");
        if (line.empty()) continue;
        std::vector<std::wstring> fields;
        size_t start = 0;
        // Splits on every comma and keeps empty fields, so "a,,b" gives three fields.
        for (size_t comma; (comma = line.find(L',', start)) != std::wstring::npos; start = comma + 1)
            fields.push_back(line.substr(start, comma - start));
        fields.push_back(line.substr(start));
        // With five fields the second one is dropped. Four fields are read as name, x, y, h; with
        // six or more, fields 1 to 3 are the coordinates and the rest are ignored.
        if (fields.size() == 5) fields.erase(fields.begin() + 1);  // name, code, x, y, h
        if (fields.size() < 4) continue;
        double v[3];
        bool ok = true;
        for (int i = 0; ok && i < 3; ++i) ok = bCoordinate(fields[static_cast<size_t>(i) + 1], v[i]);
        // A line with any bad coordinate is skipped as a whole.
        if (!ok) continue;
        read.emplace_back(CString(Trimmed(fields[0], L" \t").c_str()), v[0], v[1], v[2]);
    }
    // points is replaced only after the whole file is read. A file with no valid lines gives an
    // empty list and TRUE.
    points = std::move(read);
    return TRUE;
}
