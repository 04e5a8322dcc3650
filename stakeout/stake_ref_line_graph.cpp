// CStakeRefLineGraph: guidance onto the line through two points of the job.
#include "kvrtk/stakeout/stake_ref_line_graph.h"

#include <cmath>

#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/support.h"
#include "stakeout/stake_drawing.h"

namespace {

constexpr double kSamePoint = 0.005;

}  // namespace

CStakeRefLineGraph::CStakeRefLineGraph() : CStakeWindow(kRefLineHeading, kNoHeading), m_ObjPt(0, 0, 0) { m_RefLine.vSetLineType(CLineArray::kTwoPoint); }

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
    m_Heading.vAddFix(pos);
    double station = 0, offset = 0, dh = 0;
    if (!bLineHasDirection(m_RefLine)) return FALSE;
    m_RefLine.FS(pos.x, pos.y, pos.h, &station, &offset, &dh);
    double x = 0, y = 0, h = 0;
    m_RefLine.ZS(station, 0, 0, &x, &y, &h);
    m_ObjPt = XYH(x, y, h);

    KvStakeGuidance guidance = StakeGuidanceTo(pos, m_ObjPt);
    vLineReadout(m_RefLine, pos, guidance);
    if (m_Heading.bUpdate(m_dDirect, Option().bIsRefNorth() ? 0.0 : m_dLineAngle) && Option().bDisRefTrace())
        m_Trace.Add(pos);
    vTakeGuidance(guidance);
    Redraw(FALSE);
    return TRUE;
}

BOOL CStakeRefLineGraph::bGetAllRange() {
    if (!m_pPt1 || !m_pPt2) return FALSE;
    CRectRange range;
    int first = 1;
    range.vModiTheRange(first, m_pPt1->m_GPSPoint.XYHGet());
    range.vModiTheRange(first, m_pPt2->m_GPSPoint.XYHGet());
    vTakeInTrace(range, first);
    m_rectRange = range;
    return CMyGraph::bGetAllRange();
}

double CStakeRefLineGraph::dGetRotation() const {
    return Option().bIsRefNorth() ? 0.0 : dNormalAngle2Pi(m_dLineAngle);
}

void CStakeRefLineGraph::Redraw(int fullRange) {
    CRect rc;
    CDC* dc = pBeginRedraw(fullRange, rc);
    if (!dc) return;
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
        XYH a, b;
        m_RefLine.bGetStartPt(a);
        m_RefLine.bGetEndPt(b);
        vDrawGuides(dc, m_pCurPt.get(), m_ObjPt, &a, &b);
    }
    vDrawStakeScale(dc, m_rectRange, rc);
    DrawCompass(dc, 22, 22, 20, dGetRotation(), 0.0, -1.0, dTargetBearing());
    PasteBmp(nullptr);
}

void CStakeRefLineGraph::vDrawGPSTrace(CRect) {
    if (!Option().bDisRefTrace()) return;
    vDrawTrace();
}

void CStakeRefLineGraph::PasteBmp(CDC* dc) { CMyGraph::PasteBmp(dc); }
