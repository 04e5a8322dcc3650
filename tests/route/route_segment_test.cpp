// The pile segment, mileage, segment guidance and the tip of the route window.
#include <gtest/gtest.h>

#include <cmath>

#include "common/temp_dir.h"
#include "job/job_fixture.h"
#include "kvrtk/route.h"
#include "route/route_fixture.h"
#include "kvrtk/platform/win/win.h"

namespace {

using routetest::WriteRouteFile;

// Degrees, minutes and seconds text of an angle in degrees, two decimals of
// seconds, worked out here independently of the library's angle texts.
std::wstring DmsText(double degrees) {
    // Rounds the whole angle to hundredths of a second first and only then splits it into degrees,
    // minutes and seconds; for 0.5 degrees totalSec is 1800.00, so d is 0, m is 30 and s is 0.00.
    const double totalSec = std::round(degrees * 3600.0 * 100.0) / 100.0;
    const int d = static_cast<int>(totalSec / 3600.0);
    const int m = static_cast<int>((totalSec - d * 3600.0) / 60.0);
    const double s = totalSec - d * 3600.0 - m * 60.0;
    wchar_t buf[64];
    // %5.2f pads the seconds to five characters, so 0.00 prints as " 0.00", and the guidance text
    // must carry the same padding to compare equal.
    std::swprintf(buf, 64, L"%d\u00B0%d'%5.2f\"", d, m, s);
    return buf;
}

// Each test gets a fresh job document, a route read from the shared fixture file, an empty message
// list and a beep counter in place of the program's beep sink.
class RouteSegment : public ::testing::Test {
protected:
    void SetUp() override {
        doc = jobtest::NewJob(dir.file(L"job.rpb"));
        ASSERT_TRUE(doc);
        route = std::make_unique<CDaoHengGraph>(doc.get());
        // The route is read before the messages are cleared, so anything reported while reading
        // does not count against a test.
        route->vReadDHPTArray(WriteRouteFile(dir), 0);
        kvtest::ClearMessages();
        beeps = 0;
        // The lambda captures this, so TearDown must put the previous sink back before the fixture
        // is destroyed.
        oldBeep = kvSetBeepSink([this](UINT) { ++beeps; });
    }
    void TearDown() override { kvSetBeepSink(oldBeep); }

    kvtest::TempDir dir;
    std::unique_ptr<CRTKDoc> doc;
    std::unique_ptr<CDaoHengGraph> route;
    int beeps = 0;
    KvBeepSink oldBeep;
};

// Mileage is the slope distance summed pile by pile: J1 to J2 is sqrt(3² + 4²) = 5 and J2 to J3
// rises 12, giving 17. This lookup takes the lower-case j2, which bSetZhuang refuses.
TEST(RouteMileage, SlopeDistanceAlongThePiles) {
    kvtest::TempDir dir;
    kvtest::ClearMessages();
    CDaoHengGraph route;
    route.vReadDHPTArray(WriteRouteFile(dir, "0,0,0,J1\n3,4,0,J2\n3,4,12,J3\n"), 0);
    EXPECT_DOUBLE_EQ(route.fCalCurMileageBase(L"J1"), 0.0);
    EXPECT_DOUBLE_EQ(route.fCalCurMileageBase(L"j2"), 5.0);
    EXPECT_DOUBLE_EQ(route.fCalCurMileageBase(L"J3"), 17.0);
    EXPECT_TRUE(kvtest::Messages().empty());
    // An unknown pile is reported and gives the whole length.
    EXPECT_DOUBLE_EQ(route.fCalCurMileageBase(L"J9"), 17.0);
    ASSERT_EQ(kvtest::Messages().size(), 1u);
    EXPECT_EQ(kvtest::Messages()[0].text, CString(L"当前桩名J9有误,请核实..."));
    // With this route the current mileage equals the argument it is given.
    EXPECT_DOUBLE_EQ(route.fGetCurrentMileage(2.5), 2.5);
}

// With no back pile named in the job, vGetZhuang takes the last two piles of the fixture route, J3
// and J4, and the loaded flag reads false afterwards.
TEST_F(RouteSegment, AutomaticSegmentEndsAtTheLastTwoPiles) {
    route->vGetZhuang();
    ASSERT_TRUE(route->pGetBackZhuang());
    EXPECT_EQ(route->pGetBackZhuang()->strName, CString(L"J3"));
    EXPECT_EQ(route->pGetForwardZhuang()->strName, CString(L"J4"));
    EXPECT_EQ(route->pGetLastZhuang()->strName, CString(L"J4"));
    EXPECT_FALSE(route->byGetLoaded());
    // Consumed: a second call changes nothing.
    route->bSetZhuang(L"J1", L"J2");
    // This second vGetZhuang must not replace the segment that bSetZhuang has just chosen.
    route->vGetZhuang();
    EXPECT_EQ(route->pGetBackZhuang()->strName, CString(L"J1"));
}

// A back pile name already in the job stops vGetZhuang from choosing a segment; bSetZhuang then
// sets both ends and writes the forward name back into the job.
TEST_F(RouteSegment, NamedSegmentInTheDocument) {
    doc->m_strBackPile = L"J2";
    route->vGetZhuang();  // a named segment is left to bSetZhuang
    EXPECT_EQ(route->pGetBackZhuang(), nullptr);

    EXPECT_TRUE(route->bSetZhuang(L"J2", L"J3"));
    EXPECT_EQ(route->pGetBackZhuang()->strName, CString(L"J2"));
    EXPECT_EQ(route->pGetForwardZhuang()->strName, CString(L"J3"));
    EXPECT_EQ(doc->m_strForwardPile, CString(L"J3"));

    // Not a pile (a feature, a wrong case, nothing): no change at all.
    const wchar_t* bad[][2] = {{L"J2", L"J02-z1"}, {L"j2", L"J3"}, {L"J2", L"J9"}, {L"", L""}};
    // Each rejected pair is followed by checks on both the route and the job, so a refused call
    // must write neither end, not even the back pile when only the forward name is wrong.
    for (auto& names : bad) {
        EXPECT_FALSE(route->bSetZhuang(names[0], names[1]));
        EXPECT_EQ(route->pGetBackZhuang()->strName, CString(L"J2"));
        EXPECT_EQ(route->pGetForwardZhuang()->strName, CString(L"J3"));
        EXPECT_EQ(doc->m_strBackPile, CString(L"J2"));
        EXPECT_EQ(doc->m_strForwardPile, CString(L"J3"));
    }
}

TEST_F(RouteSegment, ProvisionalForwardPileAndAdvance) {
    // The piles are held in file order, J1 to J4 for the fixture route.
    const auto& piles = route->GetZhuangArray();
    // The trace below shows a second argument of 1 moving the last pile along, while 0 sets a
    // forward pile and leaves the last one where it was.
    route->vSetZhuang(piles[0], 1);  // J1 J1 J1
    route->vSetZhuang(piles[1], 1);  // back J1, forward = last = J2
    route->vSetZhuang(piles[2], 0);  // provisional: back = last (J2), forward J3, last stays J2
    EXPECT_EQ(route->pGetBackZhuang()->strName, CString(L"J2"));
    EXPECT_EQ(route->pGetForwardZhuang()->strName, CString(L"J3"));
    EXPECT_EQ(route->pGetLastZhuang()->strName, CString(L"J2"));
    route->vSetZhuang(piles[3], 1);  // forward was not reached: back stays
    EXPECT_EQ(route->pGetBackZhuang()->strName, CString(L"J2"));
    EXPECT_EQ(route->pGetForwardZhuang()->strName, CString(L"J4"));
    EXPECT_EQ(route->pGetLastZhuang()->strName, CString(L"J4"));
}

TEST_F(RouteSegment, GuidanceBeforeOnAndBeyondTheSegment) {
    ASSERT_TRUE(route->bSetZhuang(L"J2", L"J3"));
    // The fixture route has J1 at (1000, 2000, 50) and J2 at (1100, 2000, 52), so the base is
    // sqrt(100² + 2²), about 100.020 m.
    const double base = std::sqrt(100.0 * 100.0 + 2.0 * 2.0);  // J1 -> J2 slope distance
    // Segment J2 (1100, 2000) -> J3 (1160, 2080): unit direction (0.6, 0.8),
    // left normal (0.8, -0.6).
    struct Case {
        const char* what;
        double along, left;
        const wchar_t* side;
    };
    const Case cases[] = {
        {"before the back pile, on the line", -10, 0, L"右偏"},
        {"on the segment, left", 50, 3, L"左偏"},
        {"on the segment, right", 30, -2, L"右偏"},
        {"beyond the forward pile, right", 120, -4, L"右偏"},
        {"beyond the forward pile, left", 130, 6, L"左偏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // along is metres from J2 towards J3 and left is metres to the left of that line, so along
        // 50, left 3 gives (1100 + 30 + 2.4, 2000 + 40 - 1.8) = (1132.4, 2038.2).
        const double x = 1100 + c.along * 0.6 + c.left * 0.8;
        const double y = 2000 + c.along * 0.8 - c.left * 0.6;
        route->SetCurPos(x, y, 50);
        // State -1 adds the not-fixed message, which ends every expected text below.
        route->vSetState(-1);
        const stDHGuidance g = route->Guidance();
        ASSERT_TRUE(g.bSegment);
        // The distance to the line stays the perpendicular offset even off either end of the
        // segment, and dAlong runs negative before the back pile.
        EXPECT_NEAR(g.dToLine, std::fabs(c.left), 1e-9);
        EXPECT_NEAR(g.dAlong, c.along, 1e-9);
        EXPECT_NEAR(g.dMileage, base + c.along, 1e-9);
        EXPECT_NEAR(g.dToBack, std::hypot(x - 1100, y - 2000), 1e-9);
        EXPECT_NEAR(g.dToForward, std::hypot(x - 1160, y - 2080), 1e-9);
        // The angle is unsigned, between the segment direction and the line from J2 to the
        // position; 10 m behind J2 on the line gives atan2(0, -10), i.e. 180 degrees, shown with
        // the side word 右偏.
        const double deg = std::fabs(std::atan2(c.left, c.along)) * 180 / M_PI;
        wchar_t expect[512];
        // Five lines end in CR LF with each length to three decimals, and the state message
        // follows with no line break of its own.
        std::swprintf(expect, 512,
                      L"距电力线 = %.3f\r\n距拐角桩 = %.3f\r\n距最后桩 = %.3f\r\n角度 = %ls%ls\r\n里程 = %.3f\r\n"
                      L"当前点不固定，请稍后测量...",
                      std::fabs(c.left), std::hypot(x - 1100, y - 2000), std::hypot(x - 1160, y - 2080), c.side,
                      DmsText(deg).c_str(), base + c.along);
        EXPECT_EQ(g.strText, CString(expect));
    }
    EXPECT_EQ(beeps, 1);  // only the point on the line
}

// The position lies 0.01 m beside the J1 to J2 line; each state value picks its own message and
// colour, and every Guidance call inside the tolerance beeps once, three in all.
TEST_F(RouteSegment, StateMessagesAndColours) {
    ASSERT_TRUE(route->bSetZhuang(L"J1", L"J2"));
    route->SetCurPos(1050, 2000.01, 50);
    struct Case {
        int state;
        const wchar_t* text;
        COLORREF colour;
    };
    const Case cases[] = {{-1, L"当前点不固定，请稍后测量...", RGB(0, 128, 0)},
                          {0, L"当前点不在所列桩段上，请确认...", RGB(255, 0, 0)},
                          {2, L"换桩成功！", RGB(0, 0, 255)}};
    for (const Case& c : cases) {
        route->vSetState(c.state);
        const stDHGuidance g = route->Guidance();
        EXPECT_EQ(g.strState, CString(c.text));
        EXPECT_EQ(g.crState, c.colour);
        EXPECT_TRUE(g.bBeep);  // 0.01 m from the line, tolerance 0.02
    }
    EXPECT_EQ(beeps, 3);
    // A tolerance below the 0.01 m offset stops the beep.
    doc->m_pStakeDLOption->m_dTolerance = 0.005;
    EXPECT_FALSE(route->Guidance().bBeep);
}

// Without a segment the text is the two warning lines in red; the current position option puts x,
// y and h first, each to three decimals.
TEST_F(RouteSegment, TextBlockFollowsTheOptions) {
    route->SetCurPos(1050.5, 1999.25, 49.125);
    // Without a segment.
    stDHGuidance g = route->Guidance();
    EXPECT_FALSE(g.bSegment);
    EXPECT_EQ(g.strText, CString(L"尚未选择桩段...\r\n当前点不在所列桩段上,请核实..."));
    EXPECT_EQ(g.crState, RGB(255, 0, 0));
    doc->m_pStakeDLOption->vSetDisCurPos(TRUE);
    g = route->Guidance();
    EXPECT_EQ(g.strText, CString(L"x = 1050.500\r\ny = 1999.250\r\nh = 49.125\r\n"
                                 L"尚未选择桩段...\r\n当前点不在所列桩段上,请核实..."));
    ASSERT_TRUE(route->bSetZhuang(L"J1", L"J2"));
    // With a segment chosen and this option off, the redrawn text keeps only the coordinate lines;
    // GetLastGuidance holds the guidance of that redraw.
    doc->m_pStakeDLOption->vSetDisCurPos1(FALSE);
    route->Redraw(TRUE);
    EXPECT_EQ(route->GetLastGuidance().strText, CString(L"x = 1050.500\r\ny = 1999.250\r\nh = 49.125\r\n"));
}

// The base is the slope distance from J1 to the back pile: for J3 it is J1 to J2 plus J2 to J3,
// whose height step is 2.5 m. Guidance runs before the base is read.
TEST_F(RouteSegment, MileageBaseFollowsTheBackPile) {
    ASSERT_TRUE(route->bSetZhuang(L"J3", L"J4"));
    route->SetCurPos(1200, 2080, 50);
    const double j1j2 = std::sqrt(100.0 * 100 + 2.0 * 2);
    const double j2j3 = std::sqrt(60.0 * 60 + 80.0 * 80 + 2.5 * 2.5);
    route->Guidance();
    EXPECT_NEAR(route->dGetMileageBase(), j1j2 + j2j3, 1e-9);
    ASSERT_TRUE(route->bSetZhuang(L"J1", L"J2"));
    // Back pile J1 makes the base 0, and (1200, 2080) projects 200 m along from J1, past J2.
    EXPECT_NEAR(route->Guidance().dMileage, 200.0, 1e-9);  // 200 m along J1 -> J2
}

// A tip is found for the nearest route point within 10 m that is also close on screen; these cases
// put that pixel limit between 9.5 pixels (found) and 11.2 pixels (not found). The first case is
// about 2.24 m, 4.5 pixels, away.
TEST_F(RouteSegment, TipOfTheNearestRoutePoint) {
    struct Case {
        double x, y, metresPerPixel, viewAzimuth;
        const wchar_t* tip;  // null: no tip
    };
    const Case cases[] = {
        {1102, 2001, 0.5, 0, L"J2\r\nx = 1100.000\r\ny = 2000.000\r\nh = 52.000"},
        {1106, 2000, 0.5, 0, nullptr},       // 12 pixels up
        {1096, 2007.6, 0.5, 0, nullptr},     // J01-009t2 is 11.2 pixels across
        {1109.5, 2000, 1.0, 0, L"J2\r\nx = 1100.000\r\ny = 2000.000\r\nh = 52.000"},
        {1300, 2200, 100.0, 0, nullptr},     // farther than 10 m
        {1000, 2007, 1.0, M_PI / 2, L"J1\r\nx = 1000.000\r\ny = 2000.000\r\nh = 50.000"},
        {1000, 2007, 0.5, M_PI / 2, nullptr},  // 14 pixels up on a view turned east
    };
    for (const Case& c : cases) {
        CString text;
        const BOOL found = route->bGetTipText(c.x, c.y, c.metresPerPixel, c.viewAzimuth, text);
        EXPECT_EQ(found, c.tip ? TRUE : FALSE) << c.x << "," << c.y;
        if (c.tip) EXPECT_EQ(text, CString(c.tip));
    }
}

// J1 and J2 at one place give no direction: the distance to the line falls back to the distance to
// the pile, 5 m from (8, 9), and angle and mileage stay 0.
TEST(RouteGuidance, PilesAtOnePlaceGiveNumbers) {
    kvtest::TempDir dir;
    const KvBeepSink old = kvSetBeepSink([](UINT) {});
    CDaoHengGraph route;
    route.vReadDHPTArray(WriteRouteFile(dir, "5,5,5,J1\n5,5,5,J2\n"), 0);
    ASSERT_TRUE(route.bSetZhuang(L"J1", L"J2"));
    for (const XYH& at : {XYH(5, 5, 5), XYH(8, 9, 5)}) {
        route.SetCurPos(at.x, at.y, at.h);
        const stDHGuidance g = route.Guidance();
        EXPECT_TRUE(g.bSegment);
        EXPECT_DOUBLE_EQ(g.dToLine, std::hypot(at.x - 5, at.y - 5));  // the distance to the pile
        EXPECT_EQ(g.dAngle, 0.0);
        EXPECT_EQ(g.dMileage, 0.0);
    }
    kvSetBeepSink(old);
}

// Each expected fourth corner equals P1 + P3 - P2, for example (2, 3) + (1, 10) - (5, 7) = (-2,
// 6); in the third case P1 to P2 has no change in x.
TEST(RouteHouse, FourthCorner) {
    struct Case {
        XYH p1, p2, p3;
        double x4, y4;
    };
    const Case cases[] = {
        {XYH(0, 0, 0), XYH(10, 0, 0), XYH(10, 5, 0), 0, 5},
        {XYH(2, 3, 0), XYH(5, 7, 0), XYH(1, 10, 0), -2, 6},
        {XYH(4, 1, 0), XYH(4, 9, 0), XYH(7, 9, 0), 7, 1},  // P1, P2 share x
    };
    for (const Case& c : cases) {
        double x4 = 0, y4 = 0;
        CDaoHengGraph::vCalRect4thPnt(c.p1, c.p2, c.p3, x4, y4);
        EXPECT_DOUBLE_EQ(x4, c.x4);
        EXPECT_DOUBLE_EQ(y4, c.y4);
    }
}

// vSetVal with a flag of 0 stores a value; copying and assignment give the copy a value of its own
// that outlives changes to the source and its reset. A flag of 2 keeps the value and sets m_byLast
// back to 0.
TEST(RouteCrossingRecords, DefaultsSettersAndCopies) {
    CStakeDHHouse house;
    EXPECT_EQ(house.m_byFlag, 1);
    EXPECT_EQ(house.m_pValue, nullptr);
    EXPECT_EQ(house.m_nA, 5);
    house.vSetVal(0, 42, 7, 9);
    ASSERT_TRUE(house.m_pValue);
    EXPECT_EQ(*house.m_pValue, 42);
    CStakeDHHouse copy(house);
    *house.m_pValue = 1;
    EXPECT_EQ(*copy.m_pValue, 42);  // a value of its own
    EXPECT_EQ(copy.m_nA, 7);
    EXPECT_EQ(copy.m_nB, 9);
    CStakeDHHouse other;
    other = copy;
    copy.m_pValue.reset();
    EXPECT_EQ(*other.m_pValue, 42);
    other.m_byLast = 3;
    other.vSetVal(2, 5, 1, 1);
    EXPECT_EQ(*other.m_pValue, 42);  // kept: only flag 0 makes a value
    EXPECT_EQ(other.m_byLast, 0);

    CStakeDHPower power;
    EXPECT_EQ(power.m_byA, 0);
    EXPECT_EQ(power.m_byB, 8);
    CStakeDHGL gl;
    EXPECT_EQ(gl.m_by[0], 1);
    EXPECT_EQ(gl.m_by[1], 3);
    // The three arguments land in bytes 0, 1 and 3, and byte 2 reads 0.
    gl.vSetVal(4, 5, 6);
    const BYTE expect[4] = {4, 5, 0, 6};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gl.m_by[i], expect[i]);
}

}  // namespace
