// CSurveySession: the epoch rules of the survey methods, the mean of an
// occupation and the point record it becomes (see survey_session.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kvrtk/survey/survey_session.h"
#include "kvrtk/model/fix_point.h"
#include "kvrtk/platform/datum/convert.h"

namespace {

constexpr int kVerdicts = static_cast<int>(EpochVerdict::kOutlier) + 1;
// An outlier lies farther from the median than this many precision limits.
constexpr double kOutlierLimits = 3.0;
// Epochs counted before the median is trusted to judge outliers, and the
// latest epochs whose median judges them (a bounded window keeps the cost of
// an epoch independent of the length of the occupation).
constexpr size_t kOutlierMinimum = 3;
constexpr size_t kOutlierWindow = 32;

// East, north, up of an Earth-centred difference at latitude `lat`, longitude `lon`.
struct Enu {
    double e = 0.0, n = 0.0, u = 0.0;
};
Enu EnuOf(const XYZ& d, double lat, double lon) {
    const double sl = std::sin(lat), cl = std::cos(lat), so = std::sin(lon), co = std::cos(lon);
    Enu r;
    r.e = -so * d.X + co * d.Y;
    r.n = -sl * co * d.X - sl * so * d.Y + cl * d.Z;
    r.u = cl * co * d.X + cl * so * d.Y + sl * d.Z;
    return r;
}

// One epoch that passed the rules.
struct Good {
    KvGpsFix fix;
    XYZ ecef;
    Enu enu;        // relative to the session's reference epoch
    double sigN = 0.0, sigE = 0.0, sigU = 0.0;  // stated precision
    double time = 0.0;  // seconds since the reference epoch (GPS or UTC time)
    PrecisionSource source = PrecisionSource::kNone;
};

double Median(std::vector<double> v) {
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    double m = v[mid];
    if (v.size() % 2 == 0) m = (m + *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid))) / 2.0;
    return m;
}

const char* NonePhrase(EpochVerdict v) {
    switch (v) {
        case EpochVerdict::kNoPosition: return "none with a position";
        case EpochVerdict::kNoHeight: return "none with a height";
        case EpochVerdict::kNoTime: return "none with a time";
        case EpochVerdict::kNotFixed: return "none RTK fixed";
        case EpochVerdict::kNoPrecision: return "none with a precision (neither GST nor DOP)";
        case EpochVerdict::kOverLimit: return "none within the precision limits";
        case EpochVerdict::kOutlier: return "all outliers";
        default: return "none counted";
    }
}

}  // namespace

struct CSurveySession::Impl {
    std::array<int, kVerdicts> drops{};
    bool haveRef = false;
    XYZ refEcef;
    double refLat = 0.0, refLon = 0.0;
    double refTime = 0.0;
    std::vector<Good> counted;
    // Continuous: where the last point was made.
    bool haveLast = false;
    Enu lastEnu;
    SurveyPoint lastPoint;
};

CSurveySession::CSurveySession(const SurveySettings& settings) : m_settings(settings), m_p(new Impl) {}

CSurveySession::~CSurveySession() { delete m_p; }

int CSurveySession::nDropped(EpochVerdict verdict) const {
    const int i = static_cast<int>(verdict);
    return i >= 0 && i < kVerdicts ? m_p->drops[static_cast<size_t>(i)] : 0;
}

int CSurveySession::nDroppedTotal() const {
    int n = 0;
    for (int d : m_p->drops) n += d;
    return n;
}

const SurveyPoint& CSurveySession::LastPoint() const { return m_p->lastPoint; }

namespace {

// The stated precision of an epoch; false when it has none.
bool bStatedPrecision(const KvGpsFix& fix, Good& g) {
    if (fix.bHas(KvGpsFix::kPrecision)) {
        g.sigN = fix.dSigmaLat;
        g.sigE = fix.dSigmaLon;
        g.sigU = fix.dSigmaAlt;
        g.source = PrecisionSource::kGst;
        return std::isfinite(g.sigN) && std::isfinite(g.sigE) && std::isfinite(g.sigU);
    }
    const double re = dRangeErrorM(fix.quality);
    if (!fix.bHas(KvGpsFix::kHdop) || !std::isfinite(re)) return false;
    const double h = fix.dHdop * re;
    g.sigN = g.sigE = h / std::sqrt(2.0);
    if (fix.bHas(KvGpsFix::kDop) && fix.dVdop > 0.0) {
        g.sigU = fix.dVdop * re;
        g.source = PrecisionSource::kDop;
    } else {
        g.sigU = 2.0 * h;
        g.source = PrecisionSource::kHdop;
    }
    return std::isfinite(h);
}

double FixTime(const KvGpsFix& fix) {
    if (fix.bHasGpsTime()) return fix.nWeek * 604800.0 + fix.dSecondsOfWeek;
    return fix.dUtcSecondsOfDay;
}

}  // namespace

EpochReport CSurveySession::Take(const KvGpsFix& fix) {
    ++m_epochs;
    Impl& p = *m_p;
    EpochReport r;
    auto finish = [&](EpochVerdict v) {
        r.verdict = v;
        if (v != EpochVerdict::kCounted && v != EpochVerdict::kNewPoint && v != EpochVerdict::kNotMoved)
            ++p.drops[static_cast<size_t>(v)];
        r.counted = static_cast<int>(p.counted.size());
        r.dropped = nDroppedTotal();
        return r;
    };
    const SurveySettings& s = m_settings;
    if (!fix.bHasPosition()) return finish(EpochVerdict::kNoPosition);
    if (!fix.bHas(KvGpsFix::kHeight)) return finish(EpochVerdict::kNoHeight);
    if (s.fixedOnly && fix.quality != FixQuality::kRtkFixed) return finish(EpochVerdict::kNotFixed);
    Good g;
    g.fix = fix;
    if (!bStatedPrecision(fix, g)) return finish(EpochVerdict::kNoPrecision);
    r.source = g.source;
    r.hPrecision = std::hypot(g.sigN, g.sigE);
    r.vPrecision = g.sigU;
    if (r.hPrecision > s.hPrecision || r.vPrecision > s.vPrecision) return finish(EpochVerdict::kOverLimit);
    const bool timed = s.method != SurveyMethod::kContinuous && s.occupySeconds > 0.0;
    if (timed && !fix.bHas(KvGpsFix::kTimeOfDay)) return finish(EpochVerdict::kNoTime);

    const CConvert wgs84;
    if (!wgs84.BLHtoXYZ(fix.dLat, fix.dLon, fix.dHeight, &g.ecef.X, &g.ecef.Y, &g.ecef.Z))
        return finish(EpochVerdict::kNoPosition);
    if (!p.haveRef) {
        p.haveRef = true;
        p.refEcef = g.ecef;
        p.refLat = fix.dLat;
        p.refLon = fix.dLon;
        p.refTime = FixTime(fix);
    }
    g.enu = EnuOf(g.ecef - p.refEcef, p.refLat, p.refLon);
    g.time = FixTime(fix) - p.refTime;
    if (!fix.bHasGpsTime()) {  // time of day only: across midnight
        if (g.time < -43200.0) g.time += 86400.0;
        if (g.time > 43200.0) g.time -= 86400.0;
    }

    if (s.method == SurveyMethod::kContinuous) {
        const bool moved = !p.haveLast ||
                           (s.hTolerance > 0.0 && std::hypot(g.enu.e - p.lastEnu.e, g.enu.n - p.lastEnu.n) >= s.hTolerance) ||
                           (s.vTolerance > 0.0 && std::fabs(g.enu.u - p.lastEnu.u) >= s.vTolerance);
        if (!moved) return finish(EpochVerdict::kNotMoved);
        std::vector<Good> one{g};
        p.counted.swap(one);
        std::string why;
        p.lastPoint = SurveyPoint();
        bFinish(p.lastPoint, why);
        p.counted.clear();
        p.haveLast = true;
        p.lastEnu = g.enu;
        ++m_points;
        return finish(EpochVerdict::kNewPoint);
    }

    p.counted.push_back(g);
    // Outliers among the latest counted epochs, judged from their median.
    if (p.counted.size() >= kOutlierMinimum) {
        const auto window = p.counted.end() - static_cast<std::ptrdiff_t>(std::min(p.counted.size(), kOutlierWindow));
        std::vector<double> e, n, u;
        for (auto c = window; c != p.counted.end(); ++c) {
            e.push_back(c->enu.e);
            n.push_back(c->enu.n);
            u.push_back(c->enu.u);
        }
        const double me = Median(e), mn = Median(n), mu = Median(u);
        auto far = [&](const Good& c) {
            return std::hypot(c.enu.e - me, c.enu.n - mn) > kOutlierLimits * s.hPrecision ||
                   std::fabs(c.enu.u - mu) > kOutlierLimits * s.vPrecision;
        };
        const bool lastOut = far(p.counted.back());
        const auto kept = std::remove_if(window, p.counted.end(), far);
        const int removed = static_cast<int>(p.counted.end() - kept);
        p.counted.erase(kept, p.counted.end());
        r.outliers = removed - (lastOut ? 1 : 0);
        p.drops[static_cast<size_t>(EpochVerdict::kOutlier)] += r.outliers;
        if (lastOut) return finish(EpochVerdict::kOutlier);
    }
    return finish(EpochVerdict::kCounted);
}

bool CSurveySession::bComplete() const {
    const std::vector<Good>& c = m_p->counted;
    if (m_settings.method == SurveyMethod::kContinuous || c.empty()) return false;
    if (m_settings.occupySeconds > 0.0) {
        // Epochs come in time order: the span is from the first to the last.
        return c.back().time - c.front().time >= m_settings.occupySeconds - 1e-6;
    }
    return static_cast<int>(c.size()) >= m_settings.epochs;
}

bool CSurveySession::bFinish(SurveyPoint& out, std::string& why) const {
    const Impl& p = *m_p;
    const SurveySettings& s = m_settings;
    char text[256];
    if (p.counted.empty()) {
        if (m_epochs == 0) {
            why = "no epochs";
            return false;
        }
        int kinds = 0;
        EpochVerdict only = EpochVerdict::kCounted;
        std::string list;
        for (int i = 0; i < kVerdicts; ++i) {
            const int d = p.drops[static_cast<size_t>(i)];
            if (d == 0) continue;
            ++kinds;
            only = static_cast<EpochVerdict>(i);
            std::snprintf(text, sizeof text, "%s%d %s", list.empty() ? "" : ", ", d,
                          strEpochVerdictName(static_cast<EpochVerdict>(i)));
            list += text;
        }
        std::snprintf(text, sizeof text, "%d epoch%s, ", m_epochs, m_epochs == 1 ? "" : "s");
        why = text;
        why += kinds == 1 ? NonePhrase(only) : "none counted (" + list + ")";
        if (kinds == 1 && only == EpochVerdict::kOverLimit) {
            std::snprintf(text, sizeof text, " (h %.3f m, v %.3f m)", s.hPrecision, s.vPrecision);
            why += text;
        }
        return false;
    }
    if (s.method != SurveyMethod::kContinuous && !bComplete()) {
        if (s.occupySeconds > 0.0)
            std::snprintf(text, sizeof text, "the occupation was not complete: %zu epoch%s counted, %g s needed",
                          p.counted.size(), p.counted.size() == 1 ? "" : "s", s.occupySeconds);
        else
            std::snprintf(text, sizeof text, "the occupation was not complete: %zu of %d epochs counted",
                          p.counted.size(), s.epochs);
        why = text;
        return false;
    }

    // The mean, relative to the first counted epoch.
    const size_t n = p.counted.size();
    const XYZ base = p.counted.front().ecef;
    double dx = 0.0, dy = 0.0, dz = 0.0, sn = 0.0, se = 0.0, su = 0.0;
    for (const Good& c : p.counted) {
        dx += c.ecef.X - base.X;
        dy += c.ecef.Y - base.Y;
        dz += c.ecef.Z - base.Z;
        sn += c.sigN;
        se += c.sigE;
        su += c.sigU;
    }
    const double k = static_cast<double>(n);
    const XYZ mean(base.X + dx / k, base.Y + dy / k, base.Z + dz / k);
    const CConvert wgs84;
    BLH blh;
    wgs84.XYZtoBLH(mean.X, mean.Y, mean.Z, &blh.B, &blh.L, &blh.H);
    // The scatter about the mean, north, east and up.
    double vn = 0.0, ve = 0.0, vu = 0.0;
    for (const Good& c : p.counted) {
        const Enu d = EnuOf(c.ecef - mean, blh.B, blh.L);
        vn += d.n * d.n;
        ve += d.e * d.e;
        vu += d.u * d.u;
    }
    const double dof = n > 1 ? k - 1.0 : 1.0;
    const double scN = std::sqrt(vn / dof), scE = std::sqrt(ve / dof), scU = std::sqrt(vu / dof);
    const double stN = sn / k, stE = se / k, stU = su / k;

    SurveyPoint r;
    r.used = static_cast<int>(n);
    r.dropped = nDroppedTotal();
    r.source = p.counted.back().source;
    r.statedH = std::hypot(stN, stE);
    r.statedV = stU;
    r.scatterH = std::hypot(scN, scE);
    r.scatterV = scU;
    r.hFromScatter = r.scatterH > r.statedH;
    r.vFromScatter = r.scatterV > r.statedV;
    // The mark lies the antenna height below the phase centre.
    r.wgs84 = BLH(blh.B, blh.L, blh.H - s.antenna.dGetAntHeight());

    const KvGpsFix& last = p.counted.back().fix;
    const CGPSPoint observed = GpsPointFromFix(last, s.elevMask);
    CGPSPoint& pos = r.point.m_GPSPoint;
    pos.BLH84Set(r.wgs84);  // first: it resets the presence flags
    if (s.saveFlags & 0x02)
        pos.vSetError(r.hFromScatter ? scN : stN, r.hFromScatter ? scE : stE, r.vFromScatter ? scU : stU);
    PointTime time;
    if ((s.saveFlags & 0x04) && observed.bGetTime(time)) pos.vSetTime(time.usGPSWeek, time.ulMillisecs);
    float pdop = 0.0f;
    if ((s.saveFlags & 0x08) && observed.bGetPDOP(pdop)) pos.vSetPDOP(pdop);
    SatElev sat;
    if ((s.saveFlags & 0x10) && observed.bGetSatElev(sat)) pos.vSetSatElev(sat.uSat, sat.fElev);
    pos.vSetPosType(observed.nGetPosType());
    pos.vSetDiffDelay(observed.fGetDiffDelay());
    pos.vSetCount(static_cast<unsigned>(n));
    r.point.vSetPointType(uSurveyPointType(s.method));
    r.point.vSetPtAntenna(s.antenna);

    const bool differential = last.bHas(KvGpsFix::kDiffAge) &&
                              (last.quality == FixQuality::kDgps || last.quality == FixQuality::kRtkFloat ||
                               last.quality == FixQuality::kRtkFixed);
    if (differential) {
        r.hasStation = true;
        r.station.vInit();
        r.station.vSetGPSOnUnKnown();
        r.station.m_strBaseID.Format(L"%04d", last.nStationId);
        // The station's own broadcast position, when the corrections gave it.
        if (last.bHas(KvGpsFix::kStationPosition))
            r.station.m_xyzGPSBase = XYZ(last.dStationX, last.dStationY, last.dStationZ);
    }
    out = r;
    return true;
}
