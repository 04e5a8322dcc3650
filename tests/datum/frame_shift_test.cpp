// The datum shift from the receiver's frame: PROJ's operation inside the
// conversion chain, run at the observation's epoch, both ways; a missing
// grid named instead of a silent fallback; GPS time as a decimal year.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kvrtk/platform/datum/kvdatum.h"

namespace {

// A Helmert shift of 1 m a year along X from 2000 on, between geographic
// systems (latitude first, degrees) on GRS 80: what PROJ writes for an
// ITRF-to-plate transformation, reduced to one rate.
const char* const kDrift =
    "+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg +xy_out=rad "
    "+step +proj=cart +ellps=GRS80 +step +proj=helmert +x=0 +y=0 +z=0 +dx=1 +t_epoch=2000 "
    "+convention=position_vector +step +inv +proj=cart +ellps=GRS80 +step +proj=unitconvert +xy_in=rad "
    "+xy_out=deg +step +proj=axisswap +order=2,1";

struct Installed {
    explicit Installed(CDatumNew& s) : previous(pSetNewDatum(&s)) {}
    ~Installed() { pSetNewDatum(previous); }
    CDatumNew* previous;
};

// The point on the equator at Greenwich, Earth-centred on the frame, through
// the installed system's datum step at the given epoch.
XYZ Shifted(double year) {
    const double old = SetObservationEpoch(year);
    CConvert wgs;
    XYZ v;
    wgs.BLHtoXYZ(0, 0, 0, &v.X, &v.Y, &v.Z);
    const BOOL ok = v.bConvert();
    SetObservationEpoch(old);
    return ok ? v : XYZ(NAN, NAN, NAN);
}

}  // namespace

TEST(FrameShift, TimeDependentOperationRunsAtTheObservationsEpoch) {
    CDatumNew system;
    system.dA = 6378137.0;
    system.dF = 298.257222101;  // GRS 80
    system.Frame.strOperation = kDrift;
    system.Frame.dEpoch = 2010;
    system.vSetSevenPar(2, 1, 2, 3, 0.1, 0.2, 0.3, 0.4);  // for other programs only: never used here
    Installed installed(system);

    const XYZ at2000 = Shifted(2000), at2010 = Shifted(2010), atFrame = Shifted(0);
    EXPECT_NEAR(at2000.X, 6378137.0, 1e-6);
    EXPECT_NEAR(at2010.X - at2000.X, 10.0, 1e-6);
    EXPECT_NEAR(at2010.Y, 0, 1e-6);
    EXPECT_NEAR(at2010.Z, 0, 1e-6);
    EXPECT_EQ(atFrame.X, at2010.X);  // no epoch of its own: the frame's
    EXPECT_EQ(dGetObservationEpoch(), 0);

    // And back, at the same epoch, to the point it came from.
    const double old = SetObservationEpoch(2010);
    XYZ back = at2010;
    ASSERT_TRUE(back.InConvert());
    SetObservationEpoch(old);
    EXPECT_NEAR(back.X, 6378137.0, 1e-6);
    EXPECT_NEAR(back.Y, 0, 1e-6);

    // A system given by value converts through its own operation too.
    XYZ byValue;
    CConvert wgs;
    wgs.BLHtoXYZ(0, 0, 0, &byValue.X, &byValue.Y, &byValue.Z);
    ASSERT_TRUE(byValue.bConvert(system));
    EXPECT_EQ(byValue.X, at2010.X);
}

// A grid that PROJ cannot find: the conversion fails (and counts as failed),
// and the grid is named.
TEST(FrameShift, MissingGridFailsAndIsNamed) {
    CDatumNew system;
    system.Frame.strOperation = "+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert "
                                "+xy_in=deg +xy_out=rad +step +inv +proj=hgridshift +grids=kv_no_such_grid.tif "
                                "+step +proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1";
    system.Frame.strGrids = "egm96_15.gtx;kv_no_such_grid.tif (kv_no_such_grid.gsb)";
    EXPECT_EQ(system.Frame.strMissingGrid(), "kv_no_such_grid.tif (kv_no_such_grid.gsb)");
    Installed installed(system);
    const unsigned long failures = nGetConvertFailures();
    EXPECT_TRUE(std::isnan(Shifted(0).X));
    EXPECT_GT(nGetConvertFailures(), failures);

    CFrameShift plain;
    EXPECT_FALSE(plain.bUsesOperation());
    EXPECT_EQ(plain.strMissingGrid(), "");
    plain.strGrids = "egm96_15.gtx";  // installed by proj-data
    EXPECT_EQ(plain.strMissingGrid(), "");
}

TEST(FrameShift, GpsTimeAsDecimalYear) {
    struct Case {
        int week;
        double seconds;
        double year;
    } const cases[] = {
        {1, 0, 1980 + 12.0 / 366},                      // 13 January 1980, a leap year
        {2190, 0, 2021 + 359.0 / 365},                  // 26 December 2021
        {2400, 302400, 2026 + 6.5 / 365},               // 7 January 2026, noon
        {1042, 518400, 2000.0},                         // 1 January 2000, 0 h
        {0, 0, 0},                                      // no time
        {5, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(dGpsTimeAsYear(c.week, c.seconds), c.year, 1e-9) << c.week;
}
