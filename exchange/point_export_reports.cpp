// Reports of the point library: the measured-point report (current and older
// tabbed form), the stake-result report and the lines of the sounding list.
// A report with no point to show writes no file at all: the target, when
// there is one, keeps what it held. Grid positions and the staked offsets
// north and east are in the unit of the installed system (grid_unit.h);
// heights, precisions and the distances to the base in metres.
#include <cmath>
#include <cstdarg>
#include <string>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/exchange/grid_unit.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/exchange_documents.h"
#include "kvrtk/model/points.h"
#include "kvrtk/support.h"
#include "exchange/export_text.h"
#include "support/language_label.h"
#include "kvrtk/support/progress.h"

namespace {

CString Text(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    return text;
}

const wchar_t* MeasuredHeader() {
    return kvsupport::pszLabel(
        L"Name,\tCode,\tX,\tY,\tHeight,\tEchoHeight,\tX precision,\tY precision,\tHeight precision,\tRMS,\tPDOP,"
            L"\tSVs,\tElevation mask,\tTime,\t84Lat,\t84Lon,\t84Height,\t2BaseX,\t2BaseY,\t2BaseH,\t2Base,\tAntenna "
            L"Height, \tSurvey Times, \tPos type, \tDiff delay\n",
        L"点名,\t代码,\tX坐标,\tY坐标,\t高程,\t水深,\tX精度,\tY精度,\t高程精度,\tRMS,\tPDOP值,\t卫星数,\t高度角,"
            L"\t采集时间,\t84纬度,\t84经度,\t84高程,\t到基站北,\t到基站东,\t到基站高,\t到基站斜距,\t天线高,\t测量次数,"
            L"\t解类型,\t差分延迟\n",
        L"點名,\t代碼,\tX坐標,\tY坐標,\t高程,\t水深,\tX精度,\tY精度,\t高程精度,\tRMS,\tPDOP值,\t衛星數,\t高度角,"
            L"\t采集時間,\t84緯度,\t84經度,\t84高程,\t到基站北,\t到基站東,\t到基站高,\t到基站斜距,\t天線高,\t測量次數,"
            L"\t解類型,\t差分延遲\n");
}

constexpr const wchar_t* kTabbedMeasuredHeader =
    L"Name,\tCode,\tX,\tY,\tHeight,\tEchoHeight,\tX precision,\tY precision,\tHeight precision,\tRMS,\tPDOP,\tSVs,"
    L"\tElevation mask,\tTime,\t84Lat,\t84Lon,\t84Height,\t2BaseX,\t2BaseY,\t2BaseH,\t2Base,\tAntenna Height\n";

constexpr const wchar_t* kStakeHeader =
    L"Name,\tX,\tY,\tHeight,\tX precision,\tY precision,\tHeight precision,\tRMS,\tX Offset,\tY Offset,\tHeight "
    L"offset,\t(Factor)X,\t(Factor)Y,\t(Factor)Height,\tTime,\tAntenna Height\n";

// Fields of the measured-point headers that name the frame ("84Lat" ...) and
// that hold grid north and east; the same of the stake-result header.
constexpr int kMeasuredFrameFields[] = {14, 15, 16};
constexpr int kMeasuredGridFields[] = {2, 3, 17, 18};
constexpr int kStakeGridFields[] = {1, 2, 8, 9, 11, 12};

template <size_t N>
bool bListed(const int (&fields)[N], int field) {
    for (int f : fields)
        if (f == field) return true;
    return false;
}

// A report header naming the job's frame and grid unit: the leading "84" of
// the frame fields becomes the frame's name when that is not WGS 84, and the
// grid fields take the unit in brackets when it is not the metre. The
// headers of WGS 84 jobs in metres are the ones written before.
template <size_t F, size_t G>
std::wstring NamedHeader(const wchar_t* header, const int (&frameFields)[F], const int (&gridFields)[G],
                         const kvrtk::FixFrameText& frame, const kvexchange::GridUnit& unit) {
    std::wstring out;
    const std::wstring text(header);
    int field = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(L',', start);
        const bool last = comma == std::wstring::npos;
        std::wstring name = text.substr(start, last ? std::wstring::npos : comma - start);
        // The label without the tab before it and the line end after it.
        const size_t lead = name.find_first_not_of(L"\t ");
        size_t end = name.find_last_not_of(L"\r\n");
        end = end == std::wstring::npos ? name.size() : end + 1;
        if (lead != std::wstring::npos && lead < end) {
            std::wstring label = name.substr(lead, end - lead);
            if (!frame.bWgs84 && bListed(frameFields, field) && label.rfind(L"84", 0) == 0)
                label = frame.strName.str() + L" " + label.substr(2);
            if (!unit.bMetre() && bListed(gridFields, field)) label += L" (" + CString::FromUtf8(unit.name).str() + L")";
            name = name.substr(0, lead) + label + name.substr(end);
        }
        out += name;
        if (last) break;
        out += L',';
        start = comma + 1;
        ++field;
    }
    return out;
}

// One line of the measured-point report, written over `line`; `sep` joins the
// fields ("," or ",\t"). Grid north and east are in `unit`.
void vMeasuredLine(std::wstring& line, CGPSPointArray& group, const CPointArray& point, bool tabbed,
                   const kvexchange::GridUnit& unit) {
    using kvexchange::vAppendFixed;
    using kvexchange::vAppendInt;
    const CGPSPoint& pos = point.m_GPSPoint;
    const wchar_t* sep = tabbed ? L",\t" : L",";
    line.clear();
    // Appends the value and the separator, or "?" and the separator.
    auto field = [&](bool present, double value, int decimals) {
        if (present)
            vAppendFixed(line, value, decimals);
        else
            line += L'?';
        line += sep;
    };
    XYH xyh;
    group.bXYHGet(&point, xyh);
    line += point.m_strName.str();
    line += sep;
    line += point.m_strCode.str();
    line += sep;
    field(true, unit.Show(xyh.x), 3);
    field(true, unit.Show(xyh.y), 3);
    field(true, xyh.h, 3);
    double echo = 0;
    const bool hasEcho = point.bGetEchoHeight(echo) != FALSE;
    field(hasEcho, echo, 3);
    XYH e;
    const bool precision = pos.bGetError(e) != FALSE;
    field(precision, e.x, 3);
    field(precision, e.y, 3);
    field(precision, e.h, 3);
    field(precision, kvexchange::dRms(e), 3);
    float pdop = 0;
    const bool hasPdop = pos.bGetPDOP(pdop) != FALSE;
    field(hasPdop, kvexchange::dFloatValue(pdop), 3);
    SatElev sat;
    if (pos.bGetSatElev(sat)) {
        vAppendInt(line, sat.uSat);
        line += sep;
        field(true, kvexchange::dFloatValue(sat.fElev), 1);
    } else {
        field(false, 0, 0);
        field(false, 0, 0);
    }
    PointTime time;
    if (pos.bGetTime(time)) {
        kvexchange::vAppendListDateTime(line, time, true);
        if (tabbed) line += L'\t';
    } else {
        field(false, 0, 0);
    }
    BLH blh;
    group.bBLH84Get(&point, blh);
    kvexchange::vAppendLatitudeText(line, blh.B);
    line += sep;
    kvexchange::vAppendLongitudeText(line, blh.L);
    line += sep;
    field(true, blh.H, 3);
    XYH base;
    group.bXYHGetBaseError(&point, base);
    field(true, unit.Show(base.x), 3);
    field(true, unit.Show(base.y), 3);
    field(true, base.h, 3);
    vAppendFixed(line, std::sqrt(base.x * base.x + base.y * base.y + base.h * base.h), 3);
    line += sep;
    vAppendFixed(line, kvexchange::dPointAntennaHeight(point), 3);
    if (!tabbed) {
        line += L',';
        vAppendInt(line, pos.GetCount());
        line += L',';
        vAppendInt(line, pos.nGetPosType());
        line += L',';
        vAppendFixed(line, kvexchange::dFloatValue(pos.fGetDiffDelay()), 3);
    }
    line += L'\n';
}

// Calls visit(group, point) for every shown record of the library, in order.
template <class Visit>
void ForEachShown(const CGPSPoints& library, Visit visit) {
    CProgressCounter progress(kvprogress::kWritingPoints);
    for (INT_PTR g = 0; g < library.GetGroupCount(); ++g) {
        CGPSPointArray* group = library.GetGroup(g);
        for (INT_PTR i = 0; group && i < group->GetSize(); ++i) {
            progress.vStep();
            CPointArray* point = group->GetAt(i);
            if (point && point->bShowPoint()) visit(*group, *point);
        }
    }
}

}  // namespace

BOOL CGPSPoints::bExportMeaPtFile(const CString& path, bool tabbed) {
    // Nothing to report: no file is written (and an older report stays).
    if (!bHasMeaPt()) return FALSE;
    CStdioFileCe file;
    if (!file.Open(path, L"wt")) return FALSE;
    const kvexchange::GridUnit unit = kvexchange::InstalledGridUnit();
    file.WriteString(NamedHeader(tabbed ? kTabbedMeasuredHeader : MeasuredHeader(), kMeasuredFrameFields,
                                 kMeasuredGridFields, kvrtk::FixFrameOfInstalledSystem(), unit)
                         .c_str());
    std::wstring line;  // one buffer for every line
    line.reserve(320);
    ForEachShown(*this, [&](CGPSPointArray& group, CPointArray& point) {
        if (!kvexchange::bIsMeasuredType(point.uGetPointype())) return;
        vMeasuredLine(line, group, point, tabbed, unit);
        file.WriteString(line.c_str());
    });
    return file.Close();
}

BOOL CGPSPoints::bExportStakeFile(const CString& path) {
    // Only staked points whose grid position can be produced are listed.
    bool any = false;
    ForEachShown(*this, [&](CGPSPointArray& group, CPointArray& point) {
        XYH xyh;
        if (!any && point.uGetPointype() == CPointArray::kAsStaked && group.bXYHGet(&point, xyh)) any = true;
    });
    if (!any) return FALSE;
    CStdioFileCe file;
    if (!file.Open(path, L"wt")) return FALSE;
    // Grid north and east (positions and offsets) in the system's unit.
    const kvexchange::GridUnit unit = kvexchange::InstalledGridUnit();
    const int kNoFrameField[] = {-1};
    file.WriteString(
        NamedHeader(kStakeHeader, kNoFrameField, kStakeGridFields, kvrtk::FixFrameText(), unit).c_str());
    ForEachShown(*this, [&](CGPSPointArray& group, CPointArray& point) {
        XYH xyh;
        if (point.uGetPointype() != CPointArray::kAsStaked || !group.bXYHGet(&point, xyh)) return;
        const CGPSPoint& pos = point.m_GPSPoint;
        CString line =
            point.m_strName + Text(L",\t%.3f,\t%.3f,\t%.3f,\t", unit.Show(xyh.x), unit.Show(xyh.y), xyh.h);
        XYH e;
        if (pos.bGetError(e))
            line += Text(L"%.3f,\t%.3f,\t%.3f,\t%.3f,\t", e.x, e.y, e.h, kvexchange::dRms(e));
        else
            line += L"?,\t?\t,?,\t,\t";
        XYH offset;
        if (point.bGetError(offset)) {
            line += Text(L"%.3f,\t%.3f,\t%.3f,\t", unit.Show(offset.x), unit.Show(offset.y), offset.h);
            line += Text(L"%.3f,\t%.3f,\t%.3f,\t", unit.Show(xyh.x + offset.x), unit.Show(xyh.y + offset.y),
                         xyh.h + offset.h);
        } else {
            line += L"?,\t?\t,?,\t?,\t,?\t,?,\t";
        }
        PointTime time;
        line += pos.bGetTime(time) ? kvexchange::strListDateTime(time, false) : CString(L"?");
        line += Text(L",\t%.3f\n", kvexchange::dPointAntennaHeight(point));
        file.WriteString(line);
    });
    return file.Close();
}

namespace {

// Degrees, minutes and seconds of an angle as "d-mm-s.sssss"; a southern or
// western angle carries one minus sign in front instead of one per part.
CString strHydroAngle(double degrees) {
    int d = 0, m = 0;
    double s = 0;
    vDegreeToDMS(std::fabs(degrees), d, m, s);
    return Text(degrees < 0 ? L"-%d-%02d-%.5f" : L"%d-%02d-%.5f", d, m, s);
}

}  // namespace

BOOL CGPSPoints::bExportHydroFile(CStdioFileCe& file) {
    if (!file.IsWriting()) return FALSE;
    int number = 0;
    const kvexchange::GridUnit unit = kvexchange::InstalledGridUnit();
    ForEachShown(*this, [&](CGPSPointArray& group, CPointArray& point) {
        BLH blh;
        XYH xyh;
        group.bBLH84Get(&point, blh);
        group.bXYHGet(&point, xyh);
        CString line = strHydroAngle(blh.B * 180.0 / 3.14159265358979323846) + L"," +
                       strHydroAngle(blh.L * 180.0 / 3.14159265358979323846);
        line += Text(L",%.3f,%.3f,%.3f,%.3f,#%d", blh.H, unit.Show(xyh.x), unit.Show(xyh.y), xyh.h, ++number);
        PointTime time;
        if (point.m_GPSPoint.bGetTime(time)) {
            int year = 0, month = 0, day = 0, hour = 0, minute = 0;
            double second = 0;
            gps_to_ymdhms(time.usGPSWeek, time.ulMillisecs / 1000.0 + static_cast<double>(lngGetTimeZoneSec()), year,
                          month, day, hour, minute, second);
            line += Text(L",%02d-%02d-%2.0f", hour, minute, second);
        }
        line += L"\n";
        file.WriteString(line);
    });
    return number > 0 ? TRUE : FALSE;
}
