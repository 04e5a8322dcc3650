// The job's own drawing members on a small picture: point markers, symbols,
// names and codes, the continuous track, lines with stations, the selected
// line and the scale label, at known pixels.
#include <gtest/gtest.h>

#include <limits>

#include "job/job_fixture.h"
#include "kvrtk/support.h"
#include "kvrtk/platform/mfc/dc.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// 200 x 100 pixels over north 1000..1100, east 5000..5200: world (x, y) is
// pixel (y - 5000, 1100 - x).
struct Picture {
    CBitmap bmp;
    CDC dc;
    CRectRange range{1000.0, 5000.0, 1100.0, 5200.0};
    Picture() {
        bmp.CreateBitmap(200, 100);
        dc.SelectObject(&bmp);
        range.ModiRect(CRect(0, 0, 200, 100));
    }
    COLORREF at(int x, int y) const { return bmp.GetPixel(x, y); }
    int ink(const CRect& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += at(x, y) != kWhite && at(x, y) != CLR_INVALID;
        return n;
    }
};

// An eastward line on row 50 from pixel 20 to 180, stations 0..160 every 40 m,
// with station marks and labels and without its name.
CLineArray linetest_TwoPoint() {
    CLineArray line;
    line.m_strName = L"L1";
    line.m_StartPt = jobtest::GridPoint(L"S", 1050.0, 5020.0, 0.0);
    line.vSetLineType(CLineArray::kTwoPoint);
    *line.pGetEndPt() = jobtest::GridPoint(L"E", 1050.0, 5180.0, 0.0);
    line.m_dStartStation = 0.0;
    line.m_dInterval = 40.0;
    line.vSetShowLineName(0);
    line.vSetShowPileName(1);
    line.vSetShowPileSym(1);
    return line;
}

class JobDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        doc = jobtest::NewJob(dir.file(L"map.rpb"));
        ASSERT_TRUE(doc);
        points = doc->m_pGPSPoints;
    }
    void Add(const wchar_t* name, double x, double y, const wchar_t* code = L"", BYTE type = CPointArray::kNormalKeyed) {
        CPointArray p = jobtest::GridPoint(name, x, y, 10.0, code);
        p.vSetPointType(type);
        ASSERT_TRUE(points->bAddOnePt(p, nullptr, TRUE));
    }
    kvtest::TempDir dir;
    std::unique_ptr<CRTKDoc> doc;
    CGPSPoints* points = nullptr;
};

TEST_F(JobDrawing, PointMarkerNameAndCode) {
    Add(L"界桩-7", 1050.0, 5040.0, L"电杆");  // pixel (40, 50)
    Add(L"Q", 1050.0, 5150.0, L"?");         // pixel (150, 50): the code "?" is not drawn
    Add(L"far", 2000.0, 5040.0);              // outside the range
    points->vSetShowPTSym(FALSE);
    points->vSetShowPtCode(TRUE);
    Picture pic;
    points->Draw(&pic.dc, &pic.range, nullptr);
    // The +-1 marker: the box (px - 1, py - 1)-(px + 1, py + 1).
    EXPECT_EQ(pic.at(39, 49), kBlack);
    EXPECT_EQ(pic.at(40, 50), kBlack);
    EXPECT_EQ(pic.at(41, 50), kWhite);
    EXPECT_EQ(pic.at(40, 51), kWhite);
    // Name below the point from (px - 6, py + 8), code 16 pixels lower; real glyphs.
    EXPECT_EQ(pic.dc.nCountMissingGlyphs(CString(L"界桩-7 电杆")), 0);
    CSize name = pic.dc.GetTextExtent(CString(L"界桩-7"));
    EXPECT_GT(pic.ink(CRect(34, 58, 34 + name.cx, 58 + name.cy)), 30);
    EXPECT_EQ(pic.ink(CRect(0, 58, 34, 100)), 0);
    EXPECT_GT(pic.ink(CRect(34, 74, 34 + 40, 74 + 16)), 20);
    EXPECT_EQ(pic.ink(CRect(144, 74, 200, 100)), 0);  // no "?" code
    // Everything else untouched.
    EXPECT_EQ(pic.ink(CRect(0, 0, 200, 48)), 0);
}

TEST_F(JobDrawing, HiddenPointsAndSwitchedOffLayers) {
    Add(L"A", 1050.0, 5040.0);
    CPointArray* a = points->GetGroup(0)->pGetPoint(CString(L"A"));
    ASSERT_NE(a, nullptr);
    a->vSetShowPoint(FALSE);
    Picture hidden;
    points->Draw(&hidden.dc, &hidden.range, nullptr);
    EXPECT_EQ(hidden.ink(CRect(0, 0, 200, 100)), 0);
    a->vSetShowPoint(TRUE);
    points->vSetShowPoint(FALSE);
    Picture off;
    points->Draw(&off.dc, &off.range, nullptr);
    EXPECT_EQ(off.ink(CRect(0, 0, 200, 100)), 0);
}

TEST_F(JobDrawing, TypeSymbolsBesideThePoint) {
    Add(L"C", 1050.0, 5100.0, L"", CPointArray::kControlKeyed);  // pixel (100, 50)
    points->vSetShowPtName(FALSE);
    points->vSetShowPTSym(TRUE);
    Picture pic;
    points->Draw(&pic.dc, &pic.range, nullptr);
    // The symbol's 16 x 16 box from (px - 6, py - 6); nothing outside it and the text rows.
    EXPECT_GT(pic.ink(CRect(94, 44, 110, 60)), 10);
    EXPECT_EQ(pic.ink(CRect(0, 0, 94, 100)), 0);
    EXPECT_EQ(pic.ink(CRect(110, 0, 200, 100)), 0);
}

TEST_F(JobDrawing, ContinuousTrackBreaksOutsideTheRange) {
    Add(L"T1", 1050.0, 5010.0, L"", CPointArray::kContinuous);
    Add(L"T2", 1050.0, 5030.0, L"", CPointArray::kContinuous);
    Add(L"T3", 3000.0, 5050.0, L"", CPointArray::kContinuous);  // out: breaks the track
    Add(L"T4", 1050.0, 5070.0, L"", CPointArray::kContinuous);
    Add(L"N", 1050.0, 5090.0);  // not continuous
    Picture pic;
    XYH last;
    EXPECT_EQ(points->nDrawContPT(&pic.dc, &pic.range, nullptr, last), 3);
    EXPECT_DOUBLE_EQ(last.y, 5070.0);
    EXPECT_EQ(pic.at(20, 50), kBlack);  // T1-T2 joined
    EXPECT_EQ(pic.at(50, 50), kWhite);  // T2 and T4 not joined
    EXPECT_EQ(pic.at(71, 50), kBlack);  // the +-2 marker of T4
    EXPECT_EQ(pic.at(90, 50), kWhite);
}

TEST_F(JobDrawing, LinesStationsAndTheSelectedLine) {
    CLines lines;
    CLineArray a = linetest_TwoPoint();
    ASSERT_TRUE(lines.bAddOneLine(&a));
    Picture pic;
    lines.Draw(&pic.dc, &pic.range, nullptr, 0);
    // Segment on row 50 from x 20 to 180; station marks every 40 m.
    EXPECT_EQ(pic.at(80, 50), kBlack);
    for (int x : {20, 60, 100, 140, 180}) EXPECT_EQ(pic.at(x - 2, 49), kBlack) << x;  // the +-2 ellipse's left edge
    EXPECT_EQ(pic.at(17, 50), kWhite);
    // Station labels 3 pixels right of and below each mark.
    EXPECT_GT(pic.ink(CRect(63, 53, 100, 68)), 20);
    EXPECT_EQ(pic.ink(CRect(0, 70, 200, 100)), 0);
    // Selected: red pen and red text, the previous pen restored after.
    Picture sel;
    CPen* before = sel.dc.GetCurrentPen();
    lines.Draw(0, &sel.dc, &sel.range, nullptr, 0);
    EXPECT_EQ(sel.at(80, 50), kRed);
    EXPECT_EQ(sel.dc.GetCurrentPen(), before);
    EXPECT_EQ(sel.dc.GetTextColor(), kBlack);
    // The line under a tap.
    EXPECT_EQ(lines.nGetLine(&pic.range, nullptr, CPoint(100, 51)), 0);
    EXPECT_EQ(lines.nGetLine(&pic.range, nullptr, CPoint(100, 60)), 0);  // within the 3-pixel ellipse about the segment
    EXPECT_EQ(lines.nGetLine(&pic.range, nullptr, CPoint(100, 70)), -1);
    lines.vSetShowLine(FALSE);
    EXPECT_EQ(lines.nGetLine(&pic.range, nullptr, CPoint(100, 51)), -1);
}

TEST_F(JobDrawing, LineHelpersAndBadGeometry) {
    CLineArray a = linetest_TwoPoint();
    Picture pic;
    a.vDrawAngLen(&pic.dc, &pic.range, nullptr, 40.0, 1090.0, 5060.0);  // dashed red from (60, 50) to (60, 10)
    EXPECT_EQ(pic.at(60, 50), kRed);
    EXPECT_EQ(pic.at(60, 11), kRed);
    Picture ext;
    a.DrawExtendLine(&ext.dc, &ext.range, nullptr, -10.0, 0);  // before the start: x 10..20
    EXPECT_EQ(ext.at(10, 50), RGB(0, 0, 255));
    EXPECT_EQ(ext.at(25, 50), kWhite);
    Picture mid;
    a.vDraw2Station(40.0, 80.0, &mid.dc, &mid.range, nullptr, 0);
    EXPECT_EQ(mid.at(70, 50), kBlack);
    EXPECT_EQ(mid.at(110, 50), kWhite);
    Picture arrow;
    a.vDraw(&arrow.range, &arrow.dc, nullptr, nullptr);
    EXPECT_EQ(arrow.at(170, 48), kBlack);  // inside the arrowhead
    EXPECT_EQ(arrow.at(170, 45), kWhite);
    EXPECT_EQ(arrow.at(100, 48), kWhite);
    // NaN, infinite and enormous coordinates, and an interval that would
    // give billions of marks: drawn from what is valid, quickly.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (XYH end : {XYH(nan, 5100.0, 0.0), XYH(1e300, 1e300, 0.0), XYH(1050.0, std::numeric_limits<double>::infinity(), 0.0),
                    XYH(1050.0, 1e12, 0.0)}) {
        CLineArray bad = linetest_TwoPoint();
        bad.pGetEndPt()->m_GPSPoint.XYHSet(end);
        bad.m_dInterval = 1e-6;
        Picture p;
        bad.Draw(&p.dc, &p.range, nullptr, 0);
        bad.vDraw(&p.range, &p.dc, nullptr, nullptr);
        bad.DrawExtendLine(&p.dc, &p.range, nullptr, 1e20, 0);
    }
}

TEST(ScaleLabel, BoxAndTextAtTheBottomRight) {
    Picture pic;  // 200 m over 200 pixels: 60 m per 60 pixels
    vDrawScaleText(&pic.dc, &pic.range, CRect(0, 0, 200, 100));
    EXPECT_EQ(pic.at(136, 76), kBlack);  // box from (right - 64, bottom - 24), 60 x 20
    EXPECT_EQ(pic.at(195, 95), kBlack);
    EXPECT_EQ(pic.at(196, 96), kWhite);
    EXPECT_EQ(pic.at(135, 76), kWhite);
    EXPECT_GT(pic.ink(CRect(137, 77, 195, 95)), 10);  // "60m"
    EXPECT_EQ(pic.ink(CRect(0, 0, 200, 75)), 0);
}

}  // namespace
