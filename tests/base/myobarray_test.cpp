// The owning object array: removing deletes, and nothing is deleted twice or leaked.
#include <gtest/gtest.h>

#include <vector>

#include "kvrtk/platform/base/kvbase.h"

namespace {

// Records its destruction in a shared log.
class Tracked : public CObject {
public:
    // The log pointer is only borrowed and must outlive the object, because the destructor writes
    // to it.
    Tracked(int id, std::vector<int>* log) : m_id(id), m_log(log) {}
    // Each destruction appends the id, so the log's order is the order of deletion and a repeated
    // id would show a double delete.
    ~Tracked() override { m_log->push_back(m_id); }
    int m_id;

private:
    std::vector<int>* m_log;
};

// Casts every element to Tracked, so it is only valid while the array holds nothing else.
std::vector<int> Ids(const CMyObArray& a) {
    std::vector<int> ids;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) ids.push_back(static_cast<Tracked*>(a.GetAt(i))->m_id);
    return ids;
}

TEST(MyObArray, RemovingDeletesAndClosesTheGap) {
    std::vector<int> deleted;
    {
        CMyObArray a;
        // Add returns the index of the new element, so the five objects sit at indexes 0 to 4.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(a.Add(new Tracked(i, &deleted)), i);
        // A null pointer is refused with -1 and the size stays at 5.
        EXPECT_EQ(a.Add(nullptr), -1);
        EXPECT_EQ(a.GetSize(), 5);

        EXPECT_TRUE(a.bRemoveAt(2));
        EXPECT_EQ(deleted, std::vector<int>({2}));
        EXPECT_EQ(Ids(a), std::vector<int>({0, 1, 3, 4}));

        // Out of range: nothing happens.
        EXPECT_FALSE(a.bRemoveAt(-1));
        // After one removal the valid indexes are 0 to 3, so 4 is already past the end.
        EXPECT_FALSE(a.bRemoveAt(4));
        EXPECT_EQ(a.GetAt(4), nullptr);
        EXPECT_EQ(a.GetAt(-1), nullptr);
        EXPECT_EQ(a.pDetachAt(9), nullptr);

        // Detaching hands ownership out without deleting.
        CObject* first = a.pDetachAt(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Ids(a), std::vector<int>({1, 3, 4}));
        EXPECT_EQ(deleted, std::vector<int>({2}));
        // Deleting the detached object is the caller's job; this is where id 0 enters the log.
        delete first;

        EXPECT_TRUE(a.InsertAt(1, new Tracked(7, &deleted)));
        // An index past the end appends, so 8 lands after 4.
        EXPECT_TRUE(a.InsertAt(99, new Tracked(8, &deleted)));
        EXPECT_FALSE(a.InsertAt(0, nullptr));
        EXPECT_EQ(Ids(a), std::vector<int>({1, 7, 3, 4, 8}));
        EXPECT_TRUE(a.bSwap(0, 4));
        EXPECT_FALSE(a.bSwap(0, 5));
        EXPECT_EQ(Ids(a), std::vector<int>({8, 7, 3, 4, 1}));

        a.vRemoveAll();
        EXPECT_EQ(a.GetSize(), 0);
        EXPECT_TRUE(a.IsEmpty());
        // vRemoveAll deletes in array order, so 8, 7, 3, 4, 1 follow the earlier 2 and 0.
        EXPECT_EQ(deleted, std::vector<int>({2, 0, 8, 7, 3, 4, 1}));

        a.Add(new Tracked(9, &deleted));
    }  // the destructor deletes what is left
    EXPECT_EQ(deleted.back(), 9);
    // Eight entries are the seven earlier deletions plus 9 from the destructor, with no id logged
    // twice.
    EXPECT_EQ(deleted.size(), 8u);
}

}  // namespace
