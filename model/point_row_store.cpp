// The installed row store of the data model, and what a store that keeps
// only the group rows answers for the rest.
#include "kvrtk/model/point_row_store.h"

namespace {
IPointRowStore* g_pointRowStore = nullptr;
}

IPointRowStore* kvSetPointRowStore(IPointRowStore* store) {
    IPointRowStore* old = g_pointRowStore;
    g_pointRowStore = store;
    return old;
}

IPointRowStore* kvGetPointRowStore() { return g_pointRowStore; }

// A store that keeps only the group rows refuses the library's other rows.
bool IPointRowStore::bRemovePoint(int, CPointArray&, int) { return false; }
bool IPointRowStore::bPointNameExists(const CString&) { return false; }
int IPointRowStore::nGroupCount() { return 0; }
bool IPointRowStore::bAddGroup(int, CGPSPointArray&) { return false; }
int IPointRowStore::nRecycledCount() { return 0; }
int IPointRowStore::nNewestRecycleIndex() { return 0; }
int IPointRowStore::nRecycledBaseNumber(int) { return 0; }
bool IPointRowStore::bDeleteRecycled(int) { return false; }
bool IPointRowStore::bRestoreRecycled(int, int, CPointArray&) { return false; }
bool IPointRowStore::bClearRecycled() { return false; }
bool IPointRowStore::bAddStakePoint(CPointArray&, int) { return false; }
bool IPointRowStore::bReplaceStakePoint(CPointArray&, CPointArray&, int) { return false; }
bool IPointRowStore::bRemoveStakePoint(const CString&) { return false; }
int IPointRowStore::nRunStatement(const char*) { return -1; }
bool IPointRowStore::bReadGroupRows(int, unsigned, bool, const std::function<bool(CPointArray&)>&) { return false; }
bool IPointRowStore::bReadStakeRows(unsigned, const std::function<bool(CPointArray&)>&) { return false; }

namespace {

// The batch of a store without transactions: each row is kept as written.
class CRowByRowBatch : public IPointRowBatch {
public:
    bool bBegun() const override { return true; }
    bool bStillOpen() const override { return true; }
    bool bRunAndCommit(const std::function<bool()>& body) override { return body(); }
};

}  // namespace

std::unique_ptr<IPointRowBatch> IPointRowStore::BeginBatch() { return std::make_unique<CRowByRowBatch>(); }
