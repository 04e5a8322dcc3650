// kvrtk demo: measures three points with the receiver and a continuous line.
// The demo writes the receiver logs itself: a rover near the stakeout walk of
// the shipped data holds each of three marks (the first while the solution
// turns from float to fixed, the second with one wrong epoch among good ones),
// then walks a straight line. Each mark becomes a topo point under the job's
// topo options; the line becomes continuous points one metre apart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/model.h"
#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/survey.h"
#include "tools/kvrtk/demo_steps.h"
#include "tools/kvrtk/job_access.h"

namespace kvtool {

namespace {

constexpr double kPi = 3.14159265358979323846;

// "$" body "*hh" CR LF.
std::string Sentence(const std::string& body) {
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

std::string Angle(double deg, bool lat) {
    const double a = std::fabs(deg);
    const int whole = static_cast<int>(a);
    char text[48];
    std::snprintf(text, sizeof text, lat ? "%02d%011.8f,%c" : "%03d%011.8f,%c", whole, (a - whole) * 60.0,
                  lat ? (deg < 0 ? 'S' : 'N') : (deg < 0 ? 'W' : 'E'));
    return text;
}

struct RoverEpoch {
    double north = 0, east = 0, up = 0;  // metres from the start
    int quality = 4;
};

// One epoch a second from 03:00:00 UTC on 2026-12-12: GGA, RMC, GST and GSA.
std::string RoverLog(double lat0, double lon0, double h0, const std::vector<RoverEpoch>& epochs) {
    // Metres per radian of latitude and of longitude (WGS-84).
    const double a = 6378137.0, e2 = 0.00669437999014, sl = std::sin(lat0 * kPi / 180.0);
    const double w = std::sqrt(1 - e2 * sl * sl);
    const double rn = a * (1 - e2) / (w * w * w) + h0, re = (a / w + h0) * std::cos(lat0 * kPi / 180.0);
    std::string text;
    for (size_t i = 0; i < epochs.size(); ++i) {
        const RoverEpoch& e = epochs[i];
        const int t = 3 * 3600 + static_cast<int>(i);
        char time[16], body[320];
        std::snprintf(time, sizeof time, "%02d%02d%02d.00", t / 3600, t / 60 % 60, t % 60);
        const double lat = lat0 + e.north / rn * 180.0 / kPi, lon = lon0 + e.east / re * 180.0 / kPi;
        const bool fixed = e.quality == 4;
        std::snprintf(body, sizeof body, "GPGGA,%s,%s,%s,%d,17,0.8,%.4f,M,0.000,M,1.0,0031", time,
                      Angle(lat, true).c_str(), Angle(lon, false).c_str(), e.quality, h0 + e.up);
        text += Sentence(body);
        std::snprintf(body, sizeof body, "GPRMC,%s,A,%s,%s,0.00,0.0,121226,,,%c", time, Angle(lat, true).c_str(),
                      Angle(lon, false).c_str(), fixed ? 'R' : 'F');
        text += Sentence(body);
        std::snprintf(body, sizeof body, "GPGST,%s,0.010,%.3f,%.3f,0.0,%.3f,%.3f,%.3f", time, fixed ? 0.008 : 0.12,
                      fixed ? 0.007 : 0.10, fixed ? 0.008 : 0.12, fixed ? 0.007 : 0.10, fixed ? 0.015 : 0.25);
        text += Sentence(body);
        text += Sentence("GNGSA,A,3,02,05,12,13,15,18,20,25,29,,,,1.5,0.8,1.2");
    }
    return text;
}

// Millimetre scatter that cancels over each pair of epochs.
RoverEpoch Held(double north, double east, int i, int quality = 4) {
    const double s = i % 2 ? -1.0 : 1.0;
    return {north + s * 0.004 * (1 + i / 2 % 2), east - s * 0.003, s * 0.005, quality};
}

bool WriteLog(const std::string& path, const std::string& text, std::string& error) {
    CFile file;
    if (!file.Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite)) {
        error = path + ": cannot write the receiver log";
        return false;
    }
    file.Write(text.data(), static_cast<UINT>(text.size()));
    file.Close();
    return true;
}

// Runs one session over a log; `store` names and stores each point.
bool Measure(const std::string& log, CSurveySession& session, SurveyRunControl& control, std::string& error) {
    CNmeaReader reader;
    if (!reader.bOpen(log)) {
        error = log + ": " + reader.strError();
        return false;
    }
    std::string why;
    const SurveyEnd end = RunSurvey(reader, session, control, why);
    if (end == SurveyEnd::kSourceError || end == SurveyEnd::kStoreFailed) {
        error = log + ": " + why;
        return false;
    }
    return true;
}

bool RunSurveyStep(DemoContext& context, std::string& error) {
    // The marks lie beside the start of the shipped stakeout walk.
    const std::string walk = context.data + "/stake_sp5.nmea";
    CNmeaReader start;
    KvGpsFix first;
    if (!start.bOpen(walk) || start.Next(first, -1) != FixRead::kFix || !first.bHas(KvGpsFix::kHeight)) {
        error = walk + ": no first position";
        return false;
    }
    const double lat0 = first.dLat * 180.0 / kPi, lon0 = first.dLon * 180.0 / kPi, h0 = first.dAltitude;
    CGPSPoints& points = *context.doc.m_pGPSPoints;

    const char* names[3] = {"SV1", "SV2", "SV3"};
    const double marks[3][2] = {{-8.0, 0.0}, {-8.0, 10.0}, {-16.0, 10.0}};
    for (int m = 0; m < 3; ++m) {
        std::vector<RoverEpoch> epochs;
        const int floats = m == 0 ? 3 : 0;  // the first mark: float until the ambiguities fix
        for (int i = 0; i < floats + 8; ++i) epochs.push_back(Held(marks[m][0], marks[m][1], i, i < floats ? 5 : 4));
        if (m == 1) epochs[3].east += 0.35;  // a wrong epoch that claims a good precision
        const std::string log = context.dir + "/survey_" + names[m] + ".nmea";
        if (!WriteLog(log, RoverLog(lat0, lon0, h0, epochs), error)) return false;

        const SurveySettings s = SurveySettings::FromJob(context.doc, SurveyMethod::kTopo);
        CSurveySession session(s);
        SurveyRunControl control;
        if (!Measure(log, session, control, error)) return false;
        SurveyPoint p;
        std::string why;
        if (!session.bFinish(p, why)) {
            error = log + ": " + why;
            return false;
        }
        p.point.m_strName = CString::FromUtf8(names[m]);
        p.point.m_strCode = L"DEMO";
        if (!bStoreSurveyPoint(points, p, s.sameNameBeside, why)) {
            error = log + ": " + why;
            return false;
        }
        char text[240];
        std::snprintf(text, sizeof text,
                      "surveyed %s (topo, %g s): %d epochs used, dropped %d not fixed and %d outlier; precision h %.3f v %.3f m",
                      names[m], s.occupySeconds, p.used, session.nDropped(EpochVerdict::kNotFixed),
                      session.nDropped(EpochVerdict::kOutlier), std::max(p.statedH, p.scatterH),
                      std::max(p.statedV, p.scatterV));
        context.summary.push_back(text);
    }

    // The continuous line: 12 m east at one metre a second, a point a metre.
    std::vector<RoverEpoch> line;
    for (int i = 0; i <= 12; ++i) line.push_back({-20.0, static_cast<double>(i), 0.01 * i, 4});
    const std::string lineLog = context.dir + "/survey_line.nmea";
    if (!WriteLog(lineLog, RoverLog(lat0, lon0, h0, line), error)) return false;
    SurveySettings s = SurveySettings::FromJob(context.doc, SurveyMethod::kContinuous);
    s.hTolerance = 0.9;  // a point at every epoch, one metre apart
    CSurveySession session(s);
    SurveyRunControl control;
    CString name = L"LN1";
    int stored = 0;
    control.onPoint = [&](SurveyPoint& p, std::string& why) {
        p.point.m_strName = name;
        p.point.m_strCode = L"LINE";
        if (!bStoreSurveyPoint(points, p, s.sameNameBeside, why)) return false;
        name = strIncName(name, 1);
        ++stored;
        return true;
    };
    if (!Measure(lineLog, session, control, error)) return false;
    if (!SaveJob(context.doc, error)) return false;
    context.summary.push_back("continuous line LN1-LN" + std::to_string(stored) + ": " + std::to_string(stored) +
                              " points one metre apart, from " + lineLog);
    return true;
}

const DemoStepRegistration step({"survey", 500, RunSurveyStep});

}  // namespace

}  // namespace kvtool
