// Receiver logs of a survey with known truth: a rover held on a mark, or
// walking, one epoch a second (GGA, RMC, GST and GSA, each summed here), on
// Saturday 2026-12-12 from 10:00:00 UTC (GPS week 2448, GPS = UTC + 18 s).
// Each epoch is placed by its offset north, east and up from the mark, so the
// mean of chosen epochs is known without the code under test.
#pragma once
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "comm/nmea_log.h"

namespace kvsurveytest {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kSep = -2.875;  // geoid separation the receiver states (m)

struct Mark {
    double latDeg = 22.3193, lonDeg = 114.1694, h = 52.3125;  // ellipsoidal height (m)
};

struct Epoch {
    double n = 0.0, e = 0.0, u = 0.0;  // offset from the mark (m)
    int quality = 4;                   // GGA quality digit
    int sats = 18;
    double hdop = 0.9, pdop = 1.6, vdop = 1.3;
    bool gst = true, gsa = true;
    double sigN = 0.008, sigE = 0.007, sigU = 0.015;
    double age = 1.0;
    int station = 31;
};

// Metres per radian of latitude and of longitude at the mark (WGS-84, at its height).
inline void Radii(const Mark& m, double& rn, double& re) {
    const double a = 6378137.0, e2 = 0.00669437999014;
    const double s = std::sin(m.latDeg * kDeg);
    const double w = std::sqrt(1 - e2 * s * s);
    rn = a * (1 - e2) / (w * w * w) + m.h;
    re = (a / w + m.h) * std::cos(m.latDeg * kDeg);
}

inline double UtcOf(int i) { return 36000.0 + i; }
// GPS seconds of week of epoch i.
inline double SowOf(int i) { return 6 * 86400.0 + UtcOf(i) + 18.0; }

inline std::string LogText(const Mark& m, const std::vector<Epoch>& epochs) {
    double rn = 0, re = 0;
    Radii(m, rn, re);
    std::string text;
    for (size_t i = 0; i < epochs.size(); ++i) {
        const Epoch& ep = epochs[i];
        const std::string time = kvtest::NmeaTime(static_cast<long long>(UtcOf(static_cast<int>(i)) * 100));
        const double lat = m.latDeg * kDeg + ep.n / rn;
        const double lon = m.lonDeg * kDeg + ep.e / re;
        char body[400];
        std::snprintf(body, sizeof body, "GPGGA,%s,%s,%s,%d,%02d,%.1f,%.4f,M,%.3f,M,%.1f,%04d", time.c_str(),
                      kvtest::NmeaAngle(lat, true).c_str(), kvtest::NmeaAngle(lon, false).c_str(), ep.quality,
                      ep.sats, ep.hdop, m.h + ep.u - kSep, kSep, ep.age, ep.station);
        text += kvtest::NmeaLine(body);
        if (ep.gsa) {
            std::snprintf(body, sizeof body, "GNGSA,A,3,02,05,12,13,15,18,20,25,29,,,,%.1f,%.1f,%.1f", ep.pdop,
                          ep.hdop, ep.vdop);
            text += kvtest::NmeaLine(body);
        }
        const char mode = ep.quality == 4 ? 'R' : ep.quality == 5 ? 'F' : 'D';
        std::snprintf(body, sizeof body, "GNRMC,%s,A,%s,%s,0.000,0.00,121226,,,%c,V", time.c_str(),
                      kvtest::NmeaAngle(lat, true).c_str(), kvtest::NmeaAngle(lon, false).c_str(), mode);
        text += kvtest::NmeaLine(body);
        if (ep.gst) {
            std::snprintf(body, sizeof body, "GPGST,%s,0.9,%.3f,%.3f,0.0,%.3f,%.3f,%.3f", time.c_str(), ep.sigN,
                          ep.sigE, ep.sigN, ep.sigE, ep.sigU);
            text += kvtest::NmeaLine(body);
        }
    }
    return text;
}

// Fixed epochs around the mark whose offsets cancel in pairs: their mean is
// the mark. `count` even.
inline std::vector<Epoch> Steady(int count, double spread = 0.006) {
    std::vector<Epoch> out;
    for (int i = 0; i < count; ++i) {
        Epoch e;
        const double sign = i % 2 ? -1.0 : 1.0;
        e.n = sign * spread * (1 + i / 2 % 3);
        e.e = -sign * spread * (1 + i / 2 % 2);
        e.u = sign * 0.001 * (1 + i / 2 % 4);
        out.push_back(e);
    }
    return out;
}

}  // namespace kvsurveytest
