// Process-wide state of the datum library: the current classic system
// parameters and the installed new-form system, the base shift, the reference
// point, the geoid module, the direction flag, the time zone, the language
// and the epoch of the observation being converted (frame_shift.h).
//
// Every setter returns the value it replaces, so that a caller can put the
// previous state back exactly. All calls come from one thread.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/datum/coords.h"
#include "kvrtk/platform/datum/sysparams.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CDatumNew;
class CEgmModule;
class CRefPt;  // reference station record of the job library; only its address is kept

// Language of texts meant for people: 1 English, 2 Traditional Chinese,
// anything else Simplified Chinese. The default is 1.
int nGetLang();
int nSetLang(int lang);

// Current classic system. While a new-form system is installed
// (bGetUseNewDatum), conversions use that one instead.
SYSTEM_PARAMETERS SetSystem(const SYSTEM_PARAMETERS& params);
void vGetCurSystem(SYSTEM_PARAMETERS& params);
SYSTEM_PARAMETERS GetCurSystem();

// New-form system used for conversions; null goes back to the classic system.
// The library keeps the address only; the caller owns the system. A system
// that is destroyed while installed uninstalls itself.
CDatumNew* pSetNewDatum(CDatumNew* system);
CDatumNew* pGetNewDatum();
BOOL bGetUseNewDatum();  // non-zero while a new-form system is installed

// Geoid module applied to heights (null: heights stay ellipsoidal).
CEgmModule* SetEgm(CEgmModule* egm);
CEgmModule* pGetEgm();

// Base shift added to every grid result.
XYH SetShiftPar(const XYH& shift);
XYH SetShiftPar(double dx, double dy, double dh);
XYH GetShiftPar();

// Reference point whose shift is current (address only).
CRefPt* vSetRefPt(CRefPt* refPt);
CRefPt* pGetRefPt();

// Direction flag: non-zero when the receiver already delivers positions in
// the local datum, so the WGS-84 transformation is skipped. vSetDir(text)
// sets it when the text is "DIR2LOC" and clears it otherwise.
int vSetDir(int dir);
int vSetDir(const CString& description);
int bGetDir();

// Time zone in hours east of UTC (default 8).
float vSetTimeZone(float hours);
float fGetTimeZone();
long lngGetTimeZoneSec();          // seconds added to GPS time for local time
CString strGetTimeZoneIndex();     // e.g. "UTC+08:00", "UTC-05:30"

// Folder of the running program (kvGetProgramFolder) without a trailing separator.
CString strGetExeFilePath();

KVRTK_API_END
