// The point library's archive and text forms (the text read is one
// transaction that is taken back whole on failure), awkward point names, and
// the name index kept in step with every change.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kvrtk/model/points.h"
#include "kvrtk/job_database.h"
#include "model_fixture.h"

namespace {

using kvmodeltest::DatumStateGuard;

class PointsIo : public kvmodeltest::JobTables {
protected:
    void TearDown() override {
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
        JobTables::TearDown();
    }
    static int PointRows() { return g_JobDb.queryScalar("select count(1) from Table_GpsPtArray_Point_Array"); }
    static int BaseRows() { return g_JobDb.queryScalar("select count(1) from Table_GpsPtArray_Base"); }
    static std::string RowName(int row) {
        CppSQLite3PreparedStmt stmt = g_JobDb.prepareStatement(
            "select Db_GpsPt_strName from Table_GpsPtArray_Point_Array where Db_GpsPt_AutoIndex = ?");
        stmt.bindInt(1, row);
        CppSQLite3ResultSet rs = stmt.executeQuery();
        return rs.atEnd() ? std::string("<no row>") : std::string(rs.stringField(0));
    }
};

CPointArray GridPoint(const CString& name, double x, const wchar_t* code = L"") {
    CGPSPoint position;
    position.XYHSet(XYH(x, 2 * x, 3 * x));
    return CPointArray(position, CPointArray::kNormalKeyed, name, CString(code));
}

CRefPt Station(double dx) {
    CRefPt ref;
    ref.m_xyzGPSBase = XYZ(-2'148'000.0 + dx, 4'426'000.0, 4'044'000.0);
    return ref;
}

// Every group's names in list order, with the shown state.
std::vector<std::vector<std::wstring>> Content(const CGPSPoints& lib) {
    std::vector<std::vector<std::wstring>> all;
    for (INT_PTR g = 0; g < lib.GetGroupCount(); ++g) {
        std::vector<std::wstring> names;
        const CGPSPointArray* group = lib.GetGroup(g);
        for (INT_PTR i = 0; i < group->GetSize(); ++i)
            names.push_back(group->GetAt(i)->m_strName.str() + (group->GetAt(i)->bShowPoint() ? L"" : L"(hidden)"));
        all.push_back(names);
    }
    return all;
}

// A library of two groups: group 0 holds A and B, group 1 (a station) holds
// Base:C, C and a hidden D.
void Fill(CGPSPoints& lib) {
    CRefPt s = Station(0);
    lib.bAddOnePt(GridPoint(CString(L"A"), 1), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(CString(L"B"), 2, L"TREE"), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(CString(L"C"), 3), &s, FALSE);
    CPointArray d = GridPoint(CString(L"D"), 4);
    d.vSetShowPoint(FALSE);
    lib.bAddOnePt(d, &s, FALSE);
    lib.vSetShowPtCode(TRUE);
}

// ---------------------------------------------------------------- archive form

TEST_F(PointsIo, ArchiveRoundTripAndDamagedArchives)
{
    CGPSPoints lib;
    Fill(lib);
    const auto bytes = kvmodeltest::StoreBytes(lib);
    // version 1, group count 2 ... show flags last.
    ASSERT_GE(bytes.size(), 9u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes.back(), 198 | 1);

    CGPSPoints loaded;
    kvmodeltest::LoadBytes(loaded, bytes);
    EXPECT_EQ(Content(loaded), Content(lib));
    EXPECT_EQ(loaded.uGetShowFlags(), lib.uGetShowFlags());
    // The index follows the loaded groups.
    ASSERT_NE(loaded.pGetPoint(CString(L"c"), CString()), nullptr);
    EXPECT_EQ(loaded.pGetPoint(CString(L"c"), CString()), loaded.GetGroup(1)->GetAt(1));
    EXPECT_EQ(loaded.pGetPoint(CString(L"d"), CString()), nullptr);

    // Cut anywhere: the load throws and the library keeps what it had.
    for (size_t cut : {size_t(0), size_t(3), size_t(8), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        CGPSPoints target;
        target.bAddOnePt(GridPoint(CString(L"KEEP"), 9), nullptr, FALSE);
        const auto before = Content(target);
        kvmodeltest::Bytes shortBytes(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_THROW(kvmodeltest::LoadBytes(target, shortBytes), CArchiveException);
        EXPECT_EQ(Content(target), before);
        EXPECT_TRUE(target.bExistPoint(CString(L"keep")));
    }

    // The older layout has no version word; storing it writes nothing.
    CGPSPoints old;
    {
        CMemFile file(kvmodeltest::Bytes(bytes.begin() + 4, bytes.end()));
        CArchive ar(&file, CArchive::load);
        old.Serialize_Convert(ar);
    }
    EXPECT_EQ(Content(old), Content(lib));
    CMemFile empty;
    {
        CArchive ar(&empty, CArchive::store);
        old.Serialize_Convert(ar);
        ar.Close();
    }
    EXPECT_TRUE(empty.Data().empty());
}

TEST_F(PointsIo, LibraryLoadedWithoutGroupsGetsGroupZeroBack)
{
    // An archive with no group at all: a point added without a station must
    // not find group 0 missing.
    CGPSPoints lib;
    kvmodeltest::ByteBuilder b;
    b << int(1) << int(0) << BYTE(198);
    kvmodeltest::LoadBytes(lib, b.bytes);
    EXPECT_EQ(lib.GetGroupCount(), 0);
    EXPECT_EQ(lib.strGetEndPtName(), CString(L"?"));
    EXPECT_TRUE(lib.bAddOnePt(GridPoint(CString(L"A"), 1), nullptr, FALSE));
    EXPECT_EQ(lib.GetGroupCount(), 1);
    EXPECT_TRUE(lib.bExistPoint(CString(L"A")));
}

// ---------------------------------------------------------------- text form

TEST_F(PointsIo, TextFormWritesAndReadsGroups)
{
    CGPSPoints lib;
    Fill(lib);
    const std::string text = kvmodeltest::WriteText(m_dir, lib);
    EXPECT_EQ(text.substr(0, 37), "Points version:\n1\nPoints NO.:\n2\nPoint");
    {
        DatumStateGuard lang;
        nSetLang(3);
        const std::string zh = "点组的版本:\n1\n点的组数:\n2\n";
        EXPECT_EQ(kvmodeltest::WriteText(m_dir, lib, L"zh.txt").substr(0, zh.size()), zh);
        nSetLang(2);
        const std::string tw = "點組的版本:\n1\n點的組數:\n2\n";
        EXPECT_EQ(kvmodeltest::WriteText(m_dir, lib, L"tw.txt").substr(0, tw.size()), tw);
    }

    // Into a fresh job. Each group goes through bAddOnePt with its station;
    // a station group's own "Base:" point, its first record, stays its
    // station point (no "Base:Base:C" is made), and the text form has no show
    // state: D comes back shown.
    CJobDatabase db;
    ASSERT_TRUE(db.DataBase_Open(m_dir.file(L"second.rpb")));
    ASSERT_TRUE(CJobDatabase::DataBase_Creat_Tables());
    CGPSPoints read;
    ASSERT_TRUE(kvmodeltest::ReadText(m_dir, read, text));
    const std::vector<std::vector<std::wstring>> expected = {{L"A", L"B"}, {L"Base:C", L"C", L"D"}};
    EXPECT_EQ(Content(read), expected);
    EXPECT_EQ(PointRows(), 5);
    EXPECT_EQ(BaseRows(), 2);
    EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
    XYH xyh;
    ASSERT_TRUE(read.bXYHGet(xyh, CString(L"b"), CString(L"TREE")));
    EXPECT_EQ(xyh, XYH(2, 4, 6));
}

TEST_F(PointsIo, FailedTextReadTakesBackDatabaseAndMemory)
{
    CGPSPoints source;
    Fill(source);
    const std::string good = kvmodeltest::WriteText(m_dir, source);
    // Damage the second group: its version line.
    const std::string marker = "Point array version:\r\n1\r\n";
    const size_t second = good.find(marker, good.find(marker) + 1);
    ASSERT_NE(second, std::string::npos);
    std::string badGroup = good;
    badGroup.replace(second, marker.size(), "Point array version:\r\n7\r\n");
    // Cut inside the second group.
    const std::string cut = good.substr(0, second + marker.size() + 40);

    CJobDatabase::DataBase_Close();
    CJobDatabase db;
    ASSERT_TRUE(db.DataBase_Open(m_dir.file(L"target.rpb")));
    ASSERT_TRUE(CJobDatabase::DataBase_Creat_Tables());

    struct Case {
        const char* what;
        std::string text;
        const char* trigger;  // a refusal of the database, or null
    };
    const Case cases[] = {
        {"bad group version", badGroup, nullptr},
        {"file ends inside a group", cut, nullptr},
        {"database refuses a point of the second group",
         good, "before insert on Table_GpsPtArray_Point_Array when new.Db_GpsPt_strName = 'C'"},
        {"database refuses the second group's base row", good, "before insert on Table_GpsPtArray_Base"},
        {"database refuses a replacement", good,
         "before delete on Table_GpsPtArray_Point_Array"},
    };
    CGPSPoints target;
    // A is in the file too: reading replaces it, and the failure must put the
    // old record back.
    target.bAddOnePt(GridPoint(CString(L"a"), 50), nullptr, FALSE);
    target.bAddOnePt(GridPoint(CString(L"KEEP"), 60), nullptr, FALSE);
    const auto before = Content(target);
    const int rows = PointRows(), bases = BaseRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.trigger)
            g_JobDb.executeUpdate((std::string("create trigger refuse ") + c.trigger +
                                   " begin select raise(abort, 'refused'); end").c_str());
        EXPECT_FALSE(kvmodeltest::ReadText(m_dir, target, c.text));
        if (c.trigger) g_JobDb.executeUpdate("drop trigger refuse");
        EXPECT_EQ(Content(target), before);
        EXPECT_EQ(PointRows(), rows);
        EXPECT_EQ(BaseRows(), bases);
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
        XYH xyh;
        ASSERT_TRUE(target.bXYHGet(xyh, CString(L"A"), CString()));
        EXPECT_EQ(xyh.x, 50);
        EXPECT_FALSE(target.bExistPoint(CString(L"C")));
    }
    // Labels and versions of the library itself.
    EXPECT_FALSE(kvmodeltest::ReadText(m_dir, target, "Points version:\n2\nPoints NO.:\n0\n"));
    EXPECT_FALSE(kvmodeltest::ReadText(m_dir, target, "Points version:\n1\nPoints NO.:\nmany\n"));
    EXPECT_FALSE(kvmodeltest::ReadText(m_dir, target, ""));
    EXPECT_TRUE(kvmodeltest::ReadText(m_dir, target, "Points version:\n1\nPoints NO.:\n0\n"));
    EXPECT_EQ(Content(target), before);
    // And the good file still reads afterwards.
    ASSERT_TRUE(kvmodeltest::ReadText(m_dir, target, good));
    EXPECT_TRUE(target.bExistPoint(CString(L"C")));
}

// ---------------------------------------------------------------- awkward names

TEST_F(PointsIo, AwkwardNamesAreStoredAndFound)
{
    std::wstring longCjk(1000, L'界');
    std::wstring longAscii(1000, L'n');
    longAscii[999] = L'Z';
    struct Case {
        std::wstring name;
        std::wstring lookup;  // another spelling that must find it
    };
    const std::vector<Case> cases = {
        {L"", L""},
        {L"it's \"quoted\"", L"IT'S \"QUOTED\""},
        {L"'; drop table Table_GpsPtArray_Point_Array; --", L"'; DROP TABLE TABLE_GPSPTARRAY_POINT_ARRAY; --"},
        {L"tab\there", L"TAB\tHERE"},
        {L"点名测试", L"点名测试"},
        {L"\U0001F600smile", L"\U0001F600SMILE"},
        {longCjk, longCjk},
        {longAscii, std::wstring(999, L'N') + L"z"},
    };
    CGPSPoints lib;
    double x = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name.substr(0, 20)).ToUtf8());
        ASSERT_TRUE(lib.bAddOnePt(GridPoint(CString(c.name), x), nullptr, FALSE));
        const CPointArray* p = lib.pGetPoint(CString(c.lookup), CString());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_strName.str(), c.name);  // memory keeps every character
        EXPECT_EQ(p->m_GPSPoint.XYHGet().x, x);
        // The row holds the name, cut to the column's 200 bytes only at a
        // character boundary.
        const std::string full = CString(c.name).ToUtf8();
        const std::string row = RowName(p->nGetDbIndex());
        EXPECT_LE(row.size(), 200u);
        EXPECT_EQ(full.compare(0, row.size(), row), 0);
        EXPECT_EQ(CString::FromUtf8(row).ToUtf8(), row);  // whole characters
        if (full.size() <= 200) {
            EXPECT_EQ(row, full);
        }
        x += 1;
    }
    EXPECT_EQ(PointRows(), static_cast<int>(cases.size()));
    EXPECT_EQ(RowName(lib.pGetPoint(CString(longCjk.c_str()), CString())->nGetDbIndex()).size(), 198u);

    // Names differing only in case are one point: the later replaces the earlier.
    lib.bAddOnePt(GridPoint(CString(L"MiXeD"), 1), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(CString(L"mixed"), 2), nullptr, FALSE);
    ASSERT_NE(lib.pGetPoint(CString(L"MIXED"), CString()), nullptr);
    EXPECT_EQ(lib.pGetPoint(CString(L"MIXED"), CString())->m_strName, CString(L"mixed"));
    EXPECT_EQ(lib.GetGroup(0)->GetSize(), static_cast<INT_PTR>(cases.size() + 1));

    // Removal and the recycle bin work with them too.
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name.substr(0, 20)).ToUtf8());
        EXPECT_TRUE(lib.bRemoveOnePoint(CString(c.lookup), CString()));
        EXPECT_FALSE(lib.bExistPoint(CString(c.name)));
    }
    EXPECT_EQ(PointRows(), 1);
    EXPECT_EQ(lib.GetRecycleBin().size(), cases.size());
}

// ---------------------------------------------------------------- the name index

// The first shown record of the name (and code) by walking every group, as the
// groups themselves answer.
const CPointArray* Walk(const CGPSPoints& lib, const CString& name, const CString& code) {
    for (INT_PTR g = 0; g < lib.GetGroupCount(); ++g)
        if (const CPointArray* p = lib.GetGroup(g)->pGetPoint(name, code)) return p;
    return nullptr;
}

TEST_F(PointsIo, IndexAgreesWithAWalkThroughRandomChanges)
{
    const std::vector<std::wstring> pool = {L"a", L"A", L"b", L"B", L"c", L"Ω", L"ω", L"é", L"É", L""};
    const std::vector<std::wstring> codes = {L"", L"X", L"Y"};
    CGPSPoints lib;
    std::mt19937 gen(7);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(gen); };
    for (int step = 0; step < 400; ++step) {
        const CString name(pool[pick(pool.size())].c_str());
        const CString code(codes[pick(codes.size())].c_str());
        switch (pick(6)) {
        case 0:
        case 1: {
            CPointArray p = GridPoint(name, step, code.GetString());
            if (pick(5) == 0) p.vSetShowPoint(FALSE);
            CRefPt s = Station(static_cast<double>(pick(3)));
            lib.bAddOnePt(p, pick(3) == 0 ? nullptr : &s, pick(4) == 0 ? TRUE : FALSE);
            break;
        }
        case 2:
            lib.bRemoveOnePoint(name, pick(2) ? CString() : code);
            break;
        case 3:
            if (!lib.GetRecycleBin().empty()) {
                auto it = lib.GetRecycleBin().begin();
                std::advance(it, static_cast<long>(pick(lib.GetRecycleBin().size())));
                lib.bRestoreRecycledPt(it->first);
            }
            break;
        case 4: {
            // Shown state changed on the record itself: the index reads it live.
            const INT_PTR g = static_cast<INT_PTR>(pick(static_cast<size_t>(lib.GetGroupCount())));
            CGPSPointArray* group = lib.GetGroup(g);
            if (group->GetSize() > 0)
                group->GetAt(static_cast<INT_PTR>(pick(static_cast<size_t>(group->GetSize()))))
                    ->vSetShowPoint(pick(2) ? TRUE : FALSE);
            break;
        }
        case 5:
            // A change made behind the library's back through the group itself.
            if (pick(4) == 0) lib.GetGroup(0)->m_PointArray.Add(new CPointArray(GridPoint(name, -step)));
            break;
        }
        for (const std::wstring& n : pool) {
            for (const std::wstring& c : codes) {
                SCOPED_TRACE(testing::Message() << "step " << step << " name " << CString(n.c_str()).ToUtf8()
                                                << " code " << CString(c.c_str()).ToUtf8());
                ASSERT_EQ(lib.pGetPoint(CString(n.c_str()), CString(c.c_str())),
                          Walk(lib, CString(n.c_str()), CString(c.c_str())));
            }
        }
    }
}

TEST_F(PointsIo, GroupRefilledBehindTheLibrarysBack)
{
    // As the database import does: the group emptied and filled again with
    // as many records as before.
    CGPSPoints lib;
    lib.bAddOnePt(GridPoint(CString(L"A"), 1), nullptr, FALSE);
    lib.bAddOnePt(GridPoint(CString(L"B"), 2), nullptr, FALSE);
    ASSERT_NE(lib.pGetPoint(CString(L"b"), CString()), nullptr);
    CGPSPointArray* group = lib.GetGroup(0);
    group->m_PointArray.vRemoveAll();
    group->m_PointArray.Add(new CPointArray(GridPoint(CString(L"C"), 3)));
    group->m_PointArray.Add(new CPointArray(GridPoint(CString(L"D"), 4)));
    EXPECT_EQ(lib.pGetPoint(CString(L"d"), CString()), group->GetAt(1));
    EXPECT_EQ(lib.pGetPoint(CString(L"b"), CString()), nullptr);
    // Whole groups replaced.
    lib.m_GPSPtArray.vRemoveAll();
    auto* fresh = new CGPSPointArray();
    fresh->m_PointArray.Add(new CPointArray(GridPoint(CString(L"E"), 5)));
    lib.m_GPSPtArray.Add(fresh);
    EXPECT_EQ(lib.pGetPoint(CString(L"e"), CString()), fresh->GetAt(0));
    EXPECT_EQ(lib.pGetPoint(CString(L"c"), CString()), nullptr);
}

TEST_F(PointsIo, RenamedRecordsAreFoundAfterARebuild)
{
    CGPSPoints lib;
    lib.bAddOnePt(GridPoint(CString(L"OLD"), 1), nullptr, FALSE);
    lib.pGetPoint(CString(L"OLD"), CString())->m_strName = CString(L"NEW");
    // The stale entry is noticed when the old name is asked for.
    EXPECT_EQ(lib.pGetPoint(CString(L"old"), CString()), nullptr);
    EXPECT_NE(lib.pGetPoint(CString(L"new"), CString()), nullptr);
    lib.pGetPoint(CString(L"NEW"), CString())->m_strName = CString(L"OTHER");
    lib.vRebuildIndex();
    EXPECT_NE(lib.pGetPoint(CString(L"other"), CString()), nullptr);
    EXPECT_EQ(lib.pGetPoint(CString(L"new"), CString()), nullptr);
}

}  // namespace
