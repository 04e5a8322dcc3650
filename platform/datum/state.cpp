// The process-wide state of the datum library and the conversion chains that
// run against it.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kvrtk/platform/datum/datum_internal.h"
#include "kvrtk/platform/datum/datumnew.h"
#include "kvrtk/platform/datum/datumstate.h"
#include "kvrtk/platform/datum/egm.h"
#include "kvrtk/platform/datum/frame_shift.h"
#include "kvrtk/platform/win/win.h"

namespace kvdatum {
namespace {

struct State {
    int lang = 1;
    SYSTEM_PARAMETERS system;
    CDatumNew* newDatum = nullptr;
    CEgmModule* egm = nullptr;
    XYH shift;
    CRefPt* refPt = nullptr;
    int dir = 0;
    float timeZone = 8.0f;
    double observationEpoch = 0;  // decimal year; 0: the frame's epoch
    bool lastOk = true;
    unsigned long failures = 0;
    Projector classic;  // PROJ object of the current classic system
};

State& S() {
    static State s;
    return s;
}

}  // namespace

void SetLastOk(bool ok) {
    S().lastOk = ok;
    if (!ok) ++S().failures;
}

void ForgetNewDatum(const CDatumNew* d) {
    if (S().newDatum == d) S().newDatum = nullptr;
}

void ForgetEgm(const CEgmModule* egm) {
    if (S().egm == egm) S().egm = nullptr;
}

std::string ClassicProjString(const SYSTEM_PARAMETERS& p) {
    const double f = FlatteningOf(p.dF);
    if (!EllipsoidOk(p.dA, f)) return "";
    if (!std::isfinite(p.dM) || !(p.dM > 0) || !std::isfinite(p.dMapHigh) || !std::isfinite(p.dN0) ||
        !std::isfinite(p.dE0) || !std::isfinite(p.dL0) || std::fabs(p.dL0) > 2 * kPi ||
        !std::isfinite(p.dB0) || std::fabs(p.dB0) > kPi / 2 || !std::isfinite(p.dBm) || std::fabs(p.dBm) > kPi / 2)
        return "";
    const double k = RaisedScale(p.dA, f, p.dM, p.dMapHigh, p.dBm);
    return "+proj=tmerc +lat_0=" + Num(p.dB0 / kDeg) + " +lon_0=" + Num(p.dL0 / kDeg) + " +k_0=" + Num(k) +
           " +x_0=" + Num(p.dE0) + " +y_0=" + Num(p.dN0) + EllipsoidProj(p.dA, f);
}

Projector::Key ClassicKey(const SYSTEM_PARAMETERS& p) {
    Projector::Key k{};
    const double v[] = {p.dA, p.dF, p.dN0, p.dE0, p.dM, p.dMapHigh, p.dBm, p.dB0, p.dL0};
    for (size_t i = 0; i < sizeof v / sizeof v[0]; ++i) k[i] = v[i];
    return k;
}

void CurrentEllipsoid(double& a, double& f) {
    const State& s = S();
    if (s.newDatum) {
        a = s.newDatum->dA;
        f = FlatteningOf(s.newDatum->dF);
    } else {
        a = s.system.dA;
        f = FlatteningOf(s.system.dF);
    }
}

bool CurrentProject(double B, double L, double& x, double& y) {
    State& s = S();
    if (s.newDatum) return s.newDatum->bProject(B, L, x, y) != FALSE;
    const SYSTEM_PARAMETERS& p = s.system;
    if (!s.classic.Prepare(ClassicKey(p), [&p] { return ClassicProjString(p); })) return false;
    return s.classic.Forward(B, L, x, y);
}

bool CurrentUnproject(double x, double y, double& B, double& L) {
    State& s = S();
    if (s.newDatum) return s.newDatum->bUnproject(x, y, B, L) != FALSE;
    const SYSTEM_PARAMETERS& p = s.system;
    if (!s.classic.Prepare(ClassicKey(p), [&p] { return ClassicProjString(p); })) return false;
    return s.classic.Inverse(x, y, B, L);
}

Helmert CurrentHelmert() {
    const State& s = S();
    return s.newDatum ? HelmertOf(*s.newDatum) : HelmertOf(s.system);
}

Adjust CurrentAdjust() {
    const State& s = S();
    return s.newDatum ? AdjustOf(*s.newDatum) : AdjustOf(s.system);
}

// Geodetic -> grid: projection, geoid (orthometric height), plane adjustment,
// height fitting, base shift.
bool BlhToXyh(const BLH& blh, XYH& out) {
    const State& s = S();
    if (!std::isfinite(blh.H)) return false;
    double x, y;
    if (!CurrentProject(blh.B, blh.L, x, y)) return false;
    double h = blh.H;
    if (s.egm && s.egm->bIsLoaded()) {
        double n;
        if (s.egm->bGetUndulation(blh.B, blh.L, n)) h -= n;
    }
    if (!AdjustForward(CurrentAdjust(), x, y, h)) return false;
    const double rx = x + s.shift.x, ry = y + s.shift.y, rh = h + s.shift.h;
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(rh)) return false;
    out = XYH(rx, ry, rh);
    return true;
}

bool XyhToBlh(const XYH& xyh, BLH& out) {
    const State& s = S();
    double x = xyh.x - s.shift.x, y = xyh.y - s.shift.y, h = xyh.h - s.shift.h;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(h)) return false;
    if (!AdjustInverse(CurrentAdjust(), x, y, h)) return false;
    double B, L;
    if (!CurrentUnproject(x, y, B, L)) return false;
    if (s.egm && s.egm->bIsLoaded()) {
        double n;
        if (s.egm->bGetUndulation(B, L, n)) h += n;
    }
    out = BLH(B, L, h);
    return true;
}

}  // namespace kvdatum

using kvdatum::S;

int nGetLang() { return S().lang; }
int nSetLang(int lang) {
    const int old = S().lang;
    S().lang = lang;
    return old;
}

SYSTEM_PARAMETERS SetSystem(const SYSTEM_PARAMETERS& params) {
    const SYSTEM_PARAMETERS old = S().system;
    S().system = params;
    return old;
}
void vGetCurSystem(SYSTEM_PARAMETERS& params) { params = S().system; }
SYSTEM_PARAMETERS GetCurSystem() { return S().system; }

CDatumNew* pSetNewDatum(CDatumNew* system) {
    CDatumNew* old = S().newDatum;
    S().newDatum = system;
    return old;
}
CDatumNew* pGetNewDatum() { return S().newDatum; }
BOOL bGetUseNewDatum() { return S().newDatum ? TRUE : FALSE; }

CEgmModule* SetEgm(CEgmModule* egm) {
    CEgmModule* old = S().egm;
    S().egm = egm;
    return old;
}
CEgmModule* pGetEgm() { return S().egm; }

XYH SetShiftPar(const XYH& shift) {
    const XYH old = S().shift;
    S().shift = shift;
    return old;
}
XYH SetShiftPar(double dx, double dy, double dh) { return SetShiftPar(XYH(dx, dy, dh)); }
XYH GetShiftPar() { return S().shift; }

CRefPt* vSetRefPt(CRefPt* refPt) {
    CRefPt* old = S().refPt;
    S().refPt = refPt;
    return old;
}
CRefPt* pGetRefPt() { return S().refPt; }

int vSetDir(int dir) {
    const int old = S().dir;
    S().dir = dir;
    return old;
}
int vSetDir(const CString& description) { return vSetDir(description == CString(L"DIR2LOC") ? 1 : 0); }
int bGetDir() { return S().dir; }

float vSetTimeZone(float hours) {
    const float old = S().timeZone;
    S().timeZone = hours;
    return old;
}
float fGetTimeZone() { return S().timeZone; }

double SetObservationEpoch(double year) {
    const double old = S().observationEpoch;
    S().observationEpoch = std::isfinite(year) ? year : 0;
    return old;
}
double dGetObservationEpoch() { return S().observationEpoch; }

long lngGetTimeZoneSec() {
    const double sec = static_cast<double>(S().timeZone) * 3600.0;
    if (!std::isfinite(sec) || std::fabs(sec) > 86400.0) return 0;
    return std::lround(sec);
}

CString strGetTimeZoneIndex() {
    const long sec = lngGetTimeZoneSec();
    const long a = sec < 0 ? -sec : sec;
    const long minutes = (a + 30) / 60;
    wchar_t buf[32];
    std::swprintf(buf, 32, L"UTC%lc%02ld:%02ld", sec < 0 ? L'-' : L'+', minutes / 60, minutes % 60);
    return CString(buf);
}

CString strGetExeFilePath() {
    CString folder = kvGetProgramFolder();
    std::wstring& s = folder.str();
    while (s.size() > 1 && (s.back() == L'/' || s.back() == L'\\')) s.pop_back();
    return folder;
}

BOOL bGetLastConvertOk() { return S().lastOk ? TRUE : FALSE; }
unsigned long nGetConvertFailures() { return S().failures; }
