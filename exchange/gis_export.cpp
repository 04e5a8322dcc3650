// The job as a GeoPackage or a GeoJSON file: see kvrtk/exchange/gis_export.h.
//
// Coordinates are computed as "kvrtk list" computes them: for each point
// group its reference station's base shift is made current, then each
// point's grid and WGS-84 positions are converted from its stored form. A
// point whose position cannot be converted is left out, as the list leaves
// it out.
#include "kvrtk/exchange/gis_export.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <proj.h>

#include "exchange/gdal_support.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/support/progress.h"

namespace kvexchange {

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// The days (UTC) from which GPS time ran one more second ahead of UTC.
struct LeapStep {
    int year, month, offset;
};
constexpr LeapStep kLeapSteps[] = {{1981, 7, 1},  {1982, 7, 2},  {1983, 7, 3},  {1985, 7, 4},  {1988, 1, 5},
                                   {1990, 1, 6},  {1991, 1, 7},  {1992, 7, 8},  {1993, 7, 9},  {1994, 7, 10},
                                   {1996, 1, 11}, {1997, 7, 12}, {1999, 1, 13}, {2006, 1, 14}, {2009, 1, 15},
                                   {2012, 7, 16}, {2015, 7, 17}, {2017, 1, 18}};

struct UtcTime {
    long long year;
    unsigned month, day, hour, minute;
    double second;
};

UtcTime UtcOfGpsTime(const PointTime& time) {
    const long long gpsEpochDays = DaysFromCivil(1980, 1, 6);
    const long long gpsMs = static_cast<long long>(time.usGPSWeek) * 604800000LL + time.ulMillisecs;
    // GPS milliseconds since 1970 before the leap seconds are taken off.
    const long long gps = gpsEpochDays * 86400000LL + gpsMs;
    int leap = 0;
    for (const LeapStep& s : kLeapSteps)
        if (gps - s.offset * 1000LL >= DaysFromCivil(s.year, static_cast<unsigned>(s.month), 1) * 86400000LL)
            leap = s.offset;
    const long long utc = gps - leap * 1000LL;
    const long long days = utc >= 0 ? utc / 86400000LL : (utc - 86399999LL) / 86400000LL;
    const long long ms = utc - days * 86400000LL;
    UtcTime t{};
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<unsigned>(ms / 3600000);
    t.minute = static_cast<unsigned>(ms / 60000 % 60);
    t.second = static_cast<double>(ms % 60000) / 1000.0;
    return t;
}

// One layer's fields by name, and the feature being filled.
class FeatureWriter {
public:
    FeatureWriter(OGRLayer* layer) : m_layer(layer) {}
    void Add(const char* name, OGRFieldType type) {
        OGRFieldDefn field(name, type);
        if (m_layer->CreateField(&field) != OGRERR_NONE) m_ok = false;
    }
    void Begin() {
        m_feature.reset(OGRFeature::CreateFeature(m_layer->GetLayerDefn()));
    }
    int Index(const char* name) { return m_feature->GetFieldIndex(name); }
    void Set(const char* name, const CString& text) {
        if (const int i = Index(name); i >= 0) m_feature->SetField(i, text.ToUtf8().c_str());
    }
    void Set(const char* name, const std::string& text) {
        if (const int i = Index(name); i >= 0) m_feature->SetField(i, text.c_str());
    }
    void Set(const char* name, double value) {
        if (const int i = Index(name); i >= 0 && std::isfinite(value)) m_feature->SetField(i, value);
    }
    void Set(const char* name, int value) {
        if (const int i = Index(name); i >= 0) m_feature->SetField(i, value);
    }
    void SetTime(const char* name, const PointTime& time) {
        const int i = Index(name);
        if (i < 0) return;
        const UtcTime t = UtcOfGpsTime(time);
        m_feature->SetField(i, static_cast<int>(t.year), static_cast<int>(t.month), static_cast<int>(t.day),
                            static_cast<int>(t.hour), static_cast<int>(t.minute), static_cast<float>(t.second), 100);
    }
    // Name, code and the grid and WGS-84 positions that points and stake
    // points both carry.
    void SetPoint(const CPointArray& p, const XYH& grid, const BLH& wgs) {
        Set("name", p.m_strName);
        Set("code", p.m_strCode);
        Set("north", grid.x);
        Set("east", grid.y);
        Set("height", grid.h);
        Set("latitude", wgs.B * kRadToDeg);
        Set("longitude", wgs.L * kRadToDeg);
        Set("ellipsoidal_height", wgs.H);
    }
    void Geometry(OGRGeometry* geometry) { m_feature->SetGeometryDirectly(geometry); }
    bool End() {
        const bool ok = m_layer->CreateFeature(m_feature.get()) == OGRERR_NONE;
        m_feature.reset();
        if (!ok) m_ok = false;
        return ok;
    }
    bool bOk() const { return m_ok; }

private:
    struct Destroy {
        void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
    };
    OGRLayer* m_layer;
    std::unique_ptr<OGRFeature, Destroy> m_feature;
    bool m_ok = true;
};

// Where the layers are: the datasets' coordinate system and how a position
// becomes a geometry in it.
struct Placement {
    int epsg = 0;  // 0: WGS 84 geographic
    OGRPoint* Point(const XYH& grid, const BLH& wgs84) const {
        return epsg ? new OGRPoint(grid.y, grid.x, grid.h)
                    : new OGRPoint(wgs84.L * kRadToDeg, wgs84.B * kRadToDeg, wgs84.H);
    }
};

// Grid and WGS-84 positions of a stored position with the current shift;
// false when either conversion fails.
bool Positions(const CGPSPoint& position, XYH& grid, BLH& wgs84) {
    const unsigned long failures = nGetConvertFailures();
    grid = position.XYHGet();
    wgs84 = position.BLH84Get();
    return nGetConvertFailures() == failures && std::isfinite(grid.x) && std::isfinite(grid.y) &&
           std::isfinite(grid.h) && std::isfinite(wgs84.B) && std::isfinite(wgs84.L) && std::isfinite(wgs84.H);
}

// A design position to the millimetre, as the key that pairs a staked point
// with its design point.
struct MmKey {
    long long x, y, h;
    bool operator==(const MmKey&) const = default;
};
struct MmKeyHash {
    size_t operator()(const MmKey& k) const {
        return std::hash<long long>()(k.x) ^ (std::hash<long long>()(k.y) * 31) ^ (std::hash<long long>()(k.h) * 131);
    }
};
MmKey KeyOf(const XYH& p) {
    return {std::llround(p.x * 1000), std::llround(p.y * 1000), std::llround(p.h * 1000)};
}

struct Staked {
    CString name;
    XYH error;
};

}  // namespace

std::string strGpsTimeUtc(const PointTime& time) {
    const UtcTime t = UtcOfGpsTime(time);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%06.3fZ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

int nEpsgCodeOfSystem(const CDatumNew* system) {
    if (!system || system->strName.IsEmpty()) return 0;
    const std::string name = system->strName.ToUtf8();
    PJ_CONTEXT* ctx = proj_context_create();
    if (!ctx) return 0;
    proj_log_level(ctx, PJ_LOG_NONE);
    int code = 0;
    const PJ_TYPE types[] = {PJ_TYPE_PROJECTED_CRS};
    if (PJ_OBJ_LIST* list = proj_create_from_name(ctx, "EPSG", name.c_str(), types, 1, 0, 2, nullptr)) {
        if (proj_list_get_count(list) == 1) {
            if (PJ* crs = proj_list_get(ctx, list, 0)) {
                const char* found = proj_get_name(crs);
                const char* id = proj_get_id_code(crs, 0);
                if (found && id && name == found) code = std::atoi(id);
                proj_destroy(crs);
            }
        }
        proj_list_destroy(list);
    }
    proj_context_destroy(ctx);
    if (code <= 0) return 0;
    // Only a system in metres: the job's grid values are metres.
    OGRSpatialReference srs;
    if (srs.importFromEPSG(code) != OGRERR_NONE || !srs.IsProjected() || std::fabs(srs.GetLinearUnits() - 1.0) > 1e-12)
        return 0;
    return code;
}

bool bExportGis(CRTKDoc& doc, const CString& path, GisFormat format, std::string& error, long long* written) {
    const std::string target = path.ToUtf8();
    gdal::vRegisterDrivers();
    gdal::CErrorTrap trap;
    const bool json = format == GisFormat::GeoJson;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(json ? "GeoJSON" : "GPKG");
    if (!driver) {
        error = std::string("GDAL has no ") + (json ? "GeoJSON" : "GeoPackage") + " driver";
        return false;
    }
    gdal::CTemporaryTarget temp(path);
    if (temp.strPath().empty()) {
        error = target + ": cannot be written (its folder takes no new file)";
        return false;
    }
    Placement place;
    if (!json) place.epsg = nEpsgCodeOfSystem(doc.m_pCurDatumNew);
    OGRSpatialReference srs;
    srs.importFromEPSG(place.epsg ? place.epsg : 4326);
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

    struct CloseDataset {
        void operator()(GDALDataset* d) const { GDALClose(d); }
    };
    std::unique_ptr<GDALDataset, CloseDataset> ds(driver->Create(temp.strPath().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) {
        error = target + ": cannot be written (" + trap.strLast() + ")";
        return false;
    }
    char** jsonOptions = nullptr;
    jsonOptions = CSLSetNameValue(jsonOptions, "RFC7946", "YES");
    jsonOptions = CSLSetNameValue(jsonOptions, "COORDINATE_PRECISION", "11");
    jsonOptions = CSLSetNameValue(jsonOptions, "WRITE_NAME", "NO");
    auto makeLayer = [&](const char* name, OGRwkbGeometryType type) {
        return ds->CreateLayer(name, &srs, type, json ? jsonOptions : nullptr);
    };
    OGRLayer* pointLayer = makeLayer(json ? "job" : "points", json ? wkbUnknown : wkbPoint25D);
    OGRLayer* stakeLayer = json ? pointLayer : makeLayer("stake_points", wkbPoint25D);
    OGRLayer* lineLayer = json ? pointLayer : makeLayer("lines", wkbLineString25D);
    CSLDestroy(jsonOptions);
    if (!pointLayer || !stakeLayer || !lineLayer) {
        error = target + ": cannot be written (" + trap.strLast() + ")";
        return false;
    }
    FeatureWriter points(pointLayer), stakes(stakeLayer), lines(lineLayer);
    if (json) points.Add("layer", OFTString);
    for (const char* f : {"name", "code"}) points.Add(f, OFTString);
    points.Add("point_type", OFTInteger);
    points.Add("point_type_text", OFTString);
    for (const char* f : {"north", "east", "height", "latitude", "longitude", "ellipsoidal_height", "sigma_north",
                          "sigma_east", "sigma_height", "pdop"})
        points.Add(f, OFTReal);
    points.Add("satellites", OFTInteger);
    points.Add("solution", OFTInteger);
    points.Add("diff_age", OFTReal);
    points.Add("observed_utc", OFTDateTime);
    points.Add("antenna_height", OFTReal);
    points.Add("base_station", OFTString);
    if (json) {
        // One collection: the stake and line attributes beside the points'.
        for (const char* f : {"staked_point"}) points.Add(f, OFTString);
        for (const char* f : {"stake_error_north", "stake_error_east", "stake_error_height", "start_station", "interval"})
            points.Add(f, OFTReal);
    } else {
        for (const char* f : {"name", "code"}) stakes.Add(f, OFTString);
        for (const char* f : {"north", "east", "height", "latitude", "longitude", "ellipsoidal_height"})
            stakes.Add(f, OFTReal);
        stakes.Add("staked_point", OFTString);
        for (const char* f : {"stake_error_north", "stake_error_east", "stake_error_height"}) stakes.Add(f, OFTReal);
        for (const char* f : {"name", "code"}) lines.Add(f, OFTString);
        for (const char* f : {"start_station", "interval"}) lines.Add(f, OFTReal);
    }
    if (!points.bOk() || !stakes.bOk() || !lines.bOk()) {
        error = target + ": cannot be written (" + trap.strLast() + ")";
        return false;
    }

    // GeoPackage: one transaction. A GeoJSON file is written in one pass;
    // the temporary file keeps the target whole either way.
    const bool transaction = ds->TestCapability(ODsCTransactions) != 0;
    if (transaction && ds->StartTransaction() != OGRERR_NONE) {
        error = target + ": cannot be written (" + trap.strLast() + ")";
        return false;
    }
    long long count = 0;
    bool ok = true;
    // Design positions of the stake points, to find the points staked from them.
    std::unordered_map<MmKey, Staked, MmKeyHash> stakedAt;
    CGPSPoints* library = doc.m_pGPSPoints;
    CProgressCounter progress(kvprogress::kWritingPoints);
    for (INT_PTR g = 0; ok && library && g < library->GetGroupCount(); ++g) {
        CGPSPointArray* group = library->GetGroup(g);
        if (!group) continue;
        XYH previous;
        group->m_RefPt.bComShiftPar(&previous);
        const CString station = group->m_RefPt.m_strBaseID;
        for (INT_PTR i = 0; ok && i < group->GetSize(); ++i) {
            progress.vStep();
            const CPointArray* p = group->GetAt(i);
            if (!p || !p->bShowPoint()) continue;
            const CGPSPoint& pos = p->m_GPSPoint;
            XYH grid;
            BLH wgs;
            if (!Positions(pos, grid, wgs)) continue;
            XYH stakeError;
            if (p->uGetPointype() == CPointArray::kAsStaked && p->bGetError(stakeError))
                stakedAt[KeyOf(XYH(grid.x + stakeError.x, grid.y + stakeError.y, grid.h + stakeError.h))] = {
                    p->m_strName, stakeError};
            points.Begin();
            if (json) points.Set("layer", std::string("points"));
            points.SetPoint(*p, grid, wgs);
            points.Set("point_type", static_cast<int>(p->uGetPointype()));
            points.Set("point_type_text", p->strGetPointTypeEng());
            XYH sigma;
            if (pos.bGetError(sigma)) {
                points.Set("sigma_north", sigma.x);
                points.Set("sigma_east", sigma.y);
                points.Set("sigma_height", sigma.h);
            }
            float pdop = 0;
            if (pos.bGetPDOP(pdop)) points.Set("pdop", static_cast<double>(pdop));
            SatElev sats;
            if (pos.bGetSatElev(sats)) points.Set("satellites", static_cast<int>(sats.uSat));
            points.Set("solution", pos.nGetPosType());
            points.Set("diff_age", static_cast<double>(pos.fGetDiffDelay()));
            PointTime time;
            if (pos.bGetTime(time)) points.SetTime("observed_utc", time);
            points.Set("antenna_height", dPointAntennaHeight(*p));
            if (!station.IsEmpty()) points.Set("base_station", station);
            points.Geometry(place.Point(grid, wgs));
            ok = points.End();
            ++count;
        }
        SetShiftPar(previous);
    }
    CStakePoints* design = doc.m_pStakePoints;
    for (int i = 0; ok && design && i < design->GetSize(); ++i) {
        const CPointArray* p = design->pGetStakePt(i);
        if (!p) continue;
        XYH grid;
        BLH wgs;
        if (!Positions(p->m_GPSPoint, grid, wgs)) continue;
        stakes.Begin();
        if (json) stakes.Set("layer", std::string("stake_points"));
        stakes.SetPoint(*p, grid, wgs);
        if (auto it = stakedAt.find(KeyOf(grid)); it != stakedAt.end()) {
            stakes.Set("staked_point", it->second.name);
            stakes.Set("stake_error_north", it->second.error.x);
            stakes.Set("stake_error_east", it->second.error.y);
            stakes.Set("stake_error_height", it->second.error.h);
        }
        stakes.Geometry(place.Point(grid, wgs));
        ok = stakes.End();
        ++count;
    }
    CLines* library2 = doc.m_pLines;
    for (INT_PTR i = 0; ok && library2 && i < library2->GetSize(); ++i) {
        const CLineArray* l = library2->GetAt(i);
        XYH a, b;
        if (!l || !l->bGetStartPt(a) || !l->bGetEndPt(b)) continue;
        auto* geometry = new OGRLineString();
        bool converted = true;
        for (const XYH& end : {a, b}) {
            CGPSPoint at;
            at.XYHSet(end);
            XYH grid;
            BLH wgs;
            converted = converted && Positions(at, grid, wgs);
            if (place.epsg)
                geometry->addPoint(end.y, end.x, end.h);
            else
                geometry->addPoint(wgs.L * kRadToDeg, wgs.B * kRadToDeg, wgs.H);
        }
        if (!converted) {
            delete geometry;
            continue;
        }
        lines.Begin();
        if (json) lines.Set("layer", std::string("lines"));
        lines.Set("name", l->m_strName);
        lines.Set("code", l->m_strCode);
        lines.Set("start_station", l->m_dStartStation);
        lines.Set("interval", l->m_dInterval);
        lines.Geometry(geometry);
        ok = lines.End();
        ++count;
    }
    if (!ok || (transaction && ds->CommitTransaction() != OGRERR_NONE)) {
        error = target + ": cannot be written (" + trap.strLast() + ")";
        return false;
    }
    GDALDataset* raw = ds.release();
    GDALClose(raw);
    if (trap.bFailed()) {
        error = target + ": cannot be written (" + trap.strLast() + ")";
        return false;
    }
    if (!temp.bCommit(error)) return false;
    if (written) *written = count;
    return true;
}

}  // namespace kvexchange
