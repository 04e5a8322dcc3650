// CStakeLineLibGraph: guidance onto the nearest point of a line of the library.
#include "kvrtk/stakeout/stake_line_lib_graph.h"

#include <cmath>

#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/support.h"
#include "geometry/label_space.h"
#include "geometry/line_array_draw.h"
#include "stakeout/stake_drawing.h"

namespace {

// Room for a line's name and station labels beside it, in pixels.
constexpr double kLabelMargin = 200;

}  // namespace

CStakeLineLibGraph::CStakeLineLibGraph() : CStakeWindow(kLineHeading, kNoHeading), m_ObjPt(0, 0, 0), m_StartPt(0, 0, 0), m_EndPt(0, 0, 0) {}

CStakeLineLibGraph::~CStakeLineLibGraph() = default;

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
    vTakePosition(m_pCurPt, m_pPrePt, pos);
    m_Heading.vAddFix(pos);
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

    KvStakeGuidance guidance = StakeGuidanceTo(pos, m_ObjPt);
    vLineReadout(*line, pos, guidance);
    double angle = 0;
    if (line->bGetDisAndAngle(nullptr, &angle, nullptr)) m_dLineAngle = angle;

    if (m_Heading.bUpdate(m_dDirect, Option().bIsNorth() ? 0.0 : m_dLineAngle, m_nNewChoice != 0) &&
        Option().bGetDisTrace())
        m_Trace.Add(pos);
    vTakeGuidance(guidance);
    Redraw(FALSE);
    return TRUE;
}

BOOL CStakeLineLibGraph::bGetAllRange() {
    if (!m_pLines) return FALSE;
    CRectRange range;
    int first = 1;
    m_pLines->bGetDrawRect(&range, first);
    vTakeInTrace(range, first);
    m_rectRange = range;
    m_SaveRange = range;
    m_nNewChoice = 1;
    return CMyGraph::bGetAllRange();
}

double CStakeLineLibGraph::dGetRotation() const {
    return Option().bIsNorth() ? 0.0 : dNormalAngle2Pi(m_dLineAngle);
}

void CStakeLineLibGraph::Redraw(int fullRange) {
    CRect rc;
    CDC* dc = pBeginRedraw(fullRange, rc);
    if (!dc) return;
    const CLineArray* chosen = pChosenLine();
    if (!chosen) {
        PasteBmp(nullptr);
        return;
    }
    if (m_nNewChoice) {
        m_nNewChoice = 0;
        // Before any full extent was taken there is nothing to go back to.
        if (!m_SaveRange.bIsEmpty()) {
            m_rectRange = m_SaveRange;
            if (!Option().bIsNorth()) m_rectRange.vRotateAngle(m_dLineAngle, 0);
        }
    }
    m_rectRange.ModiRect(rc);
    if (m_pCurPt && Option().bDisCurPos() && !m_rectRange.InRange(m_pCurPt->x, m_pCurPt->y))
        m_rectRange.SetCenter(m_pCurPt->x, m_pCurPt->y);
    // The library as CLines::Draw shows it, the chosen line in red over the
    // others; lines wholly outside the view (labels included) are passed
    // over, so a large library costs little more per fix than the lines in
    // view. The chosen line's labels are always written; the other labels
    // only where they have room, so a crowded view stays readable and
    // writes a few dozen labels instead of thousands.
    CLabelSpace labels(rc);
    vReserveLineLabels(*chosen, dc, m_rectRange, labels);
    for (INT_PTR i = 0; i < m_pLines->GetSize(); ++i) {
        const CLineArray* line = m_pLines->GetAt(i);
        if (line == chosen || !bStakeLineMayShow(*line, m_rectRange, kLabelMargin)) continue;
        vDrawLineAmong(*line, dc, m_rectRange, labels);
    }
    {
        CPen red(PS_SOLID, 1, kStakeRed);
        CPen* oldPen = dc->SelectObject(&red);
        const COLORREF oldText = dc->SetTextColor(kStakeRed);
        chosen->Draw(dc, &m_rectRange, &rc, 20);
        dc->SetTextColor(oldText);
        dc->SelectObject(oldPen);
    }
    vDrawGPSTrace(rc);
    if (m_rectRange.InRange(m_ObjPt.x, m_ObjPt.y)) vDrawObjPoint(dc, m_ObjPt.x, m_ObjPt.y);
    double station = 0, offset = 0, dh = 0;
    if (!chosen->FS(m_ObjPt.x, m_ObjPt.y, m_ObjPt.h, &station, &offset, &dh) && !chosen->InRange(station))
        chosen->DrawExtendLine(dc, &m_rectRange, &rc, station, 20);
    vDrawGuides(dc, m_pCurPt.get(), m_ObjPt, &m_StartPt, &m_EndPt);
    vDrawStakeScale(dc, m_rectRange, rc);
    DrawCompass(dc, 22, 22, 20, dGetRotation(), 0.0, -1.0, dTargetBearing());
    PasteBmp(nullptr);
}

void CStakeLineLibGraph::vDrawGPSTrace(CRect) {
    if (!Option().bGetDisTrace() || m_Trace.GetSize() == 0) return;
    vDrawTrace();
}

void CStakeLineLibGraph::PasteBmp(CDC* dc) { CMyGraph::PasteBmp(dc); }

void CStakeLineLibGraph::OnLButtonDown(UINT flags, CPoint pt) {
    if (m_pLines && nGetZoomMode() == zoomNone) {
        CRect rc;
        GetClientRect(&rc);
        vChooseLine(m_pLines->nGetLine(&m_rectRange, &rc, pt));
    }
    CMyGraph::OnLButtonDown(flags, pt);
}
