// The job's background drawing: its shapes survive the archive, damaged data
// fails cleanly without leaking or losing what was there, the extent takes in
// every shape, and the drawing owns what it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/archive_roundtrip.h"
#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/platform/mfc/file.h"

namespace {

// Store for a raw write callback. The using-declarations below bring in kvtest's other Store
// overloads and Load, so Store works on objects as well as on lambdas.
std::vector<BYTE> Store(const std::function<void(CArchive&)>& write) { return kvtest::StoreWith(write); }
using kvtest::Load;
using kvtest::Store;

// One shape of every kind, with texts outside ASCII and coordinates whose
// last digits show any loss of precision.
void MakeDrawing(CDraws& d) {
    // The order matters: ExpectDrawing checks the shapes by index 0 to 3 in exactly this sequence.
    d.bAddOneDraw(new CDrawPoint(L"BM1 水准点", {3512345.678, 512345.125, 45.5},
                                 CDrawPoint::symTriangle, RGB(1, 2, 3)));
    d.bAddOneDraw(new CDrawText(L"Gate 大門", {3512350.0, 512340.0, 1.25}, RGB(0, 128, 0), 20));

    auto* fence = new CShpPoint(RGB(0, 0, 255), 2);
    fence->m_strName = L"Fence";
    fence->m_bClosed = TRUE;
    fence->vAddPt({3512300.0, 512300.0, 10.0});
    fence->vAddPt({3512400.0, 512300.0, 11.0});
    fence->vAddPt({3512400.0, 512420.5, 12.0});
    d.bAddOneDraw(fence);

    auto* dxf = new CDxfDrawing;
    dxf->m_color = RGB(9, 8, 7);
    dxf->m_strFileName = L"site plan.dxf";
    dxf->m_lines.push_back({L"ROAD", RGB(255, 0, 0), {3512000.0, 512000.0, 0.0}, {3512010.0, 512005.0, 0.5}});
    // A polyline with no vertices, to check that an empty vertex list survives the archive.
    dxf->m_polylines.push_back({L"EMPTY", 0, FALSE, {}});
    dxf->m_polylines.push_back({L"房屋", RGB(0, 255, 0), TRUE,
                                {{3511990.0, 512100.0, 1.0}, {3511995.5, 512600.0, 2.0}}});
    dxf->m_points.push_back({L"PTS", RGB(0, 0, 0), {3512500.0, 511950.0, 3.0}});
    dxf->m_texts.push_back({L"TXT", RGB(10, 20, 30), {3512020.0, 512020.0, 0.0}, 2.5, 30.0, L"No. 5"});
    d.bAddOneDraw(dxf);
}

// Fetches shape i and checks that its runtime class is T before casting; a wrong kind is reported
// with its index.
template <class T>
const T& ShapeAt(const CDraws& d, INT_PTR i) {
    const CDrawShape* s = d.pGetDrawShape(i);
    EXPECT_NE(s, nullptr);
    EXPECT_TRUE(s->IsKindOf(T::GetThisClass())) << "shape " << i;
    return *static_cast<const T*>(s);
}

void ExpectDrawing(const CDraws& d) {
    ASSERT_EQ(d.GetSize(), 4);

    const auto& pt = ShapeAt<CDrawPoint>(d, 0);
    EXPECT_EQ(pt.m_strName, CString(L"BM1 水准点"));
    EXPECT_EQ(pt.m_pt, (stDrawPt{3512345.678, 512345.125, 45.5}));
    EXPECT_EQ(pt.m_nSymbol, CDrawPoint::symTriangle);
    EXPECT_EQ(pt.m_color, RGB(1, 2, 3));

    const auto& text = ShapeAt<CDrawText>(d, 1);
    EXPECT_EQ(text.m_strText, CString(L"Gate 大門"));
    EXPECT_EQ(text.m_pt, (stDrawPt{3512350.0, 512340.0, 1.25}));
    EXPECT_EQ(text.m_color, RGB(0, 128, 0));
    EXPECT_EQ(text.m_nFontHeight, 20);

    const auto& fence = ShapeAt<CShpPoint>(d, 2);
    EXPECT_EQ(fence.m_strName, CString(L"Fence"));
    EXPECT_EQ(fence.m_color, RGB(0, 0, 255));
    EXPECT_EQ(fence.m_nWidth, 2);
    EXPECT_EQ(fence.m_bClosed, TRUE);
    EXPECT_EQ(fence.m_pts, (std::vector<stDrawPt>{{3512300.0, 512300.0, 10.0},
                                                  {3512400.0, 512300.0, 11.0},
                                                  {3512400.0, 512420.5, 12.0}}));

    const auto& dxf = ShapeAt<CDxfDrawing>(d, 3);
    EXPECT_EQ(dxf.m_color, RGB(9, 8, 7));
    EXPECT_EQ(dxf.m_strFileName, CString(L"site plan.dxf"));
    ASSERT_EQ(dxf.m_lines.size(), 1u);
    EXPECT_EQ(dxf.m_lines[0].strLayer, CString(L"ROAD"));
    EXPECT_EQ(dxf.m_lines[0].color, RGB(255, 0, 0));
    EXPECT_EQ(dxf.m_lines[0].p1, (stDrawPt{3512000.0, 512000.0, 0.0}));
    EXPECT_EQ(dxf.m_lines[0].p2, (stDrawPt{3512010.0, 512005.0, 0.5}));
    ASSERT_EQ(dxf.m_polylines.size(), 2u);
    EXPECT_EQ(dxf.m_polylines[0].strLayer, CString(L"EMPTY"));
    EXPECT_TRUE(dxf.m_polylines[0].pts.empty());
    EXPECT_EQ(dxf.m_polylines[1].strLayer, CString(L"房屋"));
    EXPECT_EQ(dxf.m_polylines[1].color, RGB(0, 255, 0));
    EXPECT_EQ(dxf.m_polylines[1].bClosed, TRUE);
    EXPECT_EQ(dxf.m_polylines[1].pts,
              (std::vector<stDrawPt>{{3511990.0, 512100.0, 1.0}, {3511995.5, 512600.0, 2.0}}));
    ASSERT_EQ(dxf.m_points.size(), 1u);
    EXPECT_EQ(dxf.m_points[0].strLayer, CString(L"PTS"));
    EXPECT_EQ(dxf.m_points[0].pt, (stDrawPt{3512500.0, 511950.0, 3.0}));
    ASSERT_EQ(dxf.m_texts.size(), 1u);
    EXPECT_EQ(dxf.m_texts[0].strLayer, CString(L"TXT"));
    EXPECT_EQ(dxf.m_texts[0].color, RGB(10, 20, 30));
    EXPECT_EQ(dxf.m_texts[0].pt, (stDrawPt{3512020.0, 512020.0, 0.0}));
    EXPECT_EQ(dxf.m_texts[0].dHeight, 2.5);
    EXPECT_EQ(dxf.m_texts[0].dAngle, 30.0);
    EXPECT_EQ(dxf.m_texts[0].strText, CString(L"No. 5"));
}

// Reads a native-endian int at a byte offset; callers check first that the buffer is long enough.
int IntAt(const std::vector<BYTE>& bytes, size_t offset) {
    int v = 0;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// A drawing that already holds one point, to show that a failed load keeps it.
void MakeKept(CDraws& d) { d.bAddOneDraw(new CDrawPoint(L"kept", {1.0, 2.0, 3.0})); }

void ExpectKept(const CDraws& d) {
    ASSERT_EQ(d.GetSize(), 1);
    EXPECT_EQ(ShapeAt<CDrawPoint>(d, 0).m_strName, CString(L"kept"));
}

TEST(Draws, EveryShapeSurvivesTheArchive) {
    CDraws original;
    MakeDrawing(original);
    const std::vector<BYTE> bytes = Store(original);

    // Version 1, the count, then the first shape's type tag.
    ASSERT_GE(bytes.size(), 12u);
    // The offsets assume 4-byte ints written back to back.
    EXPECT_EQ(IntAt(bytes, 0), 1);
    EXPECT_EQ(IntAt(bytes, 4), 4);
    EXPECT_EQ(IntAt(bytes, 8), CDrawShape::typePoint);

    // Loading replaces what the drawing held.
    CDraws loaded;
    // The drawing starts with one extra point, so ExpectDrawing's count of 4 shows that the load
    // did not append.
    MakeKept(loaded);
    Load(loaded, bytes);
    ExpectDrawing(loaded);
    // Storing the loaded drawing again gives the same bytes, so nothing was lost or reordered.
    EXPECT_EQ(Store(loaded), bytes);

    // An empty drawing is a drawing too: loading it empties the target.
    CDraws empty;
    Load(loaded, Store(empty));
    EXPECT_EQ(loaded.GetSize(), 0);
}

// Every shape class, and the container itself, must be registered for creation by its class name;
// the caller deletes the created object.
TEST(Draws, ShapesAreCreatableByClassName) {
    for (const char* name : {"CDrawPoint", "CDrawText", "CShpPoint", "CDxfDrawing", "CDraws"}) {
        CObject* obj = CRuntimeClass::CreateObject(name);
        ASSERT_NE(obj, nullptr) << name;
        EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, name);
        delete obj;
    }
}

TEST(Draws, TruncatedArchiveThrowsAndKeepsTheDrawing) {
    CDraws original;
    MakeDrawing(original);
    const std::vector<BYTE> bytes = Store(original);
    // Every cut, inside every field of every shape; the leak checker of the
    // test build sees any shape or vertex list a throw would leave behind.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CDraws d;
        MakeKept(d);
        // Keeps the first cut bytes; cut 0 gives an empty archive.
        std::vector<BYTE> head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        try {
            Load(d, head);
            ADD_FAILURE() << "no exception at cut " << cut;
        } catch (const CArchiveException& e) {
            // Every cut must report endOfFile, not some other cause.
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << "cut " << cut;
        }
        // The kept point is still there, so a load that fails leaves the drawing's previous
        // content in place.
        ExpectKept(d);
    }
}

TEST(Draws, DamagedCountsAndTagsFailCleanly) {
    // Counts that claim far more items than the archive holds, so reading must stop at the end of
    // the data.
    const int huge = 0x7FFFFFFF;
    // A polyline record up to its vertex count.
    auto polylineHead = [](CArchive& ar) { ar << 1 << RGB(0, 0, 0) << CString(L"p") << 1 << FALSE; };
    struct Case {
        const char* what;
        std::function<void(CArchive&)> write;
        int cause;
    };
    // Each case writes version 1, then a damaged count or type tag, together with the exception
    // cause the load must raise. Tags 0 and 9 are refused as classes.
    const Case cases[] = {
        {"negative shape count", [](CArchive& ar) { ar << 1 << -1; }, CArchiveException::badIndex},
        {"unknown type tag", [](CArchive& ar) { ar << 1 << 1 << 9; }, CArchiveException::badClass},
        {"type tag 0", [](CArchive& ar) { ar << 1 << 1 << 0; }, CArchiveException::badClass},
        {"huge shape count, no shapes", [&](CArchive& ar) { ar << 1 << huge; },
         CArchiveException::endOfFile},
        {"huge shape count, one shape",
         [&](CArchive& ar) {
             // One complete point record follows, so the error comes from the missing second
             // shape.
             ar << 1 << huge << int(CDrawShape::typePoint);
             CDrawPoint p(L"a", {1, 2, 3});
             p.Serialize(ar);
         },
         CArchiveException::endOfFile},
        {"negative vertex count",
         [&](CArchive& ar) {
             ar << 1 << 1 << int(CDrawShape::typePolyline);
             polylineHead(ar);
             // A negative vertex count is refused as badIndex before any vertex is read.
             ar << -5;
         },
         CArchiveException::badIndex},
        {"huge vertex count, one vertex",
         [&](CArchive& ar) {
             ar << 1 << 1 << int(CDrawShape::typePolyline);
             polylineHead(ar);
             // Exactly one vertex of three doubles follows the claimed count.
             ar << huge << 1.0 << 2.0 << 3.0;
         },
         CArchiveException::endOfFile},
        {"negative DXF line count",
         [](CArchive& ar) { ar << 1 << 1 << int(CDrawShape::typeDxf) << 1 << RGB(0, 0, 0) << CString(L"f") << -1; },
         CArchiveException::badIndex},
        {"huge DXF text count",
         [&](CArchive& ar) {
             // The DXF header, then line, polyline and point counts of 0, so the huge value is the
             // text count.
             ar << 1 << 1 << int(CDrawShape::typeDxf) << 1 << RGB(0, 0, 0) << CString(L"f") << 0 << 0 << 0
                << huge;
         },
         CArchiveException::endOfFile},
    };
    // Each case starts from a drawing holding one kept point and must leave it untouched.
    for (const Case& c : cases) {
        CDraws d;
        MakeKept(d);
        try {
            Load(d, Store(c.write));
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
        ExpectKept(d);
    }
}

TEST(Draws, ShapeRecordsLoadAllOrNothing) {
    // A shape read on its own keeps its content when its record is cut short.
    CShpPoint line(RGB(1, 1, 1));
    line.vAddPt({5, 6, 7});
    CShpPoint other(RGB(2, 2, 2), 3);
    other.vAddPt({1, 1, 1});
    other.vAddPt({2, 2, 2});
    std::vector<BYTE> bytes = Store(other);
    // Dropping the last byte leaves the final vertex's last double incomplete.
    bytes.pop_back();
    EXPECT_THROW(Load(line, bytes), CArchiveException);
    // The shape keeps its single vertex and its colour, none of the other's.
    EXPECT_EQ(line.m_pts, (std::vector<stDrawPt>{{5, 6, 7}}));
    EXPECT_EQ(line.m_color, RGB(1, 1, 1));

    CDxfDrawing dxf;
    dxf.m_strFileName = L"old.dxf";
    dxf.m_points.push_back({L"0", 0, {1, 1, 1}});
    CDxfDrawing source;
    source.m_strFileName = L"new.dxf";
    source.m_texts.push_back({L"T", 0, {2, 2, 2}, 1.0, 0.0, L"text"});
    bytes = Store(source);
    // Cuts three bytes into the text record, after the file name has been read.
    bytes.resize(bytes.size() - 3);
    EXPECT_THROW(Load(dxf, bytes), CArchiveException);
    // Name, points and texts are all unchanged, so the DXF record is applied only after it has
    // been read in full.
    EXPECT_EQ(dxf.m_strFileName, CString(L"old.dxf"));
    EXPECT_EQ(dxf.m_points.size(), 1u);
    EXPECT_TRUE(dxf.m_texts.empty());
}

TEST(Draws, ConvertingLoadMovesEveryPointOrNone) {
    CDraws original;
    MakeDrawing(original);
    const std::vector<BYTE> bytes = Store(original);

    // Storing through the converting form writes what Serialize writes.
    auto shift = [](stDrawPt& p) {
        p.x -= 3500000.0;
        p.y -= 500000.0;
        p.h += 100.0;
        return true;
    };
    // The bytes match a plain store, and the original must stay unshifted, or the expected values
    // below would be shifted twice.
    EXPECT_EQ(Store([&](CArchive& ar) { EXPECT_TRUE(original.Serialize_Convert(ar, shift)); }), bytes);

    // Loading converts every grid point of every shape, the DXF entities included.
    CDraws moved;
    {
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load);
        EXPECT_TRUE(moved.Serialize_Convert(ar, shift));
    }
    std::vector<stDrawPt> before, after;
    for (INT_PTR i = 0; i < original.GetSize(); ++i)
        original.pGetDrawShape(i)->vForEachPt([&](const stDrawPt& p) { before.push_back(p); });
    for (INT_PTR i = 0; i < moved.GetSize(); ++i)
        moved.pGetDrawShape(i)->vForEachPt([&](const stDrawPt& p) { after.push_back(p); });
    ASSERT_EQ(before.size(), 11u);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < before.size(); ++k) {
        stDrawPt want = before[k];
        shift(want);
        EXPECT_EQ(after[k], want) << "point " << k;
    }
    EXPECT_EQ(ShapeAt<CDrawPoint>(moved, 0).m_strName, CString(L"BM1 水准点"));

    // One point that cannot be converted: the drawing is read, left as stored.
    int calls = 0;
    // Spoils x on every call and fails on the fifth.
    auto failsOnFifth = [&](stDrawPt& p) {
        p.x = -1.0;
        return ++calls != 5;
    };
    CDraws unconverted;
    {
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load);
        EXPECT_FALSE(unconverted.Serialize_Convert(ar, failsOnFifth));
    }
    // The stored values come back unchanged, so even the four points converted before the failure
    // are not kept.
    ExpectDrawing(unconverted);

    // Without a converter it is a plain load.
    CDraws plain;
    {
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load);
        // A null converter returns true and loads the drawing as stored.
        EXPECT_TRUE(plain.Serialize_Convert(ar, nullptr));
    }
    ExpectDrawing(plain);
}

TEST(Draws, ExtentTakesInEveryShape) {
    CDraws d;
    CRectRange range;
    int first = 1;
    // Nothing to add: the flag and the range stay as they were.
    EXPECT_FALSE(d.bGetDrawRect(first, &range));
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(range.bIsEmpty());
    d.bAddOneDraw(new CShpPoint);
    d.bAddOneDraw(new CDxfDrawing);
    // Shapes with no points add nothing to the extent.
    EXPECT_FALSE(d.bGetDrawRect(first, &range));
    EXPECT_EQ(first, 1);
    // A null range is accepted and returns false.
    EXPECT_FALSE(d.bGetDrawRect(first, nullptr));

    d.vRemoveAll();
    MakeDrawing(d);
    // A stale range is restarted by the first flag.
    range.vSetRange(0, 0, 1, 1);
    // Returns true and clears the flag; the stale 0..1 range is replaced, not merged with the new
    // one.
    EXPECT_TRUE(d.bGetDrawRect(first, &range));
    EXPECT_EQ(first, 0);
    // The extremes: DXF polyline (min x, max y), DXF point (max x, min y).
    EXPECT_DOUBLE_EQ(range.dGetMinX(), 3511990.0);
    EXPECT_DOUBLE_EQ(range.dGetMaxX(), 3512500.0);
    EXPECT_DOUBLE_EQ(range.dGetMinY(), 511950.0);
    EXPECT_DOUBLE_EQ(range.dGetMaxY(), 512600.0);

    // With the flag cleared the drawing widens an extent begun elsewhere.
    CRectRange shared;
    first = 1;
    // The shared range starts at the single point (3512600, 512500); the text at (3512000, 512000)
    // lowers only the minimums.
    shared.vModiTheRange(first, 3512600.0, 512500.0);
    CDraws small;
    small.bAddOneDraw(new CDrawText(L"t", {3512000.0, 512000.0, 0.0}));
    EXPECT_TRUE(small.bGetDrawRect(first, &shared));
    EXPECT_DOUBLE_EQ(shared.dGetMinX(), 3512000.0);
    EXPECT_DOUBLE_EQ(shared.dGetMaxX(), 3512600.0);
    EXPECT_DOUBLE_EQ(shared.dGetMinY(), 512000.0);
    EXPECT_DOUBLE_EQ(shared.dGetMaxY(), 512500.0);
}

TEST(Draws, DxfBorderIsTheBoxOfItsPoints) {
    CDxfDrawing dxf;
    stDrawPt lo{7, 7, 7}, hi{8, 8, 8};
    EXPECT_FALSE(dxf.bHasContent());
    dxf.m_polylines.push_back({L"0", 0, FALSE, {}});
    EXPECT_FALSE(dxf.bHasContent());
    // A failed bGetBorder leaves lo at its earlier (7, 7, 7).
    EXPECT_FALSE(dxf.bGetBorder(lo, hi));
    EXPECT_EQ(lo, (stDrawPt{7, 7, 7}));

    dxf.m_texts.push_back({L"0", 0, {10.0, -5.0, 9.0}, 1.0, 0.0, L"a"});
    dxf.m_polylines[0].pts = {{-2.0, 3.0, 1.0}, {4.0, 1.0, 1.0}};
    EXPECT_TRUE(dxf.bHasContent());
    EXPECT_TRUE(dxf.bGetBorder(lo, hi));
    // x -2 comes from the polyline and y -5 from the text; z is 0 in both corners, although the
    // points have heights.
    EXPECT_EQ(lo, (stDrawPt{-2.0, -5.0, 0.0}));
    EXPECT_EQ(hi, (stDrawPt{10.0, 3.0, 0.0}));

    // Clears every entity list.
    dxf.vRemoveAll();
    EXPECT_FALSE(dxf.bHasContent());
}

// A point shape that records its destruction.
class TrackedPoint : public CDrawPoint {
public:
    // Logs its id to the shared vector when it is destroyed; the vector must outlive the shape.
    TrackedPoint(int id, std::vector<int>* log) : m_id(id), m_log(log) {}
    ~TrackedPoint() override { m_log->push_back(m_id); }
    int m_id;

private:
    std::vector<int>* m_log;
};

std::vector<int> Ids(const CDraws& d) {
    std::vector<int> ids;
    // Casts every shape to TrackedPoint, so every shape in d must be one.
    for (INT_PTR i = 0; i < d.GetSize(); ++i) ids.push_back(static_cast<TrackedPoint*>(d.pGetDrawShape(i))->m_id);
    return ids;
}

TEST(Draws, TheDrawingOwnsItsShapes) {
    std::vector<int> deleted;
    {
        CDraws d;
        // A null shape is refused and the size stays 0.
        EXPECT_FALSE(d.bAddOneDraw(nullptr));
        EXPECT_EQ(d.GetSize(), 0);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(d.bAddOneDraw(new TrackedPoint(i, &deleted)));
        EXPECT_EQ(Ids(d), (std::vector<int>{0, 1, 2, 3}));

        // Negative, one past the end and far beyond all give null and false, and nothing is
        // deleted.
        for (INT_PTR bad : {INT_PTR(-1), INT_PTR(4), INT_PTR(1000)}) {
            EXPECT_EQ(d.pGetDrawShape(bad), nullptr) << bad;
            EXPECT_FALSE(d.bRemoveAt(bad)) << bad;
        }
        EXPECT_TRUE(deleted.empty());

        // Removing index 1 deletes id 1 at once, and the later shapes move down one place.
        EXPECT_TRUE(d.bRemoveAt(1));
        EXPECT_EQ(deleted, (std::vector<int>{1}));
        EXPECT_EQ(Ids(d), (std::vector<int>{0, 2, 3}));
        EXPECT_TRUE(d.bRemoveAt(2));
        EXPECT_EQ(Ids(d), (std::vector<int>{0, 2}));
        EXPECT_TRUE(d.bAddOneDraw(new TrackedPoint(9, &deleted)));
        // Appended at the end. When d goes out of scope, 0, 2 and 9 are deleted in index order,
        // after the earlier 1 and 3.
        EXPECT_EQ(Ids(d), (std::vector<int>{0, 2, 9}));
    }
    // The rest go with the drawing, each once.
    EXPECT_EQ(deleted, (std::vector<int>{1, 3, 0, 2, 9}));

    // Loading deletes the shapes it replaces.
    deleted.clear();
    CDraws d;
    d.bAddOneDraw(new TrackedPoint(5, &deleted));
    CDraws empty;
    Load(d, Store(empty));
    // Loading an empty drawing deletes the one shape it held.
    EXPECT_EQ(deleted, (std::vector<int>{5}));
}

}  // namespace
