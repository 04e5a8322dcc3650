// CListCtrl: a report-style list of rows and columns, and CEdit: a one-line
// text field; both windows without a window system.
//
// Usage (rows held by the list):
//   CListCtrl list; list.Create(LVS_REPORT, CRect(0, 0, 300, 200), &owner, 1);
//   list.InsertColumn(0, CString(L"Name"), LVCFMT_LEFT, 45);
//   int row = list.InsertItem(0, CString(L"P1"), 4);   // text of column 0, image 4
//   list.SetItemText(row, 1, CString(L"code"));
// Owner data (LVS_OWNERDATA): the list holds only a count. It asks its
// virtual OnGetdispinfoList for each cell it shows (GetItemText, GetItem,
// painting) and OnOdfinditemList for FindItem; a derived class keeps the texts.
//   class CMyList : public CListCtrl { void OnGetdispinfoList(NMLVDISPINFO* info, LRESULT* r) override; ... };
//   list.SetItemCount(1000);
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/wnd.h"

KVRTK_API_BEGIN

constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVFI_STRING = 0x0002;
constexpr UINT LVFI_PARTIAL = 0x0008;
constexpr UINT LVFI_WRAP = 0x0020;

struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    LPTSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
};

struct NMLVDISPINFO {
    LVITEM item;
};

struct LVFINDINFO {
    UINT flags = 0;
    LPCTSTR psz = nullptr;
};

struct NMLVFINDITEM {
    int iStart = 0;
    LVFINDINFO lvfi;
};

struct NMLVCACHEHINT {
    int iFrom = 0;
    int iTo = 0;
};

class CListCtrl : public CWnd {
public:
    CListCtrl() = default;
    ~CListCtrl() override = default;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;
    BOOL bIsOwnerData() const { return (m_listStyle & LVS_OWNERDATA) ? TRUE : FALSE; }
    void vSetOwnerData(BOOL on) { m_listStyle = on ? (m_listStyle | LVS_OWNERDATA) : (m_listStyle & ~LVS_OWNERDATA); }

    // Columns.
    int InsertColumn(int col, const CString& heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int col);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    CString strGetColumnHeading(int col) const;
    int GetColumnWidth(int col) const;

    // Rows. With owner data only the count is held; InsertItem and
    // SetItemText then fail.
    int GetItemCount() const;
    BOOL SetItemCount(int count);
    int InsertItem(int row, const CString& text, int image = 0);
    BOOL SetItemText(int row, int col, const CString& text);
    CString GetItemText(int row, int col);
    // Image of a row (owner data: asked for); -1 out of range.
    int nGetItemImage(int row);
    BOOL DeleteItem(int row);
    BOOL DeleteAllItems();
    // Finds a row by the start of its name (column 0), from the row after
    // start (0 for -1); owner data: asked for. -1 when none matches.
    int FindItem(LVFINDINFO* find, int start = -1);

    int GetSelectionMark() const { return m_selected; }
    int SetSelectionMark(int row);
    BOOL EnsureVisible(int row, BOOL partialOk = FALSE);
    int GetTopIndex() const { return m_top; }

protected:
    // Owner data: fill info->item (text into pszText, at most cchTextMax
    // characters with the terminator; image into iImage).
    virtual void OnGetdispinfoList(NMLVDISPINFO* info, LRESULT* result) { (void)info, *result = 0; }
    virtual void OnOdcachehintList(NMLVCACHEHINT* hint, LRESULT* result) { (void)hint, *result = 0; }
    // Owner data: set *result to the row found or -1.
    virtual void OnOdfinditemList(NMLVFINDITEM* find, LRESULT* result) { (void)find, *result = -1; }
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint pt) override;

    int RowHeight() const { return 18; }

private:
    struct Column {
        CString heading;
        int format;
        int width;
    };
    struct Row {
        std::vector<CString> texts;
        int image = 0;
    };
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    DWORD m_listStyle = LVS_REPORT;
    int m_count = 0;  // owner data
    int m_selected = -1;
    int m_top = 0;
};

// A one-line text field.
class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;
    // Limits the text to count characters (0: no limit).
    void LimitText(int count) { m_limit = count; }
    void SetSel(int start, int end) { m_selStart = start, m_selEnd = end; }
    void ReplaceSel(const CString& text);
    // Typing: a character at the end (backspace removes the last one).
    void vType(wchar_t ch);

protected:
    void OnPaint() override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;

private:
    int m_limit = 0;
    int m_selStart = 0, m_selEnd = 0;
};

KVRTK_API_END
