// Projected systems kept as PROJ's own definition: the pipeline that runs
// their projection with the library's conventions (radians and Greenwich
// longitudes in, metres out).
#include <proj.h>

#include <cmath>
#include <memory>
#include <string>

#include "kvrtk/platform/datum/datum_internal.h"

namespace kvdatum {

namespace {

void QuietLog(void*, int, const char*) {}

struct CtxDeleter {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

}  // namespace

std::string DefinitionPipeline(const std::string& definition) {
    if (definition.empty()) return "";
    std::unique_ptr<PJ_CONTEXT, CtxDeleter> holder(proj_context_create());
    PJ_CONTEXT* ctx = holder.get();
    proj_log_func(ctx, nullptr, QuietLog);
    proj_log_level(ctx, PJ_LOG_NONE);
    proj_context_set_enable_network(ctx, 0);

    PjPtr crs(proj_create(ctx, definition.c_str()));
    if (!crs || proj_get_type(crs.get()) != PJ_TYPE_PROJECTED_CRS) return "";
    PjPtr conv(proj_crs_get_coordoperation(ctx, crs.get()));
    if (!conv) return "";
    const char* text = proj_as_proj_string(ctx, conv.get(), PJ_PROJ_5, nullptr);
    if (!text || !*text) return "";
    std::string steps = text;
    const std::string pipeline = "+proj=pipeline ";
    steps = steps.rfind(pipeline, 0) == 0 ? steps.substr(pipeline.size()) : "+step " + steps;

    // The pipeline reads the base system's angles: in its axis order and
    // angular unit, longitudes counted from its prime meridian.
    PjPtr base(proj_crs_get_geodetic_crs(ctx, crs.get()));
    PjPtr baseCs(base ? proj_crs_get_coordinate_system(ctx, base.get()) : nullptr);
    const char* direction = nullptr;
    double angular = 0;
    if (!baseCs || !proj_cs_get_axis_info(ctx, baseCs.get(), 0, nullptr, nullptr, &direction, &angular, nullptr,
                                          nullptr, nullptr) ||
        !direction)
        return "";
    const bool latitudeFirst = std::string(direction) == "north" || std::string(direction) == "south";
    std::string unitName;
    if (std::fabs(angular / kDeg - 1) < 1e-12) unitName = "deg";
    else if (std::fabs(angular / (kPi / 200) - 1) < 1e-12) unitName = "grad";
    else if (std::fabs(angular - 1) < 1e-12) unitName = "rad";
    else return "";
    PjPtr pm(proj_get_prime_meridian(ctx, crs.get()));
    double pmLon = 0, pmFactor = 1;
    if (!pm || !proj_prime_meridian_get_parameters(ctx, pm.get(), &pmLon, &pmFactor, nullptr)) return "";
    const double pmInUnit = pmLon * pmFactor / angular;

    // The grid comes out in the system's unit and axis order; the library
    // keeps metres, and takes the east-west axis first (its y) and the
    // north-south one second (its x), whichever way each points. Polar
    // grids, whose axes both run along meridians, say by name which is
    // which.
    PjPtr cs(proj_crs_get_coordinate_system(ctx, crs.get()));
    double unit = 1;
    const char *name0 = nullptr, *dir0 = nullptr, *dir1 = nullptr;
    if (!cs || proj_cs_get_axis_count(ctx, cs.get()) < 2 ||
        !proj_cs_get_axis_info(ctx, cs.get(), 0, &name0, nullptr, &dir0, &unit, nullptr, nullptr, nullptr) ||
        !proj_cs_get_axis_info(ctx, cs.get(), 1, nullptr, nullptr, &dir1, nullptr, nullptr, nullptr, nullptr) ||
        !name0 || !dir0 || !dir1 || !(std::isfinite(unit) && unit > 0))
        return "";
    auto meridional = [](const std::string& d) { return d == "north" || d == "south"; };
    auto zonal = [](const std::string& d) { return d == "east" || d == "west"; };
    const std::string first = dir0, second = dir1, firstName = name0;
    const bool northFirst = (meridional(first) && zonal(second)) ||
                            (meridional(first) && meridional(second) &&
                             (firstName.rfind("Northing", 0) == 0 || firstName.rfind("Southing", 0) == 0));

    std::string s = "+proj=pipeline";
    if (unitName != "rad") s += " +step +proj=unitconvert +xy_in=rad +xy_out=" + unitName;
    if (pmInUnit != 0.0) s += " +step +proj=affine +xoff=" + Num(-pmInUnit);
    if (latitudeFirst) s += " +step +proj=axisswap +order=2,1";
    s += " " + steps;
    if (northFirst) s += " +step +proj=axisswap +order=2,1";
    if (unit != 1.0) s += " +step +proj=unitconvert +xy_in=" + Num(unit) + " +xy_out=m";
    return s;
}

}  // namespace kvdatum
