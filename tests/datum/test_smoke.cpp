// End-to-end conversion on the default system: WGS-84, no transformation,
// transverse Mercator.
#include <gtest/gtest.h>

#include <cmath>

#include "datum/kvdatum.h"

namespace {
constexpr double kDeg = 3.14159265358979323846 / 180.0;
}

TEST(DatumSmoke, GeodeticToGridAndBackOnTheDefaultSystem) {
    SYSTEM_PARAMETERS p;
    p.dL0 = 117 * kDeg;
    const SYSTEM_PARAMETERS old = SetSystem(p);
    BLH blh(31 * kDeg, 117.5 * kDeg, 50.0);
    XYZ xyz;
    xyz = blh;
    ASSERT_TRUE(xyz.bConvert());
    BLH local;
    local = xyz;
    XYH grid;
    grid = local;
    ASSERT_TRUE(bGetLastConvertOk());
    EXPECT_NEAR(grid.y, 500000.0 + 47.7e3, 1e3);  // about half a degree east of the meridian
    EXPECT_NEAR(grid.x, 3.43e6, 1e4);
    BLH back;
    back = grid;
    EXPECT_NEAR(back.B, blh.B, 1e-11);
    EXPECT_NEAR(back.L, blh.L, 1e-11);
    EXPECT_NEAR(back.H, blh.H, 1e-6);
    SetSystem(old);
}
