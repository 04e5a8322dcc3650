// CStakeGraph: guidance for line designs, road points and quake lines.
#include "kvrtk/stakeout/stake_graph.h"

#include <cmath>

#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/support.h"
#include "win/win.h"

namespace {

// Moves below 5 mm are the receiver standing still: no redraw, no beep.
constexpr double kStandStill = 0.005;
// The heading needs half a metre of travel so that noise cannot turn the view.
constexpr double kHeadingStep = 0.5;
constexpr double kCloseView = 3.0;
constexpr double kMetresPerPixel = 0.04;

}  // namespace

CStakeGraph::CStakeGraph() : m_LastPt(0, 0, 0), m_AnchorPt(0, 0, 0), m_ObjPt(0, 0, 0) {}

CStakeGraph::~CStakeGraph() = default;

BOOL CStakeGraph::Create(const RECT& client) {
    CRect rc(client);
    if (rc.IsRectEmpty()) return FALSE;
    m_rcClient = CRect(0, 0, rc.Width(), rc.Height());
    m_bCreated = TRUE;
    return TRUE;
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
    if (!m_bHasAnchor) {
        m_AnchorPt = pos;
        m_bHasAnchor = true;
    } else if (std::hypot(pos.x - m_AnchorPt.x, pos.y - m_AnchorPt.y) >= kHeadingStep) {
        m_dDirect = dNormalAngle2Pi(std::atan2(pos.y - m_AnchorPt.y, pos.x - m_AnchorPt.x));
        m_AnchorPt = pos;
    }

    const double dx = m_ObjPt.x - pos.x, dy = m_ObjPt.y - pos.y;
    m_dDis = std::hypot(dx, dy);
    m_dAzi = std::atan2(dy, dx);
    m_dAzi2 = m_dAzi;

    m_LastPt = pos;
    m_bHasLast = true;
    if (m_dDis <= m_Option.m_dTolerance) MessageBeep(0);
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

double CStakeGraph::dTargetBearing() const { return dNormalAngle2Pi(m_dAzi - m_dDirect); }

void CStakeGraph::Redraw() {
    if (!m_bCreated) return;
    m_bCloseView = m_dDis <= kCloseView ? TRUE : FALSE;
    XYH centre = m_LastPt;
    if (m_bCloseView && m_Option.bAimCenter() && !(m_pRoadPt && m_pRoadPt->m_uMode == 0)) centre = m_ObjPt;
    m_Range.vModiTheRange(centre, m_rcClient, kMetresPerPixel);
    // The viewing window turns with the heading about the position, which
    // turns the picture by -heading: the direction of travel points up.
    m_Range.vRotateAngle(m_dDirect, m_LastPt.x, m_LastPt.y);
}
