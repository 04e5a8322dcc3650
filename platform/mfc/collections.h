// The framework's collection templates on top of the standard containers.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <algorithm>
#include <cassert>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/object.h"

KVRTK_API_BEGIN

typedef void* POSITION;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    void SetSize(INT_PTR newSize, INT_PTR = -1) { m_data.resize(static_cast<size_t>(newSize < 0 ? 0 : newSize)); }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }
    const TYPE& GetAt(INT_PTR i) const { return m_data.at(static_cast<size_t>(i)); }
    TYPE& GetAt(INT_PTR i) { return m_data.at(static_cast<size_t>(i)); }
    void SetAt(INT_PTR i, ARG_TYPE v) { m_data.at(static_cast<size_t>(i)) = v; }
    TYPE& ElementAt(INT_PTR i) { return m_data.at(static_cast<size_t>(i)); }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    TYPE* GetData() { return m_data.data(); }
    const TYPE* GetData() const { return m_data.data(); }
    void SetAtGrow(INT_PTR i, ARG_TYPE v) {
        if (i >= GetSize()) SetSize(i + 1);
        m_data[static_cast<size_t>(i)] = v;
    }
    INT_PTR Add(ARG_TYPE v) { m_data.push_back(v); return GetSize() - 1; }
    INT_PTR Append(const CArray& src) {
        INT_PTR old = GetSize();
        m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        return old;
    }
    void Copy(const CArray& src) { m_data = src.m_data; }
    void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR count = 1) {
        if (i > GetSize()) SetSize(i);
        m_data.insert(m_data.begin() + i, static_cast<size_t>(count), v);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        if (i < 0 || count < 0 || i + count > GetSize()) throw std::out_of_range("CArray::RemoveAt");
        m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
    }
    typename std::vector<TYPE>::iterator begin() { return m_data.begin(); }
    typename std::vector<TYPE>::iterator end() { return m_data.end(); }
    typename std::vector<TYPE>::const_iterator begin() const { return m_data.begin(); }
    typename std::vector<TYPE>::const_iterator end() const { return m_data.end(); }

private:
    std::vector<TYPE> m_data;
};

class CObArray : public CArray<CObject*, CObject*> {};
class CPtrArray : public CArray<void*, void*> {};
class CStringArray : public CArray<CString, const CString&> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};

// Ordered map with the framework's look-up interface. Iteration positions are
// opaque keys into the map and stay valid until that key is removed.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
public:
    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_map.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_map.empty(); }
    BOOL Lookup(ARG_KEY key, VALUE& value) const {
        auto it = m_map.find(key);
        if (it == m_map.end()) return FALSE;
        value = it->second;
        return TRUE;
    }
    VALUE& operator[](ARG_KEY key) { return m_map[key]; }
    void SetAt(ARG_KEY key, ARG_VALUE value) { m_map[key] = value; }
    BOOL RemoveKey(ARG_KEY key) { return m_map.erase(key) ? TRUE : FALSE; }
    void RemoveAll() { m_map.clear(); }
    POSITION GetStartPosition() const {
        return m_map.empty() ? nullptr : const_cast<void*>(static_cast<const void*>(&m_map.begin()->first));
    }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        auto it = m_map.find(*static_cast<const KEY*>(pos));
        key = it->first;
        value = it->second;
        ++it;
        pos = it == m_map.end() ? nullptr : const_cast<void*>(static_cast<const void*>(&it->first));
    }

private:
    std::map<KEY, VALUE> m_map;
};

KVRTK_API_END
