// The point list: row texts held in six parallel arrays and handed to the
// list on demand; search by typed name and removal of rows.
#include "kvrtk/views/point_list_ctrl.h"

#include <algorithm>
#include <cwctype>

#include "kvrtk/platform/datum/kvdatum.h"
#include "support/language_label.h"

// The control holds no row text itself; rows are asked for one at a time through
// OnGetdispinfoList.
CPointListCtrl::CPointListCtrl() { vSetOwnerData(TRUE); }
CPointListCtrl::~CPointListCtrl() = default;

void CPointListCtrl::vSetSize(int n) {
    // A negative count is treated as zero. Growing keeps the existing rows and adds rows with
    // image 0 and empty texts; shrinking drops the tail.
    size_t size = static_cast<size_t>(std::max(0, n));
    m_aImage.resize(size, 0);
    m_aName.resize(size);
    m_aCode.resize(size);
    m_aCoord1.resize(size);
    m_aCoord2.resize(size);
    m_aCoord3.resize(size);
    SetItemCount(static_cast<int>(size));
}

void CPointListCtrl::vClearList() {
    m_aImage.clear();
    m_aName.clear();
    m_aCode.clear();
    m_aCoord1.clear();
    m_aCoord2.clear();
    m_aCoord3.clear();
    DeleteAllItems();
    SetItemCount(0);
}

void CPointListCtrl::vSetRow(int row, int image, const CString& name, const CString& code, const CString& c1,
                             const CString& c2, const CString& c3) {
    // Rows outside the current count are ignored, so vSetSize must come first.
    if (row < 0 || row >= GetRowCount()) return;
    m_aImage[row] = image;
    m_aName[row] = name;
    m_aCode[row] = code;
    m_aCoord1[row] = c1;
    m_aCoord2[row] = c2;
    m_aCoord3[row] = c3;
}

void CPointListCtrl::vRemoveOneItem(int row) {
    if (row < 0 || row >= GetRowCount()) return;
    // Each array erases the same index, which keeps the six arrays parallel.
    m_aImage.erase(m_aImage.begin() + row);
    m_aName.erase(m_aName.begin() + row);
    m_aCode.erase(m_aCode.begin() + row);
    m_aCoord1.erase(m_aCoord1.begin() + row);
    m_aCoord2.erase(m_aCoord2.begin() + row);
    m_aCoord3.erase(m_aCoord3.begin() + row);
    SetItemCount(GetRowCount());
}

void CPointListCtrl::vRemoveOneItem(const CString& name, const CString& code) {
    // Compacts every array in one pass, keeping the rows that do not match.
    size_t kept = 0;
    for (size_t i = 0; i < m_aName.size(); ++i) {
        // An empty code matches any code, so every row with that name goes; otherwise both name
        // and code must match. Every matching row is removed, duplicates included.
        bool match = m_aName[i] == name && (code.IsEmpty() || m_aCode[i] == code);
        if (match) continue;
        if (kept != i) {
            m_aImage[kept] = m_aImage[i];
            m_aName[kept] = std::move(m_aName[i]);
            m_aCode[kept] = std::move(m_aCode[i]);
            m_aCoord1[kept] = std::move(m_aCoord1[i]);
            m_aCoord2[kept] = std::move(m_aCoord2[i]);
            m_aCoord3[kept] = std::move(m_aCoord3[i]);
        }
        ++kept;
    }
    // vSetSize cuts off the moved-from tail and tells the list its new count.
    vSetSize(static_cast<int>(kept));
}

void CPointListCtrl::OnGetdispinfoList(NMLVDISPINFO* info, LRESULT* result) {
    *result = 0;
    LVITEM& item = info->item;
    // Rows past the arrays get no answer at all.
    if (item.iItem < 0 || item.iItem >= GetRowCount()) return;
    if (item.mask & LVIF_IMAGE) item.iImage = m_aImage[item.iItem];
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        const std::vector<CString>* columns[5] = {&m_aName, &m_aCode, &m_aCoord1, &m_aCoord2, &m_aCoord3};
        // Subitems 0 to 4 map to name, code and the three coordinates; any other subitem gets
        // empty text.
        if (item.iSubItem < 0 || item.iSubItem > 4) {
            item.pszText[0] = 0;
            return;
        }
        const CString& text = (*columns[item.iSubItem])[item.iItem];
        // The copy is cut to the buffer size less one, leaving room for the terminator. For
        // example, with cchTextMax 4, "ABCDEF" becomes "ABC".
        size_t n = std::min<size_t>(text.GetLength(), static_cast<size_t>(item.cchTextMax - 1));
        std::copy(text.GetString(), text.GetString() + n, item.pszText);
        item.pszText[n] = 0;
    }
}

// The caching hint is ignored.
void CPointListCtrl::OnOdcachehintList(NMLVCACHEHINT* /*hint*/, LRESULT* result) { *result = 0; }

void CPointListCtrl::OnOdfinditemList(NMLVFINDITEM* find, LRESULT* result) {
    *result = -1;
    if (!(find->lvfi.flags & LVFI_STRING) || !find->lvfi.psz) return;
    const int n = GetRowCount();
    if (n == 0) return;
    const std::wstring wanted(find->lvfi.psz);
    // The search starts at iStart, or at 0 if iStart is out of range, and wraps around once
    // through all rows.
    int start = find->iStart;
    if (start < 0 || start >= n) start = 0;
    int row = start;
    do {
        const CString& name = m_aName[row];
        // A name matches if it begins with the typed text, ignoring case. For example, "ab" finds
        // "AB12" but not "XAB".
        if (static_cast<size_t>(name.GetLength()) >= wanted.size()) {
            bool same = true;
            for (size_t i = 0; same && i < wanted.size(); ++i)
                same = std::towupper(name.GetString()[i]) == std::towupper(wanted[i]);
            if (same) {
                *result = row;
                return;
            }
        }
        row = (row + 1) % n;
    } while (row != start);
}

// form chooses the coordinate headings. Forms 0 and 1 are latitude and longitude with WGS84 or
// local height. Form 2 is grid, where swap puts East before North. Any other value gives X, Y, Z.
std::vector<CString> kvPointListHeadings(int form, BOOL swap) {
    using kvsupport::pszLabel;
    CString name(pszLabel(L"Name", L"点 名", L"點 名"));
    CString code(pszLabel(L"Code", L"代 码", L"代 碼"));
    CString lat(pszLabel(L"Latitude", L"纬 度", L"緯 度"));
    CString lon(pszLabel(L"Longitude", L"经 度", L"經 度"));
    CString north(pszLabel(L"North", L"北", L"北"));
    CString east(pszLabel(L"East", L"东", L"東"));
    CString hWgs(pszLabel(L"Height(WGS84)", L"高程(WGS84)", L"高程(WGS84)"));
    CString hLocal(pszLabel(L"Height(Locoal)", L"高程(当地)", L"高程(當地)"));
    switch (form) {
        case 0: return {name, code, lat, lon, hWgs};
        case 1: return {name, code, lat, lon, hLocal};
        case 2: return swap ? std::vector<CString>{name, code, east, north, hLocal}
                            : std::vector<CString>{name, code, north, east, hLocal};
        default: return {name, code, CString(L"X"), CString(L"Y"), CString(L"Z(WGS84)")};
    }
}
