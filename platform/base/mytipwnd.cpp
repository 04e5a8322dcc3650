// The tip window: text lines in a framed pale box, placed inside the parent.
#include "kvrtk/platform/base/mytipwnd.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each tip line takes 16 pixels, and the box adds 4. Two lines give a height of 36, with the first
// line drawn 2 pixels below the frame.
constexpr int kLineHeight = 16;

// Carriage returns are dropped and the text is split at each newline. The result always has at
// least one line, and a trailing newline adds an empty one: "A\n" gives "A" and "".
std::vector<CString> SplitLines(const CString& text) {
    std::vector<CString> lines;
    std::wstring s = text.GetString(), cur;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'\r') continue;
        if (s[i] == L'\n') {
            lines.push_back(CString(cur.c_str()));
            cur.clear();
        } else {
            cur.push_back(s[i]);
        }
    }
    lines.push_back(CString(cur.c_str()));
    return lines;
}

void TipFont(CFont& font) { font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"); }

}  // namespace

BOOL CMyTipWnd::Create(CWnd* parent) {
    // The 1 by 1 size is only a placeholder; vShowTip sets the real size before the window is
    // shown.
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 1, 1), parent, 0)) return FALSE;
    ShowWindow(SW_HIDE);
    return TRUE;
}

void CMyTipWnd::vShowTip(CPoint pt, const CString& text, int width) {
    m_text = text;
    std::vector<CString> lines = SplitLines(text);
    // A memory DC with a 1 by 1 bitmap and the tip font measures the lines without needing the
    // window's own DC.
    CDC measure;
    CBitmap scratch;
    scratch.CreateBitmap(1, 1);
    measure.SelectObject(&scratch);
    CFont font;
    TipFont(font);
    measure.SelectObject(&font);
    int w = std::max(1, width);
    // The width is at least the requested one (never below 1) and grows to the widest line plus 8.
    // That leaves 4 pixels on each side, matching TextOut at x = 4.
    for (const CString& line : lines) w = std::max<int>(w, measure.GetTextExtent(line).cx + 8);
    int h = static_cast<int>(lines.size()) * kLineHeight + 4;
    if (CWnd* parent = GetParent()) {
        CRect pr;
        parent->GetClientRect(&pr);
        // A tip that would overflow the parent is moved left or up. It is clamped at 0, so a tip
        // larger than the parent sits at the parent's origin.
        if (pt.x + w > pr.right) pt.x = std::max<int>(0, pr.right - w);
        if (pt.y + h > pr.bottom) pt.y = std::max<int>(0, pr.bottom - h);
    }
    MoveWindow(pt.x, pt.y, w, h);
    ShowWindow(SW_SHOW);
    RedrawWindow();
}

void CMyTipWnd::vHideTip() { ShowWindow(SW_HIDE); }

void CMyTipWnd::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CPen frame(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush ground(RGB(255, 255, 225));
    CPen* oldPen = dc.SelectObject(&frame);
    CBrush* oldBrush = dc.SelectObject(&ground);
    dc.Rectangle(rc);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    CFont font;
    TipFont(font);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    int y = 2;
    for (const CString& line : SplitLines(m_text)) {
        dc.TextOut(4, y, line);
        y += kLineHeight;
    }
    if (oldFont) dc.SelectObject(oldFont);
}
