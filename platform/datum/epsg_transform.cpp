// The datum half of the EPSG import: which transformation takes the
// receiver's positions to the system's datum, as the job keeps it.
#include <proj.h>
#include <proj_experimental.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "epsg_internal.h"
#include "kvrtk/platform/datum/datum_internal.h"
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
// vector, scale in ppm) in the direction PROJ runs it; false when the step
// is not a Helmert transformation.
// PROJ keeps a step that it runs backwards (an "Inverse of ..." step whose
// inverse is not again a plain parameter set, as for 7 parameters) as the
// published transformation plus a flag: its parameters are those of the
// published direction, and its pipeline runs that Helmert with +inv.
bool runsInverted(PJ_CONTEXT* ctx, PJ* op) {
    const char* text = proj_as_proj_string(ctx, op, PJ_PROJ_5, nullptr);
    return text && std::strstr(text, "+inv +proj=helmert") != nullptr;
}

bool helmertStepAsPublished(PJ_CONTEXT* ctx, PJ* op, double t[7]);

bool helmertStep(PJ_CONTEXT* ctx, PJ* op, double t[7]) {
    double published[7];
    if (!helmertStepAsPublished(ctx, op, published)) return false;
    if (!runsInverted(ctx, op)) {
        for (int i = 0; i < 7; ++i) t[i] = published[i];
        return true;
    }
    return bReverseHelmert(published, t) != FALSE;
}

bool helmertStepAsPublished(PJ_CONTEXT* ctx, PJ* op, double t[7]) {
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

// Largest product of two steps' rotations (radians) that a chain may fold:
// X' = Ts + Ms (Tt + Mt X) keeps every term of the two steps exactly except
// the product of their small rotations, which moves a point on the Earth's
// surface by at most 3 |rs| |rt| 6.4e6 m; 1e-4 m is far below any
// transformation's accuracy.
constexpr double kFoldLimit = 1e-4 / (3 * 6.4e6);

// The whole operation as one Helmert transformation: a single Helmert step,
// or a chain of longitude rotations (the datum library counts from Greenwich
// anyway) and Helmert steps. A translation before or after a step folds into
// it exactly; two steps with rotations fold when the product of their
// rotations is negligible (kFoldLimit).
bool helmertOf(PJ_CONTEXT* ctx, PJ* op, double t[7]) {
    if (helmertStep(ctx, op, t)) return true;
    const int steps = proj_concatoperation_get_step_count(ctx, op);
    if (steps <= 0) return false;
    double total[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < steps; ++i) {
        PjPtr step(proj_concatoperation_get_step(ctx, op, i));
        if (!step) return false;
        if (methodCode(ctx, step.get()) == kLongitudeRotation) continue;
        double s[7];
        if (!helmertStep(ctx, step.get(), s)) return false;
        if (isShiftOnly(s)) {
            for (int r = 0; r < 3; ++r) total[r] += s[r];
            continue;
        }
        const double a = M_PI / (180.0 * 3600.0);
        const double sRot = std::max({std::fabs(s[3]), std::fabs(s[4]), std::fabs(s[5])}) * a;
        const double tRot = std::max({std::fabs(total[3]), std::fabs(total[4]), std::fabs(total[5])}) * a;
        if (sRot * tRot > kFoldLimit) return false;
        // X' = Ts + Ms (Tt + Mt X): the shifts so far pass through Ms.
        const double rx = s[3] * a, ry = s[4] * a, rz = s[5] * a;
        const double k = 1 + s[6] * 1e-6;
        const double m[3][3] = {{k, -k * rz, k * ry}, {k * rz, k, -k * rx}, {-k * ry, k * rx, k}};
        double moved[3];
        for (int r = 0; r < 3; ++r) moved[r] = m[r][0] * total[0] + m[r][1] * total[1] + m[r][2] * total[2];
        for (int r = 0; r < 3; ++r) total[r] = s[r] + moved[r];
        for (int r = 3; r < 6; ++r) total[r] += s[r];
        total[6] = s[6] + total[6] + s[6] * total[6] * 1e-6;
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

// Longitude of the prime meridian of crs (degrees from Greenwich).
double primeMeridian(PJ_CONTEXT* ctx, PJ* crs) {
    PjPtr pm(proj_get_prime_meridian(ctx, crs));
    double longitude = 0, toRadians = 0;
    if (!pm || !proj_prime_meridian_get_parameters(ctx, pm.get(), &longitude, &toRadians, nullptr)) return 0;
    return longitude * toRadians / (M_PI / 180.0);
}

// The ways out of a system without a transformation to the receiver's frame:
// the frame of a network on the system's own datum, PROJ's operation at a
// site when PROJ lists operations of other kinds, or no shift at all.
std::string wayOut(PJ_CONTEXT* ctx, PJ* crs, const std::string& datumName, bool otherKinds) {
    std::string text = "; give ";
    PjPtr base(proj_crs_get_geodetic_crs(ctx, crs));
    const char* auth = base ? proj_get_id_auth_name(base.get(), 0) : nullptr;
    const char* code = base ? proj_get_id_code(base.get(), 0) : nullptr;
    if (auth && code && primeMeridian(ctx, base.get()) == 0)
        text += "--fix-frame " + std::string(auth) + ":" + code + " if the receiver's positions are in " + datumName +
                " (from a reference network of that datum), ";
    if (otherKinds) text += "--site LAT,LON to take PROJ's operation at the site, ";
    return text + "or give --no-datum-shift to take the system without a datum shift";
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
            error = "EPSG:" + codeText + ": " + why + wayOut(ctx, crs, datumName, !candidates.empty());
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

namespace {

// ---- The receiver's frame ----

std::string nameOf(PJ* obj) { return obj && proj_get_name(obj) ? proj_get_name(obj) : ""; }

std::string codeOf(PJ* obj) {
    const char* auth = obj ? proj_get_id_auth_name(obj, 0) : nullptr;
    const char* code = obj ? proj_get_id_code(obj, 0) : nullptr;
    return auth && code ? std::string(auth) + ":" + code : "";
}

// The geographic system in which the receiver's positions are given: the
// frame itself, or for an Earth-centred frame the geographic 3D system of
// its datum.
PjPtr receiverGeographic(PJ_CONTEXT* ctx, PJ* crs) {
    const PJ_TYPE type = proj_get_type(crs);
    if (type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS) return PjPtr(proj_clone(ctx, crs));
    if (type != PJ_TYPE_GEOCENTRIC_CRS) return nullptr;
    PjPtr datum(proj_crs_get_datum_forced(ctx, crs));
    const char* auth = datum ? proj_get_id_auth_name(datum.get(), 0) : nullptr;
    const char* code = datum ? proj_get_id_code(datum.get(), 0) : nullptr;
    if (!auth || !code) return nullptr;
    PJ_OBJ_LIST* list = proj_query_geodetic_crs_from_datum(ctx, auth, auth, code, "geographic 3D");
    PjPtr found(list && proj_list_get_count(list) > 0 ? proj_list_get(ctx, list, 0) : nullptr);
    if (list) proj_list_destroy(list);
    return found;
}

// A geodetic system that counts longitudes from another meridian than
// Greenwich is reached from its Greenwich twin by a longitude rotation, the
// first step of PROJ's operations from it; the twin carries the
// transformations (NTF (Paris) -> NTF, whose grid is ntf_r93.gsb).
PjPtr greenwichTwin(PJ_CONTEXT* ctx, PJ* base) {
    PjPtr wgs84(proj_create_from_database(ctx, "EPSG", "4326", PJ_CATEGORY_CRS, 0, nullptr));
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(ctx, nullptr);
    if (!wgs84 || !factory) {
        if (factory) proj_operation_factory_context_destroy(factory);
        return nullptr;
    }
    proj_operation_factory_context_set_grid_availability_use(ctx, factory, PROJ_GRID_AVAILABILITY_IGNORED);
    PJ_OBJ_LIST* ops = proj_create_operations(ctx, base, wgs84.get(), factory);
    PjPtr twin;
    for (int i = 0; ops && !twin && i < proj_list_get_count(ops); ++i) {
        PjPtr op(proj_list_get(ctx, ops, i));
        if (!op || proj_concatoperation_get_step_count(ctx, op.get()) <= 0) continue;
        PjPtr first(proj_concatoperation_get_step(ctx, op.get(), 0));
        if (first && methodCode(ctx, first.get()) == kLongitudeRotation)
            twin.reset(proj_get_target_crs(ctx, first.get()));
    }
    if (ops) proj_list_destroy(ops);
    proj_operation_factory_context_destroy(factory);
    return twin;
}

// An area of use in a few words: its name up to the list of its parts.
std::string shortArea(std::string name) {
    const auto colon = name.find(':');
    if (colon != std::string::npos) name.resize(colon);
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

// PROJ keeps the height of a 2D system out of an Earth-centred step (it
// pushes it before and pops it after); the datum library carries the
// ellipsoidal height through the datum shift, as a receiver's height is
// meant, so those two steps are left out.
std::string withHeights(std::string text) {
    for (const char* step : {" +step +proj=push +v_3", " +step +proj=pop +v_3"}) {
        for (auto at = text.find(step); at != std::string::npos; at = text.find(step))
            text.erase(at, std::strlen(step));
    }
    return text;
}

// An operation from the frame to the system's datum as PROJ lists it.
struct FrameCandidate {
    std::string name, code, area, definition, grids;
    double accuracy = -1;
    bool gridsInstalled = true;
    bool timeDependent = false;
    bool helmert = false;  // static 3- or 7-parameter
    double coverage = 0;
    double params[7] = {0, 0, 0, 0, 0, 0, 0};  // frame -> system's datum, when helmert
    std::shared_ptr<PJ> op;
};

// PROJ's operations from `from` to `to` whose area of use contains `area`
// (all of them: contain), else meets it; with onlyInstalled, only those whose
// grids are on this machine.
std::vector<FrameCandidate> frameOperations(PJ_CONTEXT* ctx, PJ* from, PJ* to, const double area[4], bool site,
                                            bool onlyInstalled, bool contain) {
    std::vector<FrameCandidate> list;
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(ctx, nullptr);
    if (!factory) return list;
    proj_operation_factory_context_set_grid_availability_use(
        ctx, factory,
        onlyInstalled ? PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID : PROJ_GRID_AVAILABILITY_IGNORED);
    proj_operation_factory_context_set_spatial_criterion(
        ctx, factory,
        contain ? PROJ_SPATIAL_CRITERION_STRICT_CONTAINMENT : PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    if (area) proj_operation_factory_context_set_area_of_interest(ctx, factory, area[0], area[1], area[2], area[3]);
    PJ_OBJ_LIST* ops = proj_create_operations(ctx, from, to, factory);
    for (int i = 0; ops && i < proj_list_get_count(ops); ++i) {
        PJ* raw = proj_list_get(ctx, ops, i);
        if (!raw) continue;
        std::shared_ptr<PJ> op(raw, proj_destroy);
        if (proj_coordoperation_has_ballpark_transformation(ctx, raw)) continue;
        const char* text = proj_as_proj_string(ctx, raw, PJ_PROJ_5, nullptr);
        if (!text) continue;
        FrameCandidate c;
        c.op = op;
        c.name = nameOf(raw);
        c.code = codeOf(raw);
        c.definition = withHeights(text);
        c.accuracy = proj_coordoperation_get_accuracy(ctx, raw);
        for (int g = 0; g < proj_coordoperation_get_grid_used_count(ctx, raw); ++g) {
            const char *shortName = nullptr, *fullName = nullptr, *package = nullptr, *url = nullptr;
            int direct = 0, open = 0, available = 0;
            if (!proj_coordoperation_get_grid_used(ctx, raw, g, &shortName, &fullName, &package, &url, &direct, &open,
                                                   &available))
                continue;
            if (!shortName) continue;
            // PROJ's name of the grid, and the file that stands for it here
            // when PROJ finds it under an older name (ntf_r93.gsb).
            std::string entry = shortName;
            if (available && fullName && *fullName) {
                std::string file = fullName;
                file = file.substr(file.find_last_of("/\\") + 1);
                if (file != entry) entry += " (" + file + ")";
            }
            c.grids += (c.grids.empty() ? "" : ";") + entry;
            if (!available) c.gridsInstalled = false;
        }
        c.timeDependent = c.definition.find("t_epoch") != std::string::npos ||
                          c.definition.find("deformation") != std::string::npos;
        c.helmert = c.grids.empty() && !c.timeDependent && helmertOf(ctx, raw, c.params);
        double box[4];
        const char* areaName = nullptr;
        if (proj_get_area_of_use(ctx, raw, &box[0], &box[1], &box[2], &box[3], &areaName) && box[0] > -1000) {
            c.coverage = area && !site ? areaShare(area, box) : 1;
            if (areaName) c.area = shortArea(areaName);
        }
        list.push_back(std::move(c));
    }
    if (ops) proj_list_destroy(ops);
    proj_operation_factory_context_destroy(factory);
    return list;
}

// The 7 parameters (frame -> system's datum, position vector, arc-seconds,
// ppm) that best reproduce op at the epoch: a least-squares fit to six
// points spread over the Earth. For a Helmert operation, with or without
// rates, the fit is exact to far below a millimetre; it serves the programs
// that read only the 7 parameters.
bool fitHelmert(PJ* op, double epoch, double sysA, double sysF, double out[7]) {
    const double points[6][2] = {{0, 0}, {0, 90}, {0, 180}, {0, -90}, {80, 45}, {-80, -135}};
    constexpr double R = 6378137.0;  // unknowns rotation * R and scale * R keep the normal equations balanced
    double n[7][8] = {};
    for (const auto& p : points) {
        double X, Y, Z, x, y, z;
        if (!kvdatum::GeodToEcef(kvdatum::kWgs84A, 1.0 / kvdatum::kWgs84InvF, p[0] * kvdatum::kDeg,
                                 p[1] * kvdatum::kDeg, 0, X, Y, Z))
            return false;
        PJ_COORD r = proj_trans(op, PJ_FWD, proj_coord(p[0], p[1], 0, epoch));
        if (!std::isfinite(r.v[0]) || !std::isfinite(r.v[1]) || !std::isfinite(r.v[2])) return false;
        if (!kvdatum::GeodToEcef(sysA, sysF, r.v[0] * kvdatum::kDeg, r.v[1] * kvdatum::kDeg, r.v[2], x, y, z))
            return false;
        const double rows[3][8] = {{1, 0, 0, 0, Z / R, -Y / R, X / R, x - X},
                                   {0, 1, 0, -Z / R, 0, X / R, Y / R, y - Y},
                                   {0, 0, 1, Y / R, -X / R, 0, Z / R, z - Z}};
        for (const auto& row : rows)
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 8; ++j) n[i][j] += row[i] * row[j];
    }
    for (int c = 0; c < 7; ++c) {  // Gauss-Jordan with partial pivoting
        int pivot = c;
        for (int r = c + 1; r < 7; ++r)
            if (std::fabs(n[r][c]) > std::fabs(n[pivot][c])) pivot = r;
        if (!(std::fabs(n[pivot][c]) > 1e-12)) return false;
        for (int j = 0; j < 8; ++j) std::swap(n[c][j], n[pivot][j]);
        for (int r = 0; r < 7; ++r) {
            if (r == c) continue;
            const double f = n[r][c] / n[c][c];
            for (int j = c; j < 8; ++j) n[r][j] -= f * n[c][j];
        }
    }
    double u[7];
    for (int i = 0; i < 7; ++i) u[i] = n[i][7] / n[i][i];
    for (int i = 0; i < 3; ++i) out[i] = u[i];
    for (int i = 3; i < 6; ++i) out[i] = u[i] / R / kvdatum::kArcSec;
    out[6] = u[6] / R * 1e6;
    for (int i = 0; i < 7; ++i)
        if (!std::isfinite(out[i])) return false;
    return true;
}

double todayAsYear() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const int year = utc.tm_year + 1900;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return year + utc.tm_yday / (leap ? 366.0 : 365.0);
}

std::string yearText(double year) {
    std::ostringstream out;
    out << year;
    return out.str();
}

std::string describeFrameOp(const FrameCandidate& c) {
    std::string text = c.name + (c.code.empty() ? "" : " (" + c.code + ")") + ", " + accuracyText(c.accuracy);
    if (!c.area.empty()) text += ", for " + c.area;
    return text;
}

}  // namespace

bool bFrameShiftFromEpsg(PJ_CONTEXT* ctx, PJ* crs, const std::string& codeText, bool allowNoDatumShift,
                         bool haveArea, const EpsgFrame& frame, EpsgImport& info, CDatumNew& result,
                         std::string& error) {
    const std::string prefix = "EPSG:" + codeText + ": ";
    const std::string frameCode = std::to_string(frame.frameCode);
    PjPtr frameCrs(proj_create_from_database(ctx, "EPSG", frameCode.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
    if (!frameCrs) {
        error = prefix + "the receiver's frame EPSG:" + frameCode + " is not in PROJ's database";
        return false;
    }
    PjPtr from = receiverGeographic(ctx, frameCrs.get());
    if (!from || primeMeridian(ctx, from.get()) != 0) {
        error = prefix + "the receiver's frame EPSG:" + frameCode + " (" + nameOf(frameCrs.get()) +
                ") is not a geographic or Earth-centred system with longitudes from Greenwich";
        return false;
    }
    if (!(frame.epoch >= 0 && frame.epoch < 10000)) {
        error = prefix + "the frame's epoch must be a decimal year";
        return false;
    }
    PjPtr base(proj_crs_get_geodetic_crs(ctx, crs));
    if (base && primeMeridian(ctx, base.get()) != 0) base = greenwichTwin(ctx, base.get());
    PjPtr to(base ? proj_clone(ctx, base.get()) : nullptr);
    if (!to) {
        error = prefix + "PROJ gives no geodetic system with longitudes from Greenwich for the system's datum";
        return false;
    }
    PjPtr frameDatum(proj_crs_get_datum_forced(ctx, from.get()));
    PjPtr systemDatum(proj_crs_get_datum_forced(ctx, to.get()));
    const std::string frameDatumName = nameOf(frameDatum.get()), systemDatumName = nameOf(systemDatum.get());

    CFrameShift shift;
    shift.strFrame = "EPSG:" + frameCode;
    shift.strFrameName = nameOf(frameCrs.get());
    shift.dEpoch = frame.epoch;
    info.frame = shift.strFrameName + " (" + shift.strFrame + ")" +
                 (frame.epoch != 0 ? " at epoch " + yearText(frame.epoch) : "");
    result.vSetSevenPar(0, 0, 0, 0, 0, 0, 0, 0);

    if (frameDatum && systemDatum &&
        (proj_is_equivalent_to(frameDatum.get(), systemDatum.get(), PJ_COMP_EQUIVALENT) ||
         frameDatumName == systemDatumName)) {
        shift.strOperation = "+proj=noop";
        shift.strDescription = "none (the frame's datum, " + frameDatumName + ")";
        info.transform = shift.strDescription;
        result.Frame = shift;
        return true;
    }

    constexpr double kSiteHalf = 1e-4;  // degrees: a box of some 20 m around the site
    double siteBox[4] = {frame.siteLon - kSiteHalf, frame.siteLat - kSiteHalf, frame.siteLon + kSiteHalf,
                         frame.siteLat + kSiteHalf};
    const double* area = frame.haveSite ? siteBox : haveArea ? info.area : nullptr;
    // Operations made for the whole area (or the site) first: PROJ leaves
    // out wide ones when it lists those that only meet an area where some
    // regional ones need grids.
    std::vector<FrameCandidate> candidates =
        frameOperations(ctx, from.get(), to.get(), area, frame.haveSite, frame.haveSite, true);
    const auto usable = [&](const FrameCandidate& c) {
        return frame.haveSite || c.helmert || (c.timeDependent && c.grids.empty());
    };
    if (std::none_of(candidates.begin(), candidates.end(), usable))
        candidates = frameOperations(ctx, from.get(), to.get(), area, frame.haveSite, frame.haveSite, false);
    const FrameCandidate* taken = nullptr;
    if (frame.haveSite) {
        if (!candidates.empty()) taken = &candidates.front();
    } else {
        // As for WGS 84: the most accurate Helmert one among those that cover
        // half the area, else the first; then one with rates.
        for (const FrameCandidate& c : candidates) {
            if (!c.helmert || c.coverage < 0.5) continue;
            const double acc = c.accuracy < 0 ? 1e9 : c.accuracy;
            const double bestAcc = !taken ? 0 : taken->accuracy < 0 ? 1e9 : taken->accuracy;
            if (!taken || acc < bestAcc) taken = &c;
        }
        for (const FrameCandidate& c : candidates)
            if (!taken && c.helmert) taken = &c;
        for (const FrameCandidate& c : candidates)
            if (!taken && c.timeDependent && c.grids.empty()) taken = &c;
        if (!candidates.empty() && taken != &candidates.front())
            info.note = "PROJ lists " + describeFrameOp(candidates.front()) +
                        " first for this area; give --site LAT,LON to take the operation PROJ uses at the site";
    }
    if (!taken) {
        std::string why = "PROJ knows no transformation from " + frameDatumName + " to " + systemDatumName;
        if (frame.haveSite) {
            const std::vector<FrameCandidate> all =
                frameOperations(ctx, from.get(), to.get(), area, true, false, false);
            if (!all.empty())
                why = "PROJ's operations from " + frameDatumName + " to " + systemDatumName +
                      " at the site need grids that are not installed (" + all.front().grids + ")";
        }
        if (!allowNoDatumShift) {
            error = prefix + why + "; give another --fix-frame, " +
                    (frame.haveSite ? "" : "--site LAT,LON to take PROJ's operation at the site, ") +
                    "or --no-datum-shift to take the system without a datum shift";
            return false;
        }
        shift.strDescription = "none, as asked (" + why + ")";
        info.transform = shift.strDescription;
        result.Frame = shift;
        return true;
    }

    shift.strOperation = taken->definition;
    shift.strGrids = taken->grids;
    shift.strDescription = describeFrameOp(*taken);
    std::string kind;
    double params[7] = {0, 0, 0, 0, 0, 0, 0};
    bool haveParams = false;
    if (taken->helmert) {
        for (int i = 0; i < 7; ++i) params[i] = taken->params[i];
        haveParams = true;
        kind = isShiftOnly(params) ? "3-parameter" : "7-parameter";
    } else if (taken->timeDependent && taken->grids.empty()) {
        if (shift.dEpoch == 0) shift.dEpoch = todayAsYear();
        haveParams = fitHelmert(taken->op.get(), shift.dEpoch, result.dA, kvdatum::FlatteningOf(result.dF), params);
        kind = "time-dependent, converted at each observation's epoch; the 7 parameters kept for other programs are "
               "those at epoch " + yearText(shift.dEpoch);
    } else {
        kind = "grid-based (" + taken->grids + ")";
        // Programs that read only the 7 parameters get the best Helmert one.
        for (const FrameCandidate& c : frameOperations(ctx, from.get(), to.get(), haveArea ? info.area : nullptr,
                                                       false, false, false))
            if (!haveParams && c.helmert && c.coverage >= 0.5) {
                for (int i = 0; i < 7; ++i) params[i] = c.params[i];
                haveParams = true;
            }
    }
    if (haveParams) {
        const bool seven = params[3] != 0 || params[4] != 0 || params[5] != 0 || params[6] != 0;
        const bool zero = !seven && params[0] == 0 && params[1] == 0 && params[2] == 0;
        if (!zero)
            result.vSetSevenPar(seven ? 2 : 1, params[0], params[1], params[2], params[3], params[4], params[5],
                                params[6]);
    }
    shift.strDescription += ", " + kind;
    info.transform = shift.strDescription;
    if (shift.dEpoch != 0 && frame.epoch == 0) info.frame += " at epoch " + yearText(shift.dEpoch);
    result.Frame = shift;
    return true;
}

}  // namespace kvepsg
