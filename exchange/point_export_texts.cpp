// Texts shared by the point-list exports: hemisphere angles, the local date
// and time of an observation, RMS, antenna height, the point kinds that the
// reports select, and the file-name extensions of the lists.
#include <cmath>

#include "comm/kvcomm.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"

namespace kvexchange {

CString strLatitudeText(double radians) {
    return strAngleToDMS(std::fabs(radians)) + (radians >= 0 ? L"N" : L"S");
}

CString strLongitudeText(double radians) {
    return strAngleToDMS(std::fabs(radians)) + (radians >= 0 ? L"E" : L"W");
}

CString strListDateTime(const PointTime& time, bool trailingComma) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    gps_to_ymdhms(time.usGPSWeek, time.ulMillisecs / 1000.0 + static_cast<double>(lngGetTimeZoneSec()), year, month,
                  day, hour, minute, second);
    const wchar_t* format = nullptr;
    switch (nGetLang()) {
    case 1: format = trailingComma ? L"%4dY%02dM%02dD%02dH%02dM%02.fS," : L"%4dY%02dM%02dD%02dH%02dM%02.fS"; break;
    case 2: format = trailingComma ? L"%4d年%02d月%02d日%02d時%02d分%02.f秒," : L"%4d年%02d月%02d日%02d時%02d分%02.f秒"; break;
    default: format = trailingComma ? L"%4d年%02d月%02d日%02d时%02d分%02.f秒," : L"%4d年%02d月%02d日%02d时%02d分%02.f秒"; break;
    }
    CString text;
    text.Format(format, year, month, day, hour, minute, second);
    return text;
}

double dRms(const XYH& p) { return 0.68 * std::sqrt(p.x * p.x + p.y * p.y + p.h * p.h); }

double dPointAntennaHeight(const CPointArray& point) {
    const CAntType* antenna = point.pGetPtAntenna();
    return antenna ? antenna->dGetAntHeight() : g_Antenna.dGetAntHeight();
}

bool bIsPowerCode(const CString& code) {
    CString key(code);
    key.Trim();
    key.MakeUpper();
    return key == L"POWER" || key == L"DAOHENG";
}

bool bIsMeasuredType(BYTE type) { return type == 0 || type == 1 || type == 10 || type == 11 || type == 17; }

void vCentralMeridian(const CDatumNew* system, double& meridian, double& falseEasting) {
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    meridian = 0;
    falseEasting = 0;
    if (!system) return;
    if (system->DatumType == 3) {
        meridian = -2.0 * kDeg;
        falseEasting = 400000.0;
        return;
    }
    const CDatumBase* projection = system->pGetDatumBase();
    if (!projection) return;
    switch (system->DatumType) {
    case 27: falseEasting = 2000000.0; break;
    case 28: {
        int zone = projection->Utm_Zone;
        if (!projection->Utm_Override) zone = static_cast<int>(std::floor((projection->dOLon / kDeg + 180.0) / 6.0)) % 60 + 1;
        meridian = (zone * 6 - 183) * kDeg;
        falseEasting = 500000.0;
        break;
    }
    default:
        meridian = projection->dOLon;
        falseEasting = projection->dE0;
        break;
    }
}

bool bIsGridLayout(int layout) { return layout >= 0 && layout <= 15 && layout != 13; }

const wchar_t* strExportExtension(int kind, int layout) {
    if (kind == 2) {
        if (layout == 13) return L".raw";
        switch (layout) {
        case 1: case 3: case 5: case 7: case 9: case 11: case 14: case 15: return L".csv";
        default: break;
        }
    }
    return L".dat";
}

CString strWithExtension(const CString& path, const wchar_t* ext) {
    return kvHasExtension(path, ext) ? path : path + ext;
}

}  // namespace kvexchange
