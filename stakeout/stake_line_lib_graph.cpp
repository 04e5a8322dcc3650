// CStakeLineLibGraph: guidance onto the nearest point of a line of the library.
#include "kvrtk/stakeout/stake_line_lib_graph.h"

#include <cmath>

#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/support.h"

namespace {

constexpr double kMoveStep = 0.01;

}  // namespace

CStakeLineLibGraph::CStakeLineLibGraph() : m_ObjPt(0, 0, 0), m_StartPt(0, 0, 0), m_EndPt(0, 0, 0) {}

CStakeLineLibGraph::~CStakeLineLibGraph() = default;

BOOL CStakeLineLibGraph::Create(const RECT& client) {
    CRect rc(client);
    if (rc.IsRectEmpty()) return FALSE;
    m_rcClient = CRect(0, 0, rc.Width(), rc.Height());
    m_bCreated = TRUE;
    return TRUE;
}

const CStakeLineOption& CStakeLineLibGraph::Option() const {
    static const CStakeLineOption defaults;
    return m_pOption ? *m_pOption : defaults;
}

CLineArray* CStakeLineLibGraph::pChosenLine() const {
    if (!m_pLines || m_nLine < 0 || m_nLine >= m_pLines->GetSize()) return nullptr;
    return m_pLines->GetAt(m_nLine);
}

void CStakeLineLibGraph::vChooseLine(int index) {
    if (!m_pLines || index < 0 || index >= m_pLines->GetSize()) return;
    m_nLine = index;
    m_nNewChoice = 1;
}

BOOL CStakeLineLibGraph::bProcessGPSPT(XYH pos) {
    if (!bIsFinitePos(pos)) return FALSE;
    if (!m_pCurPt) {
        m_pCurPt = std::make_unique<XYH>(pos);
    } else {
        if (!m_pPrePt)
            m_pPrePt = std::make_unique<XYH>(*m_pCurPt);
        else
            *m_pPrePt = *m_pCurPt;
        *m_pCurPt = pos;
    }
    if (!m_pLines) return FALSE;
    CLineArray* line = pChosenLine();
    if (!line) {
        // A line removed from the library since it was chosen counts as no choice.
        double distance = 0;
        XYH foot;
        const int index = m_pLines->nDistance(pos, distance, foot);
        if (index < 0) return FALSE;
        m_nLine = index;
        m_ObjPt = foot;
        line = m_pLines->GetAt(index);
    } else {
        CLineArray::ptToSegment(pos, line, m_ObjPt);
    }
    line->bGetStartPt(m_StartPt);
    if (!line->bGetEndPt(m_EndPt)) m_EndPt = m_StartPt;

    const double dx = m_ObjPt.x - pos.x, dy = m_ObjPt.y - pos.y;
    m_dDis = std::hypot(dx, dy);
    m_dAzi = std::atan2(dy, dx);
    double angle = 0;
    if (line->bGetDisAndAngle(nullptr, &angle, nullptr)) m_dLineAngle = angle;

    if (m_pPrePt) {
        const double sx = pos.x - m_pPrePt->x, sy = pos.y - m_pPrePt->y;
        if (std::hypot(sx, sy) >= kMoveStep || m_nNewChoice) {
            if (Option().bGetDisTrace()) m_Trace.Add(pos);
            double heading = std::atan2(sy, sx);
            if (!Option().bIsNorth()) heading -= m_dLineAngle;
            m_dDirect = dNormalAngle2Pi(heading);
        }
    }
    Redraw(FALSE);
    return TRUE;
}

BOOL CStakeLineLibGraph::bGetAllRange() {
    if (!m_pLines) return FALSE;
    CRectRange range;
    int first = 1;
    m_pLines->bGetDrawRect(&range, first);
    for (INT_PTR i = 0; i < m_Trace.GetSize(); ++i) range.vModiTheRange(first, m_Trace[i].x, m_Trace[i].y);
    m_Range = range;
    m_SaveRange = range;
    m_nNewChoice = 1;
    return m_bCreated ? m_Range.ModiRect(m_rcClient) : FALSE;
}

double CStakeLineLibGraph::dGetRotation() const {
    return Option().bIsNorth() ? 0.0 : dNormalAngle2Pi(m_dLineAngle);
}

double CStakeLineLibGraph::dTargetBearing() const {
    return m_dDirect == -1.0 ? -1.0 : dNormalAngle2Pi(m_dAzi - m_dDirect);
}

void CStakeLineLibGraph::Redraw(int fullRange) {
    if (!m_bCreated) return;
    if (fullRange) bGetAllRange();
    if (!pChosenLine()) return;
    if (m_nNewChoice) {
        m_nNewChoice = 0;
        // Before any full extent was taken there is nothing to go back to.
        if (!m_SaveRange.bIsEmpty()) {
            m_Range = m_SaveRange;
            if (!Option().bIsNorth()) m_Range.vRotateAngle(m_dLineAngle, 0);
        }
    }
    m_Range.ModiRect(m_rcClient);
    if (m_pCurPt && Option().bDisCurPos() && !m_Range.InRange(m_pCurPt->x, m_pCurPt->y))
        m_Range.SetCenter(m_pCurPt->x, m_pCurPt->y);
}
