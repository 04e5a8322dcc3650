// Point lists: the plain-text files that carry survey points between the
// controller and office software.
//
// Reading. One line is one point. Before any field is taken the line is
// normalised: white space trimmed from both ends, tabs turned into blanks and
// every run of blanks collapsed into one, so that a blank-separated list may
// mix blanks and tabs freely and a comma-separated list keeps single blanks
// inside its fields. Field n is the text after the n-th separator up to the
// next one; a line with fewer separators gives an empty field. Numbers are
// read with wcstod (text that is not a finite number reads as 0); latitudes
// and longitudes are sexagesimal DDD.MMSSsss numbers.
//
// Line formats (X grid north, Y grid east, H height; the WGS-84 readers take
// B for X and L for Y):
//   0 comma  name,X,Y,H        3 blank  name X Y H        6 blank  name Y X H
//   1 comma  name,code,X,Y,H   4 blank  name code X Y H   7 blank  name Y X H code
//   2 comma  X,Y,H,name        5 blank  X Y H name
// Formats without a code field give the code "?". Any other format index
// reads no field. Power-line files are "X,Y,H,name" with the code "Power".
//
// Writing. The grid layouts 0-15 (13 is the raw observation file) and the
// geodetic and Earth-centred kinds are listed with their line forms beside
// CGPSPoints' exporters; the helpers here are the texts several exports share.
// Grid north and east are written in the installed system's unit, heights in
// metres.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <functional>
#include <vector>

#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

namespace kvexchange {

// ---- reading ----------------------------------------------------------------

// Highest line format index of the import table.
constexpr int kLastImportFormat = 7;

// Trims, turns tabs into blanks and collapses runs of blanks, in place.
// Linear in the length of the line.
void vNormalizeLine(CString& line);
// Field `index` (from 0) of a normalised line; empty when the line has fewer
// separators.
CString strField(const CString& line, int index, wchar_t separator);
// The separator of a line format: ',' for 0-2, ' ' for the others.
wchar_t chFormatSeparator(int format);
// A number field: wcstod of the text; 0 when the text does not start with a
// number or the number is not finite (NaN, an overflow to infinity).
double dNumberField(const CString& field);
// A sexagesimal angle field DDD.MMSSsss in radians. Negative values convert
// symmetrically (-31.30 is -31.5 degrees), and a trailing S or W (either case,
// as the exports write it) makes the angle southern or western.
double dAngleField(const CString& field);

// The point record of one line, as the readers hand it to the point library.
// Grid lines: position in grid form (XYHSet). WGS-84 lines: position in
// WGS-84 geodetic form (BLH84Set). Power-line lines: grid form, code "Power".
// Grid X and Y are read in the installed system's unit (grid_unit.h) and
// kept in metres; H is in metres.
CPointArray PointFromGridLine(CString line, int format);
CPointArray PointFrom84Line(CString line, int format);
CPointArray PointFromPowerLine(CString line);

// Progress of the file readers: the number of lines read so far every few
// thousand lines and once at the end of a file goes to the process's
// progress sink (kvrtk/support/progress.h, task "reading points"). The
// callback installed here hears the same counts; it is kept for hosts that
// set it before that sink existed. Returns the one it replaces.
using ImportProgress = std::function<void(long long linesRead)>;
ImportProgress SetImportProgress(ImportProgress progress);
void vReportImportProgress(long long linesRead);

// ---- writing ----------------------------------------------------------------

// The rows of a point library that was loaded without them (a job opened for
// reading without its rows): the lists that print only names, codes and
// positions read them group by group from the row store, only those columns,
// so that a job of any size is listed in little memory.
struct StoredRows {
    IPointRowStore* store = nullptr;
    std::vector<int> baseNumbers;  // of the library's groups, in library order
};

// Calls visit(group, point) for every shown record of the library in list
// order: the records in memory, or with `rows` the rows of the store (name,
// code and position read into a new record for each row). visit
// returns false to stop. The store's reads throw CppSQLite3Exception when
// the database fails.
void vForEachShownPoint(const CGPSPoints& library, const StoredRows* rows,
                        const std::function<bool(CGPSPointArray&, CPointArray&)>& visit);
// The same for every record, hidden ones included, when `shownOnly` is false.
void vForEachPoint(const CGPSPoints& library, const StoredRows* rows, bool shownOnly,
                   const std::function<bool(CGPSPointArray&, CPointArray&)>& visit);

// The KML document of the points (every record, library order) written to
// `path` and put in place of it when complete; with `rows`, the records are
// read from the store group by group, so the memory it takes does not grow
// with the job.
BOOL bWriteKmlFile(const CGPSPoints& points, const CString& path, const StoredRows* rows = nullptr);

// The geodetic and Earth-centred lists (kind 0 WGS-84 latitude, longitude
// and height, 1 the same on the system's ellipsoid, 2 grid, 3 WGS-84
// Earth-centred X, Y, Z) and the grid list in `layout` (0-15 without 13),
// their points from the library's records or, with `rows`, from the store.
// TRUE only when the file was opened, written in full and put in place of
// its target.
BOOL bWritePtFile(const CGPSPoints& points, const CString& path, int kind, const CString& systemName,
                  const StoredRows* rows = nullptr);
BOOL bWriteLocalPtFile(const CGPSPoints& points, const CString& path, int layout, const StoredRows* rows = nullptr);

// Latitude or longitude text of the lists: the absolute angle as d.mmsssssss
// with its hemisphere letter: "31.303000000N", "0.300000000S", "121.000000000E".
CString strLatitudeText(double radians);
CString strLongitudeText(double radians);
// Local date and time of a GPS time (week, milliseconds of week) shifted by the
// datum library's time zone, in the language's list form; with or without
// the trailing comma.
CString strListDateTime(const PointTime& time, bool trailingComma);
// 0.68 × √(ex² + ey² + eh²): the RMS column of the reports.
double dRms(const XYH& precision);
// Phase-centre height of the point's antenna, or of the job's antenna
// g_Antenna when the point carries none, from the decimal values that the
// antenna's stored single-precision heights stand for (1.802, not 1.80200005).
double dPointAntennaHeight(const CPointArray& point);
// The code that marks a power-line point: "POWER" or "DAOHENG", compared
// upper-cased and trimmed.
bool bIsPowerCode(const CString& code);
// Point types that count as measured: 0, 1, 10, 11 and 17.
bool bIsMeasuredType(BYTE pointType);

// Central meridian (radians) and false easting (metres) of a coordinate
// system, as the sounding list and the raw file state them: UTM takes its
// zone's meridian and 500 000 m, UPS 0 and 2 000 000 m, the British National
// Grid -2° and 400 000 m; every other projection its own parameters. Both 0
// for a null system or one without a projection.
void vCentralMeridian(const CDatumNew* system, double& meridian, double& falseEasting);

// Grid layouts of vExportLocalPTFile: 0-15 without 13.
bool bIsGridLayout(int layout);
// Extension that bExportPtFile gives a file of that coordinate kind and
// layout: ".raw" for grid layout 13, ".csv" for the comma-separated grid layouts
// 1, 3, 5, 7, 9, 11, 14 and 15, otherwise ".dat".
const wchar_t* strExportExtension(int kind, int layout);
// `path` with `ext` appended unless it already ends in it (any letter case).
CString strWithExtension(const CString& path, const wchar_t* ext);

}  // namespace kvexchange

KVRTK_API_END
