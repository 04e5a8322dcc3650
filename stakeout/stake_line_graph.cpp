// CStakeLineGraph: guidance to a design point of one line.
#include "kvrtk/stakeout/stake_line_graph.h"

#include <cmath>

#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/support.h"

namespace {

// Steps shorter than this are GNSS noise: no trace point, no new heading.
constexpr double kMoveStep = 0.01;

}  // namespace

CStakeLineGraph::CStakeLineGraph() : m_DesignPt(0, 0, 0) {}

CStakeLineGraph::~CStakeLineGraph() = default;

BOOL CStakeLineGraph::Create(const RECT& client) {
    CRect rc(client);
    if (rc.IsRectEmpty()) return FALSE;
    m_rcClient = CRect(0, 0, rc.Width(), rc.Height());
    m_bCreated = TRUE;
    return TRUE;
}

const CStakeLineOption& CStakeLineGraph::Option() const {
    static const CStakeLineOption defaults;
    return m_pOption ? *m_pOption : defaults;
}

BOOL CStakeLineGraph::bProcessGPSPT(XYH pos) {
    if (!bIsFinitePos(pos)) return m_byCloseRange;
    if (!m_pCurPt) {
        m_pCurPt = std::make_unique<XYH>(pos);
    } else {
        if (!m_pPrePt)
            m_pPrePt = std::make_unique<XYH>(*m_pCurPt);
        else
            *m_pPrePt = *m_pCurPt;
        *m_pCurPt = pos;
    }
    if (!m_pLine || !m_pPar) return FALSE;
    XYH design;
    if (!bStakeLineDesignPoint(*m_pLine, *m_pPar, pos, design)) return FALSE;
    m_DesignPt = design;

    const double dx = m_DesignPt.x - m_pCurPt->x, dy = m_DesignPt.y - m_pCurPt->y;
    m_dDis = std::hypot(dy, dx);
    m_dAzi = std::atan2(dy, dx);
    m_pLine->bGetDisAndAngle(nullptr, &m_dLineAngle, nullptr);

    if (m_pPrePt) {
        const double sx = m_pCurPt->x - m_pPrePt->x, sy = m_pCurPt->y - m_pPrePt->y;
        if (std::hypot(sx, sy) >= kMoveStep) {
            if (Option().bGetDisTrace()) m_Trace.Add(pos);
            double heading = std::atan2(sy, sx);
            if (!Option().bIsNorth()) heading -= m_dLineAngle;
            m_dDirect = dNormalAngle2Pi(heading);
        }
    }
    Redraw(FALSE);
    return m_byCloseRange;
}

BOOL CStakeLineGraph::bGetAllRange() {
    if (!m_pLine || !m_pPar) return FALSE;
    CRectRange range;
    int first = 1;
    m_pLine->bGetDrawRect(&range, first);
    if (m_pPar->m_uMode >= 1 && m_pPar->m_uMode <= 3) {
        XYH design;
        if (!bStakeLineDesignPoint(*m_pLine, *m_pPar, m_DesignPt, design)) return FALSE;
        range.vModiTheRange(first, design.x, design.y);
    }
    for (INT_PTR i = 0; i < m_Trace.GetSize(); ++i) range.vModiTheRange(first, m_Trace[i].x, m_Trace[i].y);
    if (first) return FALSE;  // nothing to show
    m_Range = range;
    return m_bCreated ? m_Range.ModiRect(m_rcClient) : FALSE;
}

double CStakeLineGraph::dGetRotation() const {
    return Option().bIsNorth() ? 0.0 : dNormalAngle2Pi(m_dLineAngle);
}

double CStakeLineGraph::dTargetBearing() const {
    return m_dDirect == -1.0 ? -1.0 : dNormalAngle2Pi(m_dAzi - m_dDirect);
}

bool CStakeLineGraph::bDesignAfterStart() const {
    if (!m_pLine) return true;
    double station = 0, offset = 0, dh = 0;
    if (m_pLine->FS(m_DesignPt.x, m_DesignPt.y, m_DesignPt.h, &station, &offset, &dh)) return true;
    return m_pLine->InRange(station) || station >= m_pLine->m_dStartStation;
}

void CStakeLineGraph::Redraw(int fullRange) {
    if (!m_bCreated) return;
    if (fullRange) bGetAllRange();
    m_byCloseRange = uCloseRangeSwitch(m_byCloseRange, m_dDis);
    if (m_byFirstDraw) {
        m_byFirstDraw = 0;
        m_byRestore = 1;
        m_SaveRange = m_Range;
    }
    if (Option().bGetDisCircle()) m_byCloseRange = 0;
    if (m_byCloseRange == 0) {
        if (m_byRestore) {
            m_byRestore = 0;
            if (!Option().bIsNorth()) {
                m_Range = m_SaveRange;
                m_Range.vRotateAngle(m_dLineAngle, 0);
            }
        }
        m_Range.ModiRect(m_rcClient);
        if (m_pCurPt && !m_Range.InRange(m_pCurPt->x, m_pCurPt->y) && Option().bDisCurPos())
            m_Range.SetCenter(m_pCurPt->x, m_pCurPt->y);
    }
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
