// Test helpers for archive forms: the bytes an object or a writer puts into
// an archive, and loading an object back from such bytes.
#pragma once
#include <functional>
#include <vector>

#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/file.h"

namespace kvtest {

// The bytes that write puts into a fresh archive, once the archive is closed.
inline std::vector<BYTE> StoreWith(const std::function<void(CArchive&)>& write) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return file.Detach();
}

// The archive image of object.Serialize.
template <class T>
std::vector<BYTE> Store(T& object) {
    return StoreWith([&object](CArchive& ar) { object.Serialize(ar); });
}

// Loads object from bytes through object.Serialize; a short or malformed
// image throws as the loading code throws.
template <class T>
void Load(T& object, const std::vector<BYTE>& bytes) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
}

}  // namespace kvtest
