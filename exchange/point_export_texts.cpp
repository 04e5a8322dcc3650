// Texts shared by the point-list exports: hemisphere angles, the local date
// and time of an observation, RMS, antenna height, the point kinds that the
// reports select, and the file-name extensions of the lists.
#include <charconv>
#include <cmath>
#include <string>

#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "exchange/export_text.h"
#include "support/language_label.h"

namespace kvexchange {

namespace {

// The list form of an angle of at most a billion degrees: the same digits as
// strAngleToDMS, written without a format string. Anything else (NaN, huge
// values) goes through strAngleToDMS itself.
void vAppendAngle(std::wstring& out, double radians, wchar_t positive, wchar_t negative) {
    const double g = std::fabs(radians) * 180.0 / 3.14159265358979323846;
    if (g < 1e9) {
        // Rounded once to the last digit written (1e-5 arc-seconds), then split.
        const long long units = std::llround(g * 360000000.0);
        char buffer[32];
        char* end = std::to_chars(buffer, buffer + sizeof buffer, units / 360000000).ptr;
        const long long minutes = units % 360000000 / 6000000;
        long long seconds = units % 6000000;
        *end++ = '.';
        *end++ = static_cast<char>('0' + minutes / 10);
        *end++ = static_cast<char>('0' + minutes % 10);
        for (int i = 6; i >= 0; --i, seconds /= 10) end[i] = static_cast<char>('0' + seconds % 10);
        vAppendAscii(out, buffer, end + 7);
    } else {
        out += strAngleToDMS(std::fabs(radians)).str();
    }
    out += radians >= 0 ? positive : negative;
}

// `value` right-aligned in `width` characters, filled with `fill`.
void vAppendPadded(std::wstring& out, long long value, size_t width, wchar_t fill) {
    char buffer[24];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const auto digits = static_cast<size_t>(end - buffer);
    if (digits < width) out.append(width - digits, fill);
    vAppendAscii(out, buffer, end);
}

}  // namespace

void vAppendLatitudeText(std::wstring& out, double radians) { vAppendAngle(out, radians, L'N', L'S'); }

void vAppendLongitudeText(std::wstring& out, double radians) { vAppendAngle(out, radians, L'E', L'W'); }

CString strLatitudeText(double radians) {
    std::wstring text;
    vAppendLatitudeText(text, radians);
    return CString(std::move(text));
}

CString strLongitudeText(double radians) {
    std::wstring text;
    vAppendLongitudeText(text, radians);
    return CString(std::move(text));
}

void vAppendListDateTime(std::wstring& out, const PointTime& time, bool trailingComma) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    gps_to_ymdhms(time.usGPSWeek, time.ulMillisecs / 1000.0 + static_cast<double>(lngGetTimeZoneSec()), year, month,
                  day, hour, minute, second);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || !(second >= 0 && second < 1e9) ||
        std::signbit(second)) {
        // A calendar outside the usual range keeps the printf form.
        const wchar_t* format = kvsupport::pszLabel(L"%4dY%02dM%02dD%02dH%02dM%02.fS",
                                                    L"%4d年%02d月%02d日%02d时%02d分%02.f秒",
                                                    L"%4d年%02d月%02d日%02d時%02d分%02.f秒");
        CString text;
        text.Format(format, year, month, day, hour, minute, second);
        out += text.str();
    } else {
        // Year, month, day, hour, minute and second marks of the language.
        const wchar_t* marks = kvsupport::pszLabel(L"YMDHMS", L"年月日时分秒", L"年月日時分秒");
        vAppendPadded(out, year, 4, L' ');
        out += marks[0];
        vAppendPadded(out, month, 2, L'0');
        out += marks[1];
        vAppendPadded(out, day, 2, L'0');
        out += marks[2];
        vAppendPadded(out, hour, 2, L'0');
        out += marks[3];
        vAppendPadded(out, minute, 2, L'0');
        out += marks[4];
        // "%02.f": whole seconds, rounded as printf rounds, at least two digits.
        const size_t at = out.size();
        vAppendFixed(out, second, 0);
        if (out.size() - at < 2) out.insert(at, 1, L'0');
        out += marks[5];
    }
    if (trailingComma) out += L',';
}

CString strListDateTime(const PointTime& time, bool trailingComma) {
    std::wstring text;
    vAppendListDateTime(text, time, trailingComma);
    return CString(std::move(text));
}

double dRms(const XYH& p) { return 0.68 * std::sqrt(p.x * p.x + p.y * p.y + p.h * p.h); }

double dAntennaHeightValue(const CAntType& a) {
    return CAntType::dPhaseCenterHeight(a.nSurveyTo, dFloatValue(a.fHeight), dFloatValue(a.fH0), dFloatValue(a.fH1),
                                        dFloatValue(a.fH2), dFloatValue(a.fH3));
}

double dPointAntennaHeight(const CPointArray& point) {
    const CAntType* antenna = point.pGetPtAntenna();
    return dAntennaHeightValue(antenna ? *antenna : g_Antenna);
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
