// The name key of point records: upper-cased comparison and its hash.
#include "model/name_key.h"

namespace kvrtk {

std::wstring NameKey(const CString& name) {
    CString up(name);
    up.MakeUpper();
    return up.str();
}

bool bSameName(const CString& a, const CString& b) {
    const std::wstring& s = a.str();
    const std::wstring& t = b.str();
    if (s.size() != t.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] != t[i] && kvToUpper(s[i]) != kvToUpper(t[i])) return false;
    return true;
}

bool bNameHasKey(const CString& name, const std::wstring& key) {
    const std::wstring& s = name.str();
    if (s.size() != key.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (kvToUpper(s[i]) != key[i]) return false;
    return true;
}

std::uint64_t uNameHash(const CString& name) {
    // FNV-1a over whole characters, then a final mix so that the low bits
    // (the slot of an open-addressing table) depend on every character.
    std::uint64_t h = 14695981039346656037ULL;
    for (wchar_t c : name.str()) {
        h ^= static_cast<std::uint32_t>(kvToUpper(c));
        h *= 1099511628211ULL;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return h;
}

}  // namespace kvrtk
