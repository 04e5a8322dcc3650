// CStakeRefLineGraph: guidance onto the line through two points of the job.
#include "kvrtk/stakeout/stake_ref_line_graph.h"

#include <cmath>

#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/support.h"
#include "stakeout/stake_drawing.h"

namespace {

// A reference line is walked across rather than along: only steps of 10 cm
// and more count as movement.
constexpr double kMoveStep = 0.1;
constexpr double kSamePoint = 0.005;

}  // namespace

CStakeRefLineGraph::CStakeRefLineGraph() : m_ObjPt(0, 0, 0) { m_RefLine.vSetLineType(CLineArray::kTwoPoint); }

CStakeRefLineGraph::~CStakeRefLineGraph() = default;

const CStakeLineOption& CStakeRefLineGraph::Option() const {
    static const CStakeLineOption defaults;
    return m_pOption ? *m_pOption : defaults;
}

BOOL CStakeRefLineGraph::bSetRefPoints(CPointArray* first, CPointArray* second) {
    if (!first || !second) return FALSE;
    const XYH a = first->m_GPSPoint.XYHGet(), b = second->m_GPSPoint.XYHGet();
    if (!bIsFinitePos(a) || !bIsFinitePos(b) || std::hypot(b.x - a.x, b.y - a.y) < kSamePoint) return FALSE;
    m_pPt1 = first;
    m_pPt2 = second;
    m_RefLine.vSetLineType(CLineArray::kTwoPoint);
    m_RefLine.m_StartPt.m_strName = first->m_strName;
    m_RefLine.m_StartPt.m_GPSPoint.XYHSet(a);
    m_RefLine.pGetEndPt()->m_strName = second->m_strName;
    m_RefLine.pGetEndPt()->m_GPSPoint.XYHSet(b);
    m_RefLine.bGetDisAndAngle(nullptr, &m_dLineAngle, nullptr);
    return TRUE;
}

BOOL CStakeRefLineGraph::bProcessGPSPT(XYH pos) {
    if (!bIsFinitePos(pos)) return FALSE;
    vTakePosition(m_pCurPt, m_pPrePt, pos);
    double station = 0, offset = 0, dh = 0;
    if (!bLineHasDirection(m_RefLine)) return FALSE;
    m_RefLine.FS(pos.x, pos.y, pos.h, &station, &offset, &dh);
    double x = 0, y = 0, h = 0;
    m_RefLine.ZS(station, 0, 0, &x, &y, &h);
    m_ObjPt = XYH(x, y, h);

    const double dx = m_ObjPt.x - pos.x, dy = m_ObjPt.y - pos.y;
    m_dDis = std::hypot(dx, dy);
    m_dAzi = std::atan2(dy, dx);

    if (m_pPrePt) {
        const double sx = pos.x - m_pPrePt->x, sy = pos.y - m_pPrePt->y;
        if (std::hypot(sx, sy) >= kMoveStep) {
            if (Option().bDisRefTrace()) m_Trace.Add(pos);
            double heading = std::atan2(sy, sx);
            if (!Option().bIsRefNorth()) heading -= m_dLineAngle;
            m_dDirect = dNormalAngle2Pi(heading);
        }
    }
    Redraw(FALSE);
    return TRUE;
}

BOOL CStakeRefLineGraph::bGetAllRange() {
    if (!m_pPt1 || !m_pPt2) return FALSE;
    CRectRange range;
    int first = 1;
    range.vModiTheRange(first, m_pPt1->m_GPSPoint.XYHGet());
    range.vModiTheRange(first, m_pPt2->m_GPSPoint.XYHGet());
    for (INT_PTR i = 0; i < m_Trace.GetSize(); ++i) range.vModiTheRange(first, m_Trace[i].x, m_Trace[i].y);
    m_rectRange = range;
    return CMyGraph::bGetAllRange();
}

double CStakeRefLineGraph::dGetRotation() const {
    return Option().bIsRefNorth() ? 0.0 : dNormalAngle2Pi(m_dLineAngle);
}

double CStakeRefLineGraph::dTargetBearing() const {
    return m_dDirect == -1.0 ? -1.0 : dNormalAngle2Pi(m_dAzi - m_dDirect);
}

void CStakeRefLineGraph::Redraw(int fullRange) {
    if (!GetSafeHwnd()) return;
    if (fullRange) bGetAllRange();
    CRect rc;
    GetClientRect(&rc);
    vClearMem();
    CDC* dc = &m_dcMem;
    if (m_byFirstDraw) {
        m_byFirstDraw = 0;
        m_byRestore = 1;
        m_SaveRange = m_rectRange;
    }
    if (m_byRestore) {
        m_byRestore = 0;
        m_rectRange = m_SaveRange;
        if (!Option().bIsRefNorth()) m_rectRange.vRotateAngle(m_dLineAngle, 0);
    }
    m_rectRange.ModiRect(rc);
    if (m_pCurPt && Option().bDisRefCurPos() && !m_rectRange.InRange(m_pCurPt->x, m_pCurPt->y))
        m_rectRange.SetCenter(m_pCurPt->x, m_pCurPt->y);
    if (m_pPt1 && m_pPt2) {
        m_RefLine.vDraw(&m_rectRange, dc, &rc, m_pOption);
        vDrawGPSTrace(rc);
        if (m_rectRange.InRange(m_ObjPt.x, m_ObjPt.y)) vDrawObjPoint(dc, m_ObjPt.x, m_ObjPt.y);
        double station = 0, offset = 0, dh = 0;
        if (!m_RefLine.FS(m_ObjPt.x, m_ObjPt.y, m_ObjPt.h, &station, &offset, &dh) && !m_RefLine.InRange(station))
            m_RefLine.DrawExtendLine(dc, &m_rectRange, &rc, station, 20);
        if (m_pCurPt && m_rectRange.InRange(m_pCurPt->x, m_pCurPt->y)) {
            vDrawCurPoint(dc, m_pCurPt->x, m_pCurPt->y, -1.0);
            vDrawStakeDash(dc, m_rectRange, *m_pCurPt, m_ObjPt, kStakeRed);
            XYH a, b;
            m_RefLine.bGetStartPt(a);
            m_RefLine.bGetEndPt(b);
            vDrawStakeDash(dc, m_rectRange, *m_pCurPt, a, kStakeMagenta);
            vDrawStakeDash(dc, m_rectRange, *m_pCurPt, b, kStakeMagenta);
        }
    }
    vDrawStakeScale(dc, m_rectRange, rc);
    DrawCompass(dc, 22, 22, 20, dGetRotation(), 0.0, -1.0, dTargetBearing());
    PasteBmp(nullptr);
}

void CStakeRefLineGraph::vDrawGPSTrace(CRect) {
    if (!Option().bDisRefTrace()) return;
    vDrawStakeTrace(&m_dcMem, m_rectRange, m_Trace.GetData(), static_cast<size_t>(m_Trace.GetSize()));
}

void CStakeRefLineGraph::PasteBmp(CDC* dc) { CMyGraph::PasteBmp(dc); }
