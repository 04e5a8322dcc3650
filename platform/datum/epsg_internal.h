// Pieces shared by the files of the EPSG import: ownership of PROJ objects,
// the readers of an operation's method and parameters, and the two halves of
// a system: its projection (epsg_projection.cpp) and its datum
// transformation (epsg_transform.cpp). Not installed.
#pragma once
#include <proj.h>

#include <map>
#include <memory>
#include <string>

class CDatumBase;
class CDatumNew;
struct EpsgImport;
struct EpsgFrame;

namespace kvepsg {

struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

struct CtxDeleter {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};

// Parameters of an operation by EPSG parameter code, angles in radians,
// lengths in metres.
std::map<int, double> readParams(PJ_CONTEXT* ctx, PJ* conv);

// EPSG code of an operation's method; 0 when PROJ gives none.
int methodCode(PJ_CONTEXT* ctx, PJ* op);

// The projection of the projected system crs as a datum-library projection,
// longitudes counted from Greenwich; a (semi-major axis, metres) and invf
// (inverse flattening) describe the system's ellipsoid. false with a
// one-line reason in error.
bool bProjectionFromEpsg(PJ_CONTEXT* ctx, PJ* crs, const std::string& codeText, double a, double invf,
                         EpsgImport& info, std::unique_ptr<CDatumBase>& proj, std::string& error);

// The datum transformation of the projected system crs, set on result (whose
// projection and ellipsoid are set already); haveArea tells whether info.area
// is the system's own area of use. false with a one-line reason in error.
bool bDatumShiftFromEpsg(PJ_CONTEXT* ctx, PJ* crs, const std::string& codeText, bool allowNoDatumShift,
                         bool haveArea, EpsgImport& info, CDatumNew& result, std::string& error);

// The datum transformation from the receiver's frame (frame.bGiven()) as
// PROJ's operation, set on result and result.Frame; same arguments as
// bDatumShiftFromEpsg.
bool bFrameShiftFromEpsg(PJ_CONTEXT* ctx, PJ* crs, const std::string& codeText, bool allowNoDatumShift,
                         bool haveArea, const EpsgFrame& frame, EpsgImport& info, CDatumNew& result,
                         std::string& error);
// The height system of the compound system compound (whose horizontal part
// is horizontal): its geoid grid set as result's geoid file and its name as
// result's height system. false with a one-line reason naming the grid when
// PROJ cannot find it here or the job cannot read it.
bool bVerticalFromEpsg(PJ_CONTEXT* ctx, PJ* compound, PJ* horizontal, const std::string& codeText, EpsgImport& info,
                       CDatumNew& result, std::string& error);

}  // namespace kvepsg
