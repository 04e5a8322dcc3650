// The seam to PROJ: one quiet context for the library, one PROJ object per
// parameter set. PROJ works in (easting, northing); this library's grid x is
// north and y is east, so the two are swapped here and nowhere else.
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kvrtk/platform/datum/datum_internal.h"

namespace kvdatum {

namespace {
constexpr double kMaxGrid = 1e9;  // metres

void QuietLog(void*, int, const char*) {}

PJ_CONTEXT* Context() {
    static PJ_CONTEXT* ctx = [] {
        // The default context stays quiet too, in case anything reaches it.
        proj_log_func(nullptr, nullptr, QuietLog);
        proj_log_level(nullptr, PJ_LOG_NONE);
        PJ_CONTEXT* c = proj_context_create();
        proj_log_func(c, nullptr, QuietLog);
        proj_log_level(c, PJ_LOG_NONE);
        proj_context_set_enable_network(c, 0);
        return c;
    }();
    return ctx;
}
}  // namespace

PJ* NewPj(const std::string& definition) {
    PJ_CONTEXT* ctx = Context();
    PJ* pj = proj_create(ctx, definition.c_str());
    proj_context_errno(ctx);  // read and drop any error code
    proj_errno_reset(nullptr);
    return pj;
}

void FreePj(PJ* pj) {
    if (pj) proj_destroy(pj);
}

std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string EllipsoidProj(double a, double f) {
    if (f == 0) return " +R=" + Num(a);
    return " +a=" + Num(a) + " +rf=" + Num(1.0 / f);
}

Projector::~Projector() { Reset(); }

void Projector::Reset() {
    FreePj(m_pj);
    m_pj = nullptr;
    m_haveKey = false;
}

bool Projector::SameKey(const Key& key) const {
    return std::memcmp(key.data(), m_key.data(), sizeof(double) * kKeySize) == 0;
}

bool Projector::Forward(double B, double L, double& x, double& y) const {
    if (!m_pj || !std::isfinite(B) || !std::isfinite(L) || std::fabs(B) > kPi / 2 * (1 + 1e-15)) return false;
    PJ_COORD c;
    c.lpzt.lam = L;
    c.lpzt.phi = B;
    c.lpzt.z = 0;
    c.lpzt.t = HUGE_VAL;
    proj_errno_reset(m_pj);
    const PJ_COORD r = proj_trans(m_pj, PJ_FWD, c);
    const int err = proj_errno(m_pj);
    proj_errno_reset(m_pj);
    // No grid of the Earth reaches a million kilometres: beyond that the
    // point lies at a singularity of the projection (the far pole of a polar
    // stereographic grid, the antipode of an azimuthal one).
    if (err != 0 || !std::isfinite(r.xy.x) || !std::isfinite(r.xy.y) || std::fabs(r.xy.x) > kMaxGrid ||
        std::fabs(r.xy.y) > kMaxGrid)
        return false;
    x = r.xy.y;  // northing
    y = r.xy.x;  // easting
    return true;
}

bool Projector::Inverse(double x, double y, double& B, double& L) const {
    if (!m_pj || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kMaxGrid || std::fabs(y) > kMaxGrid)
        return false;
    PJ_COORD c;
    c.xyzt.x = y;  // easting
    c.xyzt.y = x;  // northing
    c.xyzt.z = 0;
    c.xyzt.t = HUGE_VAL;
    proj_errno_reset(m_pj);
    const PJ_COORD r = proj_trans(m_pj, PJ_INV, c);
    const int err = proj_errno(m_pj);
    proj_errno_reset(m_pj);
    if (err != 0 || !std::isfinite(r.lp.lam) || !std::isfinite(r.lp.phi) || std::fabs(r.lp.phi) > kPi / 2 + 1e-12)
        return false;
    B = r.lp.phi;
    L = r.lp.lam;
    Refine(x, y, B, L);
    return true;
}

// Some of PROJ's inverses are series approximations good to a few tenths of
// a millimetre. A Newton step on the forward projection (numerical Jacobian)
// brings the geodetic position back onto the grid point exactly; a step is
// kept only when it reduces the misclosure.
void Projector::Refine(double x, double y, double& B, double& L) const {
    double fx, fy;
    if (!Forward(B, L, fx, fy)) return;
    double err = std::hypot(fx - x, fy - y);
    for (int iter = 0; iter < 3 && err > 1e-7; ++iter) {
        const double h = 1e-8;
        double bx, by, lx, ly;
        if (!Forward(B + h, L, bx, by) || !Forward(B, L + h, lx, ly)) return;
        const double j11 = (bx - fx) / h, j21 = (by - fy) / h, j12 = (lx - fx) / h, j22 = (ly - fy) / h;
        const double det = j11 * j22 - j12 * j21;
        if (!(std::fabs(det) > 0)) return;
        const double rx = x - fx, ry = y - fy;
        const double nB = B + (j22 * rx - j12 * ry) / det;
        const double nL = L + (-j21 * rx + j11 * ry) / det;
        double nx, ny;
        if (!Forward(nB, nL, nx, ny)) return;
        const double nerr = std::hypot(nx - x, ny - y);
        if (!(nerr < err)) return;
        B = nB;
        L = nL;
        fx = nx;
        fy = ny;
        err = nerr;
    }
}

}  // namespace kvdatum
