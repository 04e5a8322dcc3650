// The survey option records: defaults, flag setters, archive and labelled text
// forms in the three label languages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "kvrtk/platform/base/kvbase.h"
#include "common/archive_roundtrip.h"
#include "common/language_scope.h"
#include "common/temp_dir.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/options.h"
#include "kvrtk/platform/mfc/mfc.h"

namespace {

// Sets the label language for one test and puts the previous one back.
using LangScope = kvtest::LanguageScope;

using kvtest::Store;

using kvtest::Load;

// Writes a record's text form with the given writer and returns the bytes.
template <class Writer>
std::string WriteText(const kvtest::TempDir& dir, Writer write) {
    const CString path = dir.file(L"form.txt");
    CStdioFileCe file;
    EXPECT_TRUE(file.Open(path, "wt", 0));
    write(file);
    EXPECT_TRUE(file.Close());
    return kvtest::ReadFileBytes(dir.native("form.txt"));
}

template <class Reader>
int ReadText(const kvtest::TempDir& dir, const std::string& bytes, Reader read) {
    kvtest::WriteFileBytes(dir.native("in.txt"), bytes);
    CStdioFileCe file;
    EXPECT_TRUE(file.Open(dir.file(L"in.txt"), "rt", 0));
    return read(file);
}

TEST(OptionDefaults, EveryRecordStartsAtItsDefaults) {
    CTopoOption topo;
    EXPECT_EQ(topo.m_nAutoStep, 1);
    EXPECT_EQ(topo.m_nOccupyTime, 5);
    EXPECT_DOUBLE_EQ(topo.m_dVPrecision, 0.04);
    EXPECT_DOUBLE_EQ(topo.m_dHPrecision, 0.03);
    EXPECT_EQ(topo.m_bySaveFlags, 0x7F);
    EXPECT_EQ(topo.bGetSameName(), 0);
    EXPECT_EQ(topo.bGetSaveFix(), 1);

    CRapidOption rapid;
    EXPECT_DOUBLE_EQ(rapid.m_dVPrecision, 0.25);
    EXPECT_DOUBLE_EQ(rapid.m_dHPrecision, 0.2);

    CContOption cont;
    EXPECT_DOUBLE_EQ(cont.m_dHTolerance, 0.05);
    EXPECT_DOUBLE_EQ(cont.m_dVTolerance, 0.08);
    EXPECT_EQ(cont.m_byValue, 0);
    EXPECT_EQ(cont.m_nValue1, 0);
    EXPECT_EQ(cont.m_nValue2, 1);
    EXPECT_DOUBLE_EQ(cont.m_dValue1, 1.0);
    EXPECT_EQ(cont.m_dValue2, 0.0);
    EXPECT_EQ(cont.m_dValue3, 0.0);
    EXPECT_EQ(cont.m_strText1, L"?");
    EXPECT_EQ(cont.m_strText2, L"?");
    EXPECT_EQ(cont.m_strText3, L"?");
    EXPECT_EQ(cont.m_strText4, L"?");

    CObsCtrlOption obs;
    EXPECT_EQ(obs.m_nObsCount, 180);
    EXPECT_DOUBLE_EQ(obs.m_dVPrecision, 0.04);
    EXPECT_DOUBLE_EQ(obs.m_dHPrecision, 0.03);
    EXPECT_EQ(obs.m_bySaveFlags, 0x1F);
}

TEST(OptionDefaults, InitRestoresChangedValues) {
    CTopoOption topo;
    topo.m_nAutoStep = 9;
    topo.m_bySaveFlags = 0;
    topo.vInit();
    EXPECT_EQ(topo.m_nAutoStep, 1);
    EXPECT_EQ(topo.m_bySaveFlags, 0x7F);
    CContOption cont;
    cont.m_strText3 = L"x";
    cont.m_nValue2 = 7;
    cont.vInit();
    EXPECT_EQ(cont.m_strText3, L"?");
    EXPECT_EQ(cont.m_nValue2, 1);
}

// One flag of a record: its bit, the integer and text setters, the getters.
template <class T>
struct FlagCase {
    const char* name;
    BYTE bit;
    std::function<void(T&, int)> set;
    std::function<void(T&, CString)> setText;  // empty when the flag has no text setter
    std::function<int(const T&)> get;
    std::function<bool(const T&)> get1;        // empty when the flag has no bool getter
};

template <class T>
void CheckFlags(const std::vector<FlagCase<T>>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        T rec;
        rec.m_bySaveFlags = 0;
        c.set(rec, 5);  // any non-zero value sets
        EXPECT_EQ(rec.m_bySaveFlags, c.bit);
        EXPECT_EQ(c.get(rec), 1);
        if (c.get1) {
            EXPECT_TRUE(c.get1(rec));
        }
        rec.m_bySaveFlags = 0xFF;
        c.set(rec, 0);
        EXPECT_EQ(rec.m_bySaveFlags, static_cast<BYTE>(0xFF & ~c.bit));
        EXPECT_EQ(c.get(rec), 0);
        if (c.get1) {
            EXPECT_FALSE(c.get1(rec));
        }
        if (!c.setText) continue;
        // The text is upper-cased first: "true" sets; "yes" and "1" clear.
        rec.m_bySaveFlags = 0;
        c.setText(rec, L"true");
        EXPECT_EQ(rec.m_bySaveFlags, c.bit);
        c.setText(rec, L"yes");
        EXPECT_EQ(rec.m_bySaveFlags, 0);
        c.setText(rec, L"TrUe");
        EXPECT_EQ(c.get(rec), 1);
        c.setText(rec, L"1");
        EXPECT_EQ(c.get(rec), 0);
        c.setText(rec, L" true");
        EXPECT_EQ(c.get(rec), 0);
    }
}

TEST(OptionFlags, TopoSettersAndGetters) {
    using T = CTopoOption;
    CheckFlags<T>({
        {"AutoSave", 0x01, [](T& r, int v) { r.vSetAutoSave(v); }, [](T& r, CString s) { r.vSetAutoSave(s); },
         [](const T& r) { return r.bGetAutoSave(); }, [](const T& r) { return r.bGetAutoSave1(); }},
        {"SaveError", 0x02, [](T& r, int v) { r.vSetSaveError(v); }, [](T& r, CString s) { r.vSetSaveError(s); },
         [](const T& r) { return r.bGetSaveError(); }, [](const T& r) { return r.bGetSaveError1(); }},
        {"SaveTime", 0x04, [](T& r, int v) { r.vSetSaveTime(v); }, [](T& r, CString s) { r.vSetSaveTime(s); },
         [](const T& r) { return r.bGetSaveTime(); }, [](const T& r) { return r.bGetSaveTime1(); }},
        {"SavePDOP", 0x08, [](T& r, int v) { r.vSetSavePDOP(v); }, [](T& r, CString s) { r.vSetSavePDOP(s); },
         [](const T& r) { return r.bGetSavePDOP(); }, [](const T& r) { return r.bGetSavePDOP1(); }},
        {"SaveSatElev", 0x10, [](T& r, int v) { r.vSetSaveSatElev(v); },
         [](T& r, CString s) { r.vSetSaveSatElev(s); }, [](const T& r) { return r.bGetSaveSatElev(); },
         [](const T& r) { return r.bGetSaveSatElev1(); }},
        {"OffsetWarning", 0x20, [](T& r, int v) { r.vSetOffsetWaring(v); },
         [](T& r, CString s) { r.vSetOffsetWaring(s); }, [](const T& r) { return r.bGetOffsetWarning(); },
         [](const T& r) { return r.bGetOffsetWarning1(); }},
        {"SaveFix", 0x40, [](T& r, int v) { r.vSetSaveFix(v); }, {}, [](const T& r) { return r.bGetSaveFix(); },
         {}},
        {"SameName", 0x80, [](T& r, int v) { r.vSetSameName(v); }, {},
         [](const T& r) { return r.bGetSameName(); }, {}},
    });
}

TEST(OptionFlags, ObservedControlSettersAndGetters) {
    using T = CObsCtrlOption;
    CheckFlags<T>({
        {"AutoSave", 0x01, [](T& r, int v) { r.vSetAutoSave(v); }, [](T& r, CString s) { r.vSetAutoSave(s); },
         [](const T& r) { return r.bGetAutoSave(); }, [](const T& r) { return r.bGetAutoSave1(); }},
        {"SaveError", 0x02, [](T& r, int v) { r.vSetSaveError(v); }, [](T& r, CString s) { r.vSetSaveError(s); },
         [](const T& r) { return r.bGetSaveError(); }, [](const T& r) { return r.bGetSaveError1(); }},
        {"SaveTime", 0x04, [](T& r, int v) { r.vSetSaveTime(v); }, [](T& r, CString s) { r.vSetSaveTime(s); },
         [](const T& r) { return r.bGetSaveTime(); }, [](const T& r) { return r.bGetSaveTime1(); }},
        {"SavePDOP", 0x08, [](T& r, int v) { r.vSetSavePDOP(v); }, [](T& r, CString s) { r.vSetSavePDOP(s); },
         [](const T& r) { return r.bGetSavePDOP(); }, [](const T& r) { return r.bGetSavePDOP1(); }},
        {"SaveSatElev", 0x10, [](T& r, int v) { r.vSetSaveSatElev(v); },
         [](T& r, CString s) { r.vSetSaveSatElev(s); }, [](const T& r) { return r.bGetSaveSatElev(); },
         [](const T& r) { return r.bGetSaveSatElev1(); }},
    });
}

TEST(OptionArchive, TopoBytesAndRoundTrip) {
    CTopoOption topo;
    topo.m_nAutoStep = 3;
    topo.m_nOccupyTime = 10;
    topo.m_bySaveFlags = 0xA5;
    topo.m_dHPrecision = 0.011;
    topo.m_dVPrecision = 0.022;
    const std::vector<BYTE> bytes = Store(topo);
    // version, step, time, flags, horizontal, vertical
    ASSERT_EQ(bytes.size(), 4u + 4 + 4 + 1 + 8 + 8);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes[8], 10);
    EXPECT_EQ(bytes[12], 0xA5);
    double h = 0;
    std::memcpy(&h, &bytes[13], 8);
    EXPECT_EQ(h, 0.011);

    CTopoOption back;
    Load(back, bytes);
    EXPECT_EQ(back.m_nAutoStep, 3);
    EXPECT_EQ(back.m_nOccupyTime, 10);
    EXPECT_EQ(back.m_bySaveFlags, 0xA5);
    EXPECT_EQ(back.m_dHPrecision, 0.011);
    EXPECT_EQ(back.m_dVPrecision, 0.022);
}

TEST(OptionArchive, OtherRecordsRoundTripInTheirOrder) {
    CRapidOption rapid;
    rapid.m_dHPrecision = 1.5;
    rapid.m_dVPrecision = 2.5;
    std::vector<BYTE> bytes = Store(rapid);
    ASSERT_EQ(bytes.size(), 20u);
    double first = 0;
    std::memcpy(&first, &bytes[4], 8);
    EXPECT_EQ(first, 1.5);  // horizontal first
    CRapidOption rapidBack;
    Load(rapidBack, bytes);
    EXPECT_EQ(rapidBack.m_dVPrecision, 2.5);

    CObsCtrlOption obs;
    obs.m_bySaveFlags = 0x03;
    obs.m_nObsCount = 42;
    obs.m_dHPrecision = 0.5;
    obs.m_dVPrecision = 0.7;
    bytes = Store(obs);
    ASSERT_EQ(bytes.size(), 4u + 1 + 4 + 8 + 8);
    EXPECT_EQ(bytes[4], 0x03);  // flags before the count
    EXPECT_EQ(bytes[5], 42);
    CObsCtrlOption obsBack;
    Load(obsBack, bytes);
    EXPECT_EQ(obsBack.m_nObsCount, 42);
    EXPECT_EQ(obsBack.m_bySaveFlags, 0x03);
    EXPECT_EQ(obsBack.m_dVPrecision, 0.7);

    CContOption cont;
    cont.m_dHTolerance = 0.1;
    cont.m_dVTolerance = 0.2;
    cont.m_byValue = 7;
    cont.m_nValue1 = -3;
    cont.m_nValue2 = 4;
    cont.m_dValue1 = 5.5;
    cont.m_dValue2 = 6.5;
    cont.m_dValue3 = 7.5;
    cont.m_strText1 = L"一";
    cont.m_strText2 = L"two";
    cont.m_dValue4 = 8.5;
    cont.m_dValue5 = 9.5;
    cont.m_strText3 = L"";
    cont.m_strText4 = L"four";
    bytes = Store(cont);
    EXPECT_EQ(bytes[4 + 16], 7);  // the byte right after the two tolerances
    CContOption contBack;
    contBack.m_strText3 = L"stale";
    Load(contBack, bytes);
    EXPECT_EQ(contBack.m_dVTolerance, 0.2);
    EXPECT_EQ(contBack.m_byValue, 7);
    EXPECT_EQ(contBack.m_nValue1, -3);
    EXPECT_EQ(contBack.m_dValue3, 7.5);
    EXPECT_EQ(contBack.m_strText1, L"一");
    EXPECT_EQ(contBack.m_dValue5, 9.5);
    EXPECT_EQ(contBack.m_strText3, L"");
    EXPECT_EQ(contBack.m_strText4, L"four");
}

TEST(OptionArchive, TruncatedArchiveThrowsTheArchiveError) {
    CContOption cont;
    std::vector<BYTE> bytes = Store(cont);
    bytes.resize(bytes.size() - 3);
    CContOption back;
    EXPECT_THROW(Load(back, bytes), CArchiveException);
}

TEST(OptionArchive, RecordsAreCreatedByClassName) {
    for (const char* name : {"CTopoOption", "CRapidOption", "CContOption", "CObsCtrlOption", "CVRSRoverConfig"}) {
        std::unique_ptr<CObject> obj(CRuntimeClass::CreateObject(name));
        ASSERT_NE(obj, nullptr) << name;
        EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, name);
        EXPECT_EQ(obj->GetRuntimeClass()->m_wSchema, VERSIONABLE_SCHEMA | 1);
    }
    // The extraction operator reads a new object of the class from its class record.
    CTopoOption topo;
    topo.m_nOccupyTime = 77;
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        ar << &topo;
        ar.Close();
    }
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    CTopoOption* loaded = nullptr;
    ar >> loaded;
    std::unique_ptr<CTopoOption> owner(loaded);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_nOccupyTime, 77);
}

struct TextFormCase {
    int lang;
    const char* topo;
    const char* rapid;
    const char* cont;
    const char* obs;
};

class OptionTextForm : public ::testing::TestWithParam<TextFormCase> {};

TEST_P(OptionTextForm, WritesTheLabelsOfTheLanguage) {
    const TextFormCase c = GetParam();
    LangScope lang(c.lang);
    kvtest::TempDir dir;
    CTopoOption topo;
    EXPECT_EQ(WriteText(dir, [&](CStdioFileCe& f) { topo.vWriteFile(f); }), c.topo);
    CRapidOption rapid;
    EXPECT_EQ(WriteText(dir, [&](CStdioFileCe& f) { rapid.vWriteFile(f); }), c.rapid);
    CContOption cont;
    EXPECT_EQ(WriteText(dir, [&](CStdioFileCe& f) { cont.vWriteFile(f); }), c.cont);
    CObsCtrlOption obs;
    EXPECT_EQ(WriteText(dir, [&](CStdioFileCe& f) { obs.vWriteFile(f); }), c.obs);
}

TEST_P(OptionTextForm, ReadsBackWhateverTheLanguage) {
    LangScope lang(GetParam().lang);
    kvtest::TempDir dir;
    CTopoOption topo;
    topo.m_nAutoStep = 4;
    topo.m_nOccupyTime = 12;
    topo.m_bySaveFlags = 0x81;
    topo.m_dHPrecision = 0.123;
    topo.m_dVPrecision = 0.456;
    CObsCtrlOption obs;
    obs.m_nObsCount = 60;
    obs.m_bySaveFlags = 0x05;
    obs.m_dHPrecision = 1.25;
    obs.m_dVPrecision = 2.5;
    CRapidOption rapid;
    rapid.m_dHPrecision = 0.333;
    rapid.m_dVPrecision = 0.444;
    CContOption cont;
    cont.m_dHTolerance = 0.5;
    cont.m_dVTolerance = 0.75;
    // All four in one file, one after the other, as the project file holds them.
    const std::string text = WriteText(dir, [&](CStdioFileCe& f) {
        topo.vWriteFile(f);
        rapid.vWriteFile(f);
        cont.vWriteFile(f);
        obs.vWriteFile(f);
    });
    LangScope english(1);  // the reader ignores the labels
    CTopoOption topoBack;
    CRapidOption rapidBack;
    CContOption contBack;
    CObsCtrlOption obsBack;
    EXPECT_EQ(ReadText(dir, text, [&](CStdioFileCe& f) {
                  return topoBack.bReadFile(f) + rapidBack.bReadFile(f) + contBack.bReadFile(f) +
                         obsBack.bReadFile(f);
              }),
              4);
    EXPECT_EQ(topoBack.m_nAutoStep, 4);
    EXPECT_EQ(topoBack.m_nOccupyTime, 12);
    EXPECT_EQ(topoBack.m_bySaveFlags, 0x81);
    EXPECT_DOUBLE_EQ(topoBack.m_dHPrecision, 0.123);
    EXPECT_DOUBLE_EQ(topoBack.m_dVPrecision, 0.456);
    EXPECT_DOUBLE_EQ(rapidBack.m_dHPrecision, 0.333);
    EXPECT_DOUBLE_EQ(rapidBack.m_dVPrecision, 0.444);
    EXPECT_DOUBLE_EQ(contBack.m_dHTolerance, 0.5);
    EXPECT_DOUBLE_EQ(contBack.m_dVTolerance, 0.75);
    EXPECT_EQ(obsBack.m_nObsCount, 60);
    EXPECT_EQ(obsBack.m_bySaveFlags, 0x05);
    EXPECT_DOUBLE_EQ(obsBack.m_dHPrecision, 1.25);
    EXPECT_DOUBLE_EQ(obsBack.m_dVPrecision, 2.5);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, OptionTextForm,
    ::testing::Values(
        TextFormCase{1,
                     "Topo point option\nTopo point version:\n1\nAuto point step size:\n1\n"
                     "Occupation time:\n5\nSave option:\n127\nHorizontal precision(m):\n0.030\n"
                     "Vertical precision(m):\n0.040\n",
                     "Rapid point option\nRadpid point option version:\n1\nHorizontal precision(m):\n0.200\n"
                     "Vertical precision(m):\n0.250\n",
                     "Continuous points option\nContinuous points version:\n1\nHorizontal tolerance:\n0.050\n"
                     "Vertical tolerance\n0.080\n",
                     "Observed control point option\nObserved control point option version:\n1\n"
                     "Observed NO.:\n180\nSave option:\n31\nHorizontal precision(m):\n0.030\n"
                     "Vertical precision(m):\n0.040\n"},
        TextFormCase{0,
                     "地形点选项\n地形点选项版本:\n1\n自动点步长:\n1\n观测时间(秒):\n5\n存储选项:\n127\n"
                     "水平精度(米):\n0.030\n垂直精度(米):\n0.040\n",
                     "快速点选项\n快速点选项版本:\n1\n水平精度(米):\n0.200\n垂直精度(米):\n0.250\n",
                     "连续点选项\n连续点版本:\n1\n水平限差:\n0.050\n垂直限差:\n0.080\n",
                     "观测控制点选项\n观测控制点选项版本:\n1\n观测次数:\n180\n存储选项:\n31\n"
                     "水平精度(米):\n0.030\n垂直精度(米):\n0.040\n"},
        TextFormCase{2,
                     "地形點選項\n地形點選項版本:\n1\n自動點步長:\n1\n觀測時間(秒):\n5\n存儲選項:\n127\n"
                     "水平精度(公尺):\n0.030\n垂直精度(公尺):\n0.040\n",
                     "快速點選項\n快速點選項版本:\n1\n水平精度(公尺):\n0.200\n垂直精度(公尺):\n0.250\n",
                     "連續點選項\n連續點版本:\n1\n水平限差:\n0.050\n垂直限差:\n0.080\n",
                     "觀測控制點選項\n觀測控制點選項版本:\n1\n觀測次數:\n180\n存儲選項:\n31\n"
                     "水平精度(公尺):\n0.030\n垂直精度(公尺):\n0.040\n"},
        // Any other value is Simplified Chinese.
        TextFormCase{7,
                     "地形点选项\n地形点选项版本:\n1\n自动点步长:\n1\n观测时间(秒):\n5\n存储选项:\n127\n"
                     "水平精度(米):\n0.030\n垂直精度(米):\n0.040\n",
                     "快速点选项\n快速点选项版本:\n1\n水平精度(米):\n0.200\n垂直精度(米):\n0.250\n",
                     "连续点选项\n连续点版本:\n1\n水平限差:\n0.050\n垂直限差:\n0.080\n",
                     "观测控制点选项\n观测控制点选项版本:\n1\n观测次数:\n180\n存储选项:\n31\n"
                     "水平精度(米):\n0.030\n垂直精度(米):\n0.040\n"}));

TEST(OptionTextRead, FlagsAreMaskedToEightBits) {
    kvtest::TempDir dir;
    const struct {
        const char* flags;
        BYTE expected;
    } cases[] = {{"255", 0xFF}, {"256", 0x00}, {"383", 0x7F}, {"-1", 0xFF}, {"0", 0x00}};
    for (const auto& c : cases) {
        const std::string text = std::string("x\nx\n1\nx\n2\nx\n3\nx\n") + c.flags + "\nx\n0.1\nx\n0.2\n";
        CTopoOption topo;
        EXPECT_EQ(ReadText(dir, text, [&](CStdioFileCe& f) { return topo.bReadFile(f); }), 1);
        EXPECT_EQ(topo.m_bySaveFlags, c.expected) << c.flags;
        CObsCtrlOption obs;
        const std::string obsText = std::string("x\nx\n1\nx\n9\nx\n") + c.flags + "\nx\n0.1\nx\n0.2\n";
        EXPECT_EQ(ReadText(dir, obsText, [&](CStdioFileCe& f) { return obs.bReadFile(f); }), 1);
        EXPECT_EQ(obs.m_bySaveFlags, c.expected) << c.flags;
    }
}

TEST(OptionTextRead, VersionTwoIsRefusedAndTheRecordKeepsItsValues) {
    kvtest::TempDir dir;
    const std::string tail = "x\n3\nx\n4\nx\n5\nx\n6.0\nx\n7.0\n";
    CTopoOption topo;
    topo.m_nAutoStep = 11;
    EXPECT_EQ(ReadText(dir, "Topo point option\nTopo point version:\n2\n" + tail,
                       [&](CStdioFileCe& f) { return topo.bReadFile(f); }),
              0);
    EXPECT_EQ(topo.m_nAutoStep, 11);
    EXPECT_EQ(topo.m_nOccupyTime, 5);
    EXPECT_DOUBLE_EQ(topo.m_dHPrecision, 0.03);

    CRapidOption rapid;
    EXPECT_EQ(ReadText(dir, "a\nb\n2\n" + tail, [&](CStdioFileCe& f) { return rapid.bReadFile(f); }), 0);
    EXPECT_DOUBLE_EQ(rapid.m_dHPrecision, 0.2);
    CContOption cont;
    EXPECT_EQ(ReadText(dir, "a\nb\n2\n" + tail, [&](CStdioFileCe& f) { return cont.bReadFile(f); }), 0);
    EXPECT_DOUBLE_EQ(cont.m_dHTolerance, 0.05);
    CObsCtrlOption obs;
    EXPECT_EQ(ReadText(dir, "a\nb\n2\n" + tail, [&](CStdioFileCe& f) { return obs.bReadFile(f); }), 0);
    EXPECT_EQ(obs.m_nObsCount, 180);
    // An empty file has no version 1 either.
    CTopoOption empty;
    EXPECT_EQ(ReadText(dir, "", [&](CStdioFileCe& f) { return empty.bReadFile(f); }), 0);
}

TEST(OptionTextRead, ValueLinesWithoutANumberKeepTheField) {
    kvtest::TempDir dir;
    CTopoOption topo;
    // The occupation time is garbage and the file ends after the flags.
    EXPECT_EQ(ReadText(dir, "x\nx\n1\nx\n8\nx\nabc\nx\n3\n",
                       [&](CStdioFileCe& f) { return topo.bReadFile(f); }),
              1);
    EXPECT_EQ(topo.m_nAutoStep, 8);
    EXPECT_EQ(topo.m_nOccupyTime, 5);
    EXPECT_EQ(topo.m_bySaveFlags, 3);
    EXPECT_DOUBLE_EQ(topo.m_dHPrecision, 0.03);
    EXPECT_DOUBLE_EQ(topo.m_dVPrecision, 0.04);
}

}  // namespace
