// Point library text form: arbitrary bytes read into a library that already
// holds points in two groups, on a fresh in-memory job database. A failed read
// leaves the library, every row of the job database and the transaction flag
// as they were, with no transaction left open; a successful one leaves the
// rows mirroring the library and the name look-ups agreeing with a walk over
// the groups.
#include <sqlite3.h>

#include <string>

#include "fuzz_support.h"
#include "kvrtk/model.h"
#include "seed_records.h"

namespace {

// Every row of the point, base and recycle tables, as text.
std::string Rows() {
    std::string all;
    for (const char* sql : {"select * from Table_GpsPtArray_Point_Array order by 1",
                            "select * from Table_GpsPtArray_Base order by 1", "select * from Table_Point_Recycle order by 1"}) {
        sqlite3_exec(
            g_JobDb.handle(), sql,
            [](void* out, int n, char** values, char**) {
                auto& s = *static_cast<std::string*>(out);
                for (int i = 0; i < n; ++i) (s += values[i] ? values[i] : "<null>") += '|';
                s += '\n';
                return 0;
            },
            &all, nullptr);
        all += "--\n";
    }
    return all;
}

int PointCount(const CGPSPoints& lib) {
    int n = 0;
    for (INT_PTR g = 0; g < lib.GetGroupCount(); ++g) n += static_cast<int>(lib.GetGroup(g)->GetSize());
    return n;
}

void Fill(CGPSPoints& lib) {
    lib.bAddOnePt(kvfuzz::SeedGridPoint(L"A1"), nullptr, FALSE);
    CRefPt station = kvfuzz::SeedStation();
    lib.bAddOnePt(kvfuzz::SeedMeasuredPoint(L"测点1"), &station, FALSE);
}

void WriteSeeds(const kvfuzz::Seeds& seeds) {
    CGPSPoints lib;
    Fill(lib);
    CRefPt other = kvfuzz::SeedStation(250.0);
    lib.bAddOnePt(kvfuzz::SeedGridPoint(L"a1", 3'021'500.0, L"TREE"), &other, FALSE);  // same name, other case
    lib.bAddOnePt(kvfuzz::SeedGridPoint(L"B2"), &other, TRUE);
    seeds.AddInLanguages("points", [&](CStdioFileCe& f) { lib.vWriteFile(f); });
    CGPSPoints empty;
    seeds.AddInLanguages("empty", [&](CStdioFileCe& f) { empty.vWriteFile(f); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::SeedModeIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = kvfuzz::Setup();
    (void)ready;
    // The point library's tables emptied: cheaper than making them anew.
    sqlite3_exec(g_JobDb.handle(),
                 "delete from Table_GpsPtArray_Point_Array; delete from Table_GpsPtArray_Base; "
                 "delete from Table_Point_Recycle;",
                 nullptr, nullptr, nullptr);
    CGPSPoints lib;
    Fill(lib);
    const std::vector<BYTE> before = kvfuzz::Bytes(lib);
    const std::string rowsBefore = Rows();

    CStdioFileCe in;
    if (!in.Open(kvfuzz::InputFile(data, size).GetString(), "rt")) return 0;
    const BOOL ok = lib.bReadFile(in);
    kvfuzz::Check(CJobDatabase::m_bTransaction == 1, "the transaction flag is set again");
    kvfuzz::Check(sqlite3_get_autocommit(g_JobDb.handle()) != 0, "no transaction is left open");
    if (!ok) {
        kvfuzz::Check(kvfuzz::Bytes(lib) == before, "a failed read leaves the library as it was");
        kvfuzz::Check(Rows() == rowsBefore, "a failed read leaves the database rows as they were");
        return 0;
    }
    kvfuzz::Check(g_JobDb.queryScalar("select count(1) from Table_GpsPtArray_Point_Array") == PointCount(lib),
                  "one point row per point");
    kvfuzz::Check(g_JobDb.queryScalar("select count(1) from Table_GpsPtArray_Base") == lib.GetGroupCount(),
                  "one base row per group");
    for (INT_PTR g = 0; g < lib.GetGroupCount(); ++g) {
        const CGPSPointArray* group = lib.GetGroup(g);
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            const CString& name = group->GetAt(i)->m_strName;
            const CPointArray* walk = nullptr;
            for (INT_PTR h = 0; h < lib.GetGroupCount() && !walk; ++h) walk = lib.GetGroup(h)->pGetPoint(name, CString());
            kvfuzz::Check(lib.pGetPoint(name, CString()) == walk, "look-ups agree with a walk over the groups");
        }
    }
    return 0;
}
