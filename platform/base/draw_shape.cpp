/*
 * Holds the machinery the drawing shapes share. It defines the archive form of a grid point (x, y,
 * h in that order) and a read-only walk over a shape's points, built on each shape's mutable
 * vVisitPts. It also computes a shape's extent from that walk and reads and writes point lists as
 * a count followed by the points.
 */
#include "kvrtk/platform/base/draw_shape.h"

#include <utility>

IMPLEMENT_DYNAMIC(CDrawShape, CObject)

CArchive& operator<<(CArchive& ar, const stDrawPt& pt) { return ar << pt.x << pt.y << pt.h; }

CArchive& operator>>(CArchive& ar, stDrawPt& pt) { return ar >> pt.x >> pt.y >> pt.h; }

void CDrawShape::vForEachPt(const std::function<void(const stDrawPt&)>& fn) const {
    // The mutable visit only hands the points on; fn cannot change them.
    const_cast<CDrawShape*>(this)->vVisitPts([&fn](stDrawPt& pt) { fn(pt); });
}

BOOL CDrawShape::bGetRect(int& first, CRectRange* range) const {
    if (!range) return FALSE;
    BOOL added = FALSE;
    vForEachPt([&](const stDrawPt& pt) {
        range->vModiTheRange(first, pt.x, pt.y);
        added = TRUE;
    });
    return added;
}

int nReadDrawCount(CArchive& ar) {
    int n = 0;
    ar >> n;
    // Throwing here keeps a negative count from reading as an empty list.
    if (n < 0) throw CArchiveException(CArchiveException::badIndex);
    return n;
}

void vWriteDrawPts(CArchive& ar, const std::vector<stDrawPt>& pts) {
    ar << static_cast<int>(pts.size());
    for (const stDrawPt& pt : pts) ar << pt;
}

void vReadDrawPts(CArchive& ar, std::vector<stDrawPt>& pts) {
    const int n = nReadDrawCount(ar);
    std::vector<stDrawPt> read;
    for (int i = 0; i < n; ++i) {
        stDrawPt pt;
        ar >> pt;
        read.push_back(pt);
    }
    pts = std::move(read);
}
