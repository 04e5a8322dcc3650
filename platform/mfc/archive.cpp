#include "kvrtk/platform/mfc/archive.h"

#include <cstring>
#include <string>

#include "kvrtk/platform/mfc/file.h"

namespace {
constexpr WORD kNullTag = 0x0000;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
constexpr size_t kBufferSize = 1 << 16;
}  // namespace

const char* CArchiveException::what() const noexcept {
    switch (m_cause) {
        case endOfFile: return "archive: unexpected end of file";
        case badIndex: return "archive: bad object index";
        case badClass: return "archive: unknown or unexpected class";
        case badSchema: return "archive: unsupported schema";
        case readOnly: return "archive: writing to a loading archive";
        case writeOnly: return "archive: reading from a storing archive";
        default: return "archive: malformed data";
    }
}

CArchive::CArchive(CFile* file, UINT mode, int, void*) : m_pFile(file), m_nMode(mode) {
    m_loadClasses.push_back(nullptr);  // index 0 is the null object
    m_loadObjects.push_back(nullptr);
}

CArchive::~CArchive() {
    // A storing archive that was not closed still delivers what it holds,
    // unless the owner asked otherwise; errors cannot leave a destructor.
    if (IsStoring() && !(m_nMode & bNoFlushOnDelete) && m_pFile) {
        try {
            Flush();
        } catch (...) {
        }
    }
}

void CArchive::Flush() {
    if (IsStoring() && m_pFile && !m_buf.empty()) {
        m_pFile->Write(m_buf.data(), static_cast<UINT>(m_buf.size()));
        m_buf.clear();
    }
}

void CArchive::Close() {
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort() {
    m_buf.clear();
    m_pFile = nullptr;
}

void CArchive::ThrowEnd() const {
    throw CArchiveException(CArchiveException::endOfFile, m_pFile ? m_pFile->GetFilePath() : CString());
}

void CArchive::Write(const void* buf, UINT count) {
    if (!IsStoring()) throw CArchiveException(CArchiveException::readOnly);
    if (!m_pFile) throw CArchiveException(CArchiveException::genericException);
    const auto* p = static_cast<const BYTE*>(buf);
    m_buf.insert(m_buf.end(), p, p + count);
    if (m_buf.size() >= kBufferSize) Flush();
}

void CArchive::FillBuffer() {
    if (!m_pFile) return;
    if (m_bufPos > 0) {
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_bufPos));
        m_bufPos = 0;
    }
    size_t old = m_buf.size();
    m_buf.resize(old + kBufferSize);
    UINT n = m_pFile->Read(m_buf.data() + old, static_cast<UINT>(kBufferSize));
    m_buf.resize(old + n);
}

UINT CArchive::Read(void* buf, UINT count) {
    if (IsStoring()) throw CArchiveException(CArchiveException::writeOnly);
    auto* p = static_cast<BYTE*>(buf);
    UINT done = 0;
    while (done < count) {
        if (m_bufPos >= m_buf.size()) {
            size_t before = m_buf.size() - m_bufPos;
            FillBuffer();
            if (m_buf.size() - m_bufPos == before) break;  // end of file
        }
        size_t n = std::min<size_t>(count - done, m_buf.size() - m_bufPos);
        std::memcpy(p + done, m_buf.data() + m_bufPos, n);
        m_bufPos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::EnsureRead(void* buf, UINT count) {
    if (Read(buf, count) != count) ThrowEnd();
}

// Little-endian primitives. The host is little-endian (x86-64, ARM64); the
// byte order is spelled out anyway so that the file format never depends on it.
template <class T>
static void putLE(CArchive& ar, T v) {
    BYTE b[sizeof(T)];
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<BYTE>(u >> (8 * i));
    ar.Write(b, sizeof(T));
}

template <class T>
static T getLE(CArchive& ar) {
    BYTE b[sizeof(T)];
    ar.EnsureRead(b, sizeof(T));
    std::uint64_t u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    T v;
    std::memcpy(&v, &u, sizeof(T));
    return v;
}

CArchive& CArchive::operator<<(BYTE v) { putLE(*this, v); return *this; }
CArchive& CArchive::operator<<(char v) { putLE(*this, v); return *this; }
CArchive& CArchive::operator<<(signed char v) { putLE(*this, v); return *this; }
CArchive& CArchive::operator<<(bool v) { putLE(*this, static_cast<BYTE>(v ? 1 : 0)); return *this; }
CArchive& CArchive::operator<<(WORD v) { putLE(*this, v); return *this; }
CArchive& CArchive::operator<<(short v) { putLE(*this, v); return *this; }
CArchive& CArchive::operator<<(int v) { putLE(*this, static_cast<std::int32_t>(v)); return *this; }
CArchive& CArchive::operator<<(unsigned int v) { putLE(*this, static_cast<std::uint32_t>(v)); return *this; }
CArchive& CArchive::operator<<(LONGLONG v) { putLE(*this, v); return *this; }
CArchive& CArchive::operator<<(ULONGLONG v) { putLE(*this, v); return *this; }
CArchive& CArchive::operator<<(float v) { putLE(*this, v); return *this; }
CArchive& CArchive::operator<<(double v) { putLE(*this, v); return *this; }

CArchive& CArchive::operator>>(BYTE& v) { v = getLE<BYTE>(*this); return *this; }
CArchive& CArchive::operator>>(char& v) { v = getLE<char>(*this); return *this; }
CArchive& CArchive::operator>>(signed char& v) { v = getLE<signed char>(*this); return *this; }
CArchive& CArchive::operator>>(bool& v) { v = getLE<BYTE>(*this) != 0; return *this; }
CArchive& CArchive::operator>>(WORD& v) { v = getLE<WORD>(*this); return *this; }
CArchive& CArchive::operator>>(short& v) { v = getLE<short>(*this); return *this; }
CArchive& CArchive::operator>>(int& v) { v = getLE<std::int32_t>(*this); return *this; }
CArchive& CArchive::operator>>(unsigned int& v) { v = getLE<std::uint32_t>(*this); return *this; }
CArchive& CArchive::operator>>(LONGLONG& v) { v = getLE<LONGLONG>(*this); return *this; }
CArchive& CArchive::operator>>(ULONGLONG& v) { v = getLE<ULONGLONG>(*this); return *this; }
CArchive& CArchive::operator>>(float& v) { v = getLE<float>(*this); return *this; }
CArchive& CArchive::operator>>(double& v) { v = getLE<double>(*this); return *this; }

CArchive& CArchive::operator<<(const CString& s) {
    std::u16string units = s.ToUtf16();
    size_t n = units.size();
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    if (n < 0xFF) {
        *this << static_cast<BYTE>(n);
    } else if (n < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(n);
    }
    for (char16_t u : units) *this << static_cast<WORD>(u);
    return *this;
}

CArchive& CArchive::operator>>(CString& s) {
    // Length prefix; a leading 0xFF/0xFFFE pair announces UTF-16 text.
    bool wide = false;
    DWORD n;
    BYTE b;
    *this >> b;
    if (b < 0xFF) {
        n = b;
    } else {
        WORD w;
        *this >> w;
        if (w == 0xFFFE) {
            wide = true;
            *this >> b;
            if (b < 0xFF) {
                n = b;
            } else {
                *this >> w;
                if (w < 0xFFFF) {
                    n = w;
                } else {
                    *this >> n;
                }
            }
        } else if (w < 0xFFFF) {
            n = w;
        } else {
            *this >> n;
        }
    }
    // Read in bounded pieces so that a corrupt length cannot ask for gigabytes
    // before the end of the data is noticed.
    const size_t unit = wide ? 2 : 1;
    std::string bytes;
    size_t remaining = static_cast<size_t>(n) * unit;
    while (remaining) {
        size_t chunk = std::min<size_t>(remaining, kBufferSize);
        size_t old = bytes.size();
        bytes.resize(old + chunk);
        EnsureRead(bytes.data() + old, static_cast<UINT>(chunk));
        remaining -= chunk;
    }
    if (wide) {
        std::u16string units(n, u'\0');
        for (size_t i = 0; i < n; ++i) {
            units[i] = static_cast<char16_t>(static_cast<BYTE>(bytes[2 * i]) |
                                             (static_cast<BYTE>(bytes[2 * i + 1]) << 8));
        }
        s = CString::FromUtf16(units);
    } else {
        s = CString::FromUtf8(bytes);
    }
    return *this;
}

// ---------------------------------------------------------------- objects

void CArchive::WriteIndex(DWORD index, bool isClass) {
    if (index < kBigObjectTag) {
        *this << static_cast<WORD>(isClass ? (kClassTag | index) : index);
    } else {
        *this << kBigObjectTag << static_cast<DWORD>(isClass ? (kBigClassTag | index) : index);
    }
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
    auto it = m_storeMap.find(cls);
    if (it != m_storeMap.end()) {
        WriteIndex(it->second, true);
        return;
    }
    *this << kNewClassTag << static_cast<WORD>(cls->m_wSchema & ~VERSIONABLE_SCHEMA);
    std::string name = cls->m_lpszClassName;
    *this << static_cast<WORD>(name.size());
    Write(name.data(), static_cast<UINT>(name.size()));
    m_storeMap[cls] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* obj) {
    if (!obj) {
        *this << kNullTag;
        return;
    }
    auto it = m_storeMap.find(obj);
    if (it != m_storeMap.end()) {
        WriteIndex(it->second, false);
        return;
    }
    WriteClass(obj->GetRuntimeClass());
    m_storeMap[obj] = m_nMapCount++;
    const_cast<CObject*>(obj)->Serialize(*this);
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema) {
    WORD tag;
    *this >> tag;
    DWORD index;
    if (tag == kBigObjectTag) {
        *this >> index;
        if (!(index & kBigClassTag)) throw CArchiveException(CArchiveException::badIndex);
        index &= ~kBigClassTag;
    } else if (tag == kNewClassTag) {
        WORD wSchema, len;
        *this >> wSchema >> len;
        std::string name(len, '\0');
        EnsureRead(name.data(), len);
        const CRuntimeClass* cls = CRuntimeClass::FromName(name.c_str());
        if (!cls) throw CArchiveException(CArchiveException::badClass);
        UINT want = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
        if (wSchema != want && !(cls->m_wSchema & VERSIONABLE_SCHEMA))
            throw CArchiveException(CArchiveException::badSchema);
        if (requested && !cls->IsDerivedFrom(requested)) throw CArchiveException(CArchiveException::badClass);
        m_loadClasses.push_back(cls);
        m_loadObjects.push_back(nullptr);
        m_nMapCount++;
        if (schema) *schema = wSchema;
        m_nObjectSchema = wSchema;
        return cls;
    } else if (tag & kClassTag) {
        index = tag & ~kClassTag;
    } else {
        throw CArchiveException(CArchiveException::badClass);
    }
    if (index == 0 || index >= m_loadClasses.size() || !m_loadClasses[index])
        throw CArchiveException(CArchiveException::badIndex);
    const CRuntimeClass* cls = m_loadClasses[index];
    if (requested && !cls->IsDerivedFrom(requested)) throw CArchiveException(CArchiveException::badClass);
    if (schema) *schema = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
    m_nObjectSchema = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
    // Peek at the tag to tell objects seen before from class records.
    WORD tag;
    *this >> tag;
    if (tag == kNullTag) return nullptr;
    DWORD objIndex = 0;
    bool isObjectRef = false;
    if (tag == kBigObjectTag) {
        DWORD big;
        *this >> big;
        if (!(big & kBigClassTag)) {
            isObjectRef = true;
            objIndex = big;
        } else {
            // Put the class reference back into the flow by resolving it here.
            DWORD index = big & ~kBigClassTag;
            if (index == 0 || index >= m_loadClasses.size() || !m_loadClasses[index])
                throw CArchiveException(CArchiveException::badIndex);
            const CRuntimeClass* cls = m_loadClasses[index];
            if (requested && !cls->IsDerivedFrom(requested)) throw CArchiveException(CArchiveException::badClass);
            m_nObjectSchema = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
            std::unique_ptr<CObject> obj(cls->CreateObject());
            if (!obj) throw CArchiveException(CArchiveException::badClass);
            m_loadClasses.push_back(nullptr);
            m_loadObjects.push_back(obj.get());
            m_nMapCount++;
            obj->Serialize(*this);
            return obj.release();
        }
    } else if (tag != kNewClassTag && !(tag & kClassTag)) {
        isObjectRef = true;
        objIndex = tag;
    }
    if (isObjectRef) {
        if (objIndex >= m_loadObjects.size() || !m_loadObjects[objIndex])
            throw CArchiveException(CArchiveException::badIndex);
        CObject* obj = m_loadObjects[objIndex];
        if (requested && !obj->IsKindOf(requested)) throw CArchiveException(CArchiveException::badClass);
        return obj;
    }
    // A class record: new (0xFFFF) or seen before (0x8000|index).
    const CRuntimeClass* cls;
    if (tag == kNewClassTag) {
        WORD wSchema, len;
        *this >> wSchema >> len;
        std::string name(len, '\0');
        EnsureRead(name.data(), len);
        cls = CRuntimeClass::FromName(name.c_str());
        if (!cls) throw CArchiveException(CArchiveException::badClass);
        UINT want = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
        if (wSchema != want && !(cls->m_wSchema & VERSIONABLE_SCHEMA))
            throw CArchiveException(CArchiveException::badSchema);
        m_loadClasses.push_back(cls);
        m_loadObjects.push_back(nullptr);
        m_nMapCount++;
        m_nObjectSchema = wSchema;
    } else {
        DWORD index = tag & ~kClassTag;
        if (index == 0 || index >= m_loadClasses.size() || !m_loadClasses[index])
            throw CArchiveException(CArchiveException::badIndex);
        cls = m_loadClasses[index];
        m_nObjectSchema = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
    }
    if (requested && !cls->IsDerivedFrom(requested)) throw CArchiveException(CArchiveException::badClass);
    std::unique_ptr<CObject> obj(cls->CreateObject());
    if (!obj) throw CArchiveException(CArchiveException::badClass);
    m_loadClasses.push_back(nullptr);
    m_loadObjects.push_back(obj.get());
    m_nMapCount++;
    obj->Serialize(*this);
    return obj.release();
}

UINT CArchive::GetObjectSchema() {
    UINT s = m_nObjectSchema;
    m_nObjectSchema = 0xFFFFFFFFu;  // valid once, like the framework's
    return s;
}
