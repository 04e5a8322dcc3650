// The antenna and receiver records: archive and text forms round-trip in every
// language, and short or damaged forms fail without changing the record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/archive_roundtrip.h"
#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/file.h"

namespace {

// Lines written through a KvLineWriter, split at CR LF as a text file would be.
struct LineBuffer {
    std::wstring text;
    KvLineWriter Writer() {
        return [this](const wchar_t* s) { text += s; };
    }
    std::vector<CString> Lines() const {
        std::vector<CString> lines;
        size_t from = 0;
        while (from < text.size()) {
            size_t nl = text.find(L"\r\n", from);
            if (nl == std::wstring::npos) {
                lines.emplace_back(text.substr(from));
                break;
            }
            lines.emplace_back(text.substr(from, nl - from));
            from = nl + 2;
        }
        return lines;
    }
};

KvLineReader ReaderOf(const std::vector<CString>& lines, size_t& next) {
    return [&lines, &next](CString& line) -> BOOL {
        if (next >= lines.size()) {
            line.Empty();
            return FALSE;
        }
        line = lines[next++];
        return TRUE;
    };
}

using kvtest::Load;
using kvtest::Store;

// Every check that the four records share: the sample differs from the
// defaults in every field, so a field lost on the way shows.
template <class T>
void CheckForms(const T& sample) {
    const T defaults;
    ASSERT_TRUE(sample != defaults);

    // Archive: round trip; the record version leads; every shorter archive throws and changes nothing.
    T copy(sample);
    std::vector<BYTE> bytes = Store(copy);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 4), (std::vector<BYTE>{1, 0, 0, 0}));
    T loaded;
    Load(loaded, bytes);
    EXPECT_TRUE(loaded == sample);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        T target;
        EXPECT_THROW(Load(target, std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(cut))),
                     CArchiveException)
            << "cut at " << cut;
        EXPECT_TRUE(target == defaults) << "cut at " << cut;
    }

    // As an object with its class record: created by name on loading.
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << static_cast<const CObject*>(&sample);
            ar.Close();
        }
        CMemFile in(file.Data());
        CArchive ar(&in, CArchive::load);
        T* made = nullptr;
        ar >> made;
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(*made == sample);
        delete made;
    }

    // Text: written in each language, read back whatever the language.
    std::vector<std::vector<CString>> labelSets;
    for (int lang : {1, 2, 3}) {
        SCOPED_TRACE(lang);
        LineBuffer buf;
        sample.vWriteText(buf.Writer(), lang);
        std::vector<CString> lines = buf.Lines();
        ASSERT_EQ(lines.size() % 2, 0u);
        EXPECT_EQ(lines[1], L"1");  // the version value
        size_t next = 0;
        T read;
        ASSERT_TRUE(read.bReadText(ReaderOf(lines, next)));
        EXPECT_EQ(next, lines.size());
        EXPECT_TRUE(read == sample);
        std::vector<CString> labels;
        for (size_t i = 0; i < lines.size(); i += 2) labels.push_back(lines[i]);
        labelSets.push_back(labels);

        // Every truncation fails and leaves the record as it was.
        for (size_t n = 0; n < lines.size(); ++n) {
            std::vector<CString> part(lines.begin(), lines.begin() + static_cast<long>(n));
            size_t at = 0;
            T target;
            EXPECT_FALSE(target.bReadText(ReaderOf(part, at))) << "lines " << n;
            EXPECT_TRUE(target == defaults) << "lines " << n;
        }
        // Another version fails.
        std::vector<CString> other(lines);
        other[1] = L"2";
        size_t at = 0;
        EXPECT_FALSE(read.bReadText(ReaderOf(other, at)));
        EXPECT_TRUE(read == sample);
    }
    EXPECT_NE(labelSets[0], labelSets[1]);
    EXPECT_NE(labelSets[1], labelSets[2]);
    EXPECT_NE(labelSets[0], labelSets[2]);

    // The language in force is used when none is given.
    int old = kvCommSetLang(2);
    LineBuffer traditional;
    sample.vWriteText(traditional.Writer());
    kvCommSetLang(old);
    EXPECT_EQ(traditional.Lines()[0], labelSets[1][0]);
}

CAntType SampleAntenna() {
    CAntType a;
    a.strType = L"HX-CSX601A 天线";
    a.nSurveyTo = CAntType::measureSlant;
    a.fHeight = 1.8234f;
    a.fH0 = 0.0965f;
    a.fH1 = 0.0302f;
    a.fH2 = 0.0671f;
    a.fH3 = 0.1f / 3.0f;  // a value whose shortest text has many digits
    return a;
}

TEST(AntType, FormsRoundTrip) { CheckForms(SampleAntenna()); }

TEST(WorkModeParam, FormsRoundTrip) {
    CWorkModeParam w;
    w.nWorkMode = CWorkModeParam::modeBase;
    w.nDataLink = kvcomm::linkNetwork;
    w.nDiffFormat = kvcomm::diffCmrPlus;
    w.fElevMask = 12.5f;
    w.dRecordInterval = 0.2;
    w.bAutoStart = 0;
    CheckForms(w);
}

TEST(BaseConfig, FormsRoundTrip) {
    CBaseConfig b;
    b.strBaseID = L"基站 7, north";
    b.nStartMode = CBaseConfig::startKnownPoint;
    b.dLat = 0.5396823472539816;
    b.dLon = 2.0281571133932236;
    b.dHeight = -12.3456789;
    b.nDiffFormat = kvcomm::diffRtcm2;
    b.nBroadcastInterval = 2;
    b.fElevMask = 15.0f;
    b.nRadioChannel = 8;
    b.nRadioPower = 1;
    b.nBaudRate = 9600;
    b.fPdopLimit = 4.5f;
    CheckForms(b);
}

TEST(RoverConfig, FormsRoundTrip) {
    CRoverConfig r;
    r.nDiffFormat = kvcomm::diffCmr;
    r.fElevMask = 5.0f;
    r.nRadioChannel = 3;
    r.nBaudRate = 38400;
    r.nSolutionRate = 5;
    r.nFixRequired = CRoverConfig::fixFloat;
    r.fPdopLimit = 3.5f;
    r.fHrmsLimit = 0.02f;
    r.fVrmsLimit = 0.03f;
    CheckForms(r);
}

TEST(AntType, TextValuesMustBeNumbers) {
    LineBuffer buf;
    SampleAntenna().vWriteText(buf.Writer(), 1);
    std::vector<CString> lines = buf.Lines();
    // A lost line shifts a label into a value place: the reader notices.
    std::vector<CString> shifted(lines);
    shifted.erase(shifted.begin() + 5);
    size_t at = 0;
    CAntType a;
    EXPECT_FALSE(a.bReadText(ReaderOf(shifted, at)));
    for (const wchar_t* bad : {L"", L"1.5m", L"abc", L"1,5"}) {
        std::vector<CString> damaged(lines);
        damaged[7] = bad;  // the height
        at = 0;
        EXPECT_FALSE(a.bReadText(ReaderOf(damaged, at))) << CString(bad).ToUtf8();
    }
    EXPECT_TRUE(a == CAntType());
    // A line end inside the type name cannot split the record.
    CAntType b = SampleAntenna();
    b.strType = L"two\r\nlines";
    LineBuffer out;
    b.vWriteText(out.Writer(), 1);
    std::vector<CString> written = out.Lines();
    at = 0;
    CAntType c;
    ASSERT_TRUE(c.bReadText(ReaderOf(written, at)));
    EXPECT_EQ(c.strType, L"two  lines");
}

TEST(AntType, PhaseCentreHeightByMeasurement) {
    struct Case {
        const char* name;
        int surveyTo;
        double height, h0, h1, h2, h3;
        double expected;
    };
    const std::vector<Case> cases = {
        {"vertical to the bottom", CAntType::measureVertical, 1.5, 0.1, 0.03, 0.07, 0.2, 1.57},
        {"slant to the mark", CAntType::measureSlant, 1.5, 0.1, 0.03, 0.07, 0.2,
         std::sqrt(1.5 * 1.5 - 0.1 * 0.1) - 0.03 + 0.07},
        {"slant shorter than the radius", CAntType::measureSlant, 0.05, 0.1, 0.03, 0.07, 0.2, -0.03 + 0.07},
        {"vertical to the mark", CAntType::measureToMark, 1.5, 0.1, 0.03, 0.07, 0.2, 1.54},
        {"to the quick-release", CAntType::measureQuickRelease, 1.5, 0.1, 0.03, 0.07, 0.2, 1.77},
        {"to the phase centre", CAntType::measurePhaseCenter, 1.5, 0.1, 0.03, 0.07, 0.2, 1.5},
        {"unknown code", 17, 1.5, 0.1, 0.03, 0.07, 0.2, 1.5},
        {"zero offsets, slant", CAntType::measureSlant, 2.0, 0, 0, 0, 0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAntType a;
        a.nSurveyTo = c.surveyTo;
        a.fHeight = static_cast<float>(c.height);
        a.fH0 = static_cast<float>(c.h0);
        a.fH1 = static_cast<float>(c.h1);
        a.fH2 = static_cast<float>(c.h2);
        a.fH3 = static_cast<float>(c.h3);
        EXPECT_NEAR(a.dGetAntHeight(), c.expected, 1e-6);
    }
    // The default antenna leaves the measured height as it is.
    CAntType d;
    d.fHeight = 1.25f;
    EXPECT_DOUBLE_EQ(d.dGetAntHeight(), 1.25);
}

TEST(AntType, EqualityAndCopy) {
    CAntType a = SampleAntenna();
    CAntType b(a);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    b.fH3 = std::nextafter(b.fH3, 1.0f);
    EXPECT_TRUE(a != b);
    b = a;
    b.strType = L"hx-csx601a 天线";  // names compare exactly
    EXPECT_TRUE(a != b);
    b = a;
    EXPECT_TRUE(a == b);
    const auto& same = a;
    a = same;  // self-assignment keeps the record
    EXPECT_TRUE(a == b);
    // Created by name, as archives of objects do.
    CObject* made = CRuntimeClass::CreateObject("CAntType");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CAntType)));
    delete made;
}

TEST(CommLang, SourceOverridesStoredValue) {
    int old = kvCommSetLang(3);
    EXPECT_EQ(kvCommGetLang(), 3);
    auto previous = kvCommSetLangSource([] { return 2; });
    EXPECT_EQ(kvCommGetLang(), 2);
    EXPECT_EQ(kvCommSetLang(1), 3);
    EXPECT_EQ(kvCommGetLang(), 2);  // the source still decides
    kvCommSetLangSource(previous);
    EXPECT_EQ(kvCommGetLang(), 1);
    kvCommSetLang(old);
    EXPECT_EQ(CAntType::strMeasuredToName(CAntType::measureSlant, 1), L"Slant to measure mark");
    EXPECT_NE(CAntType::strMeasuredToName(CAntType::measureSlant, 2),
              CAntType::strMeasuredToName(CAntType::measureSlant, 3));
}

}  // namespace
