// CMyObArray: an array of framework objects that owns its members. Removing a
// member deletes it; so do vRemoveAll and the destructor.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kvrtk/platform/mfc/object.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CMyObArray : public CObject {
public:
    CMyObArray() = default;
    ~CMyObArray() override;
    CMyObArray(const CMyObArray&) = delete;
    CMyObArray& operator=(const CMyObArray&) = delete;

    // Takes ownership; returns the index of the new member (null is not stored: -1).
    INT_PTR Add(CObject* obj);
    // Takes ownership and inserts before index i (appends when i >= size); FALSE on a bad index or null.
    BOOL InsertAt(INT_PTR i, CObject* obj);
    // The member at i, or null when i is out of range. The array keeps ownership.
    CObject* GetAt(INT_PTR i) const;
    CObject* operator[](INT_PTR i) const { return GetAt(i); }
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_items.empty() ? TRUE : FALSE; }
    // Deletes the member at i and closes the gap; FALSE when i is out of range.
    BOOL bRemoveAt(INT_PTR i);
    // Removes the member at i without deleting it and hands it to the caller (null when out of range).
    CObject* pDetachAt(INT_PTR i);
    // Deletes every member.
    void vRemoveAll();
    // Swaps the members at i and j; FALSE when either is out of range.
    BOOL bSwap(INT_PTR i, INT_PTR j);

    // Change watch: every change of the member list (add, insert, remove,
    // detach, swap, remove all) advances the counter given here, so that an
    // owner keeping data derived from many arrays (an index) notices a change
    // made around it without looking at each array. The counter is shared, so
    // an array that outlives its watcher never writes to freed memory. A null
    // counter ends the watch.
    void vWatch(std::shared_ptr<std::uint64_t> counter) { m_watch = std::move(counter); }

private:
    void vChanged() {
        if (m_watch) ++*m_watch;
    }
    std::vector<CObject*> m_items;
    std::shared_ptr<std::uint64_t> m_watch;
};

KVRTK_API_END
