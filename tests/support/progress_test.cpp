// The progress sink and the counter of an operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvrtk/support/progress.h"

namespace {

struct Heard {
    std::string task;
    long long done, total;
    bool operator==(const Heard&) const = default;
};

TEST(Progress, CounterReportsEveryStrideAndTheEnd) {
    std::vector<Heard> heard;
    KvProgressSink old = kvSetProgressSink([&](const char* task, long long done, long long total) {
        heard.push_back({task, done, total});
    });
    {
        CProgressCounter progress("copying", 7, 3);
        for (int i = 0; i < 7; ++i) progress.vStep();
        EXPECT_EQ(progress.nDone(), 7);
    }
    { CProgressCounter empty("nothing"); }
    kvSetProgressSink(std::move(old));
    EXPECT_EQ(heard, (std::vector<Heard>{{"copying", 3, 7}, {"copying", 6, 7}, {"copying", 7, 7}, {"nothing", 0, 0}}));
    // Without a sink a report goes nowhere.
    kvReportProgress("unheard", 1);
    EXPECT_EQ(heard.size(), 4u);
}

TEST(Progress, SetReturnsTheSinkItReplaces) {
    int first = 0, second = 0;
    KvProgressSink old = kvSetProgressSink([&](const char*, long long, long long) { ++first; });
    KvProgressSink replaced = kvSetProgressSink([&](const char*, long long, long long) { ++second; });
    kvReportProgress("x", 1);
    ASSERT_TRUE(replaced);
    replaced("x", 1, 0);
    kvSetProgressSink(std::move(old));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

}  // namespace
