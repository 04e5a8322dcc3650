// CLineArray: the extent that a shown line needs in a map window.
#include "base/rectrange.h"
#include "kvrtk/geometry.h"

int CLineArray::bGetDrawRect(CRectRange* range) const {
    int first = 0;  // widen the range as it is
    return bGetDrawRect(range, first);
}

int CLineArray::bGetDrawRect(CRectRange* range, int& first) const {
    if (!range || !bGetShowLine()) return FALSE;
    XYH p;
    bGetStartPt(p);
    range->vModiTheRange(first, p.x, p.y);
    if (bGetEndPt(p)) range->vModiTheRange(first, p.x, p.y);
    return TRUE;
}
