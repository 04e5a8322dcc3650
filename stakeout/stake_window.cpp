// CStakeWindow: the trace, heading and guidance value of the map-based
// stakeout windows.
#include "kvrtk/stakeout/stake_window.h"

#include "stakeout/stake_drawing.h"

CStakeWindow::CStakeWindow(const KvHeadingRule& rule, double startHeading)
    : m_dDirect(startHeading), m_Heading(rule) {}

CStakeWindow::~CStakeWindow() = default;

double CStakeWindow::dTargetBearing() const { return ::dTargetBearing(m_dAzi, m_dDirect); }

void CStakeWindow::vTakeGuidance(const KvStakeGuidance& guidance) {
    const bool close = m_Guidance.closeRange;
    m_Guidance = guidance;
    m_Guidance.closeRange = close;
    m_Guidance.hasHeading = m_Heading.bHasHeading();
    m_Guidance.heading = m_dDirect;
    m_dDis = guidance.distance;
    m_dAzi = guidance.azimuth;
    m_Guidance.bearing = dTargetBearing();
}

CDC* CStakeWindow::pBeginRedraw(int fullRange, CRect& client) {
    if (!GetSafeHwnd()) return nullptr;
    if (fullRange) bGetAllRange();
    GetClientRect(&client);
    vClearMem();
    return &m_dcMem;
}

void CStakeWindow::vTakeInTrace(CRectRange& range, int& first) const {
    for (INT_PTR i = 0; i < m_Trace.GetSize(); ++i) range.vModiTheRange(first, m_Trace[i].x, m_Trace[i].y);
}

void CStakeWindow::vDrawTrace() {
    vDrawStakeTrace(&m_dcMem, m_rectRange, m_Trace.GetData(), static_cast<size_t>(m_Trace.GetSize()));
}

void CStakeWindow::vDrawGuides(CDC* dc, const XYH* position, const XYH& target, const XYH* start, const XYH* end) {
    if (!position || !m_rectRange.InRange(position->x, position->y)) return;
    vDrawCurPoint(dc, position->x, position->y, -1.0);
    vDrawStakeDash(dc, m_rectRange, *position, target, kStakeRed);
    if (start) vDrawStakeDash(dc, m_rectRange, *position, *start, kStakeMagenta);
    if (end) vDrawStakeDash(dc, m_rectRange, *position, *end, kStakeMagenta);
}
