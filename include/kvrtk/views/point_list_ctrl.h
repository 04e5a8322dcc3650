// CPointListCtrl: the job's points as a five-column owner-data list (name,
// code, three coordinates). The texts of every row live here, in six
// parallel arrays in row order; the list asks for a cell's text when it
// draws it, and the item count always equals the rows held. The point
// library fills it (CGPSPoints::vUpdatePointListCtrl).
//
// Usage:
//   CPointListCtrl list; list.Create(LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 240, 300), &owner, 1);
//   doc.m_pGPSPoints->vUpdatePointListCtrl(&list, 2, FALSE, TRUE);   // grid, headings
//   list.GetItemText(0, 0);                                            // "Known point0"
//   list.vRemoveOneItem(CString(L"P1"), CString());                    // rows of P1 gone
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/listctrl.h"

KVRTK_API_BEGIN

class CPointListCtrl : public CListCtrl {
public:
    // Image of a group heading row.
    enum { kHeadingImage = 7 };

    CPointListCtrl();
    ~CPointListCtrl() override;

    // Sizes the six arrays to n rows (new rows empty); the item count follows.
    void vSetSize(int n);
    // Empties the arrays and the list.
    void vClearList();
    // Removes one row; nothing for a row outside the list.
    void vRemoveOneItem(int row);
    // Removes every row of that name (exact comparison) and, when code is not
    // empty, of that code. One pass over the rows.
    void vRemoveOneItem(const CString& name, const CString& code);
    // Writes row i (which must lie below the size).
    void vSetRow(int row, int image, const CString& name, const CString& code, const CString& c1, const CString& c2,
                 const CString& c3);
    int GetRowCount() const { return static_cast<int>(m_aName.size()); }

    std::vector<int> m_aImage;
    std::vector<CString> m_aName;
    std::vector<CString> m_aCode;
    std::vector<CString> m_aCoord1;
    std::vector<CString> m_aCoord2;
    std::vector<CString> m_aCoord3;

protected:
    void OnGetdispinfoList(NMLVDISPINFO* info, LRESULT* result) override;
    void OnOdcachehintList(NMLVCACHEHINT* hint, LRESULT* result) override;
    void OnOdfinditemList(NMLVFINDITEM* find, LRESULT* result) override;
};

// The five column headings of a coordinate form (0 WGS-84 geodetic, 1 local
// geodetic, 2 grid, 3 WGS-84 Earth-centred) in the current language; swap
// (form 2) puts east before north. The widths are 45, 45, 60, 60, 60.
std::vector<CString> kvPointListHeadings(int form, BOOL swap);

KVRTK_API_END
