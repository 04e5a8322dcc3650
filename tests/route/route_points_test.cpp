// Route points from a route file and from the job's points: piles, texts,
// repeated names, feature numbering and bad lines.
#include <gtest/gtest.h>

#include <cmath>

#include "common/temp_dir.h"
#include "job/job_fixture.h"
#include "kvrtk/route.h"
#include "route/route_fixture.h"

namespace {

using routetest::Route;
using routetest::WriteRouteFile;

// Keeps the reading order, so comparisons check order as well as content.
std::vector<CString> Names(const std::vector<XYHPT>& points) {
    std::vector<CString> names;
    for (const XYHPT& p : points) names.push_back(p.strName);
    return names;
}

const std::vector<CString> kPiles = {L"J1", L"J2", L"J3", L"J4"};

TEST(RouteFile, ReadsEveryPointOnceAndReportsTheRepeatedName) {
    kvtest::TempDir dir;
    kvtest::ClearMessages();
    CDaoHengGraph route;
    route.vReadDHPTArray(WriteRouteFile(dir), 0);
    ASSERT_TRUE(route.bLastReadOk());
    // The repeated "j01-004" is dropped because the name check ignores case. One prompt is raised,
    // with its caption.
    EXPECT_EQ(route.GetDHPtArray().size(), Route().size() - 1);
    EXPECT_EQ(Names(route.GetZhuangArray()), kPiles);
    ASSERT_EQ(kvtest::Messages().size(), 1u);
    EXPECT_EQ(kvtest::Messages()[0].text, CString(L"j01-004点名重复,请核实..."));
    EXPECT_EQ(kvtest::Messages()[0].caption, CString(L"提示"));
    EXPECT_TRUE(route.byGetLoaded());
    // Coordinates arrive unchanged, in reading order.
    const XYHPT& j3 = route.GetZhuangArray()[2];
    EXPECT_EQ(j3.x, 1160.0);
    EXPECT_EQ(j3.y, 2080.0);
    EXPECT_EQ(j3.h, 49.5);
    EXPECT_EQ(route.GetDHPtArray()[1].strName, CString(L"J01-001v3512"));
}

TEST(RouteFile, NotesJoinTheConstructionBaseAndTheNote) {
    kvtest::TempDir dir;
    CDaoHengGraph route;
    route.vReadDHPTArray(WriteRouteFile(dir), 0);
    const auto& notes = route.GetNotes();
    const auto& remarks = route.GetRemarks();
    // Remarks and notes run parallel to the points, one entry per point.
    ASSERT_EQ(notes.size(), route.GetDHPtArray().size());
    ASSERT_EQ(remarks.size(), route.GetDHPtArray().size());
    struct Case {
        size_t index;
        const wchar_t* remark;
        const wchar_t* note;
    };
    // J2 is at fixture index 16. J3 is at 27 in the fixture but 26 here, because the dropped
    // duplicate came before it.
    const size_t j2 = 16, j3 = 26;
    const Case cases[] = {
        {0, L"起点", L"施工基面0.5，耐张塔"},  // base and note
        {j2, L"直线塔", L"跨河"},               // note only
        {j3, L"转角塔", L"施工基面1.2"},        // base only
        {1, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(remarks[c.index], CString(c.remark));
        EXPECT_EQ(notes[c.index], CString(c.note));
    }
    EXPECT_EQ(route.GetDHPtArray()[j2].strName, CString(L"J2"));
    EXPECT_EQ(route.GetDHPtArray()[j3].strName, CString(L"J3"));
}

TEST(RouteFile, KeepAddsToTheRouteAndKeepsTextsAligned) {
    kvtest::TempDir dir;
    CDaoHengGraph route;
    route.vReadDHPTArray(WriteRouteFile(dir, "0,0,0,J1,,a,\n3,4,0,J2\n", "a.txt"), 0);
    kvtest::ClearMessages();
    // Mode 1 adds to the route. The repeated J2 is skipped with one message, J3 is added, and its
    // remark "c" lands at index 2, so the texts stay aligned.
    route.vReadDHPTArray(WriteRouteFile(dir, "3,4,12,J3,,c,\n3,4,0,J2\n", "b.txt"), 1);
    EXPECT_EQ(Names(route.GetDHPtArray()), (std::vector<CString>{L"J1", L"J2", L"J3"}));
    EXPECT_EQ(Names(route.GetZhuangArray()), (std::vector<CString>{L"J1", L"J2", L"J3"}));
    ASSERT_EQ(route.GetRemarks().size(), 3u);
    EXPECT_EQ(route.GetRemarks()[2], CString(L"c"));
    EXPECT_EQ(kvtest::Messages().size(), 1u);  // J2 again
    // Without keep the route starts again.
    route.vReadDHPTArray(WriteRouteFile(dir, "3,4,12,J3\n", "c.txt"), 0);
    EXPECT_EQ(Names(route.GetDHPtArray()), (std::vector<CString>{L"J3"}));
}

TEST(RouteFile, MissingFileChangesNothing) {
    kvtest::TempDir dir;
    CDaoHengGraph route;
    route.vReadDHPTArray(WriteRouteFile(dir), 0);
    const size_t before = route.GetDHPtArray().size();
    // A missing file sets bLastReadOk to false and leaves the loaded route as it was.
    route.vReadDHPTArray(dir.file(L"none.txt"), 0);
    EXPECT_FALSE(route.bLastReadOk());
    EXPECT_EQ(route.GetDHPtArray().size(), before);
    EXPECT_EQ(route.GetZhuangArray().size(), 4u);
}

TEST(RouteFile, BadLinesAreSkippedAndReportedTogether) {
    kvtest::TempDir dir;
    kvtest::ClearMessages();
    // Line numbers are 1-based and count the empty line, which is neither skipped nor reported.
    // Lines with non-finite values ("nan", "1e400"), the over-long number and the binary bytes are
    // rejected, and "  J2  " is trimmed.
    std::string text = "0,0,0,J1\n"
                       "1,2\n"                    // 2: no height, no name
                       "1,2,3\n"                  // 3: no name
                       "x,2,3,A\n"                // 4: x not a number
                       "1,2,nan,B\n"              // 5: height not finite
                       "\n"                       // empty: ignored
                       "1e400,2,3,C\n"            // 7: out of range
                       "5,5,5,  J2  \n";          // name trimmed
    text += std::string(100000, '7') + ",1,1,LONG\n";  // 9: far too long
    const char binary[] = {'\x01', '\xff', '\xfe', ',', '\x00', ',', '9', ',', 'x', '\n'};
    text += std::string(binary, sizeof binary);  // 10: binary
    CDaoHengGraph route;
    route.vReadDHPTArray(WriteRouteFile(dir, text), 0);
    EXPECT_EQ(Names(route.GetDHPtArray()), (std::vector<CString>{L"J1", L"J2"}));
    ASSERT_EQ(kvtest::Messages().size(), 1u);
    // All skipped lines go into one message that gives their count and their numbers.
    EXPECT_EQ(kvtest::Messages()[0].text, CString(L"7行格式有误已跳过(第2,3,4,5,7,9,10行),请核实..."));
    for (const XYHPT& p : route.GetDHPtArray()) EXPECT_TRUE(std::isfinite(p.x + p.y + p.h));
}

TEST(RouteFile, SinglePileAndPilesAtOnePlace) {
    kvtest::TempDir dir;
    CDaoHengGraph route;
    route.vReadDHPTArray(WriteRouteFile(dir, "5,5,5,J1\n"), 0);
    EXPECT_EQ(route.GetZhuangArray().size(), 1u);
    EXPECT_EQ(route.fCalCurMileageBase(L"J1"), 0.0);
    // Piles at one place give J2 a mileage of 0.
    route.vReadDHPTArray(WriteRouteFile(dir, "5,5,5,J1\n5,5,5,J2\n5,5,5,J2-001\n"), 0);
    EXPECT_EQ(route.fCalCurMileageBase(L"J2"), 0.0);
}

TEST(RouteNames, PileRule) {
    struct Case {
        const wchar_t* name;
        BOOL pile;
    };
    // The cases pin the rule: a J in either case followed by at most three characters. Letters
    // ("J1A", "Jz"), four digits ("J0001"), an empty name and a leading digit are rejected, while
    // "J" alone and "J-1" pass.
    const Case cases[] = {{L"J1", TRUE},   {L"j12", TRUE},  {L"J001", TRUE}, {L"J", TRUE},
                          {L"J1A", FALSE}, {L"Z1", FALSE},  {L"J0001", FALSE}, {L"", FALSE},
                          {L"J-1", TRUE},  {L"Jz", FALSE},  {L"1J", FALSE}};
    for (const Case& c : cases) EXPECT_EQ(CDaoHengGraph::IsStake(c.name), c.pile) << CString(c.name).ToUtf8();
}

TEST(RouteNames, LastPileNumberAndNextFeatureNumbers) {
    kvtest::TempDir dir;
    CDaoHengGraph route;
    // -1 when nothing has been read.
    EXPECT_EQ(route.nGetStakeNO(), -1);
    route.vReadDHPTArray(WriteRouteFile(dir, "0,0,0,J1\n1,0,0,J2\n2,0,0,J15\n"), 0);
    EXPECT_EQ(route.nGetStakeNO(), 15);

    route.vReadDHPTArray(WriteRouteFile(dir,
                                        "0,0,0,J04\n1,0,0,J04-001f1\n2,0,0,J04-003h8\n3,0,0,J05-z7\n"
                                        "4,0,0,J04_2-002k1\n5,0,0,J05-009p1\n"),
                         0);
    // Seeded with -5 so the test shows that vGetNO writes both outputs.
    int nZ = -5, nSeq = -5;
    route.vGetNO(L"J04", nZ, nSeq);
    // nZ is one more than the highest "-z" number in the whole route: z7 under J05 gives 8 for any
    // pile. nSeq is one more than the highest feature number under the asked pile: 003 gives 4,
    // and J05's 009 does not count.
    EXPECT_EQ(nZ, 8);
    EXPECT_EQ(nSeq, 4);
    route.vGetNO(L"J09", nZ, nSeq);
    EXPECT_EQ(nZ, 8);
    // A pile with no features starts its numbering at 1.
    EXPECT_EQ(nSeq, 1);
}

TEST(RouteNames, ExistIgnoresCase) {
    kvtest::TempDir dir;
    CDaoHengGraph route;
    route.vReadDHPTArray(WriteRouteFile(dir), 0);
    // The match covers the whole name and ignores case.
    EXPECT_TRUE(route.bExistPnt(L"j01-001V3512"));
    EXPECT_TRUE(route.bExistPnt(L"J4"));
    EXPECT_FALSE(route.bExistPnt(L"J5"));
}

TEST(RouteLibrary, PowerAndDaoHengPointsOfEveryGroup) {
    kvtest::TempDir dir;
    auto doc = jobtest::NewJob(dir.file(L"job.rpb"));
    ASSERT_TRUE(doc);
    CGPSPoints& points = *doc->m_pGPSPoints;
    int n = 0;
    for (const routetest::RoutePoint& p : Route()) {
        const CString name = CString::FromUtf8(p.name);
        // Every third point is coded "daoheng" and the rest "Power". J5 below uses "POWER" and has
        // a station reference, while the TOPO point T1 must stay out.
        const wchar_t* code = (n++ % 3 == 0) ? L"daoheng" : L"Power";
        ASSERT_TRUE(points.bAddOnePt(jobtest::GridPoint(name, p.x, p.y, p.h, code), nullptr, TRUE));
    }
    ASSERT_TRUE(points.bAddOnePt(jobtest::GridPoint(L"T1", 0, 0, 0, L"TOPO"), nullptr, TRUE));
    CRefPt station = jobtest::Station(L"B2", 30, 117, 20);
    ASSERT_TRUE(points.bAddOnePt(jobtest::GridPoint(L"J5", 1300, 2080, 51, L"POWER"), &station, TRUE));

    CDaoHengGraph route(doc.get());
    route.vReadDHPTArray(&points);
    // The library keeps every point, the repeated name included; the other group follows.
    EXPECT_EQ(route.GetDHPtArray().size(), Route().size() + 1);
    EXPECT_EQ(Names(route.GetZhuangArray()), (std::vector<CString>{L"J1", L"J2", L"J3", L"J4", L"J5"}));
    EXPECT_NEAR(route.GetZhuangArray()[2].x, 1160.0, 1e-9);
    EXPECT_NEAR(route.GetZhuangArray()[2].y, 2080.0, 1e-9);
    EXPECT_TRUE(route.byGetLoaded());
    // A null point set empties the route.
    route.vReadDHPTArray(static_cast<CGPSPoints*>(nullptr));
    EXPECT_TRUE(route.GetDHPtArray().empty());
}

}  // namespace
