// CDrawText: a text annotation of the background drawing. The text's top-left
// corner sits at a grid point; its height is in pixels, so the annotation
// keeps its size on the screen at every map scale.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/draw_shape.h"
#include "kvrtk/platform/mfc/cstring.h"

KVRTK_API_BEGIN

class CDrawText : public CDrawShape {
    DECLARE_SERIAL(CDrawText)
public:
    CDrawText() = default;
    CDrawText(const CString& text, const stDrawPt& pt, COLORREF color = RGB(0, 0, 255),
              int fontHeight = 16);

    int nGetType() const override { return typeText; }
    void Serialize(CArchive& ar) override;
    void Draw(CDC* dc, const CRectRange& range) const override;
    BOOL bHitTest(CDC* dc, CPoint tap, const CRectRange& range) const override;

    CString m_strText;
    stDrawPt m_pt;           // top-left corner of the text
    int m_nFontHeight = 16;  // pixels

protected:
    void vVisitPts(const std::function<void(stDrawPt&)>& fn) override { fn(m_pt); }
};

KVRTK_API_END
