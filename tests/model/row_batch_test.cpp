// The library's bulk adds go through the row store's batch: one batch per
// add, committed only when every row was taken, and the library's memory
// taken back whenever the batch is not kept.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model_fixture.h"

namespace {

using kvmodeltest::RecordingStore;

// A recording store whose batches can refuse to begin or to commit, and
// whose refused row takes the open batch back, as the job database does.
class BatchStore : public RecordingStore {
public:
    struct Counts {
        int begun = 0, committed = 0, bodiesRun = 0;
    };
    class Batch : public IPointRowBatch {
    public:
        explicit Batch(BatchStore& store) : m_store(store) {}
        bool bBegun() const override { return !m_store.refuseBegin; }
        bool bStillOpen() const override { return !m_store.m_rowRefused; }
        bool bRunAndCommit(const std::function<bool()>& body) override {
            ++m_store.counts.bodiesRun;
            if (!body() || m_store.refuseCommit) return false;
            ++m_store.counts.committed;
            return true;
        }

    private:
        BatchStore& m_store;
    };

    std::unique_ptr<IPointRowBatch> BeginBatch() override {
        ++counts.begun;
        m_rowRefused = false;
        return std::make_unique<Batch>(*this);
    }
    bool bAddPoint(int groupIndex, CPointArray& point) override {
        const bool ok = RecordingStore::bAddPoint(groupIndex, point) && static_cast<int>(adds.size()) != refuseRow;
        if (!ok) m_rowRefused = true;
        return ok;
    }

    bool refuseBegin = false;
    bool refuseCommit = false;
    int refuseRow = -1;  // the 1-based add that is refused
    Counts counts;

private:
    bool m_rowRefused = false;
};

std::vector<CPointArray> Points(int n) {
    std::vector<CPointArray> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) points[static_cast<size_t>(i)].m_strName.Format(L"P%d", i);
    return points;
}

TEST(RowBatch, ListPointsAreKeptOnlyWhenTheBatchIs) {
    struct Case {
        const char* what;
        bool refuseBegin, refuseCommit;
        int refuseRow;
        BOOL result;
        int begun, committed, kept;
    };
    const Case cases[] = {
        {"all taken", false, false, -1, TRUE, 1, 1, 3},
        {"batch cannot begin", true, false, -1, FALSE, 1, 0, 0},
        {"commit fails", false, true, -1, FALSE, 1, 0, 0},
        {"second row refused", false, false, 2, FALSE, 1, 0, 0},
    };
    for (const Case& c : cases) {
        BatchStore store;
        store.refuseBegin = c.refuseBegin;
        store.refuseCommit = c.refuseCommit;
        store.refuseRow = c.refuseRow;
        CGPSPoints library;
        library.vInit();
        EXPECT_EQ(library.bAddListPoints(Points(3), TRUE), c.result) << c.what;
        EXPECT_EQ(store.counts.begun, c.begun) << c.what;
        EXPECT_EQ(store.counts.committed, c.committed) << c.what;
        EXPECT_EQ(library.GetSize(FALSE), c.kept) << c.what;
        if (c.refuseRow > 0) EXPECT_EQ(static_cast<int>(store.adds.size()), c.refuseRow) << c.what;  // stopped there
    }
}

TEST(RowBatch, NoStoreNoBatch) {
    IPointRowStore* old = kvSetPointRowStore(nullptr);
    CGPSPoints library;
    library.vInit();
    EXPECT_FALSE(library.bAddListPoints(Points(2), TRUE));
    EXPECT_EQ(library.GetSize(FALSE), 0);
    kvSetPointRowStore(old);
}

// A store without transactions keeps each row as it comes.
TEST(RowBatch, StoreWithoutTransactionsAddsRowByRow) {
    RecordingStore store;
    CGPSPoints library;
    library.vInit();
    EXPECT_TRUE(library.bAddListPoints(Points(4), TRUE));
    EXPECT_EQ(library.GetSize(FALSE), 4);
    EXPECT_EQ(store.adds.size(), 4u);
}

}  // namespace
