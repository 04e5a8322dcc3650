// The projection half of the EPSG import: a projected system's unit check,
// method and parameters as one of the datum library's projection types, and
// its prime meridian carried to Greenwich.
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "epsg_internal.h"
#include "kvrtk/platform/datum/datum_internal.h"
#include "kvrtk/platform/datum/datumnew.h"
#include "kvrtk/platform/datum/epsg_import.h"

namespace kvepsg {

namespace {

// EPSG parameter codes of the projection methods (EPSG Guidance Note 7-2).
enum Param {
    kLatNatural = 8801, kLonNatural = 8802, kScaleNatural = 8805, kFalseE = 8806, kFalseN = 8807,
    kLatCentre = 8811, kLonCentre = 8812, kAzimuth = 8813, kRectifiedAngle = 8814, kScaleLine = 8815,
    kEastCentre = 8816, kNorthCentre = 8817, kLatFalseOrigin = 8821, kLonFalseOrigin = 8822,
    kStdParallel1 = 8823, kStdParallel2 = 8824, kEastFalseOrigin = 8826, kNorthFalseOrigin = 8827,
    kLatStdParallel = 8832, kLonOrigin = 8833
};

// The latitude of true scale (radians, positive) of a polar stereographic
// grid whose scale at the pole is k0 (at most 1), on the ellipsoid a, invf:
// k0 = m(phi) sqrt((1 + e)^(1 + e) (1 - e)^(1 - e)) / (2 t(phi)), which
// grows from 0 at the equator to 1 at the pole; solved by bisection to the
// last bit.
bool LatitudeOfTrueScale(double k0, double a, double invf, double& phi) {
    if (!(k0 > 0 && k0 <= 1) || !(a > 0)) return false;
    if (k0 == 1.0) {
        phi = M_PI / 2;
        return true;
    }
    const double e2 = invf > 0 ? (2.0 - 1.0 / invf) / invf : 0.0, e = std::sqrt(e2);
    const double c = std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e));
    auto scale = [&](double p) {
        const double s = std::sin(p);
        const double t = std::tan(M_PI / 4 - p / 2) / std::pow((1 - e * s) / (1 + e * s), e / 2);
        const double m = std::cos(p) / std::sqrt(1 - e2 * s * s);
        return m * c / (2 * t);
    };
    double lo = 1e-9, hi = M_PI / 2 - 1e-12;
    if (!(scale(lo) < k0 && k0 < scale(hi))) return false;
    for (int i = 0; i < 200 && hi - lo > 0; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;
        (scale(mid) < k0 ? lo : hi) = mid;
    }
    phi = 0.5 * (lo + hi);
    return true;
}

}  // namespace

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

int methodCode(PJ_CONTEXT* ctx, PJ* op) {
    const char *name = nullptr, *auth = nullptr, *code = nullptr;
    if (!proj_coordoperation_get_method_info(ctx, op, &name, &auth, &code) || !code) return 0;
    return std::atoi(code);
}

bool bProjectionFromEpsg(PJ_CONTEXT* ctx, PJ* crs, const std::string& codeText, double a, double invf,
                         EpsgImport& info, std::unique_ptr<CDatumBase>& proj, std::string& error) {
    // Grid coordinates are kept in metres; the system's unit is how they are
    // read and shown. Both axes of a projected system share one unit.
    PjPtr cs(proj_crs_get_coordinate_system(ctx, crs));
    for (int i = 0; cs && i < proj_cs_get_axis_count(ctx, cs.get()); ++i) {
        double factor = 1;
        const char* unit = nullptr;
        proj_cs_get_axis_info(ctx, cs.get(), i, nullptr, nullptr, nullptr, &factor, &unit, nullptr, nullptr);
        if (!(std::isfinite(factor) && factor > 0) || (i > 0 && factor != info.unitFactor)) {
            error = "EPSG:" + codeText + " measures its axes in different or invalid units";
            return false;
        }
        info.unitFactor = factor;
        info.unit = unit ? unit : "";
    }
    if (info.unitFactor == 1.0) info.unit = "metre";

    PjPtr conv(proj_crs_get_coordoperation(ctx, crs));
    const char *methodName = nullptr, *methodAuth = nullptr, *methodCode = nullptr;
    if (!conv || !proj_coordoperation_get_method_info(ctx, conv.get(), &methodName, &methodAuth, &methodCode)) {
        error = "EPSG:" + codeText + " has no projection method";
        return false;
    }
    info.method = methodName ? methodName : "";
    int method = methodCode ? std::atoi(methodCode) : 0;
    auto p = readParams(ctx, conv.get());
    auto get = [&](int k, double def = 0.0) { return p.count(k) ? p[k] : def; };

    auto make = [&](int type) {
        proj.reset(CDatumBase::pCreate(type));
        return proj.get();
    };
    // A projection that none of the library's types expresses is kept as
    // PROJ's own definition when PROJ can run it; otherwise the reason stands.
    auto keepDefinition = [&](const std::string& reason) {
        const char* json = proj_as_projjson(ctx, crs, nullptr);
        if (json && !kvdatum::DefinitionPipeline(json).empty()) {
            make(kDatumTypeProj)->strDefinition = json;
            return true;
        }
        error = reason;
        return false;
    };
    switch (method) {
        case 9807: {  // Transverse Mercator
            // A UTM grid only with UTM's own constants: some "UTM zone"
            // systems prefix the zone number to the false easting.
            const double fn = get(kFalseN);
            bool utm = info.name.find("UTM zone") != std::string::npos && get(kFalseE) == 500000.0 &&
                       std::fabs(get(kScaleNatural, 1.0) - 0.9996) < 1e-12 && get(kLatNatural) == 0.0 &&
                       (fn == 0.0 || fn == 10000000.0);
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
            // Any other scale at the pole is that of a latitude of true scale.
            double trueScale = 0;
            if (!pole || !LatitudeOfTrueScale(k0, a, invf, trueScale))
                return keepDefinition("EPSG:" + codeText + " uses a polar stereographic scale the datum library cannot express");
            CDatumBase* d = make(21);
            d->dE0 = get(kFalseE);
            d->dN0 = get(kFalseN);
            d->dOLat = lat0 < 0 ? -trueScale : trueScale;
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
                    return keepDefinition("EPSG:" + codeText + " has a latitude of origin the datum library cannot express");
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
            if (std::fabs(get(kRectifiedAngle) - get(kAzimuth)) > 1e-12)
                return keepDefinition("EPSG:" + codeText +
                                      " rotates its grid away from the initial line, which the datum library cannot express");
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
            return keepDefinition("EPSG:" + codeText + " uses the projection method '" + info.method +
                                  "', which neither the datum library nor PROJ can run");
    }

    // Longitudes of the method count from the system's prime meridian; the
    // datum library counts from Greenwich. PROJ's definition carries its own.
    if (proj->nGetDatumType() == kDatumTypeProj) return true;
    PjPtr pm(proj_get_prime_meridian(ctx, crs));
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
    return true;
}

}  // namespace kvepsg
