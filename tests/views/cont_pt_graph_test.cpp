// Continuous-point track window on a job: the range takes in the job's
// continuous points only, the redraw draws them and counts them, and a new
// point continues the track from the last one drawn.
#include <gtest/gtest.h>

#include "job/job_fixture.h"
#include "kvrtk/views/cont_pt_graph.h"
#include "model/model_fixture.h"

namespace {

TEST(ContPtGraph, RedrawShowsTheJobsContinuousPoints) {
    kvmodeltest::DatumStateGuard guard;
    kvtest::TempDir dir;
    std::unique_ptr<CRTKDoc> doc = jobtest::NewJob(dir.file(L"cont.rpb"));
    ASSERT_TRUE(doc);
    CRefPt base = jobtest::Station(L"B1", 30.0, 117.0, 20.0);
    for (int i = 0; i < 4; ++i) {
        CPointArray p = jobtest::GridPoint(L"C", 3320000.0 + 10 * i, 500000.0 + 5 * i, 10.0);
        p.m_strName.Format(L"C%d", i);
        p.vSetPointType(CPointArray::kContinuous);
        ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(p, &base, TRUE));
    }
    CPointArray far = jobtest::GridPoint(L"FAR", 3330000.0, 510000.0, 10.0);  // not continuous: not in the range
    ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(far, &base, TRUE));

    CWnd owner;
    CContPtGraph g;
    g.m_pDoc = doc.get();
    g.Create(&owner, CRect(0, 0, 200, 200));
    g.Redraw(TRUE);
    EXPECT_EQ(g.m_nDrawCount, 4);
    EXPECT_TRUE(g.m_rectRange.InRange(3320015.0, 500007.5));
    EXPECT_FALSE(g.m_rectRange.InRange(3330000.0, 510000.0));
    // The track runs through the points: halfway between the second and third.
    const CPoint mid = g.m_rectRange.LPtoDP(3320015.0, 500007.5);
    EXPECT_NE(g.m_dcMem.GetPixel(mid.x, mid.y), 0xFFFFFFu);
    g.vDrawPoint(XYH(3320025.0, 500012.0, 10.0));
    EXPECT_EQ(g.m_nDrawCount, 5);
    CJobDatabase::DataBase_Close();
}

}  // namespace
