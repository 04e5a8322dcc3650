// CLineArray: type, records and the station-offset geometry of one line.
//
// Stations and offsets use the plane rotation of the line's direction: with
// c = cos a and s = sin a of the azimuth a (clockwise from north, x towards
// y), the point at station S and offset O is
//     x = x0 + L·c − O·s,  y = y0 + L·s + O·c,  L = S − S0,
// and the inverse projects the coordinate difference on (c, s) and (−s, c).
#include <cmath>

#include "kvrtk/geometry.h"
#include "support/flag_bits.h"

IMPLEMENT_SERIAL(CLineArray, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr double kEqual = 0.005;     // geometric equality, metres
constexpr double kExactZero = 1e-20;
constexpr double kProjectLength = 9999.99;  // ZSAngLen: "project the given point"

}  // namespace

CLineArray::CLineArray() = default;

CLineArray::CLineArray(const CLineArray& other)
    : CObject(other),
      m_strName(other.m_strName),
      m_strCode(other.m_strCode),
      m_StartPt(other.m_StartPt),
      m_dStartStation(other.m_dStartStation),
      m_dInterval(other.m_dInterval),
      m_uAttr(other.m_uAttr) {
    if (other.m_pEndPt) m_pEndPt = std::make_unique<CPointArray>(*other.m_pEndPt);
    if (other.m_pAngLen) m_pAngLen = std::make_unique<AngLenPar>(*other.m_pAngLen);
}

CLineArray& CLineArray::operator=(const CLineArray& other) {
    if (this == &other) return *this;
    // Build the copies first so that a failed allocation leaves this line whole.
    std::unique_ptr<CPointArray> end = other.m_pEndPt ? std::make_unique<CPointArray>(*other.m_pEndPt) : nullptr;
    std::unique_ptr<AngLenPar> angLen = other.m_pAngLen ? std::make_unique<AngLenPar>(*other.m_pAngLen) : nullptr;
    m_strName = other.m_strName;
    m_strCode = other.m_strCode;
    m_StartPt = other.m_StartPt;
    m_dStartStation = other.m_dStartStation;
    m_dInterval = other.m_dInterval;
    m_uAttr = other.m_uAttr;
    m_pEndPt = std::move(end);
    m_pAngLen = std::move(angLen);
    return *this;
}

CLineArray::~CLineArray() = default;

void CLineArray::vSetLineTypeVar(unsigned char t) {
    m_uAttr = static_cast<unsigned char>((m_uAttr & ~kTypeMask) | (t & kTypeMask));
}

void CLineArray::vSetLineType(unsigned char t) {
    m_pEndPt.reset();
    m_pAngLen.reset();
    if (t == kTwoPoint) {
        m_pEndPt = std::make_unique<CPointArray>();
    } else if (t == kAngleLength) {
        m_pAngLen = std::make_unique<AngLenPar>();
    } else {
        t = kNoGeometry;
    }
    vSetLineTypeVar(t);
}

void CLineArray::vEmpty() {
    m_strName.Empty();
    m_strCode.Empty();
    m_uAttr = kDefaultAttr;
    m_dStartStation = 0;
    m_dInterval = 0;
    m_pEndPt.reset();
    m_pAngLen.reset();
}

using kvsupport::vSetBit;

void CLineArray::vSetShowPileSym(int on) { vSetBit(m_uAttr, kShowPileSym, on); }
void CLineArray::vSetShowPileName(int on) { vSetBit(m_uAttr, kShowPileName, on); }
void CLineArray::vSetShowLineName(int on) { vSetBit(m_uAttr, kShowLineName, on); }
void CLineArray::vSetShowLine(int on) { vSetBit(m_uAttr, kShowLine, on); }

int CLineArray::bGetStartPt(XYH& p) const {
    p = m_StartPt.m_GPSPoint.XYHGet();
    return TRUE;
}

int CLineArray::bGetStartPt(double& x, double& y, double& h) const {
    XYH p;
    bGetStartPt(p);
    x = p.x;
    y = p.y;
    h = p.h;
    return TRUE;
}

int CLineArray::bGetEndPt(XYH& p) const {
    const unsigned char type = uGetLineType();
    if (type == kTwoPoint && m_pEndPt) {
        p = m_pEndPt->m_GPSPoint.XYHGet();
        return TRUE;
    }
    if (type == kAngleLength && m_pAngLen) {
        double d = 0, a = 0, e = 0;
        bGetDisAndAngle(&d, &a, &e);
        XYH s;
        bGetStartPt(s);
        p = XYH(s.x + d * std::cos(a), s.y + d * std::sin(a), s.h + d * std::tan(e));
        return TRUE;
    }
    return FALSE;
}

int CLineArray::bGetEndPt(double& x, double& y, double& h) const {
    XYH p;
    if (!bGetEndPt(p)) return FALSE;
    x = p.x;
    y = p.y;
    h = p.h;
    return TRUE;
}

int CLineArray::bGetDisAndAngle(double* length, double* azimuth, double* slope) const {
    double d = 0, a = 0, e = 0;
    const unsigned char type = uGetLineType();
    if (type == kAngleLength && m_pAngLen) {
        d = std::fabs(m_pAngLen->dLength * std::cos(m_pAngLen->dElevation));
        a = m_pAngLen->dAzimuth;
        e = m_pAngLen->dElevation;
    } else if (type == kTwoPoint && m_pEndPt) {
        XYH s, t;
        bGetStartPt(s);
        t = m_pEndPt->m_GPSPoint.XYHGet();
        const double dx = t.x - s.x, dy = t.y - s.y;
        d = std::hypot(dx, dy);
        a = std::atan2(dy, dx);  // in (−π, π], not reduced to [0, 2π)
        e = std::atan2(t.h - s.h, d);
    } else {
        return FALSE;
    }
    if (length) *length = d;
    if (azimuth) *azimuth = a;
    if (slope) *slope = e;
    return TRUE;
}

double CLineArray::dGetEndStation() const {
    double d = 0;
    if (!bGetDisAndAngle(&d, nullptr, nullptr)) return m_dStartStation;
    return m_dStartStation + d;
}

int CLineArray::InRange(double station) const {
    const double start = m_dStartStation;
    const double end = dGetEndStation();
    return std::fabs(station - (start + end) / 2) <= std::fabs(end - start) / 2 + kEqual ? TRUE : FALSE;
}

double CLineArray::d2StartDis(XYH p) const {
    XYH s;
    bGetStartPt(s);
    return std::hypot(p.x - s.x, p.y - s.y);
}

int CLineArray::bGetY(double x, double& y) const {
    XYH s, e;
    if (!bGetStartPt(s) || !bGetEndPt(e)) return FALSE;
    if (std::fabs(e.x - s.x) < kEqual) return FALSE;
    y = s.y + (e.y - s.y) * (x - s.x) / (e.x - s.x);
    return TRUE;
}

int CLineArray::bGetX(double y, double& x) const {
    XYH s, e;
    if (!bGetStartPt(s) || !bGetEndPt(e)) return FALSE;
    if (std::fabs(e.y - s.y) < kEqual) return FALSE;
    x = s.x + (e.x - s.x) * (y - s.y) / (e.y - s.y);
    return TRUE;
}

int CLineArray::ZS(double station, double offset, double* x, double* y, double* h) const {
    double d = 0, a = 0, e = 0;
    if (!bGetDisAndAngle(&d, &a, &e)) return FALSE;
    XYH s;
    bGetStartPt(s);
    const double c = std::cos(a), sn = std::sin(a);
    const double l = station - m_dStartStation;
    if (x) *x = s.x + l * c - offset * sn;
    if (y) *y = s.y + l * sn + offset * c;
    if (h) *h = s.h + l * std::tan(e);
    return TRUE;
}

int CLineArray::ZS(double station, double offset, double dh, double* x, double* y, double* h) const {
    if (!ZS(station, offset, x, y, h)) return FALSE;
    if (h) *h += dh;
    return TRUE;
}

int CLineArray::ZSAngLen(double station, double angle, double length, double* x, double* y, double* h) const {
    double a = 0;
    if (!bGetDisAndAngle(nullptr, &a, nullptr)) return FALSE;
    double xs = 0, ys = 0, hs = 0;
    ZS(station, 0, &xs, &ys, &hs);
    const double dir = angle + a;  // turned clockwise from the line direction
    if (std::fabs(length - kProjectLength) < kEqual) {
        // Component along the direction of the vector from the station point
        // to the point given in the outputs.
        if (x && y && h) {
            const double dx = *x - xs, dy = *y - ys;
            length = std::hypot(dx, dy) * std::cos(std::atan2(dy, dx) - dir);
        } else {
            length = 0;
        }
    }
    if (x) *x = xs + length * std::cos(dir);
    if (y) *y = ys + length * std::sin(dir);
    if (h) *h = hs;
    return TRUE;
}

int CLineArray::FS(double x, double y, double h, double* station, double* offset, double* dh) const {
    double d = 0, a = 0, e = 0;
    if (!bGetDisAndAngle(&d, &a, &e)) return FALSE;
    XYH s;
    bGetStartPt(s);
    const double c = std::cos(a), sn = std::sin(a);
    const double st = (x - s.x) * c + (y - s.y) * sn + m_dStartStation;
    const double off = (y - s.y) * c - (x - s.x) * sn;
    // The start height does not enter: ZS adds it to the design height.
    const double hd = (st - m_dStartStation) * std::tan(e) - h;
    if (station) *station = st;
    if (offset) *offset = off;
    if (dh) *dh = hd;
    return (m_dStartStation <= st && st <= m_dStartStation + d) ? TRUE : FALSE;
}

bool CLineArray::bSegmentEnds(const CLineArray* line, XYH& a, XYH& b) {
    if (!line) return false;
    line->bGetStartPt(a);
    const unsigned char type = line->uGetLineType();
    if (type == kTwoPoint && line->m_pEndPt) {
        b = line->m_pEndPt->m_GPSPoint.XYHGet();
        return true;
    }
    if (type == kAngleLength && line->m_pAngLen) {
        const AngLenPar& p = *line->m_pAngLen;
        const double horizontal = p.dLength * std::cos(p.dElevation);
        b = XYH(a.x + horizontal * std::cos(p.dAzimuth), a.y + horizontal * std::sin(p.dAzimuth),
                a.h + p.dLength * std::sin(p.dElevation));
        return true;
    }
    return false;
}

int CLineArray::bPt2Line(XYH a, XYH b, XYH p, XYH& foot) {
    const double dx = b.x - a.x, dy = b.y - a.y, dh = b.h - a.h;
    if (std::fabs(dx) <= kEqual && std::fabs(dy) <= kEqual) {
        foot = b;
        return FALSE;
    }
    if (std::fabs(dy) <= kEqual) {
        foot = XYH(p.x, b.y, 0);
        foot.h = a.h + (foot.x - a.x) / dx * dh;
    } else if (std::fabs(dx) <= kEqual) {
        foot = XYH(b.x, p.y, 0);
        foot.h = a.h + (foot.y - a.y) / dy * dh;
    } else {
        // Projection of p on the line: a + t·(dx, dy), t = ((p − a)·d) / |d|².
        const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
        foot = XYH(a.x + t * dx, a.y + t * dy, 0);
        foot.h = a.h + (foot.y - a.y) / dy * dh;
    }
    return TRUE;
}

int CLineArray::bPt2Line(XYH p, const CLineArray* line, XYH& foot) {
    XYH a, b;
    if (!bSegmentEnds(line, a, b)) return FALSE;
    return bPt2Line(a, b, p, foot);
}

int CLineArray::bPt2LineNO(const CLineArray* line, XYH& out, double distance, double offset, double dh) {
    XYH a, b;
    if (!bSegmentEnds(line, a, b)) return FALSE;
    const double d = std::hypot(b.x - a.x, b.y - a.y);
    if (d <= kExactZero) return FALSE;  // no direction on a zero-length line
    const double ux = (b.x - a.x) / d, uy = (b.y - a.y) / d;
    out.x = a.x + distance * ux - offset * uy;
    out.y = a.y + distance * uy + offset * ux;
    out.h = a.h + distance * (b.h - a.h) / d + dh;
    return TRUE;
}

namespace {

bool bInBox(const XYH& p, const XYH& a, const XYH& b) {
    return std::fmin(a.x, b.x) <= p.x && p.x <= std::fmax(a.x, b.x) && std::fmin(a.y, b.y) <= p.y &&
           p.y <= std::fmax(a.y, b.y);
}

double dDist(const XYH& p, const XYH& q) { return std::hypot(p.x - q.x, p.y - q.y); }

}  // namespace

int CLineArray::bPointInLine(XYH p, const CLineArray* line) {
    XYH a, b;
    if (!bSegmentEnds(line, a, b)) return FALSE;
    if (!bInBox(p, a, b)) return FALSE;
    const double cross = (p.x - a.x) * (b.y - a.y) - (b.x - a.x) * (p.y - a.y);
    return std::fabs(cross) < kExactZero ? TRUE : FALSE;
}

double CLineArray::ptToSegment(XYH p, const CLineArray* line, XYH& foot) {
    XYH a, b;
    if (!bSegmentEnds(line, a, b)) {
        // A line without geometry is only its start point.
        if (line) line->bGetStartPt(a);
        foot = a;
        return dDist(p, a);
    }
    if (bPointInLine(p, line)) {
        foot = p;
        return 0;
    }
    const double dx = b.x - a.x, dy = b.y - a.y, dh = b.h - a.h;
    if (std::fabs(dx) <= kExactZero && std::fabs(dy) <= kExactZero) {
        // A zero-length segment: its only point.
        foot = a;
        return dDist(p, a);
    }
    if (std::fabs(dx) <= kExactZero) {
        foot = XYH(a.x, p.y, a.h + (p.y - a.y) / dy * dh);
        if (std::fmin(a.y, b.y) < foot.y && foot.y < std::fmax(a.y, b.y)) return std::fabs(foot.x - p.x);
        return std::fabs(foot.y - a.y) < std::fabs(foot.y - b.y) ? dDist(p, a) : dDist(p, b);
    }
    if (std::fabs(dy) <= kExactZero) {
        foot = XYH(p.x, a.y, a.h + (p.x - a.x) / dx * dh);
        if (std::fmin(a.x, b.x) < foot.x && foot.x < std::fmax(a.x, b.x)) return std::fabs(foot.y - p.y);
        return std::fabs(foot.x - a.x) < std::fabs(foot.x - b.x) ? dDist(p, a) : dDist(p, b);
    }
    const double k = dy / dx;
    foot.x = (k * k * a.x + k * (p.y - a.y) + p.x) / (k * k + 1);
    foot.y = k * (foot.x - a.x) + a.y;
    foot.h = a.h + (foot.y - a.y) / dy * dh;
    // The foot lies on the line by construction, so only its place between
    // the ends is tested: the exact-collinearity test of bPointInLine would
    // fail on the rounding of the computed foot and send almost every point
    // to the nearer end instead of the perpendicular.
    if (bInBox(foot, a, b)) return dDist(p, foot);
    return std::fmin(dDist(p, a), dDist(p, b));
}
