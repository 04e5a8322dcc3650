// The list and edit controls: rows and columns in memory (or asked for with
// owner data), painted as a plain report with a heading row.
#include "kvrtk/platform/mfc/listctrl.h"

#include <algorithm>
#include <cwctype>

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_listStyle = style;
    return CWnd::Create(nullptr, nullptr, style | WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CListCtrl::InsertColumn(int col, const CString& heading, int format, int width, int /*subItem*/) {
    if (col < 0) return -1;
    col = std::min<int>(col, GetColumnCount());
    m_columns.insert(m_columns.begin() + col, Column{heading, format, width < 0 ? 60 : width});
    for (Row& r : m_rows)
        if (static_cast<int>(r.texts.size()) > col) r.texts.insert(r.texts.begin() + col, CString());
    Invalidate();
    return col;
}

BOOL CListCtrl::DeleteColumn(int col) {
    if (col < 0 || col >= GetColumnCount()) return FALSE;
    m_columns.erase(m_columns.begin() + col);
    for (Row& r : m_rows)
        if (static_cast<int>(r.texts.size()) > col) r.texts.erase(r.texts.begin() + col);
    Invalidate();
    return TRUE;
}

CString CListCtrl::strGetColumnHeading(int col) const {
    return col >= 0 && col < GetColumnCount() ? m_columns[col].heading : CString();
}

int CListCtrl::GetColumnWidth(int col) const { return col >= 0 && col < GetColumnCount() ? m_columns[col].width : 0; }

int CListCtrl::GetItemCount() const { return bIsOwnerData() ? m_count : static_cast<int>(m_rows.size()); }

BOOL CListCtrl::SetItemCount(int count) {
    if (count < 0) return FALSE;
    if (bIsOwnerData()) m_count = count;
    else m_rows.reserve(static_cast<size_t>(count));
    if (m_selected >= GetItemCount()) m_selected = -1;
    Invalidate();
    return TRUE;
}

int CListCtrl::InsertItem(int row, const CString& text, int image) {
    if (bIsOwnerData() || row < 0) return -1;
    row = std::min<int>(row, static_cast<int>(m_rows.size()));
    Row r;
    r.texts.push_back(text);
    r.image = image;
    m_rows.insert(m_rows.begin() + row, std::move(r));
    Invalidate();
    return row;
}

BOOL CListCtrl::SetItemText(int row, int col, const CString& text) {
    if (bIsOwnerData() || row < 0 || row >= static_cast<int>(m_rows.size()) || col < 0) return FALSE;
    std::vector<CString>& texts = m_rows[row].texts;
    if (static_cast<int>(texts.size()) <= col) texts.resize(col + 1);
    texts[col] = text;
    Invalidate();
    return TRUE;
}

CString CListCtrl::GetItemText(int row, int col) {
    if (row < 0 || row >= GetItemCount() || col < 0) return CString();
    if (!bIsOwnerData()) {
        const std::vector<CString>& texts = m_rows[row].texts;
        return col < static_cast<int>(texts.size()) ? texts[col] : CString();
    }
    wchar_t buffer[512] = {};
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = col;
    info.item.pszText = buffer;
    info.item.cchTextMax = 512;
    LRESULT result = 0;
    OnGetdispinfoList(&info, &result);
    buffer[511] = 0;
    return CString(info.item.pszText ? info.item.pszText : L"");
}

int CListCtrl::nGetItemImage(int row) {
    if (row < 0 || row >= GetItemCount()) return -1;
    if (!bIsOwnerData()) return m_rows[row].image;
    NMLVDISPINFO info;
    info.item.mask = LVIF_IMAGE;
    info.item.iItem = row;
    LRESULT result = 0;
    OnGetdispinfoList(&info, &result);
    return info.item.iImage;
}

BOOL CListCtrl::DeleteItem(int row) {
    if (row < 0 || row >= GetItemCount()) return FALSE;
    if (bIsOwnerData()) --m_count;
    else m_rows.erase(m_rows.begin() + row);
    if (m_selected >= GetItemCount()) m_selected = -1;
    Invalidate();
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    m_rows.clear();
    m_count = 0;
    m_selected = -1;
    m_top = 0;
    Invalidate();
    return TRUE;
}

int CListCtrl::FindItem(LVFINDINFO* find, int start) {
    if (!find) return -1;
    if (bIsOwnerData()) {
        NMLVFINDITEM item;
        item.iStart = start + 1;
        item.lvfi = *find;
        LRESULT result = -1;
        OnOdfinditemList(&item, &result);
        return static_cast<int>(result);
    }
    if (!(find->flags & LVFI_STRING) || !find->psz) return -1;
    const std::wstring wanted(find->psz);
    const int n = GetItemCount();
    for (int k = 0; k < n; ++k) {
        int row = (start + 1 + k) % n;
        std::wstring name = m_rows[row].texts.empty() ? std::wstring() : m_rows[row].texts[0].GetString();
        if (name.size() < wanted.size()) continue;
        bool same = true;
        for (size_t i = 0; same && i < wanted.size(); ++i) same = std::towupper(name[i]) == std::towupper(wanted[i]);
        if (same) return row;
    }
    return -1;
}

int CListCtrl::SetSelectionMark(int row) {
    int old = m_selected;
    m_selected = (row >= 0 && row < GetItemCount()) ? row : -1;
    Invalidate();
    return old;
}

BOOL CListCtrl::EnsureVisible(int row, BOOL /*partialOk*/) {
    if (row < 0 || row >= GetItemCount()) return FALSE;
    CRect rc;
    GetClientRect(&rc);
    int visible = std::max(1, (rc.Height() - RowHeight()) / RowHeight());
    if (row < m_top) m_top = row;
    else if (row >= m_top + visible) m_top = row - visible + 1;
    Invalidate();
    return TRUE;
}

void CListCtrl::OnLButtonDown(UINT /*flags*/, CPoint pt) {
    int row = m_top + (pt.y - RowHeight()) / RowHeight();
    if (pt.y >= RowHeight()) SetSelectionMark(row);
}

void CListCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    CFont font;
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    const int h = RowHeight();
    dc.FillSolidRect(CRect(0, 0, rc.Width(), h), RGB(224, 224, 224));
    // Only the rows that fit are asked for, so a long owner-data list paints quickly.
    const int rows = std::max(0, (rc.Height() - h) / h + 1);
    CPen grid(PS_SOLID, 1, RGB(192, 192, 192));
    CPen* oldPen = dc.SelectObject(&grid);
    int x = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
        CRect cell(x + 2, 0, x + m_columns[c].width - 2, h);
        dc.DrawText(m_columns[c].heading, cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        for (int i = 0; i < rows && m_top + i < GetItemCount(); ++i) {
            int row = m_top + i;
            CRect body(x + 2, h * (i + 1), x + m_columns[c].width - 2, h * (i + 2));
            if (row == m_selected && c == 0) dc.FillSolidRect(CRect(0, body.top, rc.Width(), body.bottom), RGB(200, 220, 255));
            dc.DrawText(GetItemText(row, c), body, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        x += m_columns[c].width;
        dc.MoveTo(x - 1, 0);
        dc.LineTo(x - 1, rc.Height());
    }
    dc.SelectObject(oldPen);
    if (oldFont) dc.SelectObject(oldFont);
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(nullptr, nullptr, style, rect, parent, id);
}

void CEdit::ReplaceSel(const CString& text) {
    std::wstring s = strGetWindowText().GetString();
    int a = std::clamp(std::min(m_selStart, m_selEnd), 0, static_cast<int>(s.size()));
    int b = std::clamp(std::max(m_selStart, m_selEnd), 0, static_cast<int>(s.size()));
    if (m_selEnd < 0) b = static_cast<int>(s.size());
    s.replace(a, b - a, text.GetString());
    if (m_limit > 0 && static_cast<int>(s.size()) > m_limit) s.resize(m_limit);
    SetWindowText(CString(s.c_str()));
    m_selStart = m_selEnd = a + static_cast<int>(text.GetLength());
    Invalidate();
}

void CEdit::vType(wchar_t ch) {
    std::wstring s = strGetWindowText().GetString();
    if (ch == L'\b') {
        if (!s.empty()) s.pop_back();
    } else if (m_limit <= 0 || static_cast<int>(s.size()) < m_limit) {
        s.push_back(ch);
    }
    SetWindowText(CString(s.c_str()));
    Invalidate();
}

void CEdit::OnChar(UINT ch, UINT /*repeat*/, UINT /*flags*/) { vType(static_cast<wchar_t>(ch)); }

void CEdit::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CPen frame(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&frame);
    dc.Rectangle(rc);
    dc.SelectObject(old);
    dc.SetBkMode(TRANSPARENT);
    CRect text(rc.left + 2, rc.top, rc.right - 2, rc.bottom);
    dc.DrawText(strGetWindowText(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}
