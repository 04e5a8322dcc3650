// The map window: what it draws where, every tool mode through injected
// mouse events, annotations kept with the job, and named-point files.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <limits>

#include "job/job_fixture.h"
#include "kvrtk/views/map_graph.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Records the questions asked and answers them with a chosen button.
struct Answer {
    int button;
    std::function<int(const CString&, const CString&, UINT)> old;
    explicit Answer(int b) : button(b) {
        old = kvSetMessageSink([this](const CString& text, const CString& caption, UINT type) {
            kvtest::Messages().push_back({text, caption, type});
            return button;
        });
        kvtest::ClearMessages();
    }
    ~Answer() { kvSetMessageSink(old); }
};

// A 200 x 100 map whose whole extent is north 0..100, east 0..200: world
// (x, y) sits at pixel (y, 100 - x).
class MapWindow : public ::testing::Test {
protected:
    void SetUp() override {
        doc = jobtest::NewJob(dir.file(L"map.rpb"));
        ASSERT_TRUE(doc);
        owner.Create(nullptr, CRect(0, 0, 400, 400));
        map.m_pDoc = doc.get();
        map.m_aLineA = {{0.0, 0.0, 0.0}, {100.0, 200.0, 0.0}};  // corners of the extent
    }
    void Open() { ASSERT_TRUE(map.Create(&owner, CRect(0, 0, 200, 100))); }
    COLORREF at(int x, int y) { return map.GetPixel(x, y); }
    int ink(const CRect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += at(x, y) != kWhite;
        return n;
    }
    void Tap(int x, int y) {
        map.SendMouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        map.SendMouse(WM_LBUTTONUP, x, y);
    }
    std::vector<COLORREF> Picture() {
        std::vector<COLORREF> p;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) p.push_back(at(x, y));
        return p;
    }
    kvtest::TempDir dir;
    std::unique_ptr<CRTKDoc> doc;
    CWnd owner;
    CMapGraph map;
};

TEST_F(MapWindow, PolylinesNamedPointsScaleAndCompass) {
    // Polyline A: a piece, a vertex outside (breaks it), and another piece.
    map.m_aLineA = {{0.0, 0.0, 0.0}, {100.0, 200.0, 0.0}, {50.0, 100.0, 0.0}, {50.0, 120.0, 0.0}, {500.0, 140.0, 0.0},
                    {50.0, 160.0, 0.0}, {50.0, 180.0, 0.0}};
    map.m_aLineB = {{20.0, 40.0, 0.0}, {20.0, 80.0, 0.0}};
    map.m_aNamedPts = {XYHPT(CString(L"界桩-7"), 70.0, 60.0, 0.0)};
    Open();
    // Every vertex widens the extent; show north 0..100, east 0..200 again at one metre a pixel.
    map.m_rectRange.vModiTheRange(50.0, 100.0, CRect(0, 0, 200, 100), 1.0);
    map.Redraw(FALSE);
    const CRectRange& r = map.GetShownRange();
    EXPECT_EQ(r.LPtoDP(50.0, 100.0), CPoint(100, 50));
    // A: the first piece is drawn, the gap around the outside vertex is not.
    EXPECT_EQ(at(110, 50), kRed);
    EXPECT_EQ(at(150, 50), kWhite);
    EXPECT_EQ(at(170, 50), kRed);
    // B: blue, and its last vertex a 2 x 2 square.
    EXPECT_EQ(at(60, 80), kBlue);
    for (CPoint p : {CPoint(80, 80), CPoint(81, 80), CPoint(80, 81), CPoint(81, 81)}) EXPECT_EQ(at(p.x, p.y), kBlue);
    // Named point: a filled dot of radius 2 and the name from (px - 6, py + 8).
    EXPECT_EQ(at(60, 30), RGB(0, 0, 0));
    EXPECT_EQ(at(62, 30), RGB(0, 0, 0));
    EXPECT_GT(ink(CRect(54, 38, 100, 54)), 20);
    // Scale label box at (right - 64, bottom - 24) and the compass at (22, 22).
    EXPECT_EQ(at(136, 76), RGB(0, 0, 0));
    EXPECT_EQ(at(195, 95), RGB(0, 0, 0));
    EXPECT_EQ(at(22, 2), RGB(0, 0, 0));
    EXPECT_EQ(at(22, 16), kRed);  // the north needle
    // One position: the same 2 x 2 blue square; nothing for a position outside.
    map.vDrawPoint(XYH(60.0, 150.0, 0.0));
    map.vDrawPoint(XYH(600.0, 150.0, 0.0));
    EXPECT_EQ(at(150, 40), kBlue);
    EXPECT_EQ(at(151, 41), kBlue);
    EXPECT_EQ(at(152, 41), kWhite);
}

TEST_F(MapWindow, DocumentDrawingAndBadCoordinates) {
    ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(jobtest::GridPoint(L"P", 50.0, 50.0, 0.0), nullptr, TRUE));
    doc->m_pGPSPoints->vSetShowPTSym(FALSE);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    auto* bad = new CShpPoint(kBlue);
    bad->vAddPt({nan, 10.0, 0.0});
    bad->vAddPt({inf, 20.0, 0.0});
    bad->vAddPt({30.0, -inf, 0.0});
    doc->m_pDraws->bAddOneDraw(bad);
    map.m_aLineB = {{nan, nan, 0.0}, {inf, 0.0, 0.0}};
    map.m_aNamedPts = {XYHPT(CString(L"N"), nan, 1.0, 0.0)};
    Open();
    // The extent is the valid points only, kept inside the picture with room
    // for the point's name; the point is drawn with its name.
    const CRectRange& shown = map.GetShownRange();
    const CPoint sw = shown.LPtoDP(0.0, 0.0), ne = shown.LPtoDP(100.0, 200.0), p = shown.LPtoDP(50.0, 50.0);
    EXPECT_TRUE(CRect(0, 0, 200, 100).PtInRect(sw) && CRect(0, 0, 200, 100).PtInRect(ne));
    EXPECT_GT(ne.x - sw.x, 120) << "the valid extent fills the picture but for the margin";
    EXPECT_EQ(at(p.x - 1, p.y - 1), RGB(0, 0, 0));
    EXPECT_GT(ink(CRect(p.x - 6, p.y + 8, p.x + 20, p.y + 25)), 3);
    // Enormous coordinates widen the extent but draw without trouble.
    map.m_aLineA.push_back({1e300, -1e300, 0.0});
    map.Redraw(TRUE);
    // Zero-size range: a single point.
    CMapGraph single;
    single.m_aNamedPts = {XYHPT(CString(L"only"), 5.0, 5.0, 0.0)};
    ASSERT_TRUE(single.Create(&owner, CRect(0, 0, 60, 40)));
    EXPECT_EQ(single.GetPixel(30, 20), RGB(0, 0, 0));
    // Sizes without a picture.
    for (CSize s : {CSize(0, 0), CSize(20000, 20000)}) {
        CMapGraph m;
        m.m_pDoc = doc.get();
        ASSERT_TRUE(m.Create(&owner, CRect(0, 0, s.cx, s.cy)));
        m.m_nToolMode = CMapGraph::modePoint;
        m.SendMouse(WM_LBUTTONDOWN, 5, 5);
        m.SendMouse(WM_MOUSEMOVE, 6, 6);
        EXPECT_FALSE(m.SaveAsPng(dir.native("none.png")));
    }
}

TEST_F(MapWindow, OwnerHearsMovesAndTapsInModeMinusOne) {
    Open();
    owner.ClearMessages();
    map.SendMouse(WM_MOUSEMOVE, 10, 10);
    map.SendMouse(WM_LBUTTONDOWN, 10, 10);
    map.SendMouse(WM_MOUSEMOVE, 11, 10, MK_LBUTTON);
    map.SendMouse(WM_LBUTTONUP, 11, 10);
    std::vector<UINT> got;
    for (const stWndMessage& m : owner.GetMessages()) {
        got.push_back(m.message);
        EXPECT_EQ(m.wParam, 0u);
        EXPECT_EQ(m.lParam, 0);
    }
    EXPECT_EQ(got, (std::vector<UINT>{0x4CA, 0x4C9, 0x4CA}));
    map.m_nToolMode = CMapGraph::modeCoord;
    owner.ClearMessages();
    Tap(100, 50);
    ASSERT_EQ(owner.GetMessages().size(), 0u);  // no 0x4C9 in other modes
}

TEST_F(MapWindow, CoordinateTipAtTheCentre) {
    Open();
    map.m_nToolMode = CMapGraph::modeCoord;
    map.SendMouse(WM_LBUTTONDOWN, 100, 50);
    EXPECT_TRUE(map.m_TipWnd.IsWindowVisible());
    EXPECT_EQ(map.m_TipWnd.strGetTipText(), CString(L"x = 50.000\r\ny = 100.000"));
    CRect tip;
    map.m_TipWnd.GetWindowRect(&tip);
    EXPECT_EQ(tip.TopLeft(), CPoint(100, 50));
    map.SendMouse(WM_LBUTTONUP, 100, 50);
    EXPECT_FALSE(map.m_TipWnd.IsWindowVisible());
}

TEST_F(MapWindow, DeleteOffersOnlyTheFirstHitAndHonoursCancel) {
    doc->m_pDraws->bAddOneDraw(new CDrawPoint(CString(L"A"), {50.0, 100.0, 0.0}));
    doc->m_pDraws->bAddOneDraw(new CDrawPoint(CString(L"B"), {50.0, 101.0, 0.0}));
    Open();
    map.m_nToolMode = CMapGraph::modeDelete;
    {
        Answer cancel(IDCANCEL);
        Tap(100, 50);
        ASSERT_EQ(kvtest::Messages().size(), 1u);
        EXPECT_EQ(kvtest::Messages()[0].text, CString(L"Are you sure to delete the object?"));
        EXPECT_EQ(kvtest::Messages()[0].caption, CString(L"Prompt"));
        EXPECT_EQ(kvtest::Messages()[0].type, MB_OKCANCEL);
        EXPECT_EQ(doc->m_pDraws->GetSize(), 2);
    }
    {
        Answer ok(IDOK);
        Tap(100, 50);
        EXPECT_EQ(kvtest::Messages().size(), 1u);
        ASSERT_EQ(doc->m_pDraws->GetSize(), 1);
        EXPECT_EQ(static_cast<CDrawPoint*>(doc->m_pDraws->pGetDrawShape(0))->m_strName, CString(L"B"));
        Tap(10, 90);  // nothing there: no question
        EXPECT_EQ(kvtest::Messages().size(), 1u);
    }
    {
        int old = nSetLang(2);
        Answer cancel(IDCANCEL);
        Tap(101, 50);
        ASSERT_EQ(kvtest::Messages().size(), 1u);
        EXPECT_EQ(kvtest::Messages()[0].text, CString(L"確定要刪除嗎?"));
        EXPECT_EQ(kvtest::Messages()[0].caption, CString(L"提示"));
        nSetLang(old);
    }
}

TEST_F(MapWindow, PolylineToolRubberBandAndEnd) {
    Open();
    map.m_nToolMode = CMapGraph::modePolyline;
    Tap(60, 60);  // no polyline shape last: nothing
    EXPECT_EQ(doc->m_pDraws->GetSize(), 0);
    auto* line = new CShpPoint(kRed);
    doc->m_pDraws->bAddOneDraw(line);
    Tap(60, 60);
    EXPECT_TRUE(line->m_bDrawing);
    const std::vector<COLORREF> before = Picture();
    map.SendMouse(WM_MOUSEMOVE, 100, 80);
    EXPECT_NE(Picture(), before);  // the band shows
    EXPECT_EQ(at(80, 70), RGB(0, 0, 0));  // drawn inverted over white
    map.SendMouse(WM_MOUSEMOVE, 100, 80);  // same place: erased and drawn again
    map.SendMouse(WM_MOUSEMOVE, 60, 60);   // back to the anchor: nothing left of the band
    EXPECT_EQ(Picture(), before);
    map.SendMouse(WM_MOUSEMOVE, 100, 80);
    Tap(100, 80);  // the segment in the shape's colour
    EXPECT_EQ(at(80, 70), kRed);
    map.SendMouse(WM_MOUSEMOVE, 120, 60);
    map.SendMouse(WM_RBUTTONDOWN, 120, 60);  // ends the shape, band erased
    EXPECT_FALSE(line->m_bDrawing);
    EXPECT_EQ(map.m_nToolMode, CMapGraph::modeNotify);
    EXPECT_EQ(at(110, 70), kWhite);
    ASSERT_EQ(line->GetSize(), 2);
    EXPECT_NEAR(line->m_pts[0].x, 40.0, 1e-9);
    EXPECT_NEAR(line->m_pts[0].y, 60.0, 1e-9);
    EXPECT_NEAR(line->m_pts[1].y, 100.0, 1e-9);
}

TEST_F(MapWindow, TextToolAndAnnotationsKeptWithTheJob) {
    Open();
    map.m_nToolMode = CMapGraph::modeText;
    Tap(30, 30);
    ASSERT_NE(map.m_pEdit, nullptr);
    EXPECT_TRUE(map.m_pEdit->IsWindowVisible());
    EXPECT_EQ(map.m_pEdit->strGetWindowText(), CString());
    CRect edit;
    map.m_pEdit->GetWindowRect(&edit);
    EXPECT_EQ(edit, CRect(30, 30, 110, 50));
    Tap(70, 70);  // empty text: nothing added, field hidden
    EXPECT_FALSE(map.m_pEdit->IsWindowVisible());
    EXPECT_EQ(doc->m_pDraws->GetSize(), 0);
    Tap(40, 20);
    for (wchar_t ch : std::wstring(L"电杆 A")) map.m_pEdit->SendMessage(WM_CHAR, ch, 1);
    Tap(90, 90);
    ASSERT_EQ(doc->m_pDraws->GetSize(), 1);
    auto* text = static_cast<CDrawText*>(doc->m_pDraws->pGetDrawShape(0));
    EXPECT_EQ(text->m_strText, CString(L"电杆 A"));
    EXPECT_NEAR(text->m_pt.x, 80.0, 1e-9);  // the field's top-left corner
    EXPECT_NEAR(text->m_pt.y, 40.0, 1e-9);
    EXPECT_GT(ink(CRect(40, 20, 100, 40)), 20);
    // A tap in another mode destroys the field.
    map.m_nToolMode = CMapGraph::modePoint;
    Tap(150, 50);
    EXPECT_EQ(map.m_pEdit, nullptr);
    ASSERT_EQ(doc->m_pDraws->GetSize(), 2);
    EXPECT_EQ(at(153, 50), RGB(255, 0, 0));  // the circle of radius 3 in the point's colour
    // A polyline annotation too, then save and reopen.
    auto* line = new CShpPoint(kBlue);
    doc->m_pDraws->bAddOneDraw(line);
    map.m_nToolMode = CMapGraph::modePolyline;
    Tap(60, 10);
    Tap(90, 10);
    map.SendMouse(WM_LBUTTONDBLCLK, 90, 10);
    ASSERT_TRUE(doc->vSaveDocument());
    CString path = doc->GetPathName();
    map.m_pDoc = nullptr;
    doc.reset();
    CJobDatabase::DataBase_Close();
    CRTKDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    ASSERT_EQ(reopened.m_pDraws->GetSize(), 3);
    EXPECT_EQ(reopened.m_pDraws->pGetDrawShape(0)->nGetType(), CDrawShape::typeText);
    EXPECT_EQ(reopened.m_pDraws->pGetDrawShape(1)->nGetType(), CDrawShape::typePoint);
    auto* back = static_cast<CShpPoint*>(reopened.m_pDraws->pGetDrawShape(2));
    ASSERT_EQ(back->GetSize(), 2);
    EXPECT_NEAR(back->m_pts[1].y, 90.0, 1e-9);
    CMapGraph again;
    again.m_pDoc = &reopened;
    again.m_aLineA = {{0.0, 0.0, 0.0}, {100.0, 200.0, 0.0}};
    ASSERT_TRUE(again.Create(&owner, CRect(0, 0, 200, 100)));
    EXPECT_EQ(again.GetPixel(75, 10), kBlue);
    EXPECT_EQ(again.GetPixel(153, 50), RGB(255, 0, 0));
    CJobDatabase::DataBase_Close();
    pSetNewDatum(nullptr);
}

TEST_F(MapWindow, HostContextShowsTheSameMap) {
    map.m_aNamedPts = {XYHPT(CString(L"界桩-7"), 70.0, 60.0, 0.0)};
    ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(jobtest::GridPoint(L"P1", 30.0, 150.0, 0.0, L"电杆"), nullptr, TRUE));
    doc->m_pGPSPoints->vSetShowPtCode(TRUE);
    CLineArray line;
    line.m_strName = L"L1";
    line.m_StartPt = jobtest::GridPoint(L"S", 20.0, 20.0, 0.0);
    line.vSetLineType(CLineArray::kTwoPoint);
    *line.pGetEndPt() = jobtest::GridPoint(L"E", 80.0, 180.0, 0.0);
    line.m_dInterval = 25.0;
    ASSERT_TRUE(doc->m_pLines->bAddOneLine(&line));
    doc->m_pDraws->bAddOneDraw(new CDrawText(CString(L"note"), {90.0, 120.0, 0.0}));
    Open();
    cairo_surface_t* host = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    cairo_t* cr = cairo_create(host);
    ASSERT_TRUE(map.PaintTo(cr));
    cairo_surface_flush(host);
    int differ = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            uint32_t p;
            std::memcpy(&p, cairo_image_surface_get_data(host) + y * cairo_image_surface_get_stride(host) + x * 4, 4);
            differ += RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) != at(x, y);
        }
    EXPECT_EQ(differ, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(host);
}

TEST(NamedPoints, FileFormsAndBadFiles) {
    kvtest::TempDir dir;
    std::vector<XYHPT> pts = {XYHPT(CString(L"keep"), 1, 2, 3)};
    EXPECT_FALSE(CMapGraph::vReadXYHPTArray(dir.native("missing.txt"), pts));
    ASSERT_EQ(pts.size(), 1u);  // unchanged
    kvtest::WriteFileBytes(dir.native("p.txt"),
                           "  A,code,10,20,3  \r\n"
                           "B,10,20,3\n"
                           "\n"
                           "C,x,y,z\n"
                           "short\n"
                           "界桩-7,11.5,21.5,0\n"
                           "D,1,2,3,4,5\n");
    ASSERT_TRUE(CMapGraph::vReadXYHPTArray(dir.native("p.txt"), pts));
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[0].strName, CString(L"A"));
    EXPECT_EQ(pts[1].strName, CString(L"B"));
    for (int i : {0, 1}) {
        EXPECT_DOUBLE_EQ(pts[i].x, 10.0);
        EXPECT_DOUBLE_EQ(pts[i].y, 20.0);
        EXPECT_DOUBLE_EQ(pts[i].h, 3.0);
    }
    EXPECT_EQ(pts[2].strName, CString(L"界桩-7"));
    EXPECT_DOUBLE_EQ(pts[3].x, 1.0);  // more than four commas: name, x, y, h
    // Binary garbage and 10,000-character lines: read in pieces, nothing breaks.
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 37) & 0xFF));
    garbage += std::string(10000, 'x') + "\nE,1,2,3\n";
    kvtest::WriteFileBytes(dir.native("g.txt"), garbage);
    ASSERT_TRUE(CMapGraph::vReadXYHPTArray(dir.native("g.txt"), pts));
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(pts.back().strName, CString(L"E"));
}

}  // namespace
