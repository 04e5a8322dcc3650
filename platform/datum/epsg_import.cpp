#include "kvrtk/platform/datum/epsg_import.h"

#include <proj.h>

#include <memory>
#include <string>
#include <utility>

#include "epsg_internal.h"
#include "kvrtk/platform/datum/datumnew.h"

using kvepsg::CtxDeleter;
using kvepsg::PjPtr;

// The system is read in two halves: its projection (epsg_projection.cpp) and
// its datum transformation (epsg_transform.cpp); this file ties them to the
// system's name, ellipsoid and area of use.
bool bSystemFromEpsg(int code, bool allowNoDatumShift, CDatumNew& system, EpsgImport& info, std::string& error) {
    return bSystemFromEpsgInFrame(code, allowNoDatumShift, EpsgFrame(), system, info, error);
}

bool bSystemFromEpsgInFrame(int code, bool allowNoDatumShift, const EpsgFrame& frame, CDatumNew& system,
                            EpsgImport& info, std::string& error) {
    std::unique_ptr<PJ_CONTEXT, CtxDeleter> ctxHolder(proj_context_create());
    PJ_CONTEXT* ctx = ctxHolder.get();
    proj_log_level(ctx, PJ_LOG_NONE);
    std::string codeText = std::to_string(code);
    PjPtr crs(proj_create_from_database(ctx, "EPSG", codeText.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
    if (!crs) {
        error = "EPSG:" + codeText + " is not in PROJ's database";
        return false;
    }
    PjPtr compound;
    if (proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS) {
        compound = std::move(crs);
        crs.reset(proj_crs_get_sub_crs(ctx, compound.get(), 0));
    }
    if (!crs || proj_get_type(crs.get()) != PJ_TYPE_PROJECTED_CRS) {
        error = "EPSG:" + codeText + " is not a projected coordinate system";
        return false;
    }
    info.name = proj_get_name(crs.get()) ? proj_get_name(crs.get()) : "";

    // Ellipsoid of the base geodetic system.
    PjPtr ell(proj_get_ellipsoid(ctx, crs.get()));
    double a = 0, b = 0, invf = 0;
    int invComputed = 0;
    if (!ell || !proj_ellipsoid_get_parameters(ctx, ell.get(), &a, &b, &invComputed, &invf)) {
        error = "EPSG:" + codeText + " has no ellipsoid";
        return false;
    }

    std::unique_ptr<CDatumBase> proj;
    if (!kvepsg::bProjectionFromEpsg(ctx, crs.get(), codeText, a, invf, info, proj, error)) return false;

    CDatumNew result;
    result.strName = CString::FromUtf8(info.name);
    result.dA = a;
    result.dF = invf;
    result.strElipName = CString::FromUtf8(proj_get_name(ell.get()) ? proj_get_name(ell.get()) : "");
    result.vSetDatumBase(proj.release());
    result.strUnitName = info.unitFactor == 1.0 ? CString() : CString::FromUtf8(info.unit);
    result.dUnitFactor = info.unitFactor;
    if (compound && !kvepsg::bVerticalFromEpsg(ctx, compound.get(), crs.get(), codeText, info, result, error))
        return false;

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

    const bool shifted =
        frame.bGiven()
            ? kvepsg::bFrameShiftFromEpsg(ctx, crs.get(), codeText, allowNoDatumShift, haveArea, frame, info, result,
                                          error)
            : kvepsg::bDatumShiftFromEpsg(ctx, crs.get(), codeText, allowNoDatumShift, haveArea, info, result, error);
    if (!shifted) return false;
    system = result;
    return true;
}
