// The classic system a new job starts with (a default-constructed CDatum):
// its angle texts, its parameter record, and its conversions, together with
// systems stored with empty angle texts by older jobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kvrtk/platform/base/kvbase.h"
#include "common/archive_roundtrip.h"
#include "common/temp_dir.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/mfc.h"
#include "oracle.h"

using namespace datumtest;

namespace {

struct Saved {
    SYSTEM_PARAMETERS sys = GetCurSystem();
    CDatumNew* nd = pSetNewDatum(nullptr);
    XYH shift = SetShiftPar(0, 0, 0);
    CEgmModule* egm = SetEgm(nullptr);
    int dir = vSetDir(0);
    ~Saved() {
        SetSystem(sys);
        pSetNewDatum(nd);
        SetShiftPar(shift);
        SetEgm(egm);
        vSetDir(dir);
    }
};

using kvtest::Store;

using kvtest::Load;

// WGS-84 geodetic -> grid on the current system, as a point record does it,
// and back to WGS-84.
bool Forward(const Triple& g, XYH& out) {
    CConvert c;
    XYZ xyz;
    if (!c.BLHtoXYZ(g[0] * kDeg, g[1] * kDeg, g[2], &xyz.X, &xyz.Y, &xyz.Z)) return false;
    xyz.bConvert();
    BLH local;
    if (!local.bFromXYZ(xyz)) return false;
    return out.bFromBLH(local) != FALSE;
}

bool Backward(const XYH& grid, Triple& g) {
    BLH local;
    if (!local.bFromXYH(grid)) return false;
    XYZ xyz;
    if (!xyz.bFromBLH(local) || !xyz.InConvert()) return false;
    CConvert c;
    double B, L, H;
    if (!c.XYZtoBLH(xyz.X, xyz.Y, xyz.Z, &B, &L, &H)) return false;
    g = {B / kDeg, L / kDeg, H};
    return true;
}

// The current system must be a WGS-84 Gauss grid on Greenwich with a false
// easting of 500 km: every point agrees with cct and comes back.
void ExpectGreenwichGauss() {
    const std::vector<Triple> pts = {{0, 0, 0}, {10, 3, 20}, {-33.5, -2.25, 150}, {51.5, 0.5, -40}, {70, -4, 5}};
    std::vector<Triple> lonlat;
    for (const Triple& p : pts) lonlat.push_back({p[1], p[0], p[2]});
    const std::vector<Triple> ref = Cct("+proj=tmerc +lat_0=0 +lon_0=0 +k_0=1 +x_0=500000 +y_0=0 +ellps=WGS84", lonlat);
    ASSERT_EQ(ref.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        SCOPED_TRACE(i);
        XYH g;
        ASSERT_TRUE(Forward(pts[i], g));
        EXPECT_NEAR(g.x, ref[i][1], 1e-6);
        EXPECT_NEAR(g.y, ref[i][0], 1e-6);
        EXPECT_NEAR(g.h, ref[i][2], 1e-6);
        Triple back{};
        ASSERT_TRUE(Backward(g, back));
        EXPECT_NEAR(back[0], pts[i][0], 1e-10);
        EXPECT_NEAR(back[1], pts[i][1], 1e-10);
        EXPECT_NEAR(back[2], pts[i][2], 1e-6);
    }
}

}  // namespace

// A new job with no stored systems installs the default system; it must
// convert at once, with the same record as a default SYSTEM_PARAMETERS.
TEST(DefaultSystem, ConvertsAsAWgs84GaussGridOnGreenwich) {
    Saved saved;
    const CDatum d;
    EXPECT_EQ(d.strB0, CString(L"0"));
    EXPECT_EQ(d.strL0, CString(L"0"));
    EXPECT_EQ(d.strBm, CString(L"0"));
    EXPECT_EQ(d.dGetB0(), 0.0);
    EXPECT_EQ(d.dGetL0(), 0.0);
    EXPECT_EQ(d.dGetBm(), 0.0);
    for (int withAdjust : {0, 1}) {
        const SYSTEM_PARAMETERS p = d.GetSystemParameters(withAdjust), plain;
        EXPECT_EQ(std::memcmp(&p, &plain, sizeof p), 0) << withAdjust;
    }
    SetSystem(d.GetSystemParameters(1));
    ExpectGreenwichGauss();
}

// Angle texts as they are stored: empty or blank (older records and empty
// table columns) reads as zero; anything that is not an angle is refused and
// leaves the system unusable rather than silently on Greenwich.
TEST(DefaultSystem, AngleTextsReadAsStored) {
    struct Case {
        const wchar_t* text;
        bool ok;
        double deg;
    };
    const Case cases[] = {
        {L"", true, 0},
        {L"   ", true, 0},
        {L"0", true, 0},
        {L"0:00:00", true, 0},
        {L"0N", true, 0},
        {L" 117 ", true, 117},
        {L"31:15:36N", true, 31.26},
        {L"31:15:36S", true, -31.26},
        {L"-31:15:36", true, -31.26},
        {L"120:30W", true, -120.5},
        {L"east of here", false, 0},
        {L"N", false, 0},
        {L"1::2", false, 0},
        {L"1:2:3:4", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        double rad = -1;
        EXPECT_EQ(CDatum::bParseAngle(CString(c.text), rad) != FALSE, c.ok);
        CDatum d;
        d.strL0 = CString(c.text);
        if (c.ok) {
            EXPECT_NEAR(rad, c.deg * kDeg, 1e-15);
            EXPECT_NEAR(d.dGetL0(), c.deg * kDeg, 1e-15);
        } else {
            EXPECT_TRUE(std::isnan(d.dGetL0()));
        }
    }
}

// A system stored with empty angle texts keeps them in its archive, text and
// side-file forms (nothing rewritten behind the user's back) and converts
// like the default system.
TEST(DefaultSystem, EmptyAngleTextsSurviveTheStoredFormsAndConvert) {
    Saved saved;
    CDatum blank;
    blank.strName = CString(L"Older job");
    blank.strB0.Empty();
    blank.strL0.Empty();
    blank.strBm.Empty();

    CDatum fromArchive;
    fromArchive.vSetL0(117 * kDeg);
    Load(fromArchive, Store(blank));
    EXPECT_TRUE(fromArchive.strL0.IsEmpty());
    EXPECT_EQ(Store(fromArchive), Store(blank));

    kvtest::TempDir dir;
    {
        CStdioFileCe out;
        ASSERT_TRUE(out.Open(dir.file(L"system.txt"), L"wt"));
        blank.vWriteFile(out);
        ASSERT_TRUE(out.Close());
    }
    CStdioFileCe in;
    ASSERT_TRUE(in.Open(dir.file(L"system.txt"), L"rt"));
    CDatum fromText;
    fromText.vSetL0(117 * kDeg);
    ASSERT_TRUE(fromText.bReadFile(in));
    EXPECT_TRUE(fromText.strL0.IsEmpty());
    EXPECT_EQ(Store(fromText), Store(blank));

    CMyObArray list;
    list.Add(new CDatum(blank));
    ASSERT_TRUE(CDatum::bSaveDatumArray(CString(dir.path().c_str()), list));
    CMyObArray read;
    ASSERT_TRUE(CDatum::bGetDatumArray(CString(dir.path().c_str()), read));
    ASSERT_EQ(read.GetSize(), 1);
    auto* stored = dynamic_cast<CDatum*>(read.GetAt(0));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Store(*stored), Store(blank));

    SetSystem(stored->GetSystemParameters(1));
    ExpectGreenwichGauss();
}
