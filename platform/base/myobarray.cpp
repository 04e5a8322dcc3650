/*
 * Owned pointers are kept in a plain vector. Each method that changes the member list calls
 * vChanged once, so a watched counter advances once per change. bRemoveAt detaches through
 * pDetachAt before deleting, and vRemoveAll empties the vector before deleting.
 */
#include "kvrtk/platform/base/myobarray.h"

CMyObArray::~CMyObArray() { vRemoveAll(); }

INT_PTR CMyObArray::Add(CObject* obj) {
    if (!obj) return -1;
    m_items.push_back(obj);
    vChanged();
    return GetSize() - 1;
}

BOOL CMyObArray::InsertAt(INT_PTR i, CObject* obj) {
    if (!obj || i < 0) return FALSE;
    // An index past the end appends instead of failing: with 3 members, InsertAt(7, p) puts p at
    // index 3.
    if (i >= GetSize()) {
        m_items.push_back(obj);
    } else {
        m_items.insert(m_items.begin() + i, obj);
    }
    vChanged();
    return TRUE;
}

CObject* CMyObArray::GetAt(INT_PTR i) const {
    if (i < 0 || i >= GetSize()) return nullptr;
    return m_items[static_cast<size_t>(i)];
}

BOOL CMyObArray::bRemoveAt(INT_PTR i) {
    CObject* obj = pDetachAt(i);
    if (!obj) return FALSE;
    delete obj;
    return TRUE;
}

CObject* CMyObArray::pDetachAt(INT_PTR i) {
    if (i < 0 || i >= GetSize()) return nullptr;
    CObject* obj = m_items[static_cast<size_t>(i)];
    m_items.erase(m_items.begin() + i);
    vChanged();
    return obj;
}

void CMyObArray::vRemoveAll() {
    // Detach first so that a member's destructor never sees a half-emptied array.
    std::vector<CObject*> items;
    items.swap(m_items);
    // The counter advances even when the array was already empty.
    vChanged();
    for (CObject* obj : items) delete obj;
}

BOOL CMyObArray::bSwap(INT_PTR i, INT_PTR j) {
    if (i < 0 || j < 0 || i >= GetSize() || j >= GetSize()) return FALSE;
    std::swap(m_items[static_cast<size_t>(i)], m_items[static_cast<size_t>(j)]);
    vChanged();
    return TRUE;
}
