// CRTKDoc on a map: the point library, the lines and the background drawing.
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/dc.h"

void CRTKDoc::Draw(CDC* dc, CRectRange* range, RECT* rect, int flag) {
    if (!dc || !range) return;
    if (m_pGPSPoints) m_pGPSPoints->Draw(dc, range, rect);
    if (m_pLines) m_pLines->Draw(dc, range, rect, flag);
    if (m_pDraws) m_pDraws->Draw(dc, range, rect);
}

int CRTKDoc::nDrawContPT(CDC* dc, CRectRange* range, RECT* rect, XYH& last) {
    return m_pGPSPoints ? m_pGPSPoints->nDrawContPT(dc, range, rect, last) : 0;
}
