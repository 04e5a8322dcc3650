// The job for GIS programs: GeoPackage and GeoJSON written through GDAL's
// OGR API.
//
// GeoPackage: three layers.
//   points       every shown point of the point library, POINT Z;
//   stake_points the design points to stake out, POINT Z;
//   lines        the lines of the line library, LINESTRING Z from start to end.
// The layers' coordinate system is the job's when the job's system is a
// projected system of the EPSG dataset in metres, known by its name (the
// name that "kvrtk new --epsg" gives it): geometries then hold grid east,
// north and height. Otherwise it is WGS 84 (EPSG:4326) with longitude,
// latitude and ellipsoidal height.
//
// Point attributes: name, code, point_type (the type number) and
// point_type_text, north, east, height (grid), latitude, longitude,
// ellipsoidal_height (WGS 84, degrees), sigma_north, sigma_east,
// sigma_height (the observation's precision), pdop, satellites, solution
// (the solution type as stored), diff_age (age of the corrections, s),
// observed_utc (the GPS time of the observation in UTC), antenna_height and
// base_station (the identifier of the group's reference station). A value
// the point does not carry is NULL.
// Stake points: name, code, north, east, height, latitude, longitude,
// ellipsoidal_height, and, once a point has been staked (an as-staked point
// whose position plus stake error is the design point, to 1 mm),
// staked_point with its stake_error_north, stake_error_east and
// stake_error_height (design minus staked).
// Lines: name, code, start_station, interval.
//
// GeoJSON (RFC 7946) carries one feature collection: WGS 84 coordinates,
// longitude first, no "crs" member, and every feature tells its kind in the
// attribute "layer" (points, stake_points, lines), since a GeoJSON file
// holds one collection only. Coordinates are written with 11 decimals.
//
// All features are written (a GeoPackage in one transaction) into a temporary file beside
// the target, which then replaces the target: a failed export leaves the old
// file and no partial one.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <string>

#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

class CRTKDoc;
class CDatumNew;

namespace kvexchange {

enum class GisFormat { GeoPackage, GeoJson };

// Writes the job; false with a one-line reason. `written` (may be null)
// receives the number of point, stake point and line features.
bool bExportGis(CRTKDoc& doc, const CString& path, GisFormat format, std::string& error, long long* written = nullptr);

// The EPSG code of a projected system of the EPSG dataset in metres whose
// name is exactly the system's name; 0 for any other system or null.
int nEpsgCodeOfSystem(const CDatumNew* system);

// UTC of a GPS time (week, milliseconds of week) as ISO 8601
// ("2024-03-01T08:30:15.250Z"), with the leap seconds of that date.
std::string strGpsTimeUtc(const PointTime& time);

}  // namespace kvexchange

KVRTK_API_END
