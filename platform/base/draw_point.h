// CDrawPoint: a named point of the background drawing, marked by a symbol.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/draw_shape.h"
#include "kvrtk/platform/mfc/cstring.h"

KVRTK_API_BEGIN

class CDrawPoint : public CDrawShape {
    DECLARE_SERIAL(CDrawPoint)
public:
    // Marker symbols; the value is stored, never renumber them.
    enum { symDot = 0, symCircle = 1, symCross = 2, symSquare = 3, symTriangle = 4 };

    CDrawPoint() = default;
    CDrawPoint(const CString& name, const stDrawPt& pt, int symbol = symCircle,
               COLORREF color = RGB(255, 0, 0));

    int nGetType() const override { return typePoint; }
    void Serialize(CArchive& ar) override;
    void Draw(CDC* dc, const CRectRange& range) const override;
    BOOL bHitTest(CDC* dc, CPoint tap, const CRectRange& range) const override;

    CString m_strName;
    stDrawPt m_pt;
    int m_nSymbol = symCircle;

protected:
    void vVisitPts(const std::function<void(stDrawPt&)>& fn) override { fn(m_pt); }
};

KVRTK_API_END
