// The name key of the point records: names of points (survey points and
// stake points alike) are compared after upper-casing both sides, character
// by character (kvToUpper); codes are compared exactly and are not keyed.
// Every look-up, index and duplicate rule by name goes through these helpers,
// so that all of them agree on when two names are the same.
#pragma once
#include <cstdint>
#include <string>

#include "kvrtk/platform/mfc/mfc.h"

namespace kvrtk {

// The upper-cased copy of a name.
std::wstring NameKey(const CString& name);
// TRUE when the two names are the same once upper-cased (no copy made).
bool bSameName(const CString& a, const CString& b);
// TRUE when `name`, upper-cased, equals `key` (an upper-cased name).
bool bNameHasKey(const CString& name, const std::wstring& key);
// A 64-bit hash of the upper-cased name, computed without a copy:
// names that are the same upper-cased hash alike.
std::uint64_t uNameHash(const CString& name);

}  // namespace kvrtk
