// The job's field-book report: gathers the job, coordinate-system and point
// values and hands them to CHtmlReport block by block.
//
// Point blocks are written for surveyed points only (point types 0, 1, 10, 11
// and 17). The two combined precision rows are the horizontal precision
// sqrt(σN² + σE²) and the height precision σH; the attribute is the point's
// code; the distance to the station is the length of the grid vector from
// the station to the point.
#include <cmath>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/exchange/grid_unit.h"
#include "kvrtk/exchange_documents.h"
#include "kvrtk/job.h"
#include "kvrtk/report.h"
#include "kvrtk/platform/win/win.h"
#include "kvrtk/exchange/point_lists.h"
#include "exchange/export_text.h"
#include "exchange/point_list_files.h"
#include "kvrtk/support/progress.h"

namespace {

const wchar_t kApplication[] = L"KvRtk 0.1";

bool IsSurveyed(BYTE type) { return type == 0 || type == 1 || type == 10 || type == 11 || type == 17; }

CString Lat(double radians) { return CHtmlReport::deg2dms(CHtmlReport::rad2deg(radians), 0); }
CString Lon(double radians) { return CHtmlReport::deg2dms(CHtmlReport::rad2deg(radians), 1); }

// Local time of a GPS week and milliseconds, to the whole second.
CString TimeText(const CGPSPoint& pos) {
    PointTime t;
    if (!pos.bGetTime(t)) return L"   0Y00M00D00H00M00S";
    const double seconds = std::round(t.ulMillisecs / 1000.0) + static_cast<double>(lngGetTimeZoneSec());
    const KvCalendarTime c = gps_to_ymdhms(t.usGPSWeek, seconds);
    CString text;
    text.Format(L"%4dY%02dM%02dD%02dH%02dM%02.fS", c.year, c.month, c.day, c.hour, c.minute, c.second);
    return text;
}

// Projection names of the new-form system's types 1 to 30, as the
// coordinate-system block states them.
const wchar_t* const kProjectionNames[kDatumTypeMax + 1] = {
    L"", L"阿尔伯斯等积圆锥", L"方位等距", L"英国国家格网", L"彭纳",
    L"卡西尼", L"等积圆柱", L"埃克特四", L"埃克特六", L"等距圆柱",
    L"球心投影", L"范德格林滕", L"单标准纬线兰伯特", L"双标准纬线兰伯特", L"墨卡托",
    L"米勒圆柱", L"摩尔威德", L"内氏圆锥", L"新西兰地图格网", L"两点斜轴墨卡托",
    L"正射", L"极球面", L"多圆锥", L"正弦", L"双球面",
    L"横轴墨卡托", L"横轴等积圆柱", L"通用极球面(UPS)", L"通用横轴墨卡托(UTM)", L"高斯-克吕格",
    L"斜轴墨卡托(方位角)",
};

// The values the classic and the new-form system share: name, ellipsoid,
// plane adjustment, height fitting, datum transformation and geoid.
void CommonValues(const CDatumCommon& d, CHtmlReport::DatumInfo& i) {
    i.strName = d.strName;
    const CEgmModule* current = pGetEgm();
    i.bGeoidLoaded = current && current->bIsLoaded();
    i.dA = d.dA;
    i.dF = d.dF;
    i.bHorAdj = d.bHorAdj;
    i.dHorNorthOrigin = d.dOrgx;
    i.dHorEastOrigin = d.dOrgy;
    i.dNorthShift = d.dTransx;
    i.dEastShift = d.dTransy;
    i.dRotation = d.dCa;
    i.dHorScale = d.dCk;
    i.bVerAdj = d.bVerAdj;
    i.dVerNorthOrigin = d.NiheData.x0;
    i.dVerEastOrigin = d.NiheData.y0;
    i.dNorthSlope = d.NiheData.a1;
    i.dEastSlope = d.NiheData.a2;
    i.dConstant = d.NiheData.a0;
    i.strTransformation = d.uSevenPar == 1 ? L"三参数" : d.uSevenPar == 2 ? L"七参数" : L"无转换";
    if (d.Encrypt == 2) {
        // Protected parameters are not shown.
        i.dDx = i.dDy = i.dDz = i.dScale = -1;
        i.strRx = i.strRy = i.strRz = L"-1";
    } else {
        i.dDx = d.dDx;
        i.dDy = d.dDy;
        i.dDz = d.dDz;
        i.dScale = d.dK;
        i.strRx = CHtmlReport::deg2dms(d.dEx / 3600.0, 2);
        i.strRy = CHtmlReport::deg2dms(d.dEy / 3600.0, 2);
        i.strRz = CHtmlReport::deg2dms(d.dEz / 3600.0, 2);
    }
    i.bGeoidModel = d.pGetEgm()->bIsLoaded();
}

// A classic-form system: a transverse Mercator grid.
CHtmlReport::DatumInfo DatumValues(const CDatum& d) {
    CHtmlReport::DatumInfo i;
    CommonValues(d, i);
    i.strProjection = L"横轴墨卡托";
    i.dFalseNorth = d.dN0;
    i.dFalseEast = d.dE0;
    i.strLatOrigin = Lat(d.dGetB0());
    i.strCentralMeridian = Lon(d.dGetL0());
    i.strMeanLat = Lat(d.dGetBm());
    return i;
}

// A new-form system: its projection type and parameters. It has no mean
// latitude of the projection surface (its projection height is a height),
// so that row shows 0.
CHtmlReport::DatumInfo DatumValues(const CDatumNew& d) {
    CHtmlReport::DatumInfo i;
    CommonValues(d, i);
    const int type = d.DatumType;
    i.strProjection = type >= kDatumTypeMin && type <= kDatumTypeMax ? kProjectionNames[type]
                                                                     : CDatumBase::strGetTypeName(type);
    const kvexchange::ProjectionValues projection = kvexchange::ProjectionOf(d);
    i.dFalseNorth = projection.north;
    i.dFalseEast = projection.east;
    i.strLatOrigin = CHtmlReport::deg2dms(projection.lat, 0);
    double meridian = 0, falseEasting = 0;
    kvexchange::vCentralMeridian(&d, meridian, falseEasting);
    i.strCentralMeridian = Lon(meridian);
    i.strMeanLat = Lat(0);
    return i;
}

// The block of the system the job converts with: the installed new-form
// system when one is in use, otherwise the classic-form system.
CHtmlReport::DatumInfo ConvertingSystemValues(const CRTKDoc& doc) {
    if (bGetUseNewDatum() && pGetNewDatum()) return DatumValues(*pGetNewDatum());
    return DatumValues(doc.m_Datum);
}

// The reference station's name and positions. A station set up on a known
// point has its grid position, and its WGS-84 position is computed from it.
// A station on an unknown point has none (all zero); its WGS-84 position is
// then the one it broadcast, and its grid position that position through
// the job's system with the group's base shift, as the group's points get
// theirs. A station with neither keeps zeros.
void StationValues(CRefPt& ref, CHtmlReport::Pt_Str& p) {
    p.strBaseName = ref.m_strBaseID;
    const XYH& grid = ref.m_xyhBase;
    const XYZ& broadcast = ref.m_xyzGPSBase;
    XYH xyh;
    BLH blh;
    if (grid.x != 0 || grid.y != 0 || grid.h != 0) {
        xyh = grid;
        CGPSPoint station;
        station.XYHSet(grid);
        blh = station.BLH84Get();
    } else if (broadcast.X != 0 || broadcast.Y != 0 || broadcast.Z != 0) {
        CGPSPoint station;
        station.XYZ84Set(broadcast);
        blh = station.BLH84Get();
        COneGPSPoint shifted;
        shifted.vLink(&ref, nullptr);
        shifted.vSetAlone(station);
        if (!shifted.bXYHGet(xyh)) xyh = XYH();
    }
    p.dBaseX = xyh.x;
    p.dBaseY = xyh.y;
    p.dBaseH = xyh.h;
    p.strBaseLat = Lat(blh.B);
    p.strBaseLon = Lon(blh.L);
    p.dBaseHeight84 = blh.H;
}

// What every point block names: the frame of its WGS-84 block and the unit
// of its grid block.
struct BlockNames {
    kvrtk::FixFrameText frame = kvrtk::FixFrameOfInstalledSystem();
    kvexchange::GridUnit unit = kvexchange::InstalledGridUnit();
};

CHtmlReport::Pt_Str PointValues(CGPSPointArray& group, const CPointArray& point, const BlockNames& names) {
    CHtmlReport::Pt_Str p;
    if (!names.frame.bWgs84) p.strFrameName = names.frame.strName;
    p.strRoverName = point.m_strName;
    BLH blh;
    if (group.bBLH84Get(&point, blh)) {
        p.strRoverLat = Lat(blh.B);
        p.strRoverLon = Lon(blh.L);
        p.dRoverHeight84 = blh.H;
    } else {
        p.strRoverLat = Lat(0);
        p.strRoverLon = Lon(0);
    }
    XYH xyh;
    if (group.bXYHGet(&point, xyh)) {
        p.dRoverX = xyh.x;
        p.dRoverY = xyh.y;
        p.dRoverH = xyh.h;
    }
    const CAntType& antenna = point.pGetPtAntenna() ? *point.pGetPtAntenna() : g_Antenna;
    p.strRoverAntenna = antenna.strType;
    p.dRoverAntHeight = kvexchange::dAntennaHeightValue(antenna);

    StationValues(group.m_RefPt, p);
    // Grid north and east in the system's unit; heights stay in metres.
    if (!names.unit.bMetre()) {
        p.strGridUnit = CString::FromUtf8(names.unit.name);
        for (double* value : {&p.dRoverX, &p.dRoverY, &p.dBaseX, &p.dBaseY}) *value = names.unit.Show(*value);
    }
    p.strBaseAntenna = group.m_RefPt.m_AntType.strType;
    p.dBaseAntHeight = kvexchange::dAntennaHeightValue(group.m_RefPt.m_AntType);

    const CGPSPoint& pos = point.m_GPSPoint;
    SatElev sats;
    if (pos.bGetSatElev(sats)) p.nSatellites = sats.uSat;
    XYH error;
    if (pos.bGetError(error)) {
        p.dSdNorth = error.x;
        p.dSdEast = error.y;
        p.dSdHeight = error.h;
        p.dHorPrecision = std::hypot(error.x, error.y);
        p.dVerPrecision = std::fabs(error.h);
    }
    float pdop = 0;
    if (pos.bGetPDOP(pdop)) p.dPDOP = kvexchange::dFloatValue(pdop);
    XYH vector;
    if (group.bXYHGetBaseError(&point, vector))
        p.dBaseDistance = std::sqrt(vector.x * vector.x + vector.y * vector.y + vector.h * vector.h);
    p.strAttribute = point.m_strCode;
    p.strTime = TimeText(pos);
    return p;
}

}  // namespace

BOOL CRTKDoc::bExport_Html(const CString& path) {
    SYSTEMTIME today;
    GetLocalTime(&today);
    CString date;
    date.Format(L"%d年%d月%d日", today.wYear, today.wMonth, today.wDay);

    CHtmlReport report;
    if (!report.BeginReport(path.GetString(), GetTitle().GetString(), date.GetString())) return FALSE;
    CHtmlReport::WorkInfo work;
    work.strJobName = GetTitle();
    work.strDate = date;
    work.strTimeZone = strGetTimeZoneIndex();
    const CHtmlReport::DatumInfo system = ConvertingSystemValues(*this);
    work.strDatumName = system.strName;
    work.strApplication = kApplication;
    const BlockNames names;
    work.strFixFrame = names.frame.strFull;
    work.strGridUnit = CString::FromUtf8(names.unit.Describe());
    report.Work_InfoReport(work);
    report.Datum_InfoReport(system);
    report.Point_InforReport_Header();
    CProgressCounter progress(kvprogress::kWritingPoints);
    for (INT_PTR g = 0; m_pGPSPoints && g < m_pGPSPoints->GetGroupCount(); ++g) {
        CGPSPointArray* group = m_pGPSPoints->GetGroup(g);
        if (group == nullptr) continue;
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            progress.vStep();
            const CPointArray* point = group->GetAt(i);
            if (point && IsSurveyed(point->uDataGetPtType())) report.Point_InforReport(PointValues(*group, *point, names));
        }
    }
    return report.EndReport() ? TRUE : FALSE;
}
