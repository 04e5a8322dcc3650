// The point library's look-ups by name against a plain walk over its groups,
// through a long run of adds (appended and replacing, several groups),
// removals, hidden points, direct changes of the lists and renames behind
// the library's back. Names differ in case and repeat, so chains of several
// records, chains that lose their first record, table growth and the slots
// freed by removals are all exercised.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/model/points.h"
#include "kvrtk/job_database.h"
#include "model_fixture.h"

namespace {

class NameIndex : public kvmodeltest::JobTables {};

CPointArray GridPoint(const CString& name, double x, const wchar_t* code = L"") {
    CGPSPoint position;
    position.XYHSet(XYH(x, 1.0, 2.0));
    return CPointArray(position, CPointArray::kNormalKeyed, name, CString(code));
}

CRefPt Station(int k) {
    CRefPt ref;
    ref.m_xyzGPSBase = XYZ(-2'148'000.0 + 100.0 * k, 4'426'000.0, 4'044'000.0);
    return ref;
}

// The first record in library order that the look-up must give.
struct Expected {
    int group = -1;
    const CPointArray* point = nullptr;
};
Expected Walk(const CGPSPoints& lib, const CString& name, const CString& code, bool shownOnly) {
    CString wanted(name);
    wanted.MakeUpper();
    for (INT_PTR g = 0; g < lib.GetGroupCount(); ++g) {
        const CGPSPointArray* group = lib.GetGroup(g);
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            const CPointArray* p = group->GetAt(i);
            CString upper(p->m_strName);
            upper.MakeUpper();
            if (upper != wanted || (shownOnly && !p->bShowPoint())) continue;
            if (!code.IsEmpty() && p->m_strCode != code) continue;
            return Expected{static_cast<int>(g), p};
        }
    }
    return Expected{};
}

// A small pool of names that differ in case, the empty name, and enough
// distinct names to make the table grow several times.
CString NameOf(std::uint64_t r) {
    static const wchar_t* kFew[] = {L"a", L"A", L"b", L"B", L"", L"ab", L"aB", L"界桩", L"x1"};
    if (r % 3 != 0) return CString(kFew[(r / 3) % 9]);
    CString name;
    name.Format(L"P%d", static_cast<int>((r / 3) % 400));
    return name;
}

// An index below `size` (> 0) from a random number.
INT_PTR Pick(std::uint64_t r, INT_PTR size) { return static_cast<INT_PTR>(r % static_cast<std::uint64_t>(size)); }

void ExpectSameAsWalk(CGPSPoints& lib, const CString& name) {
    SCOPED_TRACE(name.ToUtf8());
    for (const wchar_t* code : {L"", L"C1"}) {
        const Expected shown = Walk(lib, name, CString(code), true);
        EXPECT_EQ(lib.pGetPoint(name, CString(code)), shown.point);
        int group = -7;
        EXPECT_EQ(lib.bGetIndex(group, name, CString(code)) != FALSE, shown.point != nullptr);
        if (shown.point) EXPECT_EQ(group, shown.group);
    }
    EXPECT_EQ(lib.nPointArray(name), Walk(lib, name, CString(), true).group);
}

TEST_F(NameIndex, LookupsAgreeWithAWalkThroughAnyRunOfChanges) {
    CGPSPoints lib;
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 33;
    };
    std::vector<CString> checked;
    for (int k = 0; k < 9; ++k) checked.push_back(NameOf(static_cast<std::uint64_t>(k) * 3 + 1));
    for (int k = 0; k < 40; ++k) checked.push_back(NameOf(static_cast<std::uint64_t>(k) * 3));
    // One transaction for the whole run, as a bulk load holds it.
    CJobDatabase::m_bTransaction = 0;
    g_JobDb.begin();

    for (int step = 0; step < 3000; ++step) {
        const std::uint64_t r = next();
        const CString name = NameOf(next());
        // Direct list changes and renames (which make the index start again)
        // are rare, so that the index lives through long runs of changes.
        switch (r % 64 < 2 ? 5 + r % 64 : r % 5) {
        case 0:
        case 1: {  // add, appended or replacing, to group 0 or a station's group
            CPointArray p = GridPoint(name, double(step), (r & 64) ? L"C1" : L"");
            if (r & 128) p.vSetShowPoint(FALSE);
            if (r & 256) {
                CRefPt s = Station(static_cast<int>((r >> 9) % 3));
                lib.bAddOnePt(p, &s, (r & 32) ? TRUE : FALSE);
            } else {
                lib.bAddOnePt(p, nullptr, (r & 32) ? TRUE : FALSE);
            }
            break;
        }
        case 2: {  // removal through the library
            const bool had = Walk(lib, name, CString(), true).point != nullptr;
            EXPECT_EQ(lib.bRemoveOnePoint(name, CString()) != FALSE, had);
            break;
        }
        case 3: {  // show switch flipped through the record
            CGPSPointArray* g = lib.GetGroup(Pick(r >> 3, lib.GetGroupCount()));
            if (g->GetSize() > 0) {
                CPointArray* p = g->GetAt(Pick(r >> 8, g->GetSize()));
                p->vSetShowPoint(p->bShowPoint() ? FALSE : TRUE);
            }
            break;
        }
        case 5: {  // a record taken out of a group's list directly
            CGPSPointArray* g = lib.GetGroup(Pick(r >> 3, lib.GetGroupCount()));
            if (g->GetSize() > 0) g->m_PointArray.bRemoveAt(Pick(r >> 8, g->GetSize()));
            break;
        }
        case 6: {  // renamed behind the library's back: the old name no longer finds it
            CGPSPointArray* g = lib.GetGroup(Pick(r >> 3, lib.GetGroupCount()));
            if (g->GetSize() > 0) {
                CPointArray* p = g->GetAt(Pick(r >> 8, g->GetSize()));
                const CString old = p->m_strName;
                p->m_strName = name;
                ExpectSameAsWalk(lib, old);
                lib.vRebuildIndex();  // what code that renames records does
            }
            break;
        }
        default:
            ExpectSameAsWalk(lib, name);
        }
        if (step % 100 == 99)
            for (const CString& n : checked) ExpectSameAsWalk(lib, n);
        if (HasFailure()) {
            ADD_FAILURE() << "at step " << step;
            break;
        }
    }
    EXPECT_EQ(g_JobDb.commit(), 0);
    CJobDatabase::m_bTransaction = 1;
}

// Many distinct names removed in a scattered order: every name left is still
// found after the slots of removed names are freed, and no removed one is.
TEST_F(NameIndex, ManyNamesComeAndGo) {
    CGPSPoints lib;
    constexpr int kNames = 1500;
    auto nameOf = [](int i) {
        CString name;
        name.Format(L"n%d", i);
        return name;
    };
    CJobDatabase::m_bTransaction = 0;
    g_JobDb.begin();
    for (int i = 0; i < kNames; ++i) ASSERT_TRUE(lib.bAddOnePt(GridPoint(nameOf(i), double(i)), nullptr, FALSE));
    std::vector<bool> present(kNames, true);
    for (int k = 0; k < kNames; ++k) {
        const int i = static_cast<int>((static_cast<long long>(k) * 977) % kNames);  // 977 is prime to 1500
        ASSERT_TRUE(lib.bRemoveOnePoint(nameOf(i), CString()));
        present[static_cast<size_t>(i)] = false;
        if (k % 25 != 0) continue;
        for (int j = 0; j < kNames; ++j) {
            XYH xyh;
            const bool found = lib.bXYHGet(xyh, nameOf(j), CString()) != FALSE;
            ASSERT_EQ(found, present[static_cast<size_t>(j)]) << "name " << j << " after " << k + 1 << " removals";
            if (found) ASSERT_EQ(xyh.x, double(j));
        }
    }
    EXPECT_EQ(g_JobDb.commit(), 0);
    CJobDatabase::m_bTransaction = 1;
    EXPECT_EQ(lib.GetSize(FALSE), 0);
}

// The first record of a name that several groups share goes; the rest of the
// chain answers in library order, and an emptied chain's slot is reused.
TEST_F(NameIndex, RemovingTheFirstOfSeveralRecordsKeepsTheRestInOrder) {
    CGPSPoints lib;
    CRefPt s1 = Station(1), s2 = Station(2);
    ASSERT_TRUE(lib.bAddOnePt(GridPoint(CString(L"pt"), 1), &s1, TRUE));  // group 1: "Base:pt", "pt"
    ASSERT_TRUE(lib.bAddOnePt(GridPoint(CString(L"PT"), 2), nullptr, TRUE));
    ASSERT_TRUE(lib.bAddOnePt(GridPoint(CString(L"Pt"), 3), &s2, TRUE));
    ASSERT_TRUE(lib.bAddOnePt(GridPoint(CString(L"pT"), 4), nullptr, TRUE));
    XYH xyh;
    ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"PT"), CString()));
    EXPECT_EQ(xyh.x, 2.0);  // group 0 comes first, whatever the order of adding
    ASSERT_TRUE(lib.bRemoveOnePoint(CString(L"pt"), CString()));
    ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"pt"), CString()));
    EXPECT_EQ(xyh.x, 4.0);
    ASSERT_TRUE(lib.bRemoveOnePoint(CString(L"pt"), CString()));
    ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"pt"), CString()));
    EXPECT_EQ(xyh.x, 1.0);
    ASSERT_TRUE(lib.bRemoveOnePoint(CString(L"pt"), CString()));
    ASSERT_TRUE(lib.bRemoveOnePoint(CString(L"pt"), CString()));
    EXPECT_FALSE(lib.bExistPoint(CString(L"pt")));
    ASSERT_TRUE(lib.bAddOnePt(GridPoint(CString(L"PT"), 5), nullptr, FALSE));
    ASSERT_TRUE(lib.bXYHGet(xyh, CString(L"pt"), CString()));
    EXPECT_EQ(xyh.x, 5.0);
    EXPECT_TRUE(lib.bExistPoint(CString(L"base:PT")));
}

}  // namespace
