// CStakeGraph: guidance for line designs, road points and quake lines.
#include "kvrtk/stakeout/stake_graph.h"

#include <cmath>

#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/support.h"
#include "stakeout/stake_drawing.h"
#include "kvrtk/platform/win/win.h"

namespace {

// Moves below 5 mm are the receiver standing still: no redraw, no beep.
constexpr double kStandStill = 0.005;
constexpr double kCloseView = 3.0;
constexpr double kMetresPerPixel = 0.04;

}  // namespace

CStakeGraph::CStakeGraph() : m_LastPt(0, 0, 0), m_ObjPt(0, 0, 0) {}

CStakeGraph::~CStakeGraph() = default;

BOOL CStakeGraph::Create(CWnd* parent, const RECT& rect, UINT id) {
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id)) return FALSE;
    InvalidateCtrl();
    return TRUE;
}

void CStakeGraph::InvalidateCtrl() {
    CRect rc;
    GetClientRect(&rc);
    m_dcMem.DeleteDC();
    m_dcMem.CreateCompatibleDC(nullptr);
    m_bmpMem.DeleteObject();
    if (m_bmpMem.CreateBitmap(rc.Width(), rc.Height())) m_dcMem.SelectObject(&m_bmpMem);
    Redraw();
    Invalidate();
}

void CStakeGraph::PasteBmp(CDC* dc) { vCopyPicture(m_dcMem, dc); }

void CStakeGraph::OnPaint() {
    CPaintDC dc(this);
    PasteBmp(&dc);
}

BOOL CStakeGraph::bProcessGPSPT(XYH pos) {
    if (!bIsFinitePos(pos)) return FALSE;
    if (m_bHasLast && std::hypot(pos.x - m_LastPt.x, pos.y - m_LastPt.y) < kStandStill) return FALSE;

    vProcressLineGPSPT(pos);
    vProcressRoadGPSPT(pos);
    vProcressQuakeGPSPT(pos);
    vProcressRefLineGPSPT(pos);

    // The first fix only anchors the heading: a heading from an arbitrary
    // origin would point the view anywhere.
    m_Heading.vAddFix(pos);
    m_Heading.bUpdate(m_dDirect);

    KvStakeGuidance guidance = StakeGuidanceTo(pos, m_ObjPt);
    m_dDis = guidance.distance;
    m_dAzi = guidance.azimuth;
    m_dAzi2 = m_dAzi;

    m_LastPt = pos;
    m_bHasLast = true;
    if (m_dDis <= m_Option.m_dTolerance) MessageBeep(0);
    if (m_pdRefStation) guidance.hasStation = true, guidance.station = *m_pdRefStation, guidance.offset = *m_pdRefOffset;
    guidance.hasHeading = m_Heading.bHasHeading();
    guidance.heading = m_dDirect;
    guidance.bearing = dTargetBearing();
    m_Guidance = guidance;
    Redraw();
    return TRUE;
}

void CStakeGraph::vProcressLineGPSPT(XYH pos) {
    if (!m_pLine || !m_pLinePar) return;
    XYH design;
    if (bStakeLineDesignPoint(*m_pLine, *m_pLinePar, pos, design)) m_ObjPt = design;
}

void CStakeGraph::vProcressRoadGPSPT(XYH) {}

void CStakeGraph::vProcressQuakeGPSPT(XYH pos) {
    if (!m_pQuakeLine || !bLineHasDirection(*m_pQuakeLine)) return;
    double station = 0, offset = 0, dh = 0;
    m_pQuakeLine->FS(pos.x, pos.y, pos.h, &station, &offset, &dh);
    double x = 0, y = 0, h = 0;
    m_pQuakeLine->ZS(station, 0, 0, &x, &y, &h);
    m_ObjPt = XYH(x, y, h);
}

void CStakeGraph::vProcressRefLineGPSPT(XYH pos) {
    if (!m_pRefLine || !bLineHasDirection(*m_pRefLine)) return;
    if (!m_pRefFoot) {
        m_pRefFoot = std::make_unique<XYH>(0, 0, 0);
        m_pdRefStation = std::make_unique<double>(0.0);
        m_pdRefOffset = std::make_unique<double>(0.0);
        m_pdObjStation = std::make_unique<double>(0.0);
    }
    double dh = 0, offset = 0;
    m_pRefLine->FS(pos.x, pos.y, pos.h, m_pdRefStation.get(), m_pdRefOffset.get(), &dh);
    double x = 0, y = 0, h = 0;
    m_pRefLine->ZS(*m_pdRefStation, 0, 0, &x, &y, &h);
    *m_pRefFoot = XYH(x, y, h);
    m_pRefLine->FS(m_ObjPt.x, m_ObjPt.y, m_ObjPt.h, m_pdObjStation.get(), &offset, &dh);
}

double CStakeGraph::dViewAngle() const { return dNormalAngle2Pi(-m_dDirect); }

double CStakeGraph::dTargetBearing() const { return ::dTargetBearing(m_dAzi, m_dDirect); }

namespace {

CPoint Polar(int x, int y, double r, double a) {
    return CPoint(x + static_cast<int>(std::lround(r * std::sin(a))), y - static_cast<int>(std::lround(r * std::cos(a))));
}

void vCircle(CDC* dc, CPoint c, int r) { dc->Ellipse(c.x - r, c.y - r, c.x + r + 1, c.y + r + 1); }

}  // namespace

void CStakeGraph::Redraw() {
    if (!GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    CDC* dc = &m_dcMem;
    dc->FillSolidRect(rc, RGB(255, 255, 255));
    m_bCloseView = m_dDis <= kCloseView ? TRUE : FALSE;
    m_Guidance.closeRange = m_bCloseView != 0;
    XYH centre = m_LastPt;
    if (m_bCloseView && m_Option.bAimCenter() && !(m_pRoadPt && m_pRoadPt->m_uMode == 0)) centre = m_ObjPt;
    m_Range.vModiTheRange(centre, rc, kMetresPerPixel);
    // The viewing window turns with the heading about the position, which
    // turns the picture by -heading: the direction of travel points up.
    m_Range.vRotateAngle(m_dDirect, m_LastPt.x, m_LastPt.y);
    const double view = dViewAngle();
    DrawCompass(dc, 22, 22, 20, view);

    CPen black(PS_SOLID, 1, kStakeBlack);
    CPen* oldPen = dc->SelectObject(&black);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    if (m_bCloseView) {
        const CPoint t = m_Range.LPtoDP(m_ObjPt.x, m_ObjPt.y);
        const bool inRange = m_Range.InRange(m_ObjPt.x, m_ObjPt.y) != FALSE;
        bool circles = false;
        if (m_pRoadPt) {
            circles = m_pRoadPt->m_uMode != 0;
            if (inRange && (m_pRoadPt->m_uMode == 1 || m_pRoadPt->m_uMode == 2)) {
                // The road direction as the picture shows it.
                const double road = m_dRoadDir + view;
                dc->MoveTo(t);
                dc->LineTo(Polar(t.x, t.y, 20, road));
                if (m_pRoadPt->m_uMode == 2) {
                    CPen green(PS_SOLID, 1, kStakeGreen);
                    dc->SelectObject(&green);
                    const double side = m_pRoadPt->m_dValue2 > 0 ? road + 3.14159265358979323846 / 2
                                                                 : road - 3.14159265358979323846 / 2;
                    dc->MoveTo(t);
                    dc->LineTo(Polar(t.x, t.y, 25, side));
                    dc->SelectObject(&black);
                }
            }
        } else if (m_pLinePar) {
            circles = m_pLinePar->m_uMode != 0;
        } else {
            circles = true;
        }
        if (inRange && circles) {
            vCircle(dc, t, 9);
            vCircle(dc, t, 5);
        }
        if (inRange && !m_pLinePar && !m_pQuakeLine && !m_strObjName.IsEmpty()) {
            CRect box(t.x - 60, t.y + 12, t.x + 60, t.y + 32);
            dc->SetBkMode(TRANSPARENT);
            dc->DrawText(m_strObjName, box, DT_CENTER | DT_TOP | DT_SINGLELINE);
        }
        const CPoint p = m_Range.LPtoDP(m_LastPt.x, m_LastPt.y);
        dc->MoveTo(p.x - 9, p.y);
        dc->LineTo(p.x + 10, p.y);
        dc->MoveTo(p.x, p.y - 9);
        dc->LineTo(p.x, p.y + 10);
    } else {
        DrawObjDir(dc, rc.Width() / 2, rc.Height() / 2, 50, dTargetBearing());
        CString text;
        text.Format(L"%.3fm", m_dDis);
        vDrawStakeText(dc, rc.left + 50, rc.bottom - 20, text);
    }
    if (!m_strObjName.IsEmpty()) {
        const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(rc.left + 41, rc.top + 6, m_strObjName);
        dc->SetTextAlign(oldAlign);
    }
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    vDrawLine(m_Range, m_Range, rc);
    vDrawQuakeLine(m_Range, m_Range, rc);
    PasteBmp(nullptr);
}

void CStakeGraph::DrawCompass(CDC* dc, int x, int y, int radius, double angle) {
    CPen rim(PS_SOLID, 1, kStakeBlack), red(PS_SOLID, 2, kStakeRed);
    CPen* old = dc->SelectObject(&rim);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Ellipse(x - radius, y - radius, x + radius + 1, y + radius + 1);
    for (int k = 0; k < 4; ++k) {
        dc->MoveTo(Polar(x, y, radius - 4, angle + k * 3.14159265358979323846 / 2));
        dc->LineTo(Polar(x, y, radius, angle + k * 3.14159265358979323846 / 2));
    }
    dc->SelectObject(&red);  // north
    dc->MoveTo(x, y);
    dc->LineTo(Polar(x, y, radius - 3, angle));
    dc->SelectObject(oldBrush);
    dc->SelectObject(old);
}

void CStakeGraph::DrawObjDir(CDC* dc, int x, int y, int radius, double angle) {
    CPen rim(PS_SOLID, 1, kStakeBlack), arrow(PS_SOLID, 3, kStakeRed);
    CPen* old = dc->SelectObject(&rim);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Ellipse(x - radius, y - radius, x + radius + 1, y + radius + 1);
    dc->SelectObject(&arrow);
    const CPoint tip = Polar(x, y, radius - 4, angle);
    dc->MoveTo(x, y);
    dc->LineTo(tip);
    dc->MoveTo(tip);
    dc->LineTo(Polar(tip.x, tip.y, 12, angle + 3.14159265358979323846 - 0.45));
    dc->MoveTo(tip);
    dc->LineTo(Polar(tip.x, tip.y, 12, angle + 3.14159265358979323846 + 0.45));
    dc->SelectObject(oldBrush);
    dc->SelectObject(old);
}

void CStakeGraph::DrawRoadDir(CDC* dc, int x, int y, int radius, double angle) {
    CPen pen(PS_SOLID, 2, kStakeBlack);
    CPen* old = dc->SelectObject(&pen);
    const CPoint tip = Polar(x, y, radius, angle);
    dc->MoveTo(x, y);
    dc->LineTo(tip);
    dc->MoveTo(tip);
    dc->LineTo(Polar(tip.x, tip.y, radius / 3 + 1, angle + 3.14159265358979323846 - 0.5));
    dc->SelectObject(old);
}

void CStakeGraph::vDrawLine(const CRectRange& range, const CRectRange&, const CRect& client) {
    if (!m_pLine) return;
    CRect rc(client);
    m_pLine->Draw(const_cast<CRectRange*>(&range), &m_dcMem, &rc, 0, FALSE);
}

void CStakeGraph::vDrawQuakeLine(const CRectRange& range, const CRectRange&, const CRect& client) {
    if (!m_pQuakeLine) return;
    CDC* dc = &m_dcMem;
    CRect rc(client);
    m_pQuakeLine->Draw(const_cast<CRectRange*>(&range), dc, &rc, 0, FALSE);
    const CQuakLine* quake = dynamic_cast<const CQuakLine*>(m_pQuakeLine);
    if (!quake) return;
    CPen blue(PS_SOLID, 2, kStakeBlue);
    CPen* old = dc->SelectObject(&blue);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->SetBkMode(TRANSPARENT);
    for (INT_PTR i = 0; i < quake->m_PtArray.GetSize(); ++i) {
        const XYHPT& p = quake->m_PtArray[i];
        if (!range.InRange(p.x, p.y)) continue;
        const CPoint c = range.LPtoDP(p.x, p.y);
        vCircle(dc, c, 3);
        CRect box(c.x - 60, c.y + 5, c.x + 60, c.y + 25);
        dc->DrawText(p.strName, box, DT_CENTER | DT_TOP | DT_SINGLELINE);
    }
    dc->SelectObject(oldBrush);
    dc->SelectObject(old);
}
