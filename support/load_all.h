// Loading a list of records from an archive without losing the list in hand:
// every record is read into a temporary list first, and only when all of
// them have been read does the list take their place. A short or malformed
// archive throws while reading, before anything has changed.
#pragma once
#include <memory>
#include <vector>

#include "kvrtk/platform/base/myobarray.h"
#include "kvrtk/platform/mfc/archive.h"

namespace kvsupport {

// Reads count records of type T, each through its Serialize. Throws
// CArchiveException for a negative count, and whatever T's loading throws
// for a short or malformed archive; the records read so far are freed.
template <class T>
std::vector<std::unique_ptr<T>> ReadRecords(CArchive& ar, int count) {
    if (count < 0) throw CArchiveException(CArchiveException::genericException);
    std::vector<std::unique_ptr<T>> records;
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<T>();
        record->Serialize(ar);
        records.push_back(std::move(record));
    }
    return records;
}

// Replaces the whole content of list (which owns its objects) with records,
// handing their ownership to the list.
template <class T>
void ReplaceAll(CMyObArray& list, std::vector<std::unique_ptr<T>>& records) {
    list.vRemoveAll();
    for (auto& record : records) list.Add(record.release());
    records.clear();
}

}  // namespace kvsupport
