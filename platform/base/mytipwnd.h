// CMyTipWnd: a small tip window that shows a few lines of text at a point of
// its parent, on a pale yellow ground with a frame; hidden until shown.
//
// Usage:
//   CMyTipWnd tip; tip.Create(&map);
//   tip.vShowTip(CPoint(40, 30), CString(L"x = 1.000\r\ny = 2.000"), 90);
//   tip.strGetTipText(); tip.vHideTip();
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/wnd.h"

KVRTK_API_BEGIN

class CMyTipWnd : public CWnd {
public:
    BOOL Create(CWnd* parent);
    using CWnd::Create;
    // Shows the text (lines split at "\r\n" or "\n") with its top-left corner
    // at pt of the parent, width pixels wide (at least the widest line) and
    // as high as the lines need; the window is moved back inside the parent
    // when it would stick out.
    void vShowTip(CPoint pt, const CString& text, int width);
    void vHideTip();
    const CString& strGetTipText() const { return m_text; }

protected:
    void OnPaint() override;

private:
    CString m_text;
};

KVRTK_API_END
