// Support services of the job library: the failure log, the track recorder and
// the shared angle and scale texts.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/gdi.h"
#include "kvrtk/platform/mfc/types.h"

// ---- failure log -----------------------------------------------------------
#include <cstdio>
#include <memory>
#include <string>

KVRTK_API_BEGIN

class CFile;

// Threshold and message levels of the failure log; the database code logs its
// failures at level 1.
enum tagLOG_LEVEL : int { LOG_LEVEL_ALL = 0, LOG_LEVEL_ERROR = 1, LOG_LEVEL_NONE = 2 };

// The process-wide failure log: one line per failed database operation, in a
// plain text file ("logs.txt" in the program folder unless SetLogFilePath names
// another). Each line is "Y-M-D hh:m:s message" in the machine's local time and
// is flushed at once. The state is class-wide; Instance() opens the file.
class Logger {
public:
    static Logger& Instance();
    // Opens the current path for appending (created when missing); an empty
    // path or one that cannot be opened leaves the log closed.
    static void Initialise();
    // Flushes and closes the file.
    static void Dispose();
    // Moves the log: the old file is closed and the new one opened at once.
    static void SetLogFilePath(const std::string& path);
    static const std::string& GetLogFilePath();
    static void SetLogLevel(int level);
    // Writes one line when the threshold is at or below `level`. The format
    // follows the framework's wide rules (%s takes a wide text).
    static void Log(int level, const wchar_t* format, ...);

    static std::string m_strFilePath;
    static std::unique_ptr<CFile> m_hLogFile;  // the open log, or null
    static tagLOG_LEVEL m_enLogLevel;

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

private:
    Logger();
    ~Logger();
};
// ---- end of failure log ----------------------------------------------------

// ---- angle and scale texts -------------------------------------------------
// The numbers and texts that the stakeout windows, the route window and the
// route exports show for angles and map scales. Angles are in radians unless a
// name says degrees.

// Splits an angle in decimal degrees into whole degrees, whole minutes and
// seconds. A guard of 0.0000001 keeps 29.99999995 from turning into 29°59'60".
// For a negative angle all three parts carry the sign.
void vDegreeToDMS(double degrees, int& d, int& m, double& s);
// The same for an angle in radians.
void vRadianToDMS(double radians, int& d, int& m, double& s);

// Angle text with the given number of decimals of seconds. Forms:
// 0 plain (-28°38'52.4"), 1 latitude (28°38'52.4"S), 2 longitude
// (028°38'52.4"W); any other form gives an empty text.
enum { kAngleTextPlain = 0, kAngleTextLatitude = 1, kAngleTextLongitude = 2 };
CString strAngleText(double radians, int decimals, int form);

// The sexagesimal number d.mmss of an angle in decimal degrees (whole seconds):
// 30.5 degrees gives 30.3.
double dDegreeToSexagesimal(double degrees);

// a - 2π·floor(a / 2π): into [0, 2π).
double dNormalAngle2Pi(double radians);
// a + 2π·floor(0.5 - a / 2π): centred on zero (π and -π both give π).
double dNormalAnglePi(double radians);

// Scale text of a map window: the world length that 60 pixels stand for, given
// the east extent of the world range in metres and the client width in pixels:
// "25mm", "30m", "12Km", or empty when the scale is 10000 km or more.
CString strScaleText(double eastExtent, int clientWidth);
// Where the scale text goes: a box 60 pixels wide and 20 high, 64 pixels left
// of the client's right edge and 24 pixels above its bottom edge.
CRect rcScaleTextBox(const RECT& client);
// Draws the scale text of the range (its east extent over the client width)
// centred in its box, framed, on a white ground.
class CDC;
class CRectRange;
void vDrawScaleText(CDC* dc, const CRectRange* range, const RECT& client);
// ---- end of angle and scale texts ------------------------------------------

KVRTK_API_END
