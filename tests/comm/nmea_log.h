// A receiver log made for the tests, with the truth of every epoch.
//
// A rover walks north-east at 1.2 m/s and sends GGA, RMC and GST at 10 Hz,
// with GSA, VTG and GSV once a second, starting on Saturday 2026-12-12 at
// 23:59:30.0 UTC (GPS week 2448, 604788 s). Along the way:
//   epochs   0-149  RTK fixed          150-249 RTK float
//   epochs 250-269  silence (dropout)  270-289 no fix (empty GGA, RMC "V")
//   epochs 290-599  RTK fixed again
//   epoch  120: GPS week roll-over at 23:59:42 UTC (GPS = UTC + 18 s)
//   epoch  300: UTC midnight; epochs 300-304 carry no RMC, so the date moves
//               on from the time of day alone
//   epoch   53: GGA with a wrong checksum   epoch 130: RMC altered after summing
//   epoch  180: GST with a broken number    epoch 330: binary noise and a GGA cut
//                                                      short by the next "$"
//   epoch  400: GST without a checksum (accepted)
// The expected values are computed here from the truth, not by the reader.
#pragma once
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace kvtest {

// "$" body "*hh" CR LF.
inline std::string NmeaLine(const std::string& body) {
    unsigned char x = 0;
    for (char c : body) x ^= static_cast<unsigned char>(c);
    char sum[16];
    std::snprintf(sum, sizeof sum, "*%02X\r\n", x);
    return "$" + body + sum;
}

struct LogEpoch {
    int index = 0;
    bool sent = true;         // false inside the dropout
    bool fix = true;          // false for the no-fix epochs
    int ggaQuality = 4;
    long long centis = 0;     // UTC time of day, hundredths of a second
    int year = 2026, month = 12, day = 12;
    int week = 2448;
    double sow = 0.0;
    double lat = 0.0, lon = 0.0;  // radians
    double alt = 0.0, sep = 0.0;  // metres
    int sats = 0;
    double sigLat = 0.0, sigLon = 0.0, sigAlt = 0.0;
    double speed = 1.2;       // m/s
    double course = 45.0;     // degrees
    bool ggaGood = true, rmcSent = true, rmcGood = true, gstGood = true, gsaSent = false;
    double pdop = 0.0, hdop = 0.0, vdop = 0.0;
};

struct NmeaLog {
    std::string text;
    std::vector<LogEpoch> epochs;
    int badChecksums = 0;
    int badFields = 0;
    int ignored = 0;
};

inline std::string NmeaTime(long long centis) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld%02lld%02lld.%02lld", centis / 360000, centis / 6000 % 60,
                  centis / 100 % 60, centis % 100);
    return buf;
}

inline std::string NmeaAngle(double radians, bool latitude) {
    const double deg = std::fabs(radians) * 180.0 / std::numbers::pi;
    int whole = static_cast<int>(deg);
    double minutes = (deg - whole) * 60.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, latitude ? "%02d%011.8f,%c" : "%03d%011.8f,%c", whole, minutes,
                  latitude ? (radians < 0 ? 'S' : 'N') : (radians < 0 ? 'W' : 'E'));
    return buf;
}

// The log around (lat0, lon0) in degrees with ellipsoidal height h0, epochs
// `first` to `epochs` - 1 (a negative `first` adds a lead-in of RTK fixed
// epochs before 23:59:30).
inline NmeaLog MakeSurveyLog(double lat0 = 22.3193, double lon0 = 114.1694, double h0 = 52.31, int epochs = 600,
                             int first = 0) {
    NmeaLog log;
    const double kDeg = std::numbers::pi / 180.0;
    const double a = 6378137.0, e2 = 0.00669437999014;
    const double s = std::sin(lat0 * kDeg);
    const double w = std::sqrt(1 - e2 * s * s);
    const double m = a * (1 - e2) / (w * w * w), n = a / w;
    const long long startCentis = (23 * 3600 + 59 * 60 + 30) * 100LL;
    for (int i = first; i < epochs; ++i) {
        LogEpoch e;
        e.index = i;
        long long c = startCentis + 10LL * i;
        if (c >= 8640000) {
            c -= 8640000;
            e.day = 13;
        }
        e.centis = c;
        // GPS time from the start, independent of the calendar.
        const long long sowCentis = 60478800LL + 10LL * i;
        e.week = sowCentis >= 60480000 ? 2449 : 2448;
        e.sow = static_cast<double>(sowCentis % 60480000) / 100.0;
        e.sent = !(i >= 250 && i < 270);
        e.fix = !(i >= 270 && i < 290);
        e.ggaQuality = !e.fix ? 0 : (i >= 150 && i < 250) ? 5 : 4;
        const double t = 0.1 * i;
        const double north = 1.2 * t * std::cos(45 * kDeg) + 0.003 * std::sin(7.0 * t);
        const double east = 1.2 * t * std::sin(45 * kDeg);
        e.lat = lat0 * kDeg + north / m;
        e.lon = lon0 * kDeg + east / (n * std::cos(lat0 * kDeg));
        e.sep = -2.875;
        e.alt = std::round((h0 - e.sep + 0.02 * std::sin(t)) * 10000.0) / 10000.0;
        e.sats = e.fix ? 18 + (i / 37) % 5 : 0;
        const bool fl = e.ggaQuality == 5;
        e.sigLat = fl ? 0.153 : 0.008;
        e.sigLon = fl ? 0.121 : 0.007;
        e.sigAlt = fl ? 0.284 : 0.015;
        e.rmcSent = !(i >= 300 && i < 305);
        e.gsaSent = i % 10 == 0;
        e.pdop = 1.6;
        e.hdop = 0.9;
        e.vdop = 1.3;
        if (!e.fix) e.speed = 0.0;
        if (!e.sent) {
            log.epochs.push_back(e);
            continue;
        }

        const std::string time = NmeaTime(c);
        char body[512];
        // GGA
        if (e.fix) {
            std::snprintf(body, sizeof body, "GPGGA,%s,%s,%s,%d,%02d,%.1f,%.4f,M,%.3f,M,1.0,0031", time.c_str(),
                          NmeaAngle(e.lat, true).c_str(), NmeaAngle(e.lon, false).c_str(), e.ggaQuality, e.sats,
                          e.hdop, e.alt, e.sep);
        } else {
            std::snprintf(body, sizeof body, "GPGGA,%s,,,,,0,00,,,M,,M,,", time.c_str());
        }
        std::string gga = NmeaLine(body);
        if (i == 53) {
            gga[gga.size() - 3] = gga[gga.size() - 3] == '0' ? '1' : '0';  // wrong checksum digit
            e.ggaGood = false;
            ++log.badChecksums;
        }
        if (i == 330) {
            log.text += std::string("\x01\xff\xfe binary \x80\x90", 14);
            log.text += gga.substr(0, 20);  // cut short by the next "$"
            ++log.badFields;
        }
        log.text += gga;
        // GSA once a second
        if (e.gsaSent) {
            std::snprintf(body, sizeof body, "GNGSA,A,%d,02,05,12,13,15,18,20,25,29,,,,%.1f,%.1f,%.1f",
                          e.fix ? 3 : 1, e.pdop, e.hdop, e.vdop);
            if (!e.fix) std::snprintf(body, sizeof body, "GNGSA,A,1,,,,,,,,,,,,,,,");
            log.text += NmeaLine(body);
        }
        // RMC
        if (e.rmcSent) {
            const char mode = !e.fix ? 'N' : e.ggaQuality == 5 ? 'F' : 'R';
            if (e.fix) {
                std::snprintf(body, sizeof body, "GNRMC,%s,A,%s,%s,%.3f,%.2f,%02d%02d%02d,,,%c,V", time.c_str(),
                              NmeaAngle(e.lat, true).c_str(), NmeaAngle(e.lon, false).c_str(), e.speed / (1852.0 / 3600.0),
                              e.course, e.day, e.month, e.year % 100, mode);
            } else {
                std::snprintf(body, sizeof body, "GNRMC,%s,V,,,,,,,%02d%02d%02d,,,N,V", time.c_str(), e.day, e.month,
                              e.year % 100);
            }
            std::string rmc = NmeaLine(body);
            if (i == 130) {
                rmc[10] = rmc[10] == '9' ? '8' : '9';  // a changed digit, the sum left as it was
                e.rmcGood = false;
                ++log.badChecksums;
            }
            log.text += rmc;
        }
        // VTG once a second
        if (i % 10 == 5 && e.fix) {
            std::snprintf(body, sizeof body, "GPVTG,%.2f,T,%.2f,M,%.3f,N,%.3f,K,D", e.course, e.course + 3.1,
                          e.speed / (1852.0 / 3600.0), e.speed * 3.6);
            log.text += NmeaLine(body);
        }
        // GST
        if (e.fix) {
            std::snprintf(body, sizeof body, "GPGST,%s,0.9,%.3f,%.3f,12.5,%.3f,%.3f,%.3f", time.c_str(), e.sigLat * 1.1,
                          e.sigLon * 0.9, e.sigLat, e.sigLon, e.sigAlt);
            std::string gst = NmeaLine(body);
            if (i == 180) {
                gst = NmeaLine(std::string(body).replace(std::string(body).find("12.5"), 4, "1x.5"));
                e.gstGood = false;
                ++log.badFields;
            }
            if (i == 400) gst = "$" + std::string(body) + "\r\n";
            log.text += gst;
        }
        // GSV once a second: read past, counted as ignored
        if (i % 10 == 0) {
            log.text += NmeaLine("GPGSV,3,1,11,02,45,123,44,05,30,250,41,12,60,045,48,13,15,310,35");
            ++log.ignored;
        }
        log.epochs.push_back(e);
    }
    return log;
}

}  // namespace kvtest
