// Archive and text forms of the coordinate systems, and a side file of
// several systems.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "kvrtk/platform/base/kvbase.h"
#include "common/archive_roundtrip.h"
#include "common/temp_dir.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/mfc.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

using kvtest::Store;

using kvtest::Load;

// A system with every member away from its default, of the given type.
CDatumNew Sample(int type) {
    CDatumNew d;
    d.strName = CString(L"Système 北京54 #") + CString(std::to_wstring(type).c_str());
    d.Encrypt = 2;
    d.dA = 6378245.0;
    d.dF = 298.3;
    d.dMapHigh = 35.5;
    d.vSetSevenPar(2, -12.5, 130.8, 81.2, 1.2, -0.7, 3.1, 4.5);
    d.vSetFourParamter1(1, 3440000, 500000, 1.5, -2.5, 1e-4, 1.00001);
    d.vSetNihePar(0.5, 1e-6, -2e-6, 3440100, 500100);
    d.strEgmFile = CString(L"egm96_15.gtx");
    d.strElipName = CString(L"Krassovsky");
    d.SetSouthAziSystem();
    d.SetPosDir_West();
    d.vSetWCMethod(TRUE);
    if (type == 3) {
        d.vSetDatumBase(nullptr);
        d.DatumType = 3;
    } else {
        EXPECT_TRUE(d.bSetDatumType(type));
        CDatumBase& p = *d.pGetDatumBase();
        p.dE0 = 500000 + type;
        p.dN0 = -1000 - type;
        p.dH0 = 12;
        p.dOLat = (20 + type) * kDeg;
        p.dOLon = (100 + type) * kDeg;
        p.dParallel = 30 * kDeg;
        p.dParallel_One = 25 * kDeg;
        p.dParallel_Two = 47 * kDeg;
        p.dScale = 0.9996;
        p.dLat1 = 35 * kDeg;
        p.dLat2 = 45 * kDeg;
        p.dLon1 = -5 * kDeg;
        p.dLon2 = 5 * kDeg;
        p.Hemisphere = 'S';
        p.Utm_Override = 1;
        p.Utm_Zone = 50;
        p.dAzimuth = 53 * kDeg;
        p.uEquator = 1;
        p.nType = 1;
    }
    return d;
}

CDatum SampleClassic() {
    CDatum d;
    d.strName = CString(L"西安80 Zone 39");
    d.Encrypt = 0;
    d.dA = 6378140.0;
    d.dF = 298.257;
    d.dN0 = -10;
    d.dE0 = 39500000;
    d.dM = 0.9999;
    d.dMapHigh = 50;
    d.vSetBm(31.25 * kDeg);
    d.vSetB0(0);
    d.vSetL0(117 * kDeg);
    d.vSetSevenPar(1, 10, 20, 30, 0, 0, 0, 0);
    d.vSetFourParamter1(1, 1, 2, 3, 4, 5e-5, 0.99999);
    d.vSetNihePar(1, 2e-6, 3e-6, 4, 5);
    d.strEgmFile = CString(L"egm96_15.gtx");
    d.strElipName = CString(L"IAG-75");
    d.SetPosDir_South();
    return d;
}

void WriteText(const CString& path, const std::function<void(CStdioFileCe&)>& write) {
    CStdioFileCe f;
    ASSERT_TRUE(f.Open(path, L"wt"));
    write(f);
    ASSERT_TRUE(f.Close());
}

}  // namespace

TEST(Forms, NewFormArchiveRoundTripsForEveryProjectionType) {
    for (int type = 1; type <= 30; ++type) {
        SCOPED_TRACE(type);
        CDatumNew d = Sample(type);
        const std::vector<BYTE> bytes = Store(d);
        CDatumNew r;
        Load(r, bytes);
        EXPECT_EQ(Store(r), bytes);
        EXPECT_EQ(r.DatumType, type);
        EXPECT_EQ(r.strName, d.strName);
        EXPECT_TRUE(r.bWCMethod());
        EXPECT_FALSE(r.GetPosDir_WestOrEast());
        if (type == 3) {
            EXPECT_EQ(r.pGetDatumBase(), nullptr);
        } else {
            ASSERT_NE(r.pGetDatumBase(), nullptr);
            EXPECT_EQ(r.pGetDatumBase()->nGetDatumType(), type);
            EXPECT_EQ(r.pGetDatumBase()->dOLon, d.pGetDatumBase()->dOLon);
            EXPECT_EQ(r.pGetDatumBase()->Hemisphere, 'S');
        }
    }
}

TEST(Forms, OlderLayoutFlagLeavesOutTheLaterFields) {
    CDatumNew d = Sample(29);
    d.SetSerializeFlag(0);
    const std::vector<BYTE> older = Store(d);
    EXPECT_EQ(d.SetSerializeFlag(1), 0);
    const std::vector<BYTE> newer = Store(d);
    EXPECT_LT(older.size(), newer.size());
    CDatumNew r;
    r.SetSerializeFlag(0);
    Load(r, older);
    EXPECT_EQ(r.strElipName, CString(L"WGS84"));  // not in the older layout
    EXPECT_EQ(r.dDx, d.dDx);
    CDatum c = SampleClassic();
    c.SetSerializeFlag(0);
    CDatum rc;
    rc.SetSerializeFlag(0);
    Load(rc, Store(c));
    EXPECT_EQ(rc.strL0, c.strL0);
    EXPECT_EQ(rc.strElipName, CString(L"WGS84"));
}

TEST(Forms, ClassicArchiveRoundTripsAndKeepsItsParameters) {
    CDatum d = SampleClassic();
    const std::vector<BYTE> bytes = Store(d);
    CDatum r;
    Load(r, bytes);
    EXPECT_EQ(Store(r), bytes);
    const SYSTEM_PARAMETERS a = d.GetSystemParameters(1), b = r.GetSystemParameters(1);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_NEAR(r.dGetL0(), 117 * kDeg, 1e-15);
}

TEST(Forms, TruncatedArchivesThrowAndLeakNothing) {
    CDatumNew d = Sample(19);
    const std::vector<BYTE> bytes = Store(d);
    for (size_t cut : {size_t(0), size_t(3), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        CDatumNew r;
        EXPECT_THROW(Load(r, std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(cut))), CArchiveException);
    }
    CDatum c = SampleClassic();
    const std::vector<BYTE> cb = Store(c);
    CDatum rc;
    EXPECT_THROW(Load(rc, std::vector<BYTE>(cb.begin(), cb.end() - 4)), CArchiveException);
}

TEST(Forms, TextFormsRoundTripInEveryLanguageAndType) {
    kvtest::TempDir dir;
    const int oldLang = nGetLang();
    for (int lang : {1, 2, 3}) {
        nSetLang(lang);
        for (int type = 1; type <= 30; ++type) {
            SCOPED_TRACE(testing::Message() << "lang " << lang << " type " << type);
            const CString path = dir.file(L"system.txt");
            CDatum c = SampleClassic();
            CDatumNew d = Sample(type);
            WriteText(path, [&](CStdioFileCe& f) {
                c.vWriteFile(f);
                d.vWriteFile(f);
            });
            CStdioFileCe in;
            ASSERT_TRUE(in.Open(path, L"rt"));
            CDatum rc;
            CDatumNew rd;
            ASSERT_TRUE(rc.bReadFile(in));
            ASSERT_TRUE(rd.bReadFile(in));
            EXPECT_EQ(Store(rc), Store(c));
            EXPECT_EQ(Store(rd), Store(d));
        }
    }
    nSetLang(oldLang);
}

TEST(Forms, BadTextFormsChangeNothing) {
    kvtest::TempDir dir;
    const CString path = dir.file(L"bad.txt");
    CDatumNew d = Sample(28);
    WriteText(path, [&](CStdioFileCe& f) { d.vWriteFile(f); });
    const std::string text = kvtest::ReadFileBytes(dir.native("bad.txt"));
    struct Case {
        const char* label;
        std::string content;
    };
    std::string wrongVersion = text;
    wrongVersion.replace(wrongVersion.find('\n') + 1, 1, "2");
    const Case cases[] = {{"empty", ""}, {"cut in half", text.substr(0, text.size() / 2)}, {"version 2", wrongVersion}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        kvtest::WriteFileBytes(dir.native("bad.txt"), k.content);
        CStdioFileCe in;
        ASSERT_TRUE(in.Open(path, L"rt"));
        CDatumNew r;
        const std::vector<BYTE> before = Store(r);
        EXPECT_FALSE(r.bReadFile(in));
        EXPECT_EQ(Store(r), before);
    }
}

TEST(Forms, SideFileOfSeveralSystemsRoundTrips) {
    kvtest::TempDir dir;
    // New-form systems: 32-bit count, then each system's Serialize.
    std::vector<std::unique_ptr<CDatumNew>> systems;
    for (int type : {29, 28, 3, 12}) systems.push_back(std::make_unique<CDatumNew>(Sample(type)));
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        ar << static_cast<int>(systems.size());
        for (auto& s : systems) s->Serialize(ar);
        ar.Close();
    }
    const std::vector<BYTE> bytes = mem.Detach();
    ASSERT_TRUE(kvWriteFileAtomically(dir.file(L"NewDatums.ini"), std::string(bytes.begin(), bytes.end())));
    CFile f;
    ASSERT_TRUE(f.Open(dir.file(L"NewDatums.ini"), CFile::modeRead));
    CArchive ar(&f, CArchive::load);
    int count = 0;
    ar >> count;
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i) {
        CDatumNew r;
        r.SetSerializeFlag(1);
        r.Serialize(ar);
        EXPECT_EQ(Store(r), Store(*systems[static_cast<size_t>(i)]));
    }

    // Classic systems through the stored list.
    CMyObArray list;
    list.Add(new CDatum(SampleClassic()));
    list.Add(new CDatum());
    ASSERT_TRUE(CDatum::bSaveDatumArray(CString(dir.path().c_str()), list));
    CMyObArray read;
    ASSERT_TRUE(CDatum::bGetDatumArray(CString(dir.path().c_str()), read));
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(Store(*read.GetAt(0)), Store(*list.GetAt(0)));
    EXPECT_EQ(Store(*read.GetAt(1)), Store(*list.GetAt(1)));
    // Missing and damaged lists add nothing.
    kvtest::TempDir empty;
    CMyObArray none;
    EXPECT_FALSE(CDatum::bGetDatumArray(CString(empty.path().c_str()), none));
    kvtest::WriteFileBytes(empty.native("Datums.ini"), std::string("\x05\x00\x00\x00\x01", 5));
    EXPECT_FALSE(CDatum::bGetDatumArray(CString(empty.path().c_str()), none));
    EXPECT_EQ(none.GetSize(), 0);
}

TEST(Forms, DamagedArchivesNeverCrash) {
    // Single-byte damage anywhere in a stored system: the load either
    // succeeds or throws the archive exception; nothing else happens.
    CDatumNew d = Sample(30);
    const std::vector<BYTE> bytes = Store(d);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        for (BYTE v : {BYTE(0x00), BYTE(0xFF), BYTE(0x7F)}) {
            std::vector<BYTE> bad = bytes;
            bad[i] = v;
            CDatumNew r;
            try {
                Load(r, bad);
            } catch (const CArchiveException&) {
            }
            double x, y;
            r.bProject(0.5, 2.0, x, y);  // whatever was read, projecting is safe
        }
    }
}
