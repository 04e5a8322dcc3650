// The calibration report: a residual table and a coordinate table, written as
// comma-and-tab separated text in the user's language.
#include <cmath>

#include <string>

#include "kvrtk/exchange/grid_unit.h"
#include "kvrtk/exchange_documents.h"
#include "kvrtk/geometry/point_check.h"
#include "kvrtk/support.h"
#include "support/language_label.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;  // 180 / pi

// Texts by language set: English, Simplified Chinese, Traditional Chinese.
const wchar_t* const kResidualHeader[3] = {
    L"Grid,\tGPS,\tH.Resid,\tV.Resid,\tUse\n",
    L"网格点名,\tGPS点名,\t水平残差,\t垂直残差,\t方法\n",
    L"網格點名,\tGPS點名,\t水平殘差,\t垂直殘差,\t方法\n",
};
const wchar_t* const kCoordinateHeader[3] = {
    L"Grid,\tX,\tY,\tH,\tGPS,\tLatitude,\tLongitude,\tHeight(WGS84),\tX(Local),\tY(Local),\tH(Local)\n",
    L"网格点名称,\tX,\tY,\tH,\tGPS点名称,\t纬度,\t经度,\t高程(WGS84),\tX(当地),\tY(当地),\tH(当地)\n",
    L"網格點名稱,\tX,\tY,\tH,\tGPS點名稱,\t緯度,\t經度,\t高程(WGS84),\tX(当地),\tY(当地),\tH(当地)\n",
};

// The coordinate header naming the job's frame in place of WGS84 when the
// receiver's positions are in another one, and the grid unit after the grid
// and local X and Y when it is not the metre.
CString strCoordinateHeader(int set, const kvrtk::FixFrameText& frame, const kvexchange::GridUnit& unit) {
    std::wstring text = kCoordinateHeader[set];
    if (!frame.bWgs84) {
        const size_t at = text.find(L"(WGS84)");
        if (at != std::wstring::npos) text.replace(at, 7, L"(" + frame.strName.str() + L")");
    }
    if (!unit.bMetre()) {
        const std::wstring suffix = L" (" + CString::FromUtf8(unit.name).str() + L")";
        // X and Y are the second and third fields; X(Local), Y(Local) the ninth and tenth.
        int field = 0;
        for (size_t at = 0; at < text.size(); ++at) {
            if (text[at] != L',') continue;
            ++field;
            if (field == 2 || field == 3 || field == 9 || field == 10) {
                text.insert(at, suffix);
                at += suffix.size();
            }
        }
    }
    return CString(text);
}
// Use texts for use types 0 (none), 1 (vertical), 2 (horizontal), 3 (both).
const wchar_t* const kUseText[3][4] = {
    {L"None", L"Vertical", L"Horizontal", L"Horizontal&Vertical"},
    {L"无", L"垂直", L"水平", L"水平和垂直"},
    {L"無", L"垂直", L"水平", L"水平和垂直"},
};

using kvsupport::nLabelSet;

// A residual to three decimals; -1.0 (direction not used) as " —".
CString strResidual(double value) {
    if (value == -1.0) return CString(L" \u2014");
    CString text;
    text.Format(L"%.03f", value);
    return text;
}

CString strUse(int set, BYTE use) {
    if (use < 4) return CString(kUseText[set][use]);
    CString text;
    text.Format(L"%d", static_cast<int>(use));
    return text;
}

// Degrees:minutes:seconds with the hemisphere letter; a negative angle takes
// the second letter and is written with the absolute values of its parts.
CString strDmsText(double radians, wchar_t positive, wchar_t negative) {
    int d = 0, m = 0;
    double s = 0.0;
    vDegreeToDMS(radians * kRadToDeg, d, m, s);
    CString text;
    if (radians >= 0)
        text.Format(L"%d:%02d:%02.5f%c", d, m, s, positive);
    else
        text.Format(L"%d:%02d:%02.5f%c", std::abs(d), std::abs(m), std::fabs(s), negative);
    return text;
}

// The GPS point's WGS-84 position in the datum library's current system:
// Earth-centred, datum transformation, local geodetic, projection.
XYH xyhLocal(const BLH& wgs84) {
    CConvert convert;
    XYZ xyz;
    convert.BLHtoXYZ(wgs84.B, wgs84.L, wgs84.H, &xyz.X, &xyz.Y, &xyz.Z, false);
    xyz.bConvert();
    BLH local;
    local = xyz;
    XYH grid;
    grid.vBLH2XYH(local);
    return grid;
}

CString strWithCsvExtension(const CString& path) {
    CString upper(path);
    upper.MakeUpper();
    if (upper.GetLength() >= 4 && upper.Right(4) == L".CSV") return path;
    return path + L".csv";
}

}  // namespace

// The file is written to a temporary beside the target and put in place when
// it is closed, so a failed report never leaves a half-written file or
// removes an earlier one.
int CPointCheck::bExportCheckFile(CString path, CDatum& system) {
    if (nGetPairCount() == 0) return FALSE;
    CStdioFileCe file;
    if (!file.Open(strWithCsvExtension(path), L"wt", 0)) return FALSE;
    m_Datum = system;
    return bWriteCheckReport(file, bGetUseNewDatum() != 0);
}

int CPointCheck::bExportCheckFile(CString path, CDatumNew& system) {
    if (nGetPairCount() == 0) return FALSE;
    CStdioFileCe file;
    if (!file.Open(strWithCsvExtension(path), L"wt", 0)) return FALSE;
    m_DatumNew = system;
    return bWriteCheckReport(file, true);
}

// Grid values (the grid point's and the local X and Y) are in the installed
// system's unit; heights in metres.
int CPointCheck::bWriteCheckReport(CStdioFileCe& file, bool useNew) {
    const int count = nGetPairCount();
    const int set = nLabelSet();
    file.WriteString(kResidualHeader[set]);
    for (int i = 0; i < count; ++i) {
        const CPointPair* pair = pGetPointPair(i);
        double horizontal = -1.0, vertical = -1.0;
        if (useNew)
            bCalErrorNew(i, horizontal, vertical);
        else
            bCalError(i, horizontal, vertical);
        CString row;
        row.Format(L"%s,\t%s,\t%s,\t%s,\t%s\n", pair->m_GridPoint.m_strName.GetString(),
                   pair->m_GPSPoint.m_strName.GetString(), strResidual(horizontal).GetString(),
                   strResidual(vertical).GetString(), strUse(set, pair->m_uUseType).GetString());
        file.WriteString(row);
    }

    const kvexchange::GridUnit unit = kvexchange::InstalledGridUnit();
    file.WriteString(strCoordinateHeader(set, kvrtk::FixFrameOfInstalledSystem(), unit));
    for (int i = 0; i < count; ++i) {
        const CPointPair* pair = pGetPointPair(i);
        const XYH grid = pair->m_GridPoint.m_GPSPoint.XYHGet();
        const BLH wgs84 = pair->m_GPSPoint.m_GPSPoint.BLH84Get();
        const XYH local = xyhLocal(wgs84);
        CString row;
        row.Format(L"%s,\t%.3f,\t%.3f,\t%.3f,\t%s,\t%s,\t%s,\t%.3f,\t%.3f,\t%.3f,\t%.3f\n",
                   pair->m_GridPoint.m_strName.GetString(), unit.Show(grid.x), unit.Show(grid.y), grid.h,
                   pair->m_GPSPoint.m_strName.GetString(), strDmsText(wgs84.B, L'N', L'S').GetString(),
                   strDmsText(wgs84.L, L'E', L'W').GetString(), wgs84.H, unit.Show(local.x), unit.Show(local.y),
                   local.h);
        file.WriteString(row);
    }
    return file.Close() ? TRUE : FALSE;
}
