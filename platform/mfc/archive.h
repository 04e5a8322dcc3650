// CArchive: the framework's binary serialisation. Little-endian, no padding,
// over any CFile (a disk file or a CMemFile). Reading past the end throws
// CArchiveException(endOfFile).
//
// Text form: tag byte 0xFF and word 0xFFFE mark UTF-16; then the length as one
// byte below 255, else 0xFF and a word below 0xFFFE, else 0xFF, 0xFFFF and a
// dword; then the UTF-16LE code units without terminator. Loading also takes
// the untagged form (same length encoding, one byte per character, UTF-8).
//
// Object records: null tag 0x0000; a new class is 0xFFFF, schema word, name
// length word and the ASCII name; a class seen before is 0x8000|index; an
// object seen before is its index. Classes and objects share one index count
// starting at 1; indexes of 0x7FFF and above are written as 0x7FFF and a dword.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/object.h"

KVRTK_API_BEGIN

class CFile;
class CDocument;

class CArchiveException : public std::exception {
public:
    enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass,
                 badSchema };
    explicit CArchiveException(int cause = none, const CString& fileName = CString())
        : m_cause(cause), m_strFileName(fileName) {}
    const char* what() const noexcept override;
    int m_cause;
    CString m_strFileName;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    CArchive(CFile* file, UINT mode, int bufSize = 4096, void* buf = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return (m_nMode & load) == 0; }
    bool IsLoading() const { return (m_nMode & load) != 0; }
    CFile* GetFile() const { return m_pFile; }
    void Flush();
    void Close();
    void Abort();

    // Raw bytes; Read returns what could be read, the operators throw on a short read.
    UINT Read(void* buf, UINT count);
    void Write(const void* buf, UINT count);
    void EnsureRead(void* buf, UINT count);  // throws endOfFile when short

    CArchive& operator<<(BYTE v);
    CArchive& operator<<(char v);
    CArchive& operator<<(signed char v);
    CArchive& operator<<(bool v);
    CArchive& operator<<(WORD v);
    CArchive& operator<<(short v);
    CArchive& operator<<(int v);
    CArchive& operator<<(unsigned int v);
    CArchive& operator<<(LONGLONG v);
    CArchive& operator<<(ULONGLONG v);
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(const wchar_t* s) { return *this << CString(s); }

    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(char& v);
    CArchive& operator>>(signed char& v);
    CArchive& operator>>(bool& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(short& v);
    CArchive& operator>>(int& v);
    CArchive& operator>>(unsigned int& v);
    CArchive& operator>>(LONGLONG& v);
    CArchive& operator>>(ULONGLONG& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CString& s);

    // Objects with their class records.
    void WriteObject(const CObject* obj);
    // Reads an object; when a class is named it must derive from it (badClass otherwise).
    CObject* ReadObject(const CRuntimeClass* requested);
    CArchive& operator<<(const CObject* obj) { WriteObject(obj); return *this; }
    template <class T>
    CArchive& operator>>(T*& obj) {
        obj = static_cast<T*>(ReadObject(T::GetThisClass()));
        return *this;
    }
    // Class records alone.
    void WriteClass(const CRuntimeClass* cls);
    const CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr);

    // Schema of the object being loaded (set by ReadObject for versionable classes).
    UINT GetObjectSchema();
    void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }

    CDocument* m_pDocument = nullptr;

private:
    void WriteIndex(DWORD index, bool isClass);
    void FillBuffer();
    [[noreturn]] void ThrowEnd() const;

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buf;   // store: pending bytes; load: read-ahead
    size_t m_bufPos = 0;
    UINT m_nObjectSchema = 0xFFFFFFFFu;
    // Store maps: pointer -> index. Load maps: index -> class or object.
    std::unordered_map<const void*, DWORD> m_storeMap;
    std::vector<const CRuntimeClass*> m_loadClasses;  // by index (null for objects)
    std::vector<CObject*> m_loadObjects;              // by index (null for classes)
    DWORD m_nMapCount = 1;
};

KVRTK_API_END
