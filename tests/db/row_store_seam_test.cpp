// The data model reaches the job database only through the row store: a
// store put in its place sees every row of the stake and point libraries,
// and without a store nothing is written or found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvrtk/model.h"
#include "kvrtk/model/point_row_store.h"
#include "kvrtk/stakeout/stake_points.h"

namespace {

class LoggingStore : public IPointRowStore {
public:
    LoggingStore() : m_old(kvSetPointRowStore(this)) {}
    ~LoggingStore() override { kvSetPointRowStore(m_old); }
    bool bAddPoint(int, CPointArray&) override { return Log("add point"); }
    bool bReplacePoint(int, CPointArray&, CPointArray&) override { return Log("replace point"); }
    bool bUpdateShift(int, const CRefPt&) override { return Log("shift"); }
    bool bAddStakePoint(CPointArray& point, int count) override {
        return Log("add stake " + point.m_strName.ToUtf8() + " " + std::to_string(count));
    }
    bool bReplaceStakePoint(CPointArray& newPoint, CPointArray&, int) override {
        return Log("replace stake " + newPoint.m_strName.ToUtf8());
    }
    bool bRemoveStakePoint(const CString& name) override { return Log("remove stake " + name.ToUtf8()); }
    int nRecycledBaseNumber(int index) override { return Log("recycled base " + std::to_string(index)) ? 7 : 0; }

    std::vector<std::string> m_log;

private:
    bool Log(const std::string& what) {
        m_log.push_back(what);
        return true;
    }
    IPointRowStore* m_old;
};

CPointArray Named(const wchar_t* name) {
    CPointArray p;
    p.m_strName = name;
    return p;
}

// No job database is open here: whatever the libraries store, they store
// through the substitute.
TEST(RowStoreSeam, StakeAndPointLibrariesWriteThroughTheStore) {
    LoggingStore store;
    CStakePoints stakes;
    CPointArray a = Named(L"S1"), b = Named(L"S2");
    ASSERT_TRUE(stakes.bAddOneStakePt(&a));
    ASSERT_TRUE(stakes.bAddOneStakePt(&b));
    EXPECT_TRUE(stakes.Db_RemoveOneStakePt_Name(CString(L"S1")));
    EXPECT_EQ(stakes.RunexecDML("delete from Table_StakePoints"), -1);  // this store runs no SQL
    CGPSPoints points;
    EXPECT_EQ(points.Db_GetPtsRecycle_BaseNum(4), 7);
    EXPECT_FALSE(points.Db_RecyclePt_Clear());  // not kept by this store: refused
    EXPECT_EQ(points.Db_GetBaseCount(), 0);
    ASSERT_GE(store.m_log.size(), 4u);
    EXPECT_EQ(store.m_log[0], "add stake S1 0");
    EXPECT_EQ(store.m_log[1], "add stake S2 1");
    EXPECT_EQ(store.m_log[2], "remove stake S1");
    EXPECT_EQ(store.m_log.back(), "recycled base 4");
}

TEST(RowStoreSeam, WithoutAStoreNothingIsWritten) {
    IPointRowStore* old = kvSetPointRowStore(nullptr);
    CStakePoints stakes;
    CPointArray a = Named(L"S1");
    EXPECT_FALSE(stakes.bAddOneStakePt(&a));
    EXPECT_EQ(stakes.GetSize(), 0);
    EXPECT_FALSE(stakes.Db_RemoveOneStakePt_Name(CString(L"S1")));
    CGPSPoints points;
    EXPECT_FALSE(points.Db_RemoveOnePoint(0, &a));
    EXPECT_FALSE(points.Db_bExistPoint(CString(L"S1")));
    EXPECT_EQ(points.Db_GetRecyclePt_Count(), 0);
    kvSetPointRowStore(old);
}

}  // namespace
