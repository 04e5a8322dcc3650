// CDrawShape: the common base of the shapes of a job's background drawing.
//
// Every shape lives in grid coordinates (x north, y east, h height, metres)
// and has a colour (0x00BBGGRR). A shape can visit its grid points, which is
// how the drawing computes its extent and converts its coordinates.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <functional>
#include <vector>

#include "kvrtk/platform/base/rectrange.h"
#include "kvrtk/platform/mfc/dc.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/object.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

// One grid point of a shape: x north, y east, h height (metres).
struct stDrawPt {
    double x = 0.0;
    double y = 0.0;
    double h = 0.0;
    bool operator==(const stDrawPt&) const = default;
};

CArchive& operator<<(CArchive& ar, const stDrawPt& pt);
CArchive& operator>>(CArchive& ar, stDrawPt& pt);

// Converts one grid point in place; false when the point cannot be converted.
using DrawPtConverter = std::function<bool(stDrawPt& pt)>;

class CDrawShape : public CObject {
    DECLARE_DYNAMIC(CDrawShape)
public:
    // Type tags of the stored form of a drawing; never renumber them.
    enum { typePoint = 1, typeText = 2, typePolyline = 3, typeDxf = 4 };

    ~CDrawShape() override = default;

    virtual int nGetType() const = 0;

    // Calls fn on every grid point of the shape, in a fixed order.
    void vForEachPt(const std::function<void(stDrawPt&)>& fn) { vVisitPts(fn); }
    void vForEachPt(const std::function<void(const stDrawPt&)>& fn) const;

    // Widens the range with every grid point of the shape (see
    // CRectRange::vModiTheRange for the flag). TRUE when a point was added.
    BOOL bGetRect(int& first, CRectRange* range) const;

    // Draws the shape on dc through the range (turned and cut to it); points
    // that are not finite are left out.
    virtual void Draw(CDC* dc, const CRectRange& range) const = 0;
    // TRUE when the tapped pixel lies on the shape: within a few pixels of a
    // mark or a line, or inside a text's box (measured with dc when given,
    // else estimated from the font height).
    virtual BOOL bHitTest(CDC* dc, CPoint tap, const CRectRange& range) const = 0;

    COLORREF m_color = RGB(255, 0, 0);

protected:
    virtual void vVisitPts(const std::function<void(stDrawPt&)>& fn) = 0;

    CDrawShape() = default;
    CDrawShape(const CDrawShape&) = default;
    CDrawShape& operator=(const CDrawShape&) = default;
};

// Reads a count of records that follow in the archive: a negative count can
// only come from damaged data.
int nReadDrawCount(CArchive& ar);

// A list of grid points: its count, then each point. Reading grows the list
// as points arrive, so a damaged count cannot reserve memory for points that
// are not there; the list is replaced only when every point was read.
void vWriteDrawPts(CArchive& ar, const std::vector<stDrawPt>& pts);
void vReadDrawPts(CArchive& ar, std::vector<stDrawPt>& pts);

KVRTK_API_END
