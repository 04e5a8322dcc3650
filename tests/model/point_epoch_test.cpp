// A measured position that carries its GPS time is converted at its own
// epoch when the job's datum shift has rates; without a time, at the frame's.
#include <gtest/gtest.h>

#include <cmath>

#include "model_fixture.h"

namespace {

// 1 m a year along X from 2000 on (a plate's drift, exaggerated), between
// geographic systems on GRS 80 (latitude first, degrees).
const char* const kDrift =
    "+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg +xy_out=rad "
    "+step +proj=cart +ellps=GRS80 +step +proj=helmert +x=0 +y=0 +z=0 +dx=1 +t_epoch=2000 "
    "+convention=position_vector +step +inv +proj=cart +ellps=GRS80 +step +proj=unitconvert +xy_in=rad "
    "+xy_out=deg +step +proj=axisswap +order=2,1";

}  // namespace

TEST(PointEpoch, TimedPositionConvertsAtItsOwnEpoch) {
    CDatumNew system;  // Gauss-Kruger on WGS-84, central meridian 0
    system.Frame.strOperation = kDrift;
    system.Frame.dEpoch = 2000;
    CDatumNew* previous = pSetNewDatum(&system);

    CGPSPoint untimed, timed;
    untimed.BLH84Set(BLH(0, 0, 0));
    timed.BLH84Set(BLH(0, 0, 0));
    timed.vSetTime(1042, 518400000);  // 1 January 2000, 0 h
    const XYH atFrame = untimed.XYHGet();
    const XYH at2000 = timed.XYHGet();
    timed.vSetTime(1564, 0);  // 27 December 2009
    const XYH at2010 = timed.XYHGet();
    pSetNewDatum(previous);

    EXPECT_NEAR(at2000.h, atFrame.h, 1e-6);
    // On the equator at Greenwich, X is up: the drift raises the point.
    EXPECT_NEAR(at2010.h - at2000.h, dGpsTimeAsYear(1564, 0) - 2000, 1e-6);
    EXPECT_NEAR(at2010.x, at2000.x, 1e-6);
    EXPECT_EQ(dGetObservationEpoch(), 0);  // the conversion put the epoch back
}
