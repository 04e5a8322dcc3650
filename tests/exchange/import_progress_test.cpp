// What the long imports and exports report to the process's progress sink.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/support/progress.h"
#include "point_lists_fixture.h"

namespace {

using ImportProgressReports = exchtest::JobTest;

// The counts each task reported, in order.
struct Listener {
    Listener() : old(kvSetProgressSink([this](const char* task, long long done, long long) {
                     heard.emplace_back(task, done);
                 })) {}
    ~Listener() { kvSetProgressSink(std::move(old)); }
    std::vector<std::pair<std::string, long long>> heard;
    KvProgressSink old;
};

TEST_F(ImportProgressReports, PointListReportsItsLines) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "P" + std::to_string(i) + " 1 2 3\n";
    Listener listener;
    ASSERT_TRUE(m_points->bGetPtFromFile(Input(text), 3, FALSE));
    using Report = std::pair<std::string, long long>;
    EXPECT_EQ(listener.heard, (std::vector<Report>{{kvprogress::kReadingPoints, 4096}, {kvprogress::kReadingPoints, 5000}}));
}

TEST_F(ImportProgressReports, TextFormReportsThePointsItStores) {
    for (int i = 0; i < 4100; ++i) {
        CPointArray p;
        p.m_strName.Format(L"T%d", i);
        ASSERT_TRUE(m_points->bAddOnePt(p, nullptr, TRUE));
    }
    {
        CStdioFileCe out;
        ASSERT_TRUE(out.Open(m_dir.file(L"lib.txt"), L"wt"));
        m_points->vWriteFile(out);
        ASSERT_TRUE(out.Close());
    }
    CGPSPoints copy;
    CStdioFileCe in;
    ASSERT_TRUE(in.Open(m_dir.file(L"lib.txt"), L"rt"));
    Listener listener;
    ASSERT_TRUE(copy.bReadFile(in));
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(listener.heard[0], std::make_pair(std::string(kvprogress::kStoringPoints), 4096LL));
    EXPECT_EQ(listener.heard[1].first, kvprogress::kStoringPoints);
    EXPECT_GE(listener.heard[1].second, 4100);
}

// The exports count the point records they go through: the lists and the
// KML in their one walk over the library, the library's text form by group.
TEST_F(ImportProgressReports, ExportsReportThePointsTheyWrite) {
    std::string text;
    for (int i = 0; i < 4100; ++i) text += "E" + std::to_string(i) + " 1 2 3\n";
    ASSERT_TRUE(m_points->bGetPtFromFile(Input(text), 3, FALSE));
    using Report = std::pair<std::string, long long>;
    const std::vector<Report> walked{{kvprogress::kWritingPoints, 4096}, {kvprogress::kWritingPoints, 4100}};
    {
        Listener listener;
        ASSERT_TRUE(kvexchange::bWriteKmlFile(*m_points, m_dir.file(L"all.kml")));
        EXPECT_EQ(listener.heard, walked);
    }
    {
        Listener listener;
        ASSERT_TRUE(kvexchange::bWritePtFile(*m_points, m_dir.file(L"all.csv"), 3, CString(L"WGS 84")));
        EXPECT_EQ(listener.heard, walked);
    }
    {
        Listener listener;
        CStdioFileCe out;
        ASSERT_TRUE(out.Open(m_dir.file(L"lib.txt"), L"wt"));
        m_points->vWriteFile(out);
        ASSERT_TRUE(out.Close());
        ASSERT_FALSE(listener.heard.empty());
        EXPECT_EQ(listener.heard.back(), Report(kvprogress::kWritingPoints, 4100));
    }
}

}  // namespace
