// The grid unit of a coordinate system: its factor as the system states it
// (an unusable one is the metre), and its DXF code only where the code's
// length is the unit's own: an old foot a few parts per million off the
// international foot must not be called a foot.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kvrtk/exchange/grid_unit.h"
#include "kvrtk/platform/datum/kvdatum.h"

TEST(GridUnit, DxfCodeOnlyForTheCodesOwnLength) {
    const struct {
        double metres;
        int code;
    } cases[] = {
        {1.0, 6},
        {0.3048, 2},
        {0.304800609601219, 21},  // US survey foot as PROJ's database gives it
        {1200.0 / 3937.0, 21},
        {0.9144, 10},
        {0.0254, 1},
        {0.3047972654, 0},        // Clarke's foot
        {0.30479951, 0},          // British foot (Sears 1922)
        {0.201166195164, 0},      // Clarke's link
        {1.0000135965, 0},        // German legal metre
        {0.9143985307444408, 0},  // British yard (Sears 1922)
    };
    for (const auto& c : cases) {
        kvexchange::GridUnit unit;
        unit.metres = c.metres;
        EXPECT_EQ(unit.nDxfUnitsCode(), c.code) << c.metres;
    }
}

TEST(GridUnit, SystemsFactorOrTheMetre) {
    CDatumNew system;
    EXPECT_TRUE(kvexchange::GridUnitOf(&system).bMetre());
    EXPECT_TRUE(kvexchange::GridUnitOf(nullptr).bMetre());
    system.strUnitName = L"US survey foot";
    system.dUnitFactor = 0.304800609601219;
    const kvexchange::GridUnit feet = kvexchange::GridUnitOf(&system);
    EXPECT_EQ(feet.name, "US survey foot");
    EXPECT_EQ(feet.Describe(), "US survey foot (0.304800609601219 m)");
    EXPECT_NEAR(feet.Show(300000.0), 984250.0, 1e-6);
    EXPECT_NEAR(feet.Keep(984250.0), 300000.0, 1e-9);
    // The lists read and write in the installed system's unit.
    EXPECT_EQ(kvexchange::dInstalledGridMetres(), 1.0);
    CDatumNew* before = pSetNewDatum(&system);
    EXPECT_EQ(kvexchange::dInstalledGridMetres(), 0.304800609601219);
    EXPECT_EQ(kvexchange::InstalledGridUnit().name, "US survey foot");
    pSetNewDatum(before);
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        system.dUnitFactor = bad;
        EXPECT_TRUE(kvexchange::GridUnitOf(&system).bMetre()) << bad;
    }
}
