// CStakeLineGraph: guidance to a design point of one line.
#include "kvrtk/stakeout/stake_line_graph.h"

#include <cmath>

#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/support.h"
#include "stakeout/stake_drawing.h"

CStakeLineGraph::CStakeLineGraph() : CStakeWindow(kLineHeading, 0.0), m_DesignPt(0, 0, 0) {}

CStakeLineGraph::~CStakeLineGraph() = default;

const CStakeLineOption& CStakeLineGraph::Option() const {
    static const CStakeLineOption defaults;
    return m_pOption ? *m_pOption : defaults;
}

BOOL CStakeLineGraph::bProcessGPSPT(XYH pos) {
    if (!bIsFinitePos(pos)) return m_byCloseRange;
    vTakePosition(m_pCurPt, m_pPrePt, pos);
    m_Heading.vAddFix(pos);
    if (!m_pLine || !m_pPar) return FALSE;
    XYH design;
    if (!bStakeLineDesignPoint(*m_pLine, *m_pPar, pos, design)) return FALSE;
    m_DesignPt = design;

    KvStakeGuidance guidance = StakeGuidanceTo(*m_pCurPt, m_DesignPt);
    vLineReadout(*m_pLine, pos, guidance);
    m_pLine->bGetDisAndAngle(nullptr, &m_dLineAngle, nullptr);

    if (m_Heading.bUpdate(m_dDirect, Option().bIsNorth() ? 0.0 : m_dLineAngle) && Option().bGetDisTrace())
        m_Trace.Add(pos);
    vTakeGuidance(guidance);
    Redraw(FALSE);
    return m_byCloseRange;
}

BOOL CStakeLineGraph::bGetAllRange() {
    if (!m_pLine || !m_pPar) return FALSE;
    // The direction is known from the line alone: a view that turns with the
    // line can turn at its first draw, before any fix.
    m_pLine->bGetDisAndAngle(nullptr, &m_dLineAngle, nullptr);
    CRectRange range;
    int first = 1;
    m_pLine->bGetDrawRect(&range, first);
    if (m_pPar->m_uMode >= 1 && m_pPar->m_uMode <= 3) {
        XYH design;
        if (!bStakeLineDesignPoint(*m_pLine, *m_pPar, m_DesignPt, design)) return FALSE;
        range.vModiTheRange(first, design.x, design.y);
    }
    vTakeInTrace(range, first);
    if (first) return FALSE;  // nothing to show
    m_rectRange = range;
    return CMyGraph::bGetAllRange();
}

double CStakeLineGraph::dGetRotation() const {
    return Option().bIsNorth() ? 0.0 : dNormalAngle2Pi(m_dLineAngle);
}

bool CStakeLineGraph::bDesignAfterStart() const {
    if (!m_pLine) return true;
    double station = 0, offset = 0, dh = 0;
    if (m_pLine->FS(m_DesignPt.x, m_DesignPt.y, m_DesignPt.h, &station, &offset, &dh)) return true;
    return m_pLine->InRange(station) || station >= m_pLine->m_dStartStation;
}

void CStakeLineGraph::Redraw(int fullRange) {
    CRect rc;
    CDC* dc = pBeginRedraw(fullRange, rc);
    if (!dc) return;
    m_byCloseRange = uCloseRangeSwitch(m_byCloseRange, m_dDis);
    const double rotation = dGetRotation();
    if (m_byFirstDraw) {
        m_byFirstDraw = 0;
        m_byRestore = 1;
        m_SaveRange = m_rectRange;
    }
    if (Option().bGetDisCircle()) m_byCloseRange = 0;
    vTakeCloseRange(m_byCloseRange);
    bool afterStart = true;
    if (m_byCloseRange == 0) {
        if (m_byRestore) {
            m_byRestore = 0;
            if (!Option().bIsNorth()) {
                m_rectRange = m_SaveRange;
                m_rectRange.vRotateAngle(m_dLineAngle, 0);
            }
        }
        m_rectRange.ModiRect(rc);
        if (m_pCurPt && !m_rectRange.InRange(m_pCurPt->x, m_pCurPt->y) && Option().bDisCurPos())
            m_rectRange.SetCenter(m_pCurPt->x, m_pCurPt->y);
        if (m_pLine) {
            // With station labels the line shows its stations; otherwise the plain segment.
            if (Option().bGetIsDisStation())
                m_pLine->Draw(dc, &m_rectRange, &rc, 20);
            else
                m_pLine->Draw(&m_rectRange, dc, &rc, 20, FALSE);
            vDrawGPSTrace(rc);
            if (m_rectRange.InRange(m_DesignPt.x, m_DesignPt.y)) vDrawObjPoint(dc, m_DesignPt.x, m_DesignPt.y);
            double station = 0, offset = 0, dh = 0;
            if (!m_pLine->FS(m_DesignPt.x, m_DesignPt.y, m_DesignPt.h, &station, &offset, &dh) &&
                !m_pLine->InRange(station)) {
                m_pLine->DrawExtendLine(dc, &m_rectRange, &rc, station, 20);
                afterStart = station >= m_pLine->m_dStartStation;
            }
            if (m_pPar && m_pPar->m_uMode == 3)
                m_pLine->vDrawAngLen(dc, &m_rectRange, &rc, m_pPar->m_dValue1, m_DesignPt.x, m_DesignPt.y);
            XYH a, b;
            const bool hasStart = m_pLine->bGetStartPt(a), hasEnd = m_pLine->bGetEndPt(b);
            vDrawGuides(dc, m_pCurPt.get(), m_DesignPt, hasStart ? &a : nullptr, hasEnd ? &b : nullptr);
        }
        vDrawStakeScale(dc, m_rectRange, rc);
    } else {
        vDrawCloseRange(dc, rc, m_dDis, m_dAzi, rotation, 5, 5);
    }
    DrawCompass(dc, 22, 22, 20, rotation, 0.0, -1.0, dTargetBearing());
    if (nGetLang() == 0) vDisStation(dc, 0, rc.Height() - 35, 60, 20, afterStart);
    PasteBmp(nullptr);
}

void CStakeLineGraph::vDrawGPSTrace(CRect) {
    if (!Option().bGetDisTrace()) return;
    vDrawTrace();
}

void CStakeLineGraph::vDisStation(CDC* dc, int x, int y, int width, int height, bool afterStart) {
    if (!dc || !m_pCurPt) return;
    CRect box(x, y, x + width, y + height);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(strDisStation(afterStart), box, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc->SetBkMode(oldMode);
}

void CStakeLineGraph::PasteBmp(CDC* dc) { CMyGraph::PasteBmp(dc); }

void CStakeLineGraph::InvalidateCtrl(BOOL) { CMyGraph::InvalidateCtrl(TRUE); }

void CStakeLineGraph::OnLButtonDown(UINT flags, CPoint pt) {
    if (m_byCloseRange == 0) CMyGraph::OnLButtonDown(flags, pt);
}

void CStakeLineGraph::OnLButtonUp(UINT flags, CPoint pt) {
    if (m_byCloseRange == 0) CMyGraph::OnLButtonUp(flags, pt);
}

CString CStakeLineGraph::strStationReadout(double station, bool afterStart) {
    CString text;
    if (station > 1000) {
        const int km = static_cast<int>(station / 1000);
        const double m = station - 1000.0 * km;
        text.Format(afterStart ? L"里程:%d+%.3f" : L"里程:%d-%.3f", km, m);
    } else {
        text.Format(afterStart ? L"里程:0+%.3f" : L"里程:0-%.3f", station);
    }
    return text;
}

CString CStakeLineGraph::strDisStation(bool afterStart) const {
    if (!m_pCurPt || !m_pLine) return CString();
    XYH foot;
    CLineArray::bPt2Line(*m_pCurPt, m_pLine, foot);
    return strStationReadout(m_pLine->d2StartDis(foot) + m_pLine->m_dStartStation, afterStart);
}
