// The process-wide state: every setter gives back what it replaced, and
// installing a system then putting the old one back restores everything.
#include <gtest/gtest.h>

#include <cstring>

#include "kvrtk/platform/datum/kvdatum.h"

namespace {

struct Snapshot {
    int lang;
    SYSTEM_PARAMETERS sys;
    CDatumNew* nd;
    CEgmModule* egm;
    XYH shift;
    CRefPt* ref;
    int dir;
    float tz;
};

Snapshot Take() {
    return {nGetLang(), GetCurSystem(), pGetNewDatum(), pGetEgm(), GetShiftPar(), pGetRefPt(), bGetDir(), fGetTimeZone()};
}

bool Same(const Snapshot& a, const Snapshot& b) {
    return a.lang == b.lang && std::memcmp(&a.sys, &b.sys, sizeof a.sys) == 0 && a.nd == b.nd && a.egm == b.egm &&
           std::memcmp(&a.shift, &b.shift, sizeof a.shift) == 0 && a.ref == b.ref && a.dir == b.dir &&
           std::memcmp(&a.tz, &b.tz, sizeof a.tz) == 0;
}

}  // namespace

TEST(State, EverySetterReturnsTheValueItReplaces) {
    const Snapshot before = Take();
    EXPECT_EQ(nSetLang(2), before.lang);
    EXPECT_EQ(nSetLang(before.lang), 2);

    SYSTEM_PARAMETERS p;
    p.dL0 = 1.5;
    p.dDx = 3;
    const SYSTEM_PARAMETERS old = SetSystem(p);
    EXPECT_EQ(std::memcmp(&old, &before.sys, sizeof old), 0);
    const SYSTEM_PARAMETERS mine = SetSystem(old);
    EXPECT_EQ(std::memcmp(&mine, &p, sizeof p), 0);

    CDatumNew d;
    EXPECT_EQ(pSetNewDatum(&d), before.nd);
    EXPECT_TRUE(bGetUseNewDatum());
    EXPECT_EQ(pSetNewDatum(before.nd), &d);

    CEgmModule egm;
    EXPECT_EQ(SetEgm(&egm), before.egm);
    EXPECT_EQ(SetEgm(before.egm), &egm);

    const XYH s1 = SetShiftPar(1, 2, 3);
    EXPECT_EQ(s1, before.shift);
    const XYH s2 = SetShiftPar(XYH(4, 5, 6));
    EXPECT_EQ(s2, XYH(1, 2, 3));
    EXPECT_EQ(SetShiftPar(before.shift), XYH(4, 5, 6));

    CRefPt* fake = reinterpret_cast<CRefPt*>(&egm);  // only the address is kept
    EXPECT_EQ(vSetRefPt(fake), before.ref);
    EXPECT_EQ(vSetRefPt(before.ref), fake);

    EXPECT_EQ(vSetDir(1), before.dir);
    EXPECT_EQ(vSetDir(CString(L"DIR2LOC")), 1);
    EXPECT_EQ(vSetDir(before.dir), 1);

    EXPECT_EQ(vSetTimeZone(-5.5f), before.tz);
    EXPECT_EQ(lngGetTimeZoneSec(), -19800);
    EXPECT_EQ(strGetTimeZoneIndex(), CString(L"UTC-05:30"));
    EXPECT_EQ(vSetTimeZone(before.tz), -5.5f);

    EXPECT_TRUE(Same(Take(), before));
}

TEST(State, InstallingASystemAndPuttingTheOldOneBackRestoresEverythingBitwise) {
    const Snapshot before = Take();
    CDatum classic;
    classic.vSetL0(0.3);
    classic.vSetSevenPar(2, 1, 2, 3, 0.1, 0.2, 0.3, 4);
    classic.strEgmFile = CString(L"egm96_15.gtx");
    ASSERT_TRUE(classic.InitGGFFile());

    // As a caller converting in another system does it.
    const XYH oldShift = SetShiftPar(0, 0, 0);
    const SYSTEM_PARAMETERS oldSys = SetSystem(classic.GetSystemParameters(1));
    CEgmModule* oldEgm = SetEgm(classic.pGetEgm());
    CDatumNew* oldNew = pSetNewDatum(nullptr);
    XYH g;
    EXPECT_TRUE(g.bFromBLH(BLH(0.5, 0.31, 10)));
    pSetNewDatum(oldNew);
    SetEgm(oldEgm);
    SetSystem(oldSys);
    SetShiftPar(oldShift);
    EXPECT_TRUE(Same(Take(), before));
}

TEST(State, DestroyedSystemUninstallsItselfAndTimeZoneTexts) {
    CDatumNew* before = pGetNewDatum();
    {
        CDatumNew d;
        pSetNewDatum(&d);
    }
    EXPECT_EQ(pGetNewDatum(), nullptr);
    pSetNewDatum(before);

    struct Tz {
        float hours;
        long sec;
        const wchar_t* text;
    };
    const Tz zones[] = {{8.0f, 28800, L"UTC+08:00"}, {0.0f, 0, L"UTC+00:00"}, {5.75f, 20700, L"UTC+05:45"},
                        {-10.0f, -36000, L"UTC-10:00"}};
    const float old = fGetTimeZone();
    for (const Tz& z : zones) {
        vSetTimeZone(z.hours);
        EXPECT_EQ(lngGetTimeZoneSec(), z.sec);
        EXPECT_EQ(strGetTimeZoneIndex(), CString(z.text));
    }
    vSetTimeZone(old);
    EXPECT_EQ(nGetLang(), 1);  // English unless set
    EXPECT_FALSE(strGetExeFilePath().IsEmpty());
    const CString path = strGetExeFilePath();
    EXPECT_NE(path[path.GetLength() - 1], L'/');
}

TEST(State, DmsSplitsAnglesAndKeepsTheSign) {
    struct Case {
        double deg;
        int d, m;
        double s;
    };
    const Case cases[] = {{31.5083333333333333, 31, 30, 30.0}, {-0.5, 0, -30, 0.0}, {359.99999, 359, 59, 59.964},
                          {0.0, 0, 0, 0.0}};
    for (const Case& c : cases) {
        DMS dms;
        dms = c.deg * 3.14159265358979323846 / 180;
        EXPECT_EQ(dms.nDeg, c.d) << c.deg;
        EXPECT_EQ(dms.nMin, c.m) << c.deg;
        EXPECT_NEAR(dms.dSec, c.s, 1e-6) << c.deg;
        EXPECT_NEAR(dms.dGetRadian(), c.deg * 3.14159265358979323846 / 180, 1e-12);
    }
}
