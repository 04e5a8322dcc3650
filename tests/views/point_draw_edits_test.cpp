// A map frame after the points changed in place: the frame keeps what it
// reads of every point in arrays of its own, and each way of changing a
// record through a pointer (position setters, the form byte, assignment,
// archive and text reads, the show switch) or the lists around it must show
// in the next frame, exactly as a frame drawn from scratch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/dc.h"
#include "model/model_fixture.h"

namespace {

using kvmodeltest::DatumStateGuard;
using kvmodeltest::RecordingStore;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// 200 x 100 pixels over north 3,400,000..3,400,100 and east 500,000..500,200
// (1 m a pixel): world (x, y) is pixel (y - 500,000, 3,400,100 - x).
constexpr double kNorth = 3'400'000.0;
constexpr double kEast = 500'000.0;

struct Picture {
    CBitmap bmp;
    CDC dc;
    CRectRange range{kNorth, kEast, kNorth + 100.0, kEast + 200.0};
    Picture() {
        bmp.CreateBitmap(200, 100);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(CRect(0, 0, 200, 100), kWhite);
        range.ModiRect(CRect(0, 0, 200, 100));
    }
};

// The pixels of one frame.
struct Shot {
    explicit Shot(const Picture& pic) {
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) pixels.push_back(pic.bmp.GetPixel(x, y));
    }
    COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y * 200 + x)]; }
    // The 2 x 2 marker of the point drawn at pixel (px, py).
    bool marker(int px, int py) const {
        return at(px - 1, py - 1) == kBlack && at(px, py - 1) == kBlack && at(px - 1, py) == kBlack &&
               at(px, py) == kBlack;
    }
    int ink(const CRect& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += at(x, y) != kWhite;
        return n;
    }
    std::vector<COLORREF> pixels;
};

CPointArray Grid(const wchar_t* name, double px, double py) {
    CGPSPoint pos;
    pos.XYHSet(XYH(kNorth + 100.0 - py, kEast + px, 5.0));
    return CPointArray(pos, CPointArray::kNormalKeyed, name, L"");
}

XYH GridOf(double px, double py) { return XYH(kNorth + 100.0 - py, kEast + px, 5.0); }

class PointDrawEdits : public testing::Test {
protected:
    void SetUp() override {
        // A job closed by an earlier test may leave its system and geoid
        // installed: this library works in a system of its own.
        pSetNewDatum(nullptr);
        SetEgm(nullptr);
        vSetRefPt(nullptr);
        SetSystem(kvmodeltest::GaussSystem117());
        SetShiftPar(0.0, 0.0, 0.0);
        m_lib.vSetShowPTSym(FALSE);
        m_lib.vSetShowPtName(FALSE);
        m_lib.vSetShowPtCode(FALSE);
        ASSERT_TRUE(m_lib.bAddOnePt(Grid(L"FIX", 20, 80), nullptr, TRUE));
        ASSERT_TRUE(m_lib.bAddOnePt(Grid(L"A", 40, 50), nullptr, TRUE));
        m_a = m_lib.GetGroup(0)->GetAt(1);
    }
    Shot Frame() {
        Picture pic;
        m_lib.Draw(&pic.dc, &pic.range, nullptr);
        return Shot(pic);
    }

    DatumStateGuard m_state;
    RecordingStore m_store;
    kvtest::TempDir m_dir;
    CGPSPoints m_lib;
    CPointArray* m_a = nullptr;
};

// Every setter that moves, re-forms or hides a record, applied through the
// record pointer between two frames; the point was at pixel (40, 50).
TEST_F(PointDrawEdits, AnInPlaceEditShowsInTheNextFrame) {
    struct Case {
        const char* what;
        std::function<void(CPointArray&, const kvtest::TempDir&)> edit;
        bool moved;  // to pixel (120, 30); otherwise gone from the picture
    };
    const Case cases[] = {
        {"XYHSet", [](CPointArray& p, auto&) { p.m_GPSPoint.XYHSet(GridOf(120, 30)); }, true},
        {"Set_X_Y_H",
         [](CPointArray& p, auto&) {
             const XYH to = GridOf(120, 30);
             p.m_GPSPoint.Set_X_Y_H(to.x, to.y, to.h);
         },
         true},
        {"BLH84Set",
         [](CPointArray& p, auto&) {
             CGPSPoint to;
             to.XYHSet(GridOf(120, 30));
             p.m_GPSPoint.BLH84Set(to.BLH84Get());
         },
         true},
        {"BLHSet",
         [](CPointArray& p, auto&) {
             CGPSPoint to;
             to.XYHSet(GridOf(120, 30));
             p.m_GPSPoint.BLHSet(to.BLHGet());
         },
         true},
        {"XYZ84Set",
         [](CPointArray& p, auto&) {
             CGPSPoint to;
             to.XYHSet(GridOf(120, 30));
             p.m_GPSPoint.XYZ84Set(to.XYZ84Get());
         },
         true},
        // The grid triple read as WGS-84 Earth-centred: far off the picture.
        {"uSetCodType", [](CPointArray& p, auto&) { p.m_GPSPoint.uSetCodType(CGPSPoint::kWgs84Ecef); }, false},
        {"CGPSPoint assignment",
         [](CPointArray& p, auto&) {
             CGPSPoint to;
             to.XYHSet(GridOf(120, 30));
             p.m_GPSPoint = to;
         },
         true},
        {"vReplace", [](CPointArray& p, auto&) { p.vReplace(Grid(L"A", 120, 30)); }, true},
        {"CPointArray assignment",
         [](CPointArray& p, auto&) {
             CPointArray hidden = Grid(L"A", 120, 30);
             hidden.vSetShowPoint(FALSE);
             p = hidden;
         },
         false},
        {"vSetShowPoint", [](CPointArray& p, auto&) { p.vSetShowPoint(FALSE); }, false},
        {"vSetShowPtOption", [](CPointArray& p, auto&) { p.vSetShowPtOption(0); }, false},
        {"archive read",
         [](CPointArray& p, auto&) {
             CPointArray to = Grid(L"A", 120, 30);
             kvmodeltest::LoadBytes(p, kvmodeltest::StoreBytes(to));
         },
         true},
        {"position archive read",
         [](CPointArray& p, auto&) {
             CPointArray to = Grid(L"A", 120, 30);
             kvmodeltest::LoadBytes(p.m_GPSPoint, kvmodeltest::StoreBytes(to.m_GPSPoint));
         },
         true},
        {"text read",
         [](CPointArray& p, const kvtest::TempDir& dir) {
             const std::string text = kvmodeltest::WriteText(dir, Grid(L"A", 120, 30));
             EXPECT_TRUE(kvmodeltest::ReadText(dir, p, text));
         },
         true},
        {"position text read",
         [](CPointArray& p, const kvtest::TempDir& dir) {
             const std::string text = kvmodeltest::WriteText(dir, Grid(L"A", 120, 30).m_GPSPoint);
             EXPECT_TRUE(kvmodeltest::ReadText(dir, p.m_GPSPoint, text));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_a->vReplace(Grid(L"A", 40, 50));
        const Shot before = Frame();
        ASSERT_TRUE(before.marker(40, 50));
        c.edit(*m_a, m_dir);
        const Shot after = Frame();
        EXPECT_TRUE(after.marker(20, 80));  // the point beside it stays
        EXPECT_FALSE(after.marker(40, 50));
        EXPECT_EQ(after.ink(CRect(0, 0, 200, 100)), c.moved ? 8 : 4);
        if (c.moved) EXPECT_TRUE(after.marker(120, 30));
    }
}

// A hidden record shown again, and records that come and go through the
// lists (the library's own calls and direct changes of a group's list).
TEST_F(PointDrawEdits, ListChangesAndShowingAgainShowInTheNextFrame) {
    m_a->vSetShowPoint(FALSE);
    EXPECT_FALSE(Frame().marker(40, 50));
    m_a->vSetShowPoint(TRUE);
    EXPECT_TRUE(Frame().marker(40, 50));

    ASSERT_TRUE(m_lib.bAddOnePt(Grid(L"B", 60, 20), nullptr, TRUE));
    EXPECT_TRUE(Frame().marker(60, 20));
    ASSERT_TRUE(m_lib.GetGroup(0)->m_PointArray.bRemoveAt(2));
    EXPECT_FALSE(Frame().marker(60, 20));

    CGPSPointArray* group = m_lib.GetGroup(0);
    group->m_PointArray.Add(new CPointArray(Grid(L"C", 150, 70)));
    EXPECT_TRUE(Frame().marker(150, 70));
    ASSERT_TRUE(group->m_PointArray.bSwap(1, 2));
    group->GetAt(1)->vSetShowPoint(FALSE);  // C, now in A's place
    const Shot swapped = Frame();
    EXPECT_FALSE(swapped.marker(150, 70));
    EXPECT_TRUE(swapped.marker(40, 50));
    group->m_PointArray.bRemoveAt(2);  // A
    EXPECT_EQ(Frame().ink(CRect(0, 0, 200, 100)), 4);

    // A whole group appended behind the library's back.
    auto* extra = new CGPSPointArray();
    extra->m_PointArray.Add(new CPointArray(Grid(L"D", 100, 10)));
    m_lib.m_GPSPtArray.Add(extra);
    EXPECT_TRUE(Frame().marker(100, 10));
    extra->GetAt(0)->m_GPSPoint.XYHSet(GridOf(10, 10));
    const Shot moved = Frame();
    EXPECT_FALSE(moved.marker(100, 10));
    EXPECT_TRUE(moved.marker(10, 10));
}

// Names, codes and symbols are read from the record at every frame; renaming
// through the pointer changes the text drawn.
TEST_F(PointDrawEdits, RenamedPointDrawsItsNewName) {
    m_lib.vSetShowPtName(TRUE);
    const CRect nameBox(34, 58, 100, 75);
    m_a->m_strName = L"WWWW";
    EXPECT_GT(Frame().ink(nameBox), 0);
    m_a->m_strName = L"";
    EXPECT_EQ(Frame().ink(nameBox), 0);
}

// A record stored as WGS-84 follows the base shift in force at each frame.
TEST_F(PointDrawEdits, GeodeticPointFollowsTheCoordinateSystem) {
    CGPSPoint to;
    to.XYHSet(GridOf(40, 50));
    m_a->m_GPSPoint.BLH84Set(to.BLH84Get());
    const Shot first = Frame();
    EXPECT_TRUE(first.marker(40, 50));
    SYSTEM_PARAMETERS moved = kvmodeltest::GaussSystem117();
    moved.dE0 += 30.0;  // every grid value 30 m further east
    SetSystem(moved);
    const Shot second = Frame();
    EXPECT_FALSE(second.marker(40, 50));
    EXPECT_TRUE(second.marker(70, 50));
    EXPECT_TRUE(second.marker(20, 80));  // a grid record stays
}

// Two frames of an unchanged library, and a frame of a library rebuilt from
// scratch after the edits, give the same pixels.
TEST_F(PointDrawEdits, RepeatedFramesMatchAFreshLibrary) {
    for (int i = 0; i < 50; ++i) {
        CPointArray p = Grid(L"P", 3 + (i * 37) % 195, 3 + (i * 53) % 95);
        p.m_strName.Format(L"P%d", i);
        ASSERT_TRUE(m_lib.bAddOnePt(p, nullptr, TRUE));
    }
    const auto first = Frame().pixels;
    EXPECT_EQ(Frame().pixels, first);
    for (int i = 0; i < 50; i += 7) m_lib.GetGroup(0)->GetAt(i)->m_GPSPoint.XYHSet(GridOf(100 + i, 40));
    m_lib.GetGroup(0)->GetAt(11)->vSetShowPoint(FALSE);
    const auto edited = Frame().pixels;

    CGPSPoints fresh;
    fresh.vSetShowPTSym(FALSE);
    fresh.vSetShowPtName(FALSE);
    fresh.vSetShowPtCode(FALSE);
    for (INT_PTR i = 0; i < m_lib.GetGroup(0)->GetSize(); ++i)
        ASSERT_TRUE(fresh.bAddOnePt(*m_lib.GetGroup(0)->GetAt(i), nullptr, TRUE));
    Picture pic;
    fresh.Draw(&pic.dc, &pic.range, nullptr);
    EXPECT_EQ(Shot(pic).pixels, edited);
}

}  // namespace
