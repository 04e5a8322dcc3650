#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "job_fixture.h"

using namespace jobtest;

namespace {

// Restores the process-wide time zone, language, direction and systems.
class StateGuard {
public:
    StateGuard()
        : m_zone(fGetTimeZone()), m_dir(bGetDir()), m_system(GetCurSystem()), m_new(pGetNewDatum()),
          m_shift(GetShiftPar()), m_egm(pGetEgm()) {}
    ~StateGuard() {
        vSetTimeZone(m_zone);
        vSetDir(m_dir);
        SetSystem(m_system);
        pSetNewDatum(m_new);
        SetShiftPar(m_shift);
        SetEgm(m_egm);
        CJobDatabase::DataBase_Close();
    }

private:
    float m_zone;
    int m_dir;
    SYSTEM_PARAMETERS m_system;
    CDatumNew* m_new;
    XYH m_shift;
    CEgmModule* m_egm;
};

std::unique_ptr<CRTKDoc> Reopen(const CString& path) {
    CJobDatabase::DataBase_Close();
    auto doc = std::make_unique<CRTKDoc>();
    if (!doc->OnOpenDocument(path)) return nullptr;
    return doc;
}

void ExpectSamePoint(const CPointArray& a, const CPointArray& b) {
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_strCode, b.m_strCode);
    EXPECT_EQ(a.uDataGetPtType(), b.uDataGetPtType());
    EXPECT_EQ(a.m_GPSPoint.GetCodType(), b.m_GPSPoint.GetCodType());
    double ax, ay, ah, bx, by, bh;
    a.m_GPSPoint.Get_X_Y_H(&ax, &ay, &ah);
    b.m_GPSPoint.Get_X_Y_H(&bx, &by, &bh);
    EXPECT_DOUBLE_EQ(ax, bx);
    EXPECT_DOUBLE_EQ(ay, by);
    EXPECT_DOUBLE_EQ(ah, bh);
    XYH ea, eb;
    EXPECT_EQ(a.m_GPSPoint.bGetError(ea), b.m_GPSPoint.bGetError(eb));
    PointTime ta{}, tb{};
    EXPECT_EQ(a.m_GPSPoint.bGetTime(ta), b.m_GPSPoint.bGetTime(tb));
    float pa = 0, pb = 0;
    EXPECT_EQ(a.m_GPSPoint.bGetPDOP(pa), b.m_GPSPoint.bGetPDOP(pb));
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(a.m_GPSPoint.nGetPosType(), b.m_GPSPoint.nGetPosType());
    EXPECT_EQ(a.m_GPSPoint.fGetDiffDelay(), b.m_GPSPoint.fGetDiffDelay());
}

}  // namespace

TEST(JobDocument, NewJobDefaults) {
    StateGuard guard;
    kvtest::TempDir dir;
    auto doc = NewJob(dir.file(L"new.rpb"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_pGPSPoints->GetGroupCount(), 1);
    EXPECT_EQ(doc->m_nArchiveVersion, 3012);
    EXPECT_EQ(doc->m_wSectionMask, 0x3FF);
    EXPECT_EQ(doc->strGetNextPtName(), CString());
    EXPECT_TRUE(bGetUseNewDatum());
}

// An application closes one job and goes on converting (or opens the next):
// the closed job's geoid, system and reference station must not stay
// installed in the datum library as freed memory.
TEST(JobDocument, ClosedJobLeavesNothingOfItsOwnInstalled) {
    StateGuard guard;
    kvtest::TempDir dir;
    {
        auto doc = NewJob(dir.file(L"closed.rpb"));
        ASSERT_TRUE(doc);
        ASSERT_NE(pGetEgm(), nullptr);
        ASSERT_TRUE(bGetUseNewDatum());
        vSetRefPt(&doc->m_RefPt);
    }
    EXPECT_EQ(pGetEgm(), nullptr);
    EXPECT_EQ(pGetNewDatum(), nullptr);
    EXPECT_EQ(pGetRefPt(), nullptr);
    double x = 0, y = 0, h = 0;
    CGPSPoint pos;
    pos.BLH84Set(BLH(22.3 * kDeg, 114.2 * kDeg, 10.0));
    pos.Get_X_Y_H(&x, &y, &h);  // converts without touching the closed job
}

TEST(JobDocument, NextPointName) {
    StateGuard guard;
    kvtest::TempDir dir;
    auto doc = NewJob(dir.file(L"names.rpb"));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(GridPoint(L"PT9", 1, 2, 3), nullptr, FALSE));
    doc->m_strLastPtName = L"PT9";
    doc->m_pTopoOption->m_nAutoStep = 1;
    doc->m_pTopoOption->vSetSameName(0);
    EXPECT_EQ(doc->strGetNextPtName(), CString(L"PT10"));
    doc->m_pTopoOption->vSetSameName(1);
    EXPECT_EQ(doc->strGetNextPtName(), CString(L"PT9"));
}

TEST(JobDocument, SaveAndOpenKeepEveryField) {
    StateGuard guard;
    kvtest::TempDir dir;
    CString path = dir.file(L"site.rpb");
    std::vector<CPointArray> group0, group1, stakes;
    {
        auto doc = NewJob(path);
        ASSERT_TRUE(doc);
        doc->m_strDescription = L"Road 7 widening";
        doc->m_strOperator = L"测量员 Li";
        doc->m_strNotes = L"Notes, with 'quotes'";
        doc->m_nValueA = 41;
        doc->m_nValueB = 7;
        doc->m_wSectionMask = 0x155;
        doc->m_byValue = 9;
        vSetTimeZone(5.5f);
        doc->m_pTopoOption->m_nAutoStep = 3;
        doc->m_pTopoOption->m_dHPrecision = 0.035;
        doc->m_pStakePtOption->vSetDisCircle(FALSE);
        doc->m_RefPt.m_strBaseID = L"JOBREF";
        g_Antenna.vSetHeight(1.875f);

        for (int i = 0; i < 5; ++i) {
            CPointArray p = GridPoint(L"K", 3375000.0 + i, 528000.0 + 2 * i, 40.0 + i, L"CTRL");
            p.m_strName.Format(L"K%d", i);
            ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(p, nullptr, FALSE));
            group0.push_back(p);
        }
        CRefPt station = Station(L"BASE-A", 30.5, 117.2, 40.0);
        for (int i = 0; i < 4; ++i) {
            CPointArray p = MeasuredPoint(L"M", 30.5 + i * 1e-4, 117.2 - i * 1e-4, 41.0 + i);
            p.m_strName.Format(L"M%d", i);
            ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(p, &station, FALSE));
            group1.push_back(p);
        }
        doc->m_strLastPtName = L"M3";
        for (int i = 0; i < 3; ++i) {
            CPointArray s = GridPoint(L"S", 3375100.0 + i, 528100.0, 41.0, L"DESIGN");
            s.m_strName.Format(L"S%d", i);
            doc->m_pStakePoints->bAddOneStakePt(&s);
            stakes.push_back(s);
        }
        CLineArray two;
        two.m_strName = L"L1";
        two.m_StartPt = GridPoint(L"A", 3375000, 528000, 40);
        two.vSetLineType(CLineArray::kTwoPoint);
        *two.pGetEndPt() = GridPoint(L"B", 3375100, 528050, 41);
        two.m_dStartStation = 100;
        ASSERT_TRUE(doc->m_pLines->bAddOneLine(&two));
        CLineArray angLen;
        angLen.m_strName = L"L2";
        angLen.m_StartPt = GridPoint(L"C", 3375010, 528010, 40);
        angLen.vSetLineType(CLineArray::kAngleLength);
        angLen.pGetAngLenPar()->dAzimuth = 0.75;
        angLen.pGetAngLenPar()->dLength = 120.5;
        ASSERT_TRUE(doc->m_pLines->bAddOneLine(&angLen));
        CPointPair pair(group1[0], GridPoint(L"G0", 3375001, 528001, 40), 3);
        ASSERT_TRUE(doc->m_pPointCheck->bAddOnePointPair(pair, 0));
        ASSERT_TRUE(doc->vSaveDocument());
    }
    vSetTimeZone(8.0f);
    auto doc = Reopen(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_nArchiveVersion, 3012);
    EXPECT_EQ(doc->m_strDescription, CString(L"Road 7 widening"));
    EXPECT_EQ(doc->m_strOperator, CString(L"测量员 Li"));
    EXPECT_EQ(doc->m_strNotes, CString(L"Notes, with 'quotes'"));
    EXPECT_EQ(doc->m_nValueA, 41);
    EXPECT_EQ(doc->m_nValueB, 7);
    EXPECT_EQ(doc->m_wSectionMask, 0x155);
    EXPECT_EQ(doc->m_byValue, 9);
    EXPECT_EQ(doc->m_strLastPtName, CString(L"M3"));
    EXPECT_EQ(fGetTimeZone(), 5.5f);
    EXPECT_EQ(doc->m_pTopoOption->m_nAutoStep, 3);
    EXPECT_EQ(doc->m_pTopoOption->m_dHPrecision, 0.035);
    EXPECT_FALSE(doc->m_pStakePtOption->bGetDisCircle());
    EXPECT_EQ(doc->m_RefPt.m_strBaseID, CString(L"JOBREF"));
    EXPECT_EQ(g_Antenna.fGetHeight(), 1.875f);

    // Points and stake points come back from the database, group by group.
    ASSERT_EQ(doc->m_pGPSPoints->GetGroupCount(), 2);
    CGPSPointArray* g0 = doc->m_pGPSPoints->GetGroup(0);
    CGPSPointArray* g1 = doc->m_pGPSPoints->GetGroup(1);
    EXPECT_EQ(g1->m_RefPt.m_strBaseID, CString(L"BASE-A"));
    for (const auto& p : group0) {
        CPointArray* back = g0->pGetPoint(p.m_strName);
        ASSERT_TRUE(back) << p.m_strName.ToUtf8();
        ExpectSamePoint(p, *back);
    }
    for (const auto& p : group1) {
        CPointArray* back = g1->pGetPoint(p.m_strName);
        ASSERT_TRUE(back) << p.m_strName.ToUtf8();
        ExpectSamePoint(p, *back);
    }
    ASSERT_EQ(doc->m_pStakePoints->GetSize(), 3);
    for (const auto& s : stakes) {
        CPointArray* back = doc->m_pStakePoints->pGetStakePt(s.m_strName);
        ASSERT_TRUE(back);
        ExpectSamePoint(s, *back);
    }
    ASSERT_EQ(doc->m_pLines->GetSize(), 2);
    CLineArray* l1 = doc->m_pLines->pGetLine(L"L1");
    CLineArray* l2 = doc->m_pLines->pGetLine(L"L2");
    ASSERT_TRUE(l1 && l2);
    EXPECT_EQ(l1->uGetLineType(), CLineArray::kTwoPoint);
    EXPECT_EQ(l1->m_dStartStation, 100.0);
    XYH end;
    ASSERT_TRUE(l1->bGetEndPt(end));
    EXPECT_EQ(end.x, 3375100.0);
    EXPECT_EQ(l2->uGetLineType(), CLineArray::kAngleLength);
    EXPECT_EQ(l2->pGetAngLenPar()->dLength, 120.5);
    EXPECT_EQ(doc->m_pPointCheck->nGetPairCount(), 1);

    // The coordinate system comes back from the database and is installed.
    ASSERT_TRUE(doc->m_pCurDatumNew);
    CDatumNew expected = Utm50();
    EXPECT_EQ(doc->m_pCurDatumNew->strName, expected.strName);
    EXPECT_EQ(doc->m_pCurDatumNew->DatumType, 28);
    EXPECT_EQ(doc->m_pCurDatumNew->dDy, expected.dDy);
    EXPECT_EQ(doc->m_pCurDatumNew->dK, expected.dK);
    EXPECT_EQ(doc->m_pCurDatumNew->pGetDatumBase()->Utm_Zone, 50);
    EXPECT_EQ(pGetNewDatum(), doc->m_pCurDatumNew);
    EXPECT_EQ(doc->m_byTooNew + doc->m_byTooOld + doc->m_nException + doc->m_nDbError, 0);
}

TEST(JobDocument, ArchivePathKeepsCaseAndComparesExtensionWithoutCase) {
    StateGuard guard;
    kvtest::TempDir dir;
    const struct {
        const wchar_t* pathName;
        const wchar_t* title;
        const char* expect;
    } cases[] = {
        {L"Jobs/a.rpb", L"a", "Jobs/a.rpb"},
        {L"Jobs/Mixed.RPB", L"Mixed", "Jobs/Mixed.RPB"},
        {L"Jobs", L"road", "Jobs/road.rpb"},
        {L"Jobs\\Site", L"Road", "Jobs\\Site/Road.rpb"},
    };
    for (const auto& c : cases) {
        CRTKDoc doc;
        doc.SetPathName(c.pathName);
        doc.SetTitle(c.title);
        EXPECT_EQ(doc.strGetArchivePath().ToUtf8(), c.expect);
    }
}

TEST(JobDocument, MultiDatumList) {
    StateGuard guard;
    CRTKDoc doc;
    for (const wchar_t* name : {L"A", L"B", L"C", L"D"}) {
        auto* s = new CDatumNew;
        s->strName = name;
        doc.MultiDatum_Add(s);
    }
    ASSERT_EQ(doc.MultiDatum_Size(), 4);
    auto* replacement = new CDatumNew;
    replacement->strName = L"C";
    replacement->dMapHigh = 50;
    doc.MultiDatum_Add(replacement);
    EXPECT_EQ(doc.MultiDatum_Size(), 4);
    EXPECT_EQ(doc.MultiDatum_Get(2), replacement);
    EXPECT_EQ(doc.MultiDatum_Get(4), nullptr);
    EXPECT_EQ(doc.MultiDatum_Get(-1), nullptr);

    doc.MultiDatum_SetCurIndex(-1);
    doc.MultiDatum_SetCurIndex(4);
    EXPECT_EQ(doc.MultiDatum_GetCurIndex(), 0);
    doc.MultiDatum_SetCurIndex(2);
    EXPECT_EQ(doc.MultiDatum_GetCurIndex(), 2);
    ASSERT_TRUE(doc.m_pCurDatumNew);
    EXPECT_EQ(doc.m_pCurDatumNew->dMapHigh, 50);
    EXPECT_EQ(pGetNewDatum(), doc.m_pCurDatumNew);
    // Removing the entry leaves the installed system alive.
    doc.MultiDatum_Remove(2);
    EXPECT_EQ(doc.MultiDatum_Size(), 3);
    EXPECT_EQ(pGetNewDatum()->strName, CString(L"C"));

    // The side file round-trips the list.
    EXPECT_TRUE(doc.RecordNewDatums());
    CRTKDoc other;
    EXPECT_TRUE(other.IniteMulitDatum());
    ASSERT_EQ(other.MultiDatum_Size(), 3);
    EXPECT_EQ(other.MultiDatum_Get(2)->strName, CString(L"D"));
    DeleteFileW(strGetExeFilePath() + L"/NewDatums.ini");
    EXPECT_FALSE(other.IniteMulitDatum());
    EXPECT_EQ(other.MultiDatum_Size(), 0);
    pSetNewDatum(nullptr);
}

// Points stored twice under one name (the always flag) are separate records:
// removing one to the recycle bin keeps the other, also after reopening.
TEST(JobDocument, RemovingOneOfTwoSameNamedPointsKeepsTheOther) {
    StateGuard guard;
    kvtest::TempDir dir;
    CString path = dir.file(L"dup.rpb");
    {
        auto doc = NewJob(path);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(GridPoint(L"P", 1, 2, 3), nullptr, TRUE));
        ASSERT_TRUE(doc->m_pGPSPoints->bAddOnePt(GridPoint(L"P", 4, 5, 6), nullptr, TRUE));
        ASSERT_TRUE(doc->m_pGPSPoints->bRemoveOnePoint(L"P", CString()));
        EXPECT_EQ(doc->m_pGPSPoints->GetSize(FALSE), 1);
        ASSERT_TRUE(doc->vSaveDocument());
    }
    auto doc = Reopen(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_pGPSPoints->GetSize(FALSE), 1);
    XYH kept;
    ASSERT_TRUE(doc->m_pGPSPoints->bXYHGet(kept, L"P", CString()));
    EXPECT_EQ(kept.x, 4.0);
    EXPECT_EQ(doc->m_pGPSPoints->GetRecycleBin().size(), 1u);
}
