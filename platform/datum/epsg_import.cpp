#include "kvrtk/platform/datum/epsg_import.h"

#include <proj.h>
#include <proj_experimental.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kvrtk/platform/datum/datumnew.h"
#include "kvrtk/platform/datum/helmert_reverse.h"

namespace {

// EPSG parameter codes of the projection methods (EPSG Guidance Note 7-2).
enum Param {
    kLatNatural = 8801, kLonNatural = 8802, kScaleNatural = 8805, kFalseE = 8806, kFalseN = 8807,
    kLatCentre = 8811, kLonCentre = 8812, kAzimuth = 8813, kRectifiedAngle = 8814, kScaleLine = 8815,
    kEastCentre = 8816, kNorthCentre = 8817, kLatFalseOrigin = 8821, kLonFalseOrigin = 8822,
    kStdParallel1 = 8823, kStdParallel2 = 8824, kEastFalseOrigin = 8826, kNorthFalseOrigin = 8827,
    kLatStdParallel = 8832, kLonOrigin = 8833
};

struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

struct CtxDeleter {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};

// Parameters of a conversion by EPSG code, angles in radians, lengths in metres.
std::map<int, double> readParams(PJ_CONTEXT* ctx, PJ* conv) {
    std::map<int, double> params;
    int n = proj_coordoperation_get_param_count(ctx, conv);
    for (int i = 0; i < n; ++i) {
        const char *name = nullptr, *auth = nullptr, *code = nullptr, *valueString = nullptr;
        const char *unitName = nullptr, *unitAuth = nullptr, *unitCode = nullptr, *unitCategory = nullptr;
        double value = 0, factor = 1;
        if (!proj_coordoperation_get_param(ctx, conv, i, &name, &auth, &code, &value, &valueString, &factor,
                                           &unitName, &unitAuth, &unitCode, &unitCategory))
            continue;
        if (!code) continue;
        params[std::atoi(code)] = value * factor;
    }
    return params;
}

// EPSG codes of the Helmert methods and their parameters.
enum HelmertCode {
    kGeocentricTranslations = 9603, kGeocentricTranslationsXyz = 1031, kPositionVector = 9606,
    kPositionVectorXyz = 1033, kCoordinateFrame = 9607, kCoordinateFrameXyz = 1032, kLongitudeRotation = 9601,
    kTx = 8605, kTy = 8606, kTz = 8607, kRx = 8608, kRy = 8609, kRz = 8610, kScale = 8611
};

int methodCode(PJ_CONTEXT* ctx, PJ* op) {
    const char *name = nullptr, *auth = nullptr, *code = nullptr;
    if (!proj_coordoperation_get_method_info(ctx, op, &name, &auth, &code) || !code) return 0;
    return std::atoi(code);
}

// One transformation step as (T, rotations in arc-seconds as position
// vector, scale in ppm); false when the step is not a Helmert transformation.
bool helmertStep(PJ_CONTEXT* ctx, PJ* op, double t[7]) {
    if (proj_coordoperation_get_grid_used_count(ctx, op) != 0) return false;
    if (proj_coordoperation_get_towgs84_values(ctx, op, t, 7, 0)) return true;
    // PROJ declines the TOWGS84 form when the source counts longitudes from
    // another meridian than Greenwich; the Earth-centred transformation is
    // the same, so its parameters are read directly.
    const int method = methodCode(ctx, op);
    const bool shifts = method == kGeocentricTranslations || method == kGeocentricTranslationsXyz;
    const bool pv = method == kPositionVector || method == kPositionVectorXyz;
    const bool cf = method == kCoordinateFrame || method == kCoordinateFrameXyz;
    if (!shifts && !pv && !cf) return false;
    double v[7] = {0, 0, 0, 0, 0, 0, 0};
    bool seen[3] = {false, false, false};
    for (int i = 0; i < proj_coordoperation_get_param_count(ctx, op); ++i) {
        const char *name = nullptr, *auth = nullptr, *code = nullptr, *valueString = nullptr;
        const char *unitName = nullptr, *unitAuth = nullptr, *unitCode = nullptr, *unitCategory = nullptr;
        double value = 0, factor = 1;
        if (!proj_coordoperation_get_param(ctx, op, i, &name, &auth, &code, &value, &valueString, &factor, &unitName,
                                           &unitAuth, &unitCode, &unitCategory) ||
            !code)
            continue;
        const int c = std::atoi(code);
        if (c >= kTx && c <= kTz) {
            v[c - kTx] = value * factor;
            seen[c - kTx] = true;
        } else if (c >= kRx && c <= kRz) {
            v[3 + c - kRx] = value * factor / (M_PI / (180.0 * 3600.0));
        } else if (c == kScale) {
            v[6] = value * factor * 1e6;
        }
    }
    if (!seen[0] || !seen[1] || !seen[2]) return false;
    if (cf)
        for (int i = 3; i < 6; ++i) v[i] = 0.0 - v[i];
    for (int i = 0; i < 7; ++i) t[i] = v[i];
    return true;
}

bool isShiftOnly(const double t[7]) { return t[3] == 0 && t[4] == 0 && t[5] == 0 && t[6] == 0; }

// The whole operation as one Helmert transformation: a single Helmert step,
// or a chain of longitude rotations (the datum library counts from Greenwich
// anyway) and Helmert steps of which at most one has rotations or scale; a
// translation before or after such a step folds into it exactly.
bool helmertOf(PJ_CONTEXT* ctx, PJ* op, double t[7]) {
    if (helmertStep(ctx, op, t)) return true;
    const int steps = proj_concatoperation_get_step_count(ctx, op);
    if (steps <= 0) return false;
    double total[7] = {0, 0, 0, 0, 0, 0, 0};
    bool full = false;
    for (int i = 0; i < steps; ++i) {
        PjPtr step(proj_concatoperation_get_step(ctx, op, i));
        if (!step) return false;
        if (methodCode(ctx, step.get()) == kLongitudeRotation) continue;
        double s[7];
        if (!helmertStep(ctx, step.get(), s)) return false;
        if (!isShiftOnly(s)) {
            if (full) return false;
            // X' = Ts + Ms (X + Tsum): the shifts so far pass through Ms.
            const double a = M_PI / (180.0 * 3600.0), rx = s[3] * a, ry = s[4] * a, rz = s[5] * a;
            const double k = 1 + s[6] * 1e-6;
            const double m[3][3] = {{k, -k * rz, k * ry}, {k * rz, k, -k * rx}, {-k * ry, k * rx, k}};
            double moved[3];
            for (int r = 0; r < 3; ++r) moved[r] = m[r][0] * total[0] + m[r][1] * total[1] + m[r][2] * total[2];
            for (int r = 0; r < 3; ++r) total[r] = s[r] + moved[r];
            for (int r = 3; r < 7; ++r) total[r] = s[r];
            full = true;
        } else {
            for (int r = 0; r < 3; ++r) total[r] += s[r];
        }
    }
    for (int i = 0; i < 7; ++i) t[i] = total[i];
    return true;
}

// A transformation from the system's geodetic base to WGS 84 as PROJ lists it.
struct Candidate {
    std::string name;
    std::string code;      // "EPSG:1314"; empty when PROJ gives none
    double accuracy = -1;  // metres; negative when unknown
    bool helmert = false;  // a 3- or 7-parameter transformation
    double coverage = 0;   // share of the system's area of use inside the transformation's (0..1)
    double towgs84[7] = {0, 0, 0, 0, 0, 0, 0};
};

std::string accuracyText(double metres) {
    if (metres < 0) return "accuracy unknown";
    std::ostringstream out;
    out << "accuracy " << metres << " m";
    return out.str();
}

std::string describe(const Candidate& c) {
    return c.name + (c.code.empty() ? "" : " (" + c.code + ")") + ", " + accuracyText(c.accuracy);
}

// Share of the box `area` (west, south, east, north in degrees) that lies in
// `box`, by the boxes' extent in longitude and latitude; boxes that cross
// the antimeridian count as the whole band of longitudes.
double areaShare(const double area[4], const double box[4]) {
    auto span = [](double w, double e, double& lo, double& hi) {
        lo = w;
        hi = e;
        if (e < w) {
            lo = -180;
            hi = 180;
        }
    };
    double aw, ae, bw, be;
    span(area[0], area[2], aw, ae);
    span(box[0], box[2], bw, be);
    const double width = ae - aw, height = area[3] - area[1];
    if (!(width > 0) || !(height > 0)) return 0;
    const double w = std::max(0.0, std::min(ae, be) - std::max(aw, bw));
    const double h = std::max(0.0, std::min(area[3], box[3]) - std::max(area[1], box[1]));
    return (w / width) * (h / height);
}

// The transformations from the system's geodetic base to WGS 84 whose area
// of use meets the system's own, in PROJ's order of preference for that
// area: the one that covers the area best and most accurately comes first,
// as cs2cs takes it. Grid-based transformations are listed whether or not
// their grids are installed; ballpark ones (a bare change of ellipsoid) are
// left out.
std::vector<Candidate> transformationsToWgs84(PJ_CONTEXT* ctx, PJ* crs, const double area[4]) {
    std::vector<Candidate> list;
    PjPtr base(proj_crs_get_geodetic_crs(ctx, crs));
    PjPtr wgs84(proj_create_from_database(ctx, "EPSG", "4326", PJ_CATEGORY_CRS, 0, nullptr));
    if (!base || !wgs84) return list;
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(ctx, nullptr);
    if (!factory) return list;
    proj_operation_factory_context_set_grid_availability_use(ctx, factory, PROJ_GRID_AVAILABILITY_IGNORED);
    proj_operation_factory_context_set_spatial_criterion(ctx, factory,
                                                         PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    if (area) proj_operation_factory_context_set_area_of_interest(ctx, factory, area[0], area[1], area[2], area[3]);
    PJ_OBJ_LIST* ops = proj_create_operations(ctx, base.get(), wgs84.get(), factory);
    for (int i = 0; ops && i < proj_list_get_count(ops); ++i) {
        PjPtr op(proj_list_get(ctx, ops, i));
        if (!op || proj_coordoperation_has_ballpark_transformation(ctx, op.get())) continue;
        Candidate c;
        c.name = proj_get_name(op.get()) ? proj_get_name(op.get()) : "";
        const char* auth = proj_get_id_auth_name(op.get(), 0);
        const char* code = proj_get_id_code(op.get(), 0);
        if (auth && code) c.code = std::string(auth) + ":" + code;
        c.accuracy = proj_coordoperation_get_accuracy(ctx, op.get());
        c.helmert = helmertOf(ctx, op.get(), c.towgs84);
        double box[4];
        if (area && proj_get_area_of_use(ctx, op.get(), &box[0], &box[1], &box[2], &box[3], nullptr) && box[0] > -1000)
            c.coverage = areaShare(area, box);
        list.push_back(c);
    }
    if (ops) proj_list_destroy(ops);
    proj_operation_factory_context_destroy(factory);
    return list;
}

// The transformation the job keeps: among the Helmert ones that cover at
// least half of the system's area of use, the most accurate (PROJ's order
// between equals); when none covers half, the first Helmert one of PROJ's
// order, which puts the best covering first. A transformation that is more
// accurate but serves only a corner of the area (an oil field, one
// province) would be wrong for the rest of it.
const Candidate* chooseHelmert(const std::vector<Candidate>& candidates) {
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates) {
        if (!c.helmert || c.coverage < 0.5) continue;
        const double acc = c.accuracy < 0 ? 1e9 : c.accuracy;
        const double bestAcc = !best ? 0 : best->accuracy < 0 ? 1e9 : best->accuracy;
        if (!best || acc < bestAcc) best = &c;
    }
    if (best) return best;
    for (const Candidate& c : candidates)
        if (c.helmert) return &c;
    return nullptr;
}

bool isWgs84Datum(const std::string& datumName) {
    return datumName.find("World Geodetic System 1984") != std::string::npos;
}

}  // namespace

bool bSystemFromEpsg(int code, bool allowNoDatumShift, CDatumNew& system, EpsgImport& info, std::string& error) {
    std::unique_ptr<PJ_CONTEXT, CtxDeleter> ctxHolder(proj_context_create());
    PJ_CONTEXT* ctx = ctxHolder.get();
    proj_log_level(ctx, PJ_LOG_NONE);
    std::string codeText = std::to_string(code);
    PjPtr crs(proj_create_from_database(ctx, "EPSG", codeText.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
    if (!crs) {
        error = "EPSG:" + codeText + " is not in PROJ's database";
        return false;
    }
    if (proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS) crs.reset(proj_crs_get_sub_crs(ctx, crs.get(), 0));
    if (!crs || proj_get_type(crs.get()) != PJ_TYPE_PROJECTED_CRS) {
        error = "EPSG:" + codeText + " is not a projected coordinate system";
        return false;
    }
    info.name = proj_get_name(crs.get()) ? proj_get_name(crs.get()) : "";

    // Grid coordinates are kept in metres.
    PjPtr cs(proj_crs_get_coordinate_system(ctx, crs.get()));
    for (int i = 0; cs && i < proj_cs_get_axis_count(ctx, cs.get()); ++i) {
        double factor = 1;
        const char* unit = nullptr;
        proj_cs_get_axis_info(ctx, cs.get(), i, nullptr, nullptr, nullptr, &factor, &unit, nullptr, nullptr);
        if (std::fabs(factor - 1.0) > 1e-12) {
            error = "EPSG:" + codeText + " measures in " + (unit ? unit : "a unit other than the metre") +
                    "; only metre grids are supported";
            return false;
        }
    }

    PjPtr conv(proj_crs_get_coordoperation(ctx, crs.get()));
    const char *methodName = nullptr, *methodAuth = nullptr, *methodCode = nullptr;
    if (!conv || !proj_coordoperation_get_method_info(ctx, conv.get(), &methodName, &methodAuth, &methodCode)) {
        error = "EPSG:" + codeText + " has no projection method";
        return false;
    }
    info.method = methodName ? methodName : "";
    int method = methodCode ? std::atoi(methodCode) : 0;
    auto p = readParams(ctx, conv.get());
    auto get = [&](int k, double def = 0.0) { return p.count(k) ? p[k] : def; };

    // Ellipsoid of the base geodetic system.
    PjPtr ell(proj_get_ellipsoid(ctx, crs.get()));
    double a = 0, b = 0, invf = 0;
    int invComputed = 0;
    if (!ell || !proj_ellipsoid_get_parameters(ctx, ell.get(), &a, &b, &invComputed, &invf)) {
        error = "EPSG:" + codeText + " has no ellipsoid";
        return false;
    }

    std::unique_ptr<CDatumBase> proj;
    auto make = [&](int type) {
        proj.reset(CDatumBase::pCreate(type));
        return proj.get();
    };
    switch (method) {
        case 9807: {  // Transverse Mercator
            bool utm = info.name.find("UTM zone") != std::string::npos;
            bool gauss = info.name.find("Gauss") != std::string::npos;
            CDatumBase* d = make(utm ? 28 : (gauss ? 29 : 25));
            d->dE0 = get(kFalseE);
            d->dN0 = get(kFalseN);
            d->dOLat = get(kLatNatural);
            d->dOLon = get(kLonNatural);
            d->dScale = get(kScaleNatural, 1.0);
            if (utm) {
                d->Hemisphere = d->dN0 > 0 ? 'S' : 'N';
                d->Utm_Override = 1;
                d->Utm_Zone = static_cast<int>(std::lround((d->dOLon * 180.0 / M_PI + 183.0) / 6.0));
            }
            break;
        }
        case 9801: case 9804: case 9806: case 9818: case 9840: {
            // Lambert 1SP, Mercator 1SP, Cassini, Polyconic, Orthographic
            int type = method == 9801 ? 12 : method == 9804 ? 14 : method == 9806 ? 5 : method == 9818 ? 22 : 20;
            CDatumBase* d = make(type);
            d->dE0 = get(kFalseE);
            d->dN0 = get(kFalseN);
            d->dOLat = get(kLatNatural);
            d->dOLon = get(kLonNatural);
            d->dScale = get(kScaleNatural, 1.0);
            break;
        }
        case 9805: {  // Mercator 2SP: the scale at the equator from the standard parallel
            CDatumBase* d = make(14);
            double phi1 = get(kStdParallel1);
            double e2 = invf > 0 ? (2.0 - 1.0 / invf) / invf : 0.0;
            d->dE0 = get(kFalseE);
            d->dN0 = get(kFalseN);
            d->dOLon = get(kLonNatural);
            d->dScale = std::cos(phi1) / std::sqrt(1.0 - e2 * std::sin(phi1) * std::sin(phi1));
            break;
        }
        case 9802: case 9822: {  // Lambert 2SP, Albers
            CDatumBase* d = make(method == 9802 ? 13 : 1);
            d->dE0 = get(kEastFalseOrigin);
            d->dN0 = get(kNorthFalseOrigin);
            d->dOLat = get(kLatFalseOrigin);
            d->dOLon = get(kLonFalseOrigin);
            d->dParallel_One = get(kStdParallel1);
            d->dParallel_Two = get(kStdParallel2);
            d->dScale = 1.0;
            break;
        }
        case 9809: {  // Oblique Stereographic (double projection through the conformal sphere)
            CDatumBase* d = make(24);
            d->dE0 = get(kFalseE);
            d->dN0 = get(kFalseN);
            d->dOLat = get(kLatNatural);
            d->dOLon = get(kLonNatural);
            d->dScale = get(kScaleNatural, 1.0);
            d->nType = 0;
            break;
        }
        case 9810: {  // Polar Stereographic (variant A): the UPS grids, or true scale at the pole
            const double lat0 = get(kLatNatural), k0 = get(kScaleNatural, 1.0);
            const bool pole = std::fabs(std::fabs(lat0) - M_PI / 2) < 1e-12;
            const bool ups = pole && std::fabs(k0 - 0.994) < 1e-12 && get(kFalseE) == 2000000.0 &&
                             get(kFalseN) == 2000000.0 && get(kLonNatural) == 0.0 && std::fabs(a - 6378137.0) < 1e-6 &&
                             std::fabs(invf - 298.257223563) < 1e-9;
            if (ups) {
                CDatumBase* d = make(27);
                d->Hemisphere = lat0 < 0 ? 'S' : 'N';
                d->dE0 = get(kFalseE);
                d->dN0 = get(kFalseN);
                d->dOLat = lat0;
                break;
            }
            if (!pole || std::fabs(k0 - 1.0) > 1e-12) {
                error = "EPSG:" + codeText + " uses a polar stereographic scale the datum library cannot express";
                return false;
            }
            CDatumBase* d = make(21);
            d->dE0 = get(kFalseE);
            d->dN0 = get(kFalseN);
            d->dOLat = lat0;  // true scale at the pole
            d->dOLon = get(kLonNatural);
            break;
        }
        case 9811: {  // New Zealand Map Grid
            CDatumBase* d = make(18);
            d->dE0 = get(kFalseE);
            d->dN0 = get(kFalseN);
            d->dOLat = get(kLatNatural);
            d->dOLon = get(kLonNatural);
            break;
        }
        case 1028: case 1029: case 9842: case 9835: {
            // Equidistant cylindrical, and Lambert cylindrical equal area (ellipsoidal)
            CDatumBase* d = make(method == 9835 ? 6 : 9);
            d->dE0 = get(kFalseE);
            d->dN0 = get(kFalseN);
            d->dOLon = get(kLonNatural);
            if (method == 9835) {
                d->dOLat = get(kStdParallel1);
            } else {
                d->dParallel = get(kStdParallel1);
                if (get(kLatNatural) != 0.0) {
                    error = "EPSG:" + codeText + " has a latitude of origin the datum library cannot express";
                    return false;
                }
            }
            break;
        }
        case 9827: {  // Bonne
            CDatumBase* d = make(4);
            d->dE0 = get(kFalseE);
            d->dN0 = get(kFalseN);
            d->dOLat = get(kLatNatural);
            d->dOLon = get(kLonNatural);
            break;
        }
        case 9829: {  // Polar Stereographic (variant B)
            CDatumBase* d = make(21);
            d->dE0 = get(kFalseE);
            d->dN0 = get(kFalseN);
            d->dOLat = get(kLatStdParallel);
            d->dOLon = get(kLonOrigin);
            break;
        }
        case 9812: case 9815: {  // Hotine Oblique Mercator, variants A and B
            if (std::fabs(get(kRectifiedAngle) - get(kAzimuth)) > 1e-12) {
                error = "EPSG:" + codeText + " rotates its grid away from the initial line, which the datum library cannot express";
                return false;
            }
            CDatumBase* d = make(30);
            d->dE0 = get(method == 9812 ? kFalseE : kEastCentre);
            d->dN0 = get(method == 9812 ? kFalseN : kNorthCentre);
            d->dOLat = get(kLatCentre);
            d->dOLon = get(kLonCentre);
            d->dScale = get(kScaleLine, 1.0);
            d->dAzimuth = get(kAzimuth);
            d->uEquator = method == 9812 ? 1 : 0;
            break;
        }
        default:
            error = "EPSG:" + codeText + " uses the projection method '" + info.method +
                    "', which the datum library does not have";
            return false;
    }

    // Longitudes of the method count from the system's prime meridian; the
    // datum library counts from Greenwich.
    PjPtr pm(proj_get_prime_meridian(ctx, crs.get()));
    double pmLon = 0, pmFactor = 1;
    if (!pm || !proj_prime_meridian_get_parameters(ctx, pm.get(), &pmLon, &pmFactor, nullptr)) {
        error = "EPSG:" + codeText + " has no prime meridian";
        return false;
    }
    const double greenwich = pmLon * pmFactor;  // radians east of Greenwich
    if (greenwich != 0.0) {
        proj->dOLon += greenwich;
        proj->dLon1 += greenwich;
        proj->dLon2 += greenwich;
    }

    CDatumNew result;
    result.strName = CString::FromUtf8(info.name);
    result.dA = a;
    result.dF = invf;
    result.strElipName = CString::FromUtf8(proj_get_name(ell.get()) ? proj_get_name(ell.get()) : "");
    result.vSetDatumBase(proj.release());

    const char* areaName = nullptr;
    bool haveArea = proj_get_area_of_use(ctx, crs.get(), &info.area[0], &info.area[1], &info.area[2],
                                         &info.area[3], &areaName) != 0 &&
                    info.area[0] > -1000;
    if (!haveArea) {
        info.area[0] = -180;
        info.area[1] = -90;
        info.area[2] = 180;
        info.area[3] = 90;
    }

    // Datum transformation: the first Helmert transformation in PROJ's order
    // for the system's area of use. PROJ gives it from the local datum to
    // WGS 84; the system keeps the reverse (helmert_reverse.h).
    PjPtr datum(proj_crs_get_datum_forced(ctx, crs.get()));
    std::string datumName = datum && proj_get_name(datum.get()) ? proj_get_name(datum.get()) : "";
    result.vSetSevenPar(0, 0, 0, 0, 0, 0, 0, 0);
    if (isWgs84Datum(datumName)) {
        info.transform = "none (WGS 84)";
        system = result;
        return true;
    }
    const std::vector<Candidate> candidates = transformationsToWgs84(ctx, crs.get(), haveArea ? info.area : nullptr);
    const Candidate* taken = chooseHelmert(candidates);
    if (!candidates.empty() && !candidates.front().helmert && &candidates.front() != taken)
        info.note = "the first transformation for this area, " + describe(candidates.front()) +
                    ", is not a 3- or 7-parameter one and cannot be kept in the job";
    if (!taken) {
        const std::string why = candidates.empty()
                                    ? "PROJ knows no transformation from " + datumName + " to WGS 84"
                                    : "PROJ knows no 3- or 7-parameter transformation from " + datumName +
                                          " to WGS 84 (" + std::to_string(candidates.size()) +
                                          " other kinds, the first " + describe(candidates.front()) + ")";
        if (!allowNoDatumShift) {
            error = "EPSG:" + codeText + ": " + why +
                    "; coordinates would be off by up to hundreds of metres (give --no-datum-shift to accept that)";
            return false;
        }
        info.transform = "none, as asked (" + why + ")";
        system = result;
        return true;
    }
    const double* t = taken->towgs84;
    const bool seven = t[3] != 0 || t[4] != 0 || t[5] != 0 || t[6] != 0;
    const bool zero = !seven && t[0] == 0 && t[1] == 0 && t[2] == 0;
    double reversed[7];
    if (!bReverseHelmert(t, reversed)) {
        error = "EPSG:" + codeText + ": the transformation " + describe(*taken) + " has unusable parameters";
        return false;
    }
    if (!zero)
        result.vSetSevenPar(seven ? 2 : 1, reversed[0], reversed[1], reversed[2], reversed[3], reversed[4],
                            reversed[5], reversed[6]);
    info.transform = describe(*taken) + ", " + (zero ? "a null shift" : seven ? "7-parameter" : "3-parameter");
    if (taken->coverage < 0.9) {  // boxes of the same region differ at their edges
        std::ostringstream share;
        share << ", made for only " << std::lround(taken->coverage * 100) << "% of the system's area of use";
        info.transform += share.str();
    }
    system = result;
    return true;
}

