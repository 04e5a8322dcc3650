// kvrtk demo: the rover's track and position chart from the shipped receiver log.
#include <cmath>
#include <cstdio>
#include <string>

#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/model/fix_point.h"
#include "kvrtk/support/save_track.h"
#include "kvrtk/views/pos_chart.h"
#include "tools/kvrtk/demo_steps.h"

namespace kvtool {

namespace {

bool RunFixesStep(DemoContext& context, std::string& error) {
    const std::string log = context.data + "/rover_fixes.nmea";
    CNmeaReader reader;
    if (!reader.bOpen(log)) {
        error = reader.strError();
        return false;
    }
    const std::string trackPath = context.dir + "/rover.trk";
    const std::string chartPath = context.dir + "/position_chart.png";
    CSaveTrack track;
    track.m_strFilePath = CString::FromUtf8(trackPath);
    track.m_bEnable = 1;
    CWnd owner;
    CPosChart chart;
    chart.m_dHalfRange = 0.05;  // the rover stands on its first point for the first 40 s
    chart.Create(&owner, CRect(0, 0, 240, 240));
    bool first = true;
    int dots = 0;
    KvGpsFix fix;
    for (FixRead r; (r = reader.Next(fix, 1000)) == FixRead::kFix;) {
        if (!fix.bHasPosition() || !fix.bHas(KvGpsFix::kHeight)) continue;
        track.vWriteBLH84(BLH(fix.dLat, fix.dLon, fix.dHeight));
        chart.vDrawPoint(XYHFromFix(fix), first ? TRUE : FALSE);
        first = false;
        ++dots;
    }
    if (!reader.strError().empty()) {
        error = reader.strError();
        return false;
    }
    if (!track.bClose()) {
        error = "cannot write " + trackPath;
        return false;
    }
    if (!chart.SaveAsPng(chartPath)) {
        error = "cannot write " + chartPath;
        return false;
    }
    char line[512];
    std::snprintf(line, sizeof line, "rover track: %s (%d points, %.1f m)", trackPath.c_str(), track.m_nPtNum,
                  track.m_dLength);
    context.summary.push_back(line);
    std::snprintf(line, sizeof line, "position chart: %s (%d fixes, circles of 0.005, 0.025 and 0.050 m)",
                  chartPath.c_str(), dots);
    context.summary.push_back(line);
    return true;
}

const DemoStepRegistration step({"rover track and position chart", 300, RunFixesStep});

}  // namespace

}  // namespace kvtool
