// The project file: writing every section, reading it into a fresh job, the
// import's checks and messages, and damaged files.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

#include "common/language_scope.h"
#include "exchange/document_job_fixture.h"
#include "kvrtk/platform/win/win.h"

namespace {

using LangScope = kvtest::LanguageScope;

// The antenna is library-wide; every test leaves it as it found it.
class ProjectFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_antenna = g_Antenna;
        g_Antenna.strType = L"KV-ANT 9";
        g_Antenna.nSurveyTo = 2;
        g_Antenna.fHeight = 1.834f;
        kvtest::ClearMessages();
    }
    void TearDown() override { g_Antenna = m_antenna; }

    // A fresh job in a folder of its own (the job database is process-wide).
    std::unique_ptr<CRTKDoc> FreshJob(const wchar_t* name) {
        auto doc = jobtest::NewJob(m_dir.file(name));
        if (doc) doc->SetTitle(L"site");
        return doc;
    }

    kvtest::TempDir m_dir;
    CAntType m_antenna;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string Join(const std::vector<std::string>& lines, size_t count) {
    std::string out;
    for (size_t i = 0; i < count && i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
}

// Index of the first line equal to `text`, or -1.
int Find(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == text) return static_cast<int>(i);
    return -1;
}


}  // namespace

TEST_F(ProjectFile, EverySectionReadsBackIntoAFreshJob) {
    std::string written;
    {
        auto doc = doctest::FilledJob(m_dir, L"full.rpb");
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->bExportPrjFile(m_dir.file(L"full")));
        written = kvtest::ReadFileBytes(m_dir.native("full.rpt"));
    }
    const std::vector<std::string> lines = Lines(written);
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "site");
    EXPECT_EQ(lines[2], "Cannot modify this file!");
    EXPECT_EQ(lines[3], "Inter version:");
    EXPECT_EQ(lines[4], "3012");
    EXPECT_EQ(lines[5], "Option:");
    EXPECT_EQ(lines[6], "1023");
    // Sections in writing order, each title followed by its code.
    const char* const order[][2] = {{"[Job parameter]", "1"},         {"[Measure point option]", "2"},
                                    {"[Rover option]", "4"},           {"[Base option]", "8"},
                                    {"[Antenna parameter]", "512"},    {"[Datum parameter]", "16"},
                                    {"[Calibration point parameter]", "256"}, {"[Point array]", "32"},
                                    {"[Line array]", "64"},            {"[Road array]", "128"}};
    int at = 7;
    for (const auto& s : order) {
        at = Find(lines, s[0], at);
        ASSERT_GE(at, 0) << s[0];
        EXPECT_EQ(lines[at + 1], s[1]) << s[0];
    }
    EXPECT_EQ(Join(std::vector<std::string>(lines.end() - 3, lines.end()), 3), "[Road array]\n128\n\n");

    g_Antenna = CAntType();
    auto fresh = FreshJob(L"fresh.rpb");
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(fresh->bImportPrjFile(m_dir.file(L"full.rpt")));
    EXPECT_TRUE(kvtest::Messages().empty());
    // Field by field through every owner's own text form: the fresh job
    // writes the same sections. The point library gives every group it
    // creates a base point of its own, so the points are compared by name.
    ASSERT_TRUE(fresh->bExportPrjFile(m_dir.file(L"again.rpt")));
    const auto withoutPoints = [](const std::string& text) {
        const size_t from = text.find("[Point array]\n"), to = text.find("[Line array]\n");
        return text.substr(0, from) + text.substr(to);
    };
    EXPECT_EQ(withoutPoints(kvtest::ReadFileBytes(m_dir.native("again.rpt"))), withoutPoints(written));
    // And the values as the job holds them.
    EXPECT_EQ(fresh->m_strDescription, CString(L"Boundary survey, lot 7"));
    EXPECT_EQ(fresh->m_strOperator, CString(L"王工"));
    EXPECT_EQ(fresh->m_strNotes, CString(L"Fence at the north corner"));
    EXPECT_EQ(fresh->m_pTopoOption->m_nAutoStep, 3);
    EXPECT_EQ(fresh->m_pObsCtrlOption->m_nObsCount, 9);
    EXPECT_DOUBLE_EQ(fresh->m_pRapidOption->m_dVPrecision, 0.075);
    EXPECT_DOUBLE_EQ(fresh->m_pContOption->m_dHTolerance, 2.5);
    EXPECT_EQ(fresh->m_pRoverConfig->nBaudRate, 38400);
    EXPECT_EQ(fresh->m_pBaseConfig->strBaseID, CString(L"0042"));
    EXPECT_EQ(g_Antenna.strType, CString(L"KV-ANT 9"));
    EXPECT_FLOAT_EQ(g_Antenna.fHeight, 1.834f);
    EXPECT_EQ(fresh->m_Datum.strName, CString(L"Site classic"));
    ASSERT_TRUE(fresh->m_pCurDatumNew);
    EXPECT_EQ(fresh->m_pCurDatumNew->strName, CString(L"Site UTM 50N"));
    EXPECT_DOUBLE_EQ(fresh->m_pCurDatumNew->dDx, 1.5);
    EXPECT_EQ(fresh->m_pPointCheck->nGetPairCount(), 2);
    for (const wchar_t* name : {L"G1", L"M1", doctest::kAwkwardNames[0], doctest::kAwkwardNames[1],
                                doctest::kAwkwardNames[2]}) {
        BLH blh;
        EXPECT_TRUE(fresh->m_pGPSPoints->bBLH84Get(blh, name, L"")) << CString(name).ToUtf8();
    }
    XYH g1;
    ASSERT_TRUE(fresh->m_pGPSPoints->bXYHGet(g1, L"G1", L""));
    EXPECT_NEAR(g1.x, 3500100.0, 1e-6);
    EXPECT_NEAR(g1.y, 500200.0, 1e-6);
    BLH m1;
    ASSERT_TRUE(fresh->m_pGPSPoints->bBLH84Get(m1, L"M1", L""));
    EXPECT_NEAR(m1.B / jobtest::kDeg, 31.5, 1e-9);
    ASSERT_EQ(fresh->m_pLines->GetSize(), 2);
    EXPECT_EQ(fresh->m_pLines->GetAt(1)->m_strName, CString(L"L-2"));
}

TEST_F(ProjectFile, MasksChooseTheSectionsWrittenAndRead) {
    const struct {
        WORD mask;
        std::vector<std::string> titles;
        bool points;  // the points reach the fresh job
    } cases[] = {
        {0, {}, false},
        {48, {"[Datum parameter]", "[Point array]"}, true},
        {0x3FF,
         {"[Job parameter]", "[Measure point option]", "[Rover option]", "[Base option]", "[Antenna parameter]",
          "[Datum parameter]", "[Calibration point parameter]", "[Point array]", "[Line array]", "[Road array]"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        kvtest::TempDir dir;
        {
            auto doc = doctest::FilledJob(dir, L"a.rpb");
            ASSERT_TRUE(doc);
            doc->m_wSectionMask = c.mask;
            ASSERT_TRUE(doc->bExportPrjFile(dir.file(L"m.rpt")));
        }
        const std::vector<std::string> lines = Lines(kvtest::ReadFileBytes(dir.native("m.rpt")));
        std::vector<std::string> titles;
        for (const std::string& l : lines)
            if (l.size() > 2 && l.front() == '[' && l.back() == ']') titles.push_back(l);
        EXPECT_EQ(titles, c.titles);
        if (c.mask == 0) {
            EXPECT_EQ(lines.size(), 7u) << "only the frame";
        }

        auto fresh = jobtest::NewJob(dir.file(L"b.rpb"));
        ASSERT_TRUE(fresh);
        EXPECT_TRUE(fresh->bImportPrjFile(dir.file(L"m.rpt")));
        EXPECT_EQ(fresh->m_wSectionMask, c.mask);
        EXPECT_EQ(fresh->m_pGPSPoints->bExistPoint(L"M1") != FALSE, c.points);
        EXPECT_EQ(fresh->m_pGPSPoints->GetSize(FALSE) == 0, !c.points);
        EXPECT_EQ(fresh->m_strDescription.IsEmpty(), (c.mask & 1) == 0);
        EXPECT_EQ(fresh->m_pLines->GetSize(), (c.mask & 64) ? 2 : 0);
    }
    EXPECT_TRUE(kvtest::Messages().empty());
}

TEST_F(ProjectFile, OptionLabelMustBeInTheReadersLanguage) {
    const struct {
        int writer, reader;
        bool read;
    } cases[] = {{1, 1, true}, {1, 3, false}, {1, 2, false}, {3, 3, true}, {2, 2, true}, {3, 2, false}, {2, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.writer) + " -> " + std::to_string(c.reader));
        kvtest::TempDir dir;
        {
            LangScope lang(c.writer);
            auto doc = doctest::FilledJob(dir, L"a.rpb");
            ASSERT_TRUE(doc);
            ASSERT_TRUE(doc->bExportPrjFile(dir.file(L"l.rpt")));
        }
        LangScope lang(c.reader);
        auto fresh = jobtest::NewJob(dir.file(L"b.rpb"));
        ASSERT_TRUE(fresh);
        kvtest::ClearMessages();
        EXPECT_EQ(fresh->bImportPrjFile(dir.file(L"l.rpt")) != FALSE, c.read);
        EXPECT_TRUE(kvtest::Messages().empty()) << "a refused label shows no message";
        EXPECT_EQ(fresh->m_pGPSPoints->bExistPoint(L"M1") != FALSE, c.read);
    }
}

TEST_F(ProjectFile, NewerVersionIsRefusedWithItsMessage) {
    {
        auto doc = doctest::FilledJob(m_dir, L"a.rpb");
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->bExportPrjFile(m_dir.file(L"v.rpt")));
    }
    std::vector<std::string> lines = Lines(kvtest::ReadFileBytes(m_dir.native("v.rpt")));
    auto fresh = FreshJob(L"b.rpb");
    ASSERT_TRUE(fresh);
    const struct {
        int lang;
        const char* text;
        const char* caption;
    } cases[] = {{1, "Use the latest software,please", "Prompt"},
                 {3, "请用最新版本的软件导入", "提示"},
                 {2, "請用最新版本的軟体導入", "提示"}};
    for (const char* version : {"3013", "4000"}) {
        lines[4] = version;
        kvtest::WriteFileBytes(m_dir.native("newer.rpt"), Join(lines, lines.size()));
        for (const auto& c : cases) {
            LangScope lang(c.lang);
            kvtest::ClearMessages();
            EXPECT_FALSE(fresh->bImportPrjFile(m_dir.file(L"newer.rpt")));
            ASSERT_EQ(kvtest::Messages().size(), 1u);
            EXPECT_EQ(kvtest::Messages()[0].text.ToUtf8(), c.text);
            EXPECT_EQ(kvtest::Messages()[0].caption.ToUtf8(), c.caption);
            EXPECT_EQ(kvtest::Messages()[0].type & 0xF0, MB_ICONWARNING);
        }
    }
    EXPECT_EQ(fresh->m_pGPSPoints->GetSize(FALSE), 0) << "nothing of a refused file is read";
    EXPECT_EQ(fresh->m_nArchiveVersion, 3012);
    lines[4] = "3012";
    kvtest::WriteFileBytes(m_dir.native("same.rpt"), Join(lines, lines.size()));
    EXPECT_TRUE(fresh->bImportPrjFile(m_dir.file(L"same.rpt")));
}

// Cuts the file after every line: the import ends with FALSE until the last
// section's code is read and with TRUE from there on, never crashes, and the
// failing section shows its message; points and lines stay as they were
// before a failing section of their own. The label sets have the same lines,
// so the Chinese files are cut where the English one showed each message.
TEST_F(ProjectFile, FileCutAtEveryLine) {
    const struct {
        int lang;
        std::vector<std::string> messages;  // points and lines first
    } cases[] = {
        {1,
         {"Import points failure", "Import lines failure", "Import topo point failure",
          "Import observed control point failure", "Import rapid point failure", "Import continuous point failure",
          "Import rover option failure", "Import base option failure", "Import antenna failure",
          "Import coordinate system failure", "Import calibration point failure"}},
        {3,
         {"导入点参数失败", "导入直线参数失败", "导入地形点失败", "导入观测控制点失败", "导入快速点失败",
          "导入连续点失败", "导入流动站选项失败", "导入基准站选项失败", "导入天线参数失败", "导入坐标参数失败",
          "导入校正点参数失败"}},
        {2,
         {"導入點參數失敗", "導入直線參數失敗", "導入地形點失敗", "導入觀測控制點失敗", "導入快速點失敗",
          "導入連續點失敗", "導入流動站選項失敗", "導入基準站選項失敗", "導入天線參數失敗", "導入坐標參數失敗",
          "導入校正點參數失敗"}},
    };
    std::vector<size_t> firstCut(cases[0].messages.size(), 0);  // where each message showed first
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        LangScope lang(c.lang);
        kvtest::TempDir dir;
        {
            auto doc = doctest::FilledJob(dir, L"a.rpb", true);
            ASSERT_TRUE(doc);
            ASSERT_TRUE(doc->bExportPrjFile(dir.file(L"c.rpt")));
        }
        const std::vector<std::string> lines = Lines(kvtest::ReadFileBytes(dir.native("c.rpt")));
        ASSERT_EQ(lines[lines.size() - 2], "128");
        auto fresh = jobtest::NewJob(dir.file(L"b.rpb"));
        ASSERT_TRUE(fresh);
        std::vector<size_t> cuts;
        if (c.lang == 1) {
            for (size_t cut = 0; cut <= lines.size(); ++cut) cuts.push_back(cut);
        } else {
            cuts = firstCut;
        }
        std::set<std::string> seen;
        for (size_t cut : cuts) {
            kvtest::WriteFileBytes(dir.native("cut.rpt"), Join(lines, cut));
            const int points = fresh->m_pGPSPoints->GetSize(FALSE);
            const INT_PTR lineCount = fresh->m_pLines->GetSize();
            kvtest::ClearMessages();
            const BOOL ok = fresh->bImportPrjFile(dir.file(L"cut.rpt"));
            // TRUE once the road section's code, the last of the mask, is read.
            EXPECT_EQ(ok != FALSE, cut >= lines.size() - 1) << "cut after " << cut << " lines";
            ASSERT_LE(kvtest::Messages().size(), 1u);
            if (kvtest::Messages().empty()) continue;
            EXPECT_EQ(kvtest::Messages()[0].type & 0xF0, MB_ICONERROR);
            const std::string m = kvtest::Messages()[0].text.ToUtf8();
            seen.insert(m);
            if (m == c.messages[0]) {
                EXPECT_EQ(fresh->m_pGPSPoints->GetSize(FALSE), points) << "cut after " << cut;
            }
            if (m == c.messages[1]) {
                EXPECT_EQ(fresh->m_pLines->GetSize(), lineCount) << "cut after " << cut;
            }
            for (size_t i = 0; c.lang == 1 && i < c.messages.size(); ++i)
                if (m == c.messages[i] && firstCut[i] == 0) firstCut[i] = cut;
        }
        EXPECT_EQ(seen, std::set<std::string>(c.messages.begin(), c.messages.end()));
    }
}

namespace {

// Lines [from, to) of the section with this title: title, code, content and
// its empty line.
std::pair<int, int> SectionRange(const std::vector<std::string>& lines, const std::string& title) {
    const int from = Find(lines, title);
    int to = from + 1;
    while (to < static_cast<int>(lines.size()) && !(lines[to].size() > 2 && lines[to][0] == '[' &&
                                                    lines[to].back() == ']' && lines[to - 1].empty()))
        ++to;
    return {from, to};
}

std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& title) {
    auto [from, to] = SectionRange(lines, title);
    return std::vector<std::string>(lines.begin() + from, lines.begin() + to);
}

void Replace(std::vector<std::string>& lines, const std::string& label, const std::string& value) {
    const int at = Find(lines, label);
    if (at >= 0) lines[at + 1] = value;
}

}  // namespace

// Damaged files: a clear FALSE (with the section's message where the
// section reader fails), no crash or hang, and the job as it was: before, the
// sections read ahead of the failing one stayed (the file's coordinate
// system and description, its points when a later section failed).
TEST_F(ProjectFile, DamagedFilesFailCleanlyAndKeepTheJob) {
    {
        auto doc = doctest::FilledJob(m_dir, L"a.rpb", true);
        ASSERT_TRUE(doc);
        doc->m_wSectionMask = 1 + 16 + 32 + 64;
        ASSERT_TRUE(doc->bExportPrjFile(m_dir.file(L"good.rpt")));
    }
    const std::vector<std::string> good = Lines(kvtest::ReadFileBytes(m_dir.native("good.rpt")));
    const std::vector<std::string> frame(good.begin(), good.begin() + 7);
    const auto job = Section(good, "[Job parameter]"), datum = Section(good, "[Datum parameter]"),
               points = Section(good, "[Point array]"), lines = Section(good, "[Line array]");
    const auto cat = [&](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return Join(out, out.size());
    };
    std::string binary = "[Point array]\n32\n";
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) % 256);
    std::vector<std::string> billionPoints = points, billionLines = lines, longCode = frame;
    Replace(billionPoints, "Points NO.:", "1000000000");
    Replace(billionLines, "Line number:", "1000000000");
    std::vector<std::string> longText = job;
    Replace(longText, "Description:", std::string(100000, 'D'));
    std::vector<std::string> badCode = points;
    badCode[1] = std::string(100000, '9');
    std::vector<std::string> wordCode = points;
    wordCode[1] = "thirty-two";
    std::vector<std::string> allMask = frame;
    allMask[6] = "1023";

    const struct {
        const char* name;
        std::string file;
        bool result;
        const char* message;  // "" for none
        bool pointsRead, linesRead;
    } cases[] = {
        {"as written", cat({frame, job, datum, points, lines}), true, "", true, true},
        {"sections reordered", cat({frame, lines, points, job, datum}), true, "", true, true},
        {"points section twice", cat({frame, job, datum, points, points, lines}), false, "", false, false},
        {"mask never met", cat({allMask, job, datum, points, lines}), false, "", false, false},
        {"lines section missing", cat({frame, job, datum, points}), false, "", false, false},
        {"binary points section", cat({frame, job, datum}) + binary, false, "Import points failure", false, false},
        {"a billion points", cat({frame, job, datum, billionPoints, lines}), false, "Import points failure", false,
         false},
        {"a billion lines", cat({frame, job, datum, points, billionLines}), false, "Import lines failure", false,
         false},
        {"description of 100000 characters", cat({frame, longText, datum, points, lines}), true, "", true, true},
        {"code of 100000 digits", cat({frame, job, datum, badCode, lines}), false, "", false, false},
        {"code that is no number", cat({frame, job, datum, wordCode, lines}), false, "", false, false},
        {"frame only, cut in the mask", Join(frame, 6), false, "", false, false},
        {"empty file", "", false, "", false, false},
        {"binary file", binary, false, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir;
        auto fresh = jobtest::NewJob(dir.file(L"b.rpb"));
        ASSERT_TRUE(fresh);
        // What the job held before: one point and one line of its own.
        fresh->m_pGPSPoints->bAddOnePt(jobtest::GridPoint(L"OWN", 1.0, 2.0, 3.0), nullptr, TRUE);
        CLineArray own;
        own.m_strName = L"OWN-LINE";
        fresh->m_pLines->bAddOneLine(&own);
        const int pointsBefore = fresh->m_pGPSPoints->GetSize(FALSE);
        const CString systemBefore = fresh->m_pCurDatumNew->strName, classicBefore = fresh->m_Datum.strName;
        ASSERT_NE(classicBefore, CString(L"Site classic"));
        const int rowsBefore = g_JobDb.queryScalar("select count(*) from Table_GpsPtArray_Point_Array");
        kvtest::WriteFileBytes(dir.native("bad.rpt"), c.file);
        kvtest::ClearMessages();
        EXPECT_EQ(fresh->bImportPrjFile(dir.file(L"bad.rpt")) != FALSE, c.result);
        if (*c.message) {
            ASSERT_EQ(kvtest::Messages().size(), 1u);
            EXPECT_EQ(kvtest::Messages()[0].text.ToUtf8(), c.message);
        } else {
            EXPECT_TRUE(kvtest::Messages().empty());
        }
        EXPECT_EQ(fresh->m_pGPSPoints->bExistPoint(L"M1") != FALSE, c.pointsRead);
        if (!c.pointsRead) {
            EXPECT_EQ(fresh->m_pGPSPoints->GetSize(FALSE), pointsBefore);
        }
        EXPECT_TRUE(fresh->m_pGPSPoints->bExistPoint(L"OWN"));
        EXPECT_EQ(fresh->m_pLines->GetSize(), c.linesRead ? 3 : 1);
        EXPECT_TRUE(fresh->m_pLines->bExistLine(L"OWN-LINE"));
        if (!c.result) {
            EXPECT_TRUE(fresh->m_strDescription.IsEmpty());
            EXPECT_EQ(fresh->m_pCurDatumNew->strName, systemBefore);
            EXPECT_EQ(fresh->m_Datum.strName, classicBefore);
            EXPECT_EQ(g_JobDb.queryScalar("select count(*) from Table_GpsPtArray_Point_Array"), rowsBefore);
            EXPECT_FALSE(g_JobDb.isInTransaction());
        }
    }
    EXPECT_EQ(kvtest::Messages().size(), 0u);
}

TEST_F(ProjectFile, MissingInputAndUnwritableOutput) {
    auto doc = doctest::FilledJob(m_dir, L"a.rpb", true);
    ASSERT_TRUE(doc);
    kvtest::ClearMessages();
    EXPECT_FALSE(doc->bImportPrjFile(m_dir.file(L"none.rpt")));
    EXPECT_TRUE(kvtest::Messages().empty());
    EXPECT_FALSE(doc->bExportPrjFile(m_dir.file(L"missing/p")));
    kvtest::WriteFileBytes(m_dir.native("plain"), "x");
    EXPECT_FALSE(doc->bExportPrjFile(m_dir.file(L"plain/p")));
    // The final name: ".rpt" added unless the name has it in any letter case.
    EXPECT_TRUE(doc->bExportPrjFile(m_dir.file(L"p")));
    EXPECT_TRUE(doc->bExportPrjFile(m_dir.file(L"q.RPT")));
    EXPECT_EQ(kvtest::RunCommand("cd '" + m_dir.path() + "' && ls *.rpt *.RPT *.tmp* 2>/dev/null"), "p.rpt\nq.RPT\n");
}

// A job text typed over several lines would split the frame's lines and the
// reader would take the rest of the file for other items.
TEST_F(ProjectFile, JobTextsOverSeveralLinesKeepTheFrame) {
    {
        auto doc = doctest::FilledJob(m_dir, L"a.rpb", true);
        ASSERT_TRUE(doc);
        doc->m_strNotes = L"north fence\r\nsouth gate\nmarker 3";
        doc->SetTitle(L"two\nlines");
        ASSERT_TRUE(doc->bExportPrjFile(m_dir.file(L"t.rpt")));
    }
    const std::vector<std::string> lines = Lines(kvtest::ReadFileBytes(m_dir.native("t.rpt")));
    EXPECT_EQ(lines[0], "two lines");
    auto fresh = FreshJob(L"b.rpb");
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->bImportPrjFile(m_dir.file(L"t.rpt")));
    EXPECT_EQ(fresh->m_strNotes, CString(L"north fence  south gate marker 3"));
    EXPECT_EQ(fresh->m_strDescription, CString(L"Boundary survey, lot 7"));
    EXPECT_TRUE(fresh->m_pGPSPoints->bExistPoint(L"M1"));
}

// Stake points follow the frame, where a reader of the frame alone stops:
// they read back into a fresh job, a file cut inside them changes nothing,
// and a job without stake points writes the frame as before.
TEST_F(ProjectFile, StakePointsFollowTheFrame) {
    {
        auto doc = doctest::FilledJob(m_dir, L"a.rpb", true);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->bExportPrjFile(m_dir.file(L"plain.rpt")));
        for (const auto& [name, x] : {std::pair{L"SP1", 3500001.25}, std::pair{L"sp 2", 3500002.125}}) {
            CPointArray stake = jobtest::GridPoint(name, x, 500000.5, 7.75);
            stake.m_strCode = L"DESIGN";
            ASSERT_TRUE(doc->m_pStakePoints->bAddOneStakePt(&stake));
        }
        ASSERT_TRUE(doc->bExportPrjFile(m_dir.file(L"stakes.rpt")));
    }
    const std::string plain = kvtest::ReadFileBytes(m_dir.native("plain.rpt"));
    const std::string written = kvtest::ReadFileBytes(m_dir.native("stakes.rpt"));
    ASSERT_EQ(plain.substr(plain.size() - 18), "[Road array]\n128\n\n");
    ASSERT_EQ(written.substr(0, plain.size()), plain);
    const std::vector<std::string> lines = Lines(written.substr(plain.size()));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(Join(lines, 4), "[Stake point array]\n1024\nStake points NO.:\n2\n");

    auto fresh = FreshJob(L"fresh.rpb");
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(fresh->bImportPrjFile(m_dir.file(L"stakes.rpt")));
    ASSERT_EQ(fresh->m_pStakePoints->GetSize(), 2);
    const CPointArray* second = fresh->m_pStakePoints->pGetStakePt(L"sp 2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_strCode, CString(L"DESIGN"));
    XYH xyh = second->m_GPSPoint.XYHGet();
    EXPECT_EQ(xyh, XYH(3500002.125, 500000.5, 7.75));
    EXPECT_EQ(g_JobDb.queryScalar("select count(*) from Table_StakePoints"), 2);
    // Read again: the same names are replaced, not added.
    ASSERT_TRUE(fresh->bImportPrjFile(m_dir.file(L"stakes.rpt")));
    EXPECT_EQ(fresh->m_pStakePoints->GetSize(), 2);
    EXPECT_EQ(g_JobDb.queryScalar("select count(*) from Table_StakePoints"), 2);

    // Cut inside the stake points: the import fails with its message and
    // the job keeps what it had.
    const std::vector<std::string> all = Lines(written);
    kvtest::WriteFileBytes(m_dir.native("cut.rpt"), Join(all, all.size() - 6));
    auto other = FreshJob(L"other.rpb");
    ASSERT_TRUE(other);
    kvtest::ClearMessages();
    EXPECT_FALSE(other->bImportPrjFile(m_dir.file(L"cut.rpt")));
    ASSERT_EQ(kvtest::Messages().size(), 1u);
    EXPECT_EQ(kvtest::Messages()[0].text.ToUtf8(), "Import stake points failure");
    EXPECT_EQ(other->m_pStakePoints->GetSize(), 0);
    EXPECT_FALSE(other->m_pGPSPoints->bExistPoint(L"M1"));
    EXPECT_EQ(g_JobDb.queryScalar("select count(*) from Table_StakePoints"), 0);
    kvtest::ClearMessages();
}
