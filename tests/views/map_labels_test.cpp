// Labels of the map window: a label that would overlap one already written
// is left out; the chosen point's label and the named points' (targets')
// labels are always written; labels with room are drawn as they would be
// alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/job_fixture.h"
#include "kvrtk/views/map_graph.h"

namespace {

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A 300 x 200 map at one metre a pixel: world (x, y) at pixel (y, 200 - x).
class MapLabels : public ::testing::Test {
protected:
    void SetUp() override {
        doc = jobtest::NewJob(dir.file(L"labels.rpb"));
        ASSERT_TRUE(doc);
        doc->m_pGPSPoints->vSetShowPTSym(FALSE);
        doc->m_pGPSPoints->vSetShowPtName(TRUE);
    }
    void Add(const wchar_t* name, double x, double y, const wchar_t* code = L"") {
        ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(jobtest::GridPoint(name, x, y, 0.0, code), nullptr, TRUE));
    }
    // Draws the map over the fixed view and returns its label boxes.
    std::vector<RECT> Draw(CMapGraph& map) {
        map.m_pDoc = doc.get();
        EXPECT_TRUE(map.Create(nullptr, CRect(0, 0, 300, 200)));
        map.m_rectRange.vModiTheRange(100.0, 150.0, CRect(0, 0, 300, 200), 1.0);
        map.Redraw(FALSE);
        return map.GetDrawnBoxes().labels;
    }
    kvtest::TempDir dir;
    std::unique_ptr<CRTKDoc> doc;
};

}  // namespace

TEST_F(MapLabels, OverlappingLabelLeftOutUnlessChosen) {
    Add(L"FIRST", 100.0, 100.0);
    Add(L"SECOND", 101.0, 104.0);  // its name would cover most of FIRST's
    {
        CMapGraph map;
        const std::vector<RECT> labels = Draw(map);
        ASSERT_EQ(labels.size(), 1u) << "the second label is left out";
        EXPECT_EQ(labels[0].left, 100 - 6) << "the first in library order is written";
    }
    {
        CMapGraph map;
        map.m_strChosenPt = L"SECOND";
        const std::vector<RECT> labels = Draw(map);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].left, 104 - 6) << "the chosen point's label takes the room";
    }
    // A named point of the application is a target: its name is written and
    // the job's label under it left out.
    CMapGraph map;
    map.m_aNamedPts = {XYHPT(CString(L"TARGET"), 99.0, 102.0, 0.0)};
    const std::vector<RECT> labels = Draw(map);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].left, 102 - 6);
}

TEST_F(MapLabels, LabelsWithRoomAreDrawnAsAlone) {
    const struct {
        const wchar_t* name;
        double x, y;
        const wchar_t* code;
    } points[] = {{L"A-1", 150.0, 40.0, L"KERB"}, {L"测站B", 150.0, 160.0, L""}, {L"C", 60.0, 100.0, L"TREE"}};
    doc->m_pGPSPoints->vSetShowPtCode(TRUE);
    for (const auto& p : points) Add(p.name, p.x, p.y, p.code);
    CMapGraph all;
    const std::vector<RECT> labels = Draw(all);
    ASSERT_EQ(labels.size(), 5u) << "three names and two codes, none in another's way";
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) EXPECT_FALSE(Overlap(labels[i], labels[j]));
    // Each point alone gives the same pixels around it.
    for (const auto& p : points) {
        SCOPED_TRACE(CString(p.name).ToUtf8());
        kvtest::TempDir other;
        auto alone = jobtest::NewJob(other.file(L"alone.rpb"));
        ASSERT_TRUE(alone);
        alone->m_pGPSPoints->vSetShowPTSym(FALSE);
        alone->m_pGPSPoints->vSetShowPtName(TRUE);
        alone->m_pGPSPoints->vSetShowPtCode(TRUE);
        ASSERT_TRUE(alone->m_pGPSPoints->bAddOnePt(jobtest::GridPoint(p.name, p.x, p.y, 0.0, p.code), nullptr, TRUE));
        CMapGraph map;
        map.m_pDoc = alone.get();
        ASSERT_TRUE(map.Create(nullptr, CRect(0, 0, 300, 200)));
        map.m_rectRange.vModiTheRange(100.0, 150.0, CRect(0, 0, 300, 200), 1.0);
        map.Redraw(FALSE);
        const CPoint at = map.GetShownRange().LPtoDP(p.x, p.y);
        int differ = 0;
        for (int y = at.y - 2; y < at.y + 45; ++y)
            for (int x = at.x - 8; x < at.x + 60; ++x)
                if (x >= 0 && x < 300 && y >= 0 && y < 200) differ += map.GetPixel(x, y) != all.GetPixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}
