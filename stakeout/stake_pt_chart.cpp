// CStakePtChart: guidance to one design point.
#include "kvrtk/stakeout/stake_pt_chart.h"

#include <cmath>

#include "kvrtk/platform/comm/gpstime.h"
#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/support.h"
#include "stakeout/stake_drawing.h"

CStakePtChart::CStakePtChart() : CStakeWindow(kPointHeading, 0.0), m_ObjPt(0, 0, 0), m_CurPt(0, 0, 0) {}

CStakePtChart::~CStakePtChart() = default;

BOOL CStakePtChart::bProcessGPSPT(XYH pos) {
    if (!bIsFinitePos(pos)) return m_byCloseRange;
    m_Trace.Add(pos);
    m_Heading.vAddFix(pos);
    m_CurPt = pos;

    const KvStakeGuidance guidance = StakeGuidanceTo(pos, m_ObjPt);
    const double slope = std::hypot(guidance.distance, guidance.cutFill);
    // Standing exactly on the target in all three coordinates: level.
    m_dElevAngle = slope > 0 ? std::asin(guidance.cutFill / slope) : 0.0;

    vSetRange();

    const double previous = m_dDirect;
    if (m_Heading.bUpdate(m_dDirect) && m_pOption && !m_pOption->bGetNorthDir())
        m_rectRange.vRotateAngle(dNormalAngle2Pi(m_dDirect - previous), 0);
    vTakeGuidance(guidance);
    Redraw(FALSE);
    return m_byCloseRange;
}

void CStakePtChart::vSetRange() {
    if (m_pOption && m_pOption->bGetCenter() && !m_rectRange.InRange(m_ObjPt.x, m_ObjPt.y)) m_rectRange.SetCenter(m_ObjPt.x, m_ObjPt.y);
}

BOOL CStakePtChart::bGetAllRange() {
    CRectRange range;
    int first = 1;
    range.vModiTheRange(first, m_ObjPt.x, m_ObjPt.y);
    vTakeInTrace(range, first);
    const double ex = range.dGetMaxX() - range.dGetMinX(), ey = range.dGetMaxY() - range.dGetMinY();
    range.vSetRange(range.dGetMinX() - ex / 10, range.dGetMinY() - ey / 10, range.dGetMaxX() + ex / 10,
                    range.dGetMaxY() + ey / 10);
    m_rectRange = range;
    m_SaveRange = range;
    return CMyGraph::bGetAllRange();
}

double CStakePtChart::dGetRotation() const {
    return (m_pOption && !m_pOption->bGetNorthDir()) ? m_dDirect : 0.0;
}

void CStakePtChart::Redraw(int fullRange) {
    CRect rc;
    CDC* dc = pBeginRedraw(fullRange, rc);
    if (!dc) return;
    m_byCloseRange = uCloseRangeSwitch(m_byCloseRange, m_dDis);
    if (m_pOption && !m_pOption->bGetDisCircle()) m_byCloseRange = 0;
    vTakeCloseRange(m_byCloseRange);
    const double rotation = dGetRotation();
    if (m_byCloseRange == 0) {
        if (m_nResetView) {
            m_nResetView = 0;
            if (m_pOption) {
                m_rectRange = m_SaveRange;
                if (!m_pOption->bGetNorthDir()) m_rectRange.vRotateAngle(m_dDirect, 0);
            }
        }
        m_rectRange.ModiRect(rc);
        vDrawGPSTrace(rc);
        vDrawDisLine(rc);
        if (m_rectRange.InRange(m_ObjPt.x, m_ObjPt.y)) vDrawObjPoint(dc, m_ObjPt.x, m_ObjPt.y);
        const INT_PTR n = m_Trace.GetSize();
        if (n > 0 && m_rectRange.InRange(m_Trace[n - 1].x, m_Trace[n - 1].y))
            vDrawCurPoint(dc, m_Trace[n - 1].x, m_Trace[n - 1].y, -1.0);
        vDrawStakeScale(dc, m_rectRange, rc);
    } else {
        vDrawCloseRange(dc, rc, m_dDis, m_dAzi, rotation, 4, 5);
    }
    DrawCompass(dc, 22, 22, 20, rotation, 0.0, -1.0, dTargetBearing());
    const std::vector<CString> lines = TextLines();
    for (size_t k = 0; k < lines.size(); ++k)
        vDrawStakeText(dc, 1, rc.Height() - 20 * static_cast<int>(k + 1), lines[k]);
    if (!m_strLabel1.IsEmpty()) dc->TextOut(80, 1, m_strLabel1);
    if (!m_strLabel2.IsEmpty()) dc->TextOut(95, 20, m_strLabel2);
    PasteBmp(nullptr);
}

void CStakePtChart::vDrawDisLine(CRect) {
    const INT_PTR n = m_Trace.GetSize();
    if (!m_pOption || !m_pOption->bGetDisLine() || n == 0) return;
    vDrawStakeDash(&m_dcMem, m_rectRange, m_Trace[n - 1], m_ObjPt, kStakeRed);
}

void CStakePtChart::vDrawGPSTrace(CRect) {
    if (!m_pOption || !m_pOption->bGetDisTrace()) return;
    vDrawTrace();
}

void CStakePtChart::PasteBmp(CDC* dc) { CMyGraph::PasteBmp(dc); }

void CStakePtChart::OnLButtonDown(UINT flags, CPoint pt) {
    if (m_byCloseRange == 0) CMyGraph::OnLButtonDown(flags, pt);
}

void CStakePtChart::OnLButtonUp(UINT flags, CPoint pt) {
    if (m_byCloseRange == 0) CMyGraph::OnLButtonUp(flags, pt);
}

std::vector<CString> CStakePtChart::TextLines() const {
    std::vector<CString> lines;
    if (!m_pOption) return lines;
    const bool chinese = nGetLang() == 0;
    CString text;
    if (m_pOption->bGetDisAngle()) {
        text.Format(L"%s%s", chinese ? L"方位角:" : L"Azimuth:",
                    strAngleText(dNormalAngle2Pi(m_dAzi), 1, kAngleTextPlain).GetString());
        lines.push_back(text);
    }
    if (m_pOption->m_nDisplay[1]) {
        text.Format(L"%s%s", chinese ? L"俯仰角:" : L"Elev.:",
                    strAngleText(dNormalAnglePi(m_dElevAngle), 1, kAngleTextPlain).GetString());
        lines.push_back(text);
    }
    if (m_pOption->m_nDisplay[2]) {
        text.Format(L"H:%.3f", m_CurPt.h);
        lines.push_back(text);
        text.Format(L"Y:%.3f", m_CurPt.y);
        lines.push_back(text);
        text.Format(L"X:%.3f", m_CurPt.x);
        lines.push_back(text);
    }
    if (m_pOption->m_nDisplay[3]) lines.push_back(vDisLocalTime(m_wGpsWeek, m_dGpsSec));
    return lines;
}

CString CStakePtChart::vDisLocalTime(long week, double seconds) const {
    const KvCalendarTime t = gps_to_ymdhms(static_cast<int>(week), seconds + static_cast<double>(lngGetTimeZoneSec()));
    CString text;
    text.Format(L"%02d:%02d:%02.2f", t.hour, t.minute, t.second);
    return text;
}
