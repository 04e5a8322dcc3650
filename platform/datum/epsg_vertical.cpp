// The height half of a compound system: the geoid model that turns the
// receiver's ellipsoidal heights into the system's heights, as a geoid grid
// the job's geoid reader loads.
#include <proj.h>
#include <proj_experimental.h>

#include <memory>
#include <string>

#include "epsg_internal.h"
#include "kvrtk/platform/datum/datumnew.h"
#include "kvrtk/platform/datum/egm.h"
#include "kvrtk/platform/datum/epsg_import.h"

namespace kvepsg {

namespace {

struct ListDeleter {
    void operator()(PJ_OBJ_LIST* l) const { proj_list_destroy(l); }
};
struct FactoryDeleter {
    void operator()(PJ_OPERATION_FACTORY_CONTEXT* f) const { proj_operation_factory_context_destroy(f); }
};

std::string Name(PJ* obj) {
    const char* n = obj ? proj_get_name(obj) : nullptr;
    return n ? n : "";
}

}  // namespace

bool bVerticalFromEpsg(PJ_CONTEXT* ctx, PJ* compound, PJ* horizontal, const std::string& codeText, EpsgImport& info,
                       CDatumNew& result, std::string& error) {
    PjPtr vertical(proj_crs_get_sub_crs(ctx, compound, 1));
    if (!vertical || proj_get_type(vertical.get()) != PJ_TYPE_VERTICAL_CRS) {
        error = "EPSG:" + codeText + " is compound, but its second part is not a height system";
        return false;
    }
    const std::string verticalName = Name(vertical.get());
    PjPtr geodetic(proj_crs_get_geodetic_crs(ctx, horizontal));
    PjPtr geodetic3d(geodetic ? proj_crs_promote_to_3D(ctx, nullptr, geodetic.get()) : nullptr);
    if (!geodetic3d) {
        error = "EPSG:" + codeText + " has no geodetic system under its grid";
        return false;
    }

    // Every geoid model PROJ knows between the two, whether or not its grid
    // is here; the first whose grid is here and readable is taken.
    std::unique_ptr<PJ_OPERATION_FACTORY_CONTEXT, FactoryDeleter> factory(
        proj_create_operation_factory_context(ctx, nullptr));
    if (!factory) {
        error = "EPSG:" + codeText + ": PROJ cannot search its database";
        return false;
    }
    proj_operation_factory_context_set_grid_availability_use(ctx, factory.get(), PROJ_GRID_AVAILABILITY_IGNORED);
    proj_operation_factory_context_set_spatial_criterion(ctx, factory.get(),
                                                         PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    std::unique_ptr<PJ_OBJ_LIST, ListDeleter> ops(
        proj_create_operations(ctx, geodetic3d.get(), vertical.get(), factory.get()));
    const int count = ops ? proj_list_get_count(ops.get()) : 0;
    std::string missing;
    for (int i = 0; i < count; ++i) {
        PjPtr op(proj_list_get(ctx, ops.get(), i));
        if (!op || proj_coordoperation_get_grid_used_count(ctx, op.get()) != 1) continue;
        const char *shortName = nullptr, *fullName = nullptr, *package = nullptr, *url = nullptr;
        int direct = 0, openLicense = 0, available = 0;
        if (!proj_coordoperation_get_grid_used(ctx, op.get(), 0, &shortName, &fullName, &package, &url, &direct,
                                               &openLicense, &available) ||
            !shortName || !*shortName)
            continue;
        // PROJ may have found the grid under an older name; the job keeps the
        // file's own name, which the geoid reader finds on PROJ's search path.
        std::string file = shortName;
        if (available && fullName && *fullName) {
            file = fullName;
            const size_t slash = file.find_last_of('/');
            if (slash != std::string::npos) file = file.substr(slash + 1);
        }
        CEgmModule geoid;
        if (available && geoid.bLoad(CString::FromUtf8(file))) {
            result.strEgmFile = CString::FromUtf8(file);
            result.strVertName = CString::FromUtf8(verticalName);
            info.vertical = verticalName + " (geoid grid " + file + ", " + Name(op.get()) + ")";
            return true;
        }
        if (missing.empty()) missing = shortName;
    }
    if (missing.empty())
        error = "EPSG:" + codeText + " gives heights in " + verticalName +
                ", for which PROJ knows no geoid grid from " + Name(geodetic.get());
    else
        error = "EPSG:" + codeText + " gives heights in " + verticalName + ", which need the geoid grid " + missing +
                "; PROJ cannot find it on this machine (install it in PROJ's data folder)";
    return false;
}

}  // namespace kvepsg
