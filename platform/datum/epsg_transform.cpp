// The datum half of the EPSG import: which transformation takes the
// receiver's positions to the system's datum, as the job keeps it.
#include <proj.h>
#include <proj_experimental.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "epsg_internal.h"
#include "kvrtk/platform/datum/datumnew.h"
#include "kvrtk/platform/datum/epsg_import.h"
#include "kvrtk/platform/datum/helmert_reverse.h"

namespace kvepsg {

namespace {

// EPSG codes of the Helmert methods and their parameters.
enum HelmertCode {
    kGeocentricTranslations = 9603, kGeocentricTranslationsXyz = 1031, kPositionVector = 9606,
    kPositionVectorXyz = 1033, kCoordinateFrame = 9607, kCoordinateFrameXyz = 1032, kLongitudeRotation = 9601,
    kTx = 8605, kTy = 8606, kTz = 8607, kRx = 8608, kRy = 8609, kRz = 8610, kScale = 8611
};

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

bool bDatumShiftFromEpsg(PJ_CONTEXT* ctx, PJ* crs, const std::string& codeText, bool allowNoDatumShift,
                         bool haveArea, EpsgImport& info, CDatumNew& result, std::string& error) {
    // Datum transformation: the first Helmert transformation in PROJ's order
    // for the system's area of use. PROJ gives it from the local datum to
    // WGS 84; the system keeps the reverse (helmert_reverse.h).
    PjPtr datum(proj_crs_get_datum_forced(ctx, crs));
    std::string datumName = datum && proj_get_name(datum.get()) ? proj_get_name(datum.get()) : "";
    result.vSetSevenPar(0, 0, 0, 0, 0, 0, 0, 0);
    if (isWgs84Datum(datumName)) {
        info.transform = "none (WGS 84)";
        return true;
    }
    const std::vector<Candidate> candidates = transformationsToWgs84(ctx, crs, haveArea ? info.area : nullptr);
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
    return true;
}

}  // namespace kvepsg
