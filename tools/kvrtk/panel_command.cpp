// kvrtk panel: paints the azimuth and speed panel.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "kvrtk/views/azi_panel.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/option_number.h"

namespace kvtool {

namespace {

// Declared ahead so that kPanel can name it as its handler.
int RunPanel(const Args& args);

const Command kPanel{"panel", "kvrtk panel OUT.png --azimuth DEGREES --speed M_PER_S [--kmh]",
                     "Paints the azimuth and speed panel (320 x 200 pixels) with the needle at the azimuth\n"
                     "and the speed in m/s, or in km/h with --kmh, and prints the two panel texts.",
                     RunPanel, 320};

// No bounds: any number ParseNumber accepts is taken, and it is brought into 0 to 360 after the
// arguments are read.
const OptionRange kAzimuth{"--azimuth", "a number of degrees"};
// The low end of 0 is inclusive and there is no upper end. 0 passes; a negative speed is refused
// as "of at least 0".
const OptionRange kSpeed{"--speed", "a number of metres per second", 0.0};

int RunPanel(const Args& args) {
    std::string out;
    double azimuth = 0, speed = 0;
    bool haveAzimuth = false, haveSpeed = false, kmh = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--azimuth" || a == "--speed") {
            const OptionRange& range = a == "--azimuth" ? kAzimuth : kSpeed;
            double v = 0;
            // A missing or refused value reports the option's range and exits with status 2. A
            // repeated option overwrites the earlier value.
            if (i + 1 >= args.size() || !ReadOptionNumber(args[i + 1], range, v)) return BadOption(range);
            (a == "--azimuth" ? azimuth : speed) = v;
            (a == "--azimuth" ? haveAzimuth : haveSpeed) = true;
            ++i;
        } else if (a == "--kmh") {
            kmh = true;
        } else if (!a.empty() && a[0] != '-' && out.empty()) {
            out = a;
        } else {
            return Usage(kPanel);
        }
    }
    if (out.empty() || !haveAzimuth || !haveSpeed) return Usage(kPanel);
    // fmod keeps the sign, so -30 stays -30 here and becomes 330 on the next line; 725 becomes 5.
    azimuth = std::fmod(azimuth, 360.0);
    if (azimuth < 0) azimuth += 360.0;
    CBitmap bitmap;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    if (!bitmap.CreateBitmap(320, 200)) return Fail("cannot make the picture");
    CBitmap* old = dc.SelectObject(&bitmap);
    CString azimuthText, speedText, unitText;
    {
        // The panel lives in its own scope, so it is gone before the old bitmap is selected back.
        // Its texts are copied out first.
        CAziPanel panel;
        // --kmh selects the second pair of unit values. Both are set before Initialize.
        panel.m_nDistUnit = kmh ? 10000 : 10;
        panel.m_nTimeUnit = kmh ? 3600 : 1;
        panel.Initialize(&dc, CRect(0, 0, 320, 200));
        // Converts degrees to radians: 90 becomes pi/2.
        panel.UpdateAzimuth(azimuth * std::numbers::pi / 180.0);
        panel.UpdateSpeed(speed);
        panel.Paint();
        azimuthText = panel.strAzimuthValue();
        speedText = panel.strSpeedValue();
        unitText = panel.strSpeedUnit();
    }
    dc.SelectObject(old);
    if (!bitmap.SaveAsPng(out)) return Fail("cannot write " + out);
    std::printf("azimuth: %s DMS\nspeed: %s %s\n", azimuthText.ToUtf8().c_str(), speedText.ToUtf8().c_str(),
                unitText.ToUtf8().c_str());
    return 0;
}

const CommandRegistration reg(kPanel);

}  // namespace

}  // namespace kvtool
