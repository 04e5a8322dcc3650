// The numbers of the kvrtk options: every command refuses a value out of its
// option's range, or one that is not a number, with one line naming the
// option and the range, and exit status 2, before it opens a job or a
// receiver.
#include <gtest/gtest.h>

#include <string>

#include "tools/kvrtk_runner.h"

namespace {

struct Case {
    const char* args;
    const char* line;  // the whole of stderr, without "kvrtk: " and the line end
};

TEST(OptionNumbers, RefusedValuesNameTheOptionAndItsRange) {
    kvtest::TempDir home;
    const Case cases[] = {
        // panel
        {"panel p.png --azimuth x --speed 1", "--azimuth: expected a number of degrees"},
        {"panel p.png --azimuth 10 --speed -1", "--speed: expected a number of metres per second of at least 0"},
        {"panel p.png --azimuth 10 --speed", "--speed: expected a number of metres per second of at least 0"},
        {"panel p.png --azimuth 0x10 --speed 1", "--azimuth: expected a number of degrees"},
        // draw
        {"draw j.rpb o.png --size 0x10", "--size: expected WIDTHxHEIGHT between 1 and 16384"},
        {"draw j.rpb o.png --size 16385x10", "--size: expected WIDTHxHEIGHT between 1 and 16384"},
        {"draw j.rpb o.png --size 20.5x10", "--size: expected WIDTHxHEIGHT between 1 and 16384"},
        {"draw j.rpb o.png --center 1 --scale 1", "--center: expected X,Y (grid north, east) in metres"},
        {"draw j.rpb o.png --center 1,2,3 --scale 1", "--center: expected X,Y (grid north, east) in metres"},
        {"draw j.rpb o.png --center 1,2 --scale 0", "--scale: expected a number of metres per pixel above 0"},
        {"draw j.rpb o.png --center 1,2 --scale nan", "--scale: expected a number of metres per pixel above 0"},
        // stake
        {"stake j.rpb --point A --nmea f --size 10x10", "--size: expected WIDTHxHEIGHT between 16 and 4096"},
        {"stake j.rpb --point A --nmea f --size 4097x100", "--size: expected WIDTHxHEIGHT between 16 and 4096"},
        {"stake j.rpb --point A --nmea f --size 320", "--size: expected WIDTHxHEIGHT between 16 and 4096"},
        {"stake j.rpb --point A --nmea f --timeout 0", "--timeout: expected a number of seconds above 0"},
        {"stake j.rpb --point A --nmea f --timeout", "--timeout: expected a number of seconds above 0"},
        {"stake j.rpb --line A --station x --nmea f", "--station: expected a station in the job's grid unit"},
        {"stake j.rpb --line A --station 1 --offset 1e999 --nmea f",
         "--offset: expected an offset in the job's grid unit"},
        // chart, track (the receiver options)
        {"chart j.rpb --nmea f o.png --half-range -1", "--half-range: expected a number of metres above 0 and at most 10000000"},
        {"chart j.rpb --nmea f o.png --half-range 1e8", "--half-range: expected a number of metres above 0 and at most 10000000"},
        {"chart j.rpb --nmea f o.png --timeout -5", "--timeout: expected a number of seconds above 0"},
        {"chart j.rpb --nmea f o.png --fixes 2.5", "--fixes: expected a whole number of fixes between 1 and 1000000000000"},
        {"track j.rpb --nmea f t.trk --fixes 0", "--fixes: expected a whole number of fixes between 1 and 1000000000000"},
        {"track j.rpb --nmea f t.trk --timeout ' 5'", "--timeout: expected a number of seconds above 0"},
        // route
        {"route j.rpb --at 1", "--at: expected X,Y or X,Y,H (grid north, east, height) in metres"},
        {"route j.rpb --at 1,x", "--at: expected X,Y or X,Y,H (grid north, east, height) in metres"},
        {"route j.rpb --at 1,2,3,4", "--at: expected X,Y or X,Y,H (grid north, east, height) in metres"},
        {"route j.rpb --nmea f --fixes 0", "--fixes: expected a whole number of fixes between 1 and 1000000000000"},
        {"route j.rpb --nmea f --fixes 3x", "--fixes: expected a whole number of fixes between 1 and 1000000000000"},
        // import and export formats
        {"import j.rpb pts.csv --format 8", "--format: expected a line format between 0 and 7"},
        {"import j.rpb pts.csv --format x", "--format: expected a line format between 0 and 7"},
        {"import j.rpb pts.csv --format 1.5", "--format: expected a line format between 0 and 7"},
        {"import j.rpb pts.csv --power --format 12", "--format: expected a line format between 0 and 7"},
        {"export j.rpb grid:13 out", "grid:N: expected a layout between 0 and 15 without 13"},
        {"export j.rpb grid:16 out", "grid:N: expected a layout between 0 and 15 without 13"},
        {"export j.rpb grid: out", "grid:N: expected a layout between 0 and 15 without 13"},
    };
    for (const Case& c : cases) {
        const kvtest::KvrtkResult r = kvtest::RunKvrtk(home, c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, std::string("kvrtk: ") + c.line + "\n") << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// Values at the ends of a range are taken: the command goes on to the job,
// which is missing here, and fails for that reason (exit 1).
TEST(OptionNumbers, ValuesAtTheEndsOfARangeAreTaken) {
    kvtest::TempDir home;
    for (const char* args : {"draw j.rpb o.png --size 1x16384", "draw j.rpb o.png --size 16384X16384 --names --codes",
                             "stake j.rpb --point A --nmea f --size 16x4096 --timeout 0.5",
                             "chart j.rpb --nmea f o.png --half-range 1e7 --fixes 1",
                             "route j.rpb --at -1.5,2e3,0", "export j.rpb grid:15 out",
                             "import j.rpb pts.csv --format 0", "import j.rpb pts.csv --format 7"}) {
        const kvtest::KvrtkResult r = kvtest::RunKvrtk(home, args);
        EXPECT_EQ(r.status, 1) << args << "\n" << r.err;
        EXPECT_EQ(r.err.find("expected"), std::string::npos) << args << "\n" << r.err;
    }
}

}  // namespace
