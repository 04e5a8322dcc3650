// gpsd client: TPV, GST and SKY reports joined into fixes by their UTC time.
#include "kvrtk/platform/comm/gpsd_source.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <numbers>

#include <nlohmann/json.hpp>

#include <gps.h>

namespace {

FixQuality QualityOf(int mode, int status) {
    if (mode < MODE_2D) return FixQuality::kNoFix;
    switch (status) {
        case STATUS_FIX: case STATUS_PPS_FIX: return FixQuality::kSingle;
        case STATUS_DGPS_FIX: return FixQuality::kDgps;
        case STATUS_RTK_FIX: return FixQuality::kRtkFixed;
        case STATUS_RTK_FLT: return FixQuality::kRtkFloat;
        default: return FixQuality::kNoFix;  // dead reckoning, time only, simulated
    }
}

// A station's broadcast antenna reference point from gpsd's RTCM3 report of
// message 1005 or 1006 (libgps leaves these two undecoded, so the report's own
// text is read). Kept when it lies on the Earth's surface, within 100 km of
// the sphere of 6371 km, as a station must.
void vTakeStation(std::map<int, std::array<double, 3>>& stations, const char* report) {
    if (!std::strstr(report, "\"RTCM3\"")) return;
    const nlohmann::json j = nlohmann::json::parse(report, nullptr, false);
    if (!j.is_object()) return;
    auto number = [&j](const char* key) {
        const auto it = j.find(key);
        return it != j.end() && it->is_number() ? it->get<double>() : std::nan("");
    };
    const auto kind = j.find("class");
    if (kind == j.end() || *kind != "RTCM3") return;
    if (number("type") != 1005 && number("type") != 1006) return;
    const double x = number("x"), y = number("y"), z = number("z"), id = number("station_id");
    const double radius = std::sqrt(x * x + y * y + z * z);
    if (!std::isfinite(radius) || std::fabs(radius - 6371e3) > 100e3) return;
    if (!(id >= 0 && id <= 4095)) return;  // a 12-bit field
    stations[static_cast<int>(id)] = {x, y, z};
}

// Latitude within the poles, longitude within one turn either way of
// Greenwich, heights (when given) within 1000 km of the ellipsoid.
bool bOnGlobe(const gps_fix_t& g) {
    auto height = [](double h) { return !std::isfinite(h) || std::fabs(h) <= 1e6; };
    return std::isfinite(g.latitude) && std::isfinite(g.longitude) && std::fabs(g.latitude) <= 90.0 &&
           std::fabs(g.longitude) <= 180.0 && height(g.altHAE) && height(g.altMSL);
}

long long MillisOf(const timespec_t& t) {
    if (t.tv_sec <= 0) return -1;
    return static_cast<long long>(t.tv_sec) * 1000 + (t.tv_nsec + 500000) / 1000000;
}

}  // namespace

struct CGpsdSource::Link {
    gps_data_t data{};
    bool open = false;
    KvGpsFix pending;
    bool hasPending = false;
    long long pendingMs = -1;
    KvGpsFix gst;  // the last GST that found no TPV of its time yet
    long long gstMs = -1;
    KvGpsFix sky;  // satellites and DOP of the last SKY
    bool hasSky = false;
    std::deque<KvGpsFix> queue;
    std::uint64_t offGlobe = 0;  // TPV reports passed over: a position off the globe
    // Antenna reference points of the stations heard so far (RTCM 3 1005/1006), by station ID.
    std::map<int, std::array<double, 3>> stations;
    // The report as gpsd sent it (gpsd keeps its reports under 4 KiB; a
    // longer one is cut and then not read as a station).
    std::array<char, 8192> message{};
};

CGpsdSource::CGpsdSource() : m_link(std::make_unique<Link>()) {}

CGpsdSource::~CGpsdSource() { vClose(); }

int CGpsdSource::nSetLeapSeconds(int leapSeconds) {
    const int old = m_leapSeconds;
    m_leapSeconds = leapSeconds;
    return old;
}

bool CGpsdSource::bParseAddress(const std::string& text, std::string& host, std::string& port) {
    host = "127.0.0.1";
    port = DEFAULT_GPSD_PORT;
    if (text.empty()) return true;
    std::string rest;
    if (text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return false;
    } else {
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
            host = text;  // a bare IPv6 address
            return true;
        }
        host = text.substr(0, colon);
        if (colon != std::string::npos) rest = text.substr(colon);
    }
    if (host.empty()) host = "127.0.0.1";
    if (rest.empty()) return true;
    port = rest.substr(1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    const int n = std::stoi(port);
    return n >= 1 && n <= 65535;
}

bool CGpsdSource::bOpen(const std::string& host, const std::string& port) {
    vClose();
    m_error.clear();
    m_address = host + ":" + port;
    *m_link = Link();
    if (gps_open(host.c_str(), port.c_str(), &m_link->data) != 0) {
        m_error = "cannot connect to gpsd at " + m_address + ": " + gps_errstr(errno);
        return false;
    }
    m_link->open = true;
    if (gps_stream(&m_link->data, WATCH_ENABLE | WATCH_JSON, nullptr) < 0) {
        m_error = "gpsd at " + m_address + " refused the watch: " + gps_errstr(errno);
        vClose();
        return false;
    }
    return true;
}

void CGpsdSource::vClose() {
    if (m_link && m_link->open) {
        // Closing the socket ends the watch; no farewell is written, since
        // writing to a connection that gpsd has dropped would raise SIGPIPE.
        gps_close(&m_link->data);
        m_link->open = false;
    }
}

namespace {

// Copies the GST or SKY part of `from` into `to`.
void vTakeGst(KvGpsFix& to, const KvGpsFix& from) {
    if (!from.bHas(KvGpsFix::kPrecision)) return;
    to.dSigmaLat = from.dSigmaLat;
    to.dSigmaLon = from.dSigmaLon;
    to.dSigmaAlt = from.dSigmaAlt;
    to.dRms = from.dRms;
    to.uHas |= KvGpsFix::kPrecision;
}

void vTakeSky(KvGpsFix& to, const KvGpsFix& from) {
    if (from.bHas(KvGpsFix::kSatellites)) to.nSatellites = from.nSatellites;
    if (from.bHas(KvGpsFix::kDop)) {
        to.dPdop = from.dPdop;
        to.dVdop = from.dVdop;
    }
    if (from.bHas(KvGpsFix::kHdop)) to.dHdop = from.dHdop;
    to.uHas |= from.uHas & (KvGpsFix::kSatellites | KvGpsFix::kDop | KvGpsFix::kHdop);
}

}  // namespace

FixRead CGpsdSource::Next(KvGpsFix& fix, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    Link& k = *m_link;
    for (;;) {
        if (!k.queue.empty()) {
            fix = k.queue.front();
            k.queue.pop_front();
            return FixRead::kFix;
        }
        if (!k.open) return m_error.empty() ? FixRead::kEnd : FixRead::kError;
        long long waitUs = 0;
        if (timeoutMs < 0) {
            waitUs = 1000000;
        } else {
            waitUs = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
            if (waitUs < 0) waitUs = 0;
        }
        if (!gps_waiting(&k.data, static_cast<int>(std::min<long long>(waitUs, 1000000000)))) {
            if (timeoutMs >= 0 && Clock::now() >= deadline) return FixRead::kTimeout;
            continue;
        }
        k.data.set = 0;
        errno = 0;
        if (gps_read(&k.data, k.message.data(), static_cast<int>(k.message.size())) < 0) {
            m_error = "gpsd at " + m_address + " closed the connection";
            vEmit();
            vClose();
            continue;
        }
        vReport();
        // A daemon that never stops sending still ends the wait on time.
        if (k.queue.empty() && timeoutMs >= 0 && Clock::now() >= deadline) return FixRead::kTimeout;
    }
}

void CGpsdSource::vStop() {
    vEmit();
    vClose();
}

std::uint64_t CGpsdSource::uSkipped() const { return m_link->offGlobe; }

void CGpsdSource::vEmit() {
    Link& k = *m_link;
    if (!k.hasPending) return;
    KvGpsFix& p = k.pending;
    if (k.hasSky) vTakeSky(p, k.sky);
    if (k.pendingMs >= 0) {
        const std::time_t secs = static_cast<std::time_t>(k.pendingMs / 1000);
        std::tm tm{};
        gmtime_r(&secs, &tm);
        p.nYear = tm.tm_year + 1900;
        p.nMonth = tm.tm_mon + 1;
        p.nDay = tm.tm_mday;
        p.dUtcSecondsOfDay = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + static_cast<double>(k.pendingMs % 1000) / 1000.0;
        p.uHas |= KvGpsFix::kTimeOfDay | KvGpsFix::kDate;
        vUtcToGpsTime(p.nYear, p.nMonth, p.nDay, p.dUtcSecondsOfDay, m_leapSeconds, p.nWeek, p.dSecondsOfWeek);
    }
    k.queue.push_back(p);
    k.hasPending = false;
}

void CGpsdSource::vReport() {
    Link& k = *m_link;
    const gps_data_t& d = k.data;
    if ((d.set & MODE_SET) && d.fix.mode >= MODE_2D && !bOnGlobe(d.fix)) {
        // A position that no receiver on the Earth gives: the report is
        // passed over whole and counted.
        ++k.offGlobe;
        return;
    }
    if (d.set & MODE_SET) {
        // TPV: the whole solution of the epoch as gpsd knows it so far.
        const gps_fix_t& g = d.fix;
        const long long ms = (d.set & TIME_SET) ? MillisOf(g.time) : -1;
        // A later TPV of the same time, or the first timed one after an
        // untimed TPV, refines the pending fix; anything else starts a new one.
        if (k.hasPending && (ms < 0 || (k.pendingMs >= 0 && ms != k.pendingMs))) vEmit();
        KvGpsFix f;
        if (k.hasPending) {
            vTakeGst(f, k.pending);
        }
        f.quality = QualityOf(g.mode, g.status);
        if (g.mode >= MODE_2D && std::isfinite(g.latitude) && std::isfinite(g.longitude)) {
            f.dLat = g.latitude * std::numbers::pi / 180.0;
            f.dLon = g.longitude * std::numbers::pi / 180.0;
            f.uHas |= KvGpsFix::kPosition;
        }
        if (std::isfinite(g.altHAE)) {
            f.dHeight = g.altHAE;
            f.dGeoidSep = std::isfinite(g.geoid_sep) ? g.geoid_sep : 0.0;
            f.dAltitude = std::isfinite(g.altMSL) ? g.altMSL : g.altHAE - f.dGeoidSep;
            f.uHas |= KvGpsFix::kHeight | KvGpsFix::kAltitude;
        } else if (std::isfinite(g.altMSL)) {
            f.dAltitude = g.altMSL;
            f.uHas |= KvGpsFix::kAltitude;
        }
        if (std::isfinite(g.speed) && g.speed >= 0.0) {
            f.dSpeed = g.speed;
            f.uHas |= KvGpsFix::kSpeed;
        }
        if (std::isfinite(g.track)) {
            const double c = std::fmod(g.track, 360.0);
            f.dCourse = (c < 0 ? c + 360.0 : c) * std::numbers::pi / 180.0;
            f.uHas |= KvGpsFix::kCourse;
        }
        if (std::isfinite(g.dgps_age) && g.dgps_age >= 0.0) {
            f.dDiffAge = g.dgps_age;
            f.nStationId = g.dgps_station >= 0 ? g.dgps_station : 0;
            f.uHas |= KvGpsFix::kDiffAge;
            if (const auto station = k.stations.find(f.nStationId); station != k.stations.end()) {
                f.dStationX = station->second[0];
                f.dStationY = station->second[1];
                f.dStationZ = station->second[2];
                f.uHas |= KvGpsFix::kStationPosition;
            }
        }
        if (ms >= 0 && ms == k.gstMs) vTakeGst(f, k.gst);
        k.pending = f;
        k.hasPending = true;
        k.pendingMs = ms;
    }
    vTakeStation(k.stations, k.message.data());
    if (d.set & GST_SET) {
        const gst_t& s = d.gst;
        KvGpsFix g;
        if (std::isfinite(s.lat_err_deviation) && std::isfinite(s.lon_err_deviation) &&
            std::isfinite(s.alt_err_deviation)) {
            g.dSigmaLat = s.lat_err_deviation;
            g.dSigmaLon = s.lon_err_deviation;
            g.dSigmaAlt = s.alt_err_deviation;
            g.dRms = std::isfinite(s.rms_deviation) ? s.rms_deviation : 0.0;
            g.uHas |= KvGpsFix::kPrecision;
        }
        const long long ms = MillisOf(s.utctime);
        if (k.hasPending && ms >= 0 && ms == k.pendingMs) {
            vTakeGst(k.pending, g);
        } else {
            k.gst = g;
            k.gstMs = ms;
        }
    }
    if (d.set & SATELLITE_SET) {
        KvGpsFix s;
        if (d.satellites_used >= 0) {
            s.nSatellites = d.satellites_used;
            s.uHas |= KvGpsFix::kSatellites;
        }
        if (std::isfinite(d.dop.pdop) && std::isfinite(d.dop.hdop) && std::isfinite(d.dop.vdop)) {
            s.dPdop = d.dop.pdop;
            s.dHdop = d.dop.hdop;
            s.dVdop = d.dop.vdop;
            s.uHas |= KvGpsFix::kDop | KvGpsFix::kHdop;
        }
        k.sky = s;
        k.hasSky = true;
    }
}
