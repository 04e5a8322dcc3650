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
#include "kvrtk/job.h"
#include "kvrtk/report.h"
#include "kvrtk/platform/win/win.h"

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

CHtmlReport::DatumInfo DatumValues(const CDatum& d) {
    CHtmlReport::DatumInfo i;
    i.strName = d.strName;
    const CEgmModule* current = pGetEgm();
    i.bGeoidLoaded = current && current->bIsLoaded();
    i.dA = d.dA;
    i.dF = d.dF;
    i.strProjection = L"横轴墨卡托";
    i.dFalseNorth = d.dN0;
    i.dFalseEast = d.dE0;
    i.strLatOrigin = Lat(d.dGetB0());
    i.strCentralMeridian = Lon(d.dGetL0());
    i.strMeanLat = Lat(d.dGetBm());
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
    return i;
}

CHtmlReport::Pt_Str PointValues(CGPSPointArray& group, const CPointArray& point) {
    CHtmlReport::Pt_Str p;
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
    p.dRoverAntHeight = antenna.dGetAntHeight();

    const CRefPt& ref = group.m_RefPt;
    p.strBaseName = ref.m_strBaseID;
    p.dBaseX = ref.m_xyhBase.x;
    p.dBaseY = ref.m_xyhBase.y;
    p.dBaseH = ref.m_xyhBase.h;
    BLH base;
    if (ref.m_xyhBase.x != 0 || ref.m_xyhBase.y != 0 || ref.m_xyhBase.h != 0) {
        CGPSPoint station;
        station.XYHSet(ref.m_xyhBase);
        base = station.BLH84Get();
    }
    p.strBaseLat = Lat(base.B);
    p.strBaseLon = Lon(base.L);
    p.dBaseHeight84 = base.H;
    p.strBaseAntenna = ref.m_AntType.strType;
    p.dBaseAntHeight = ref.m_AntType.dGetAntHeight();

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
    if (pos.bGetPDOP(pdop)) p.dPDOP = pdop;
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
    work.strDatumName = m_Datum.strName;
    work.strApplication = kApplication;
    report.Work_InfoReport(work);
    report.Datum_InfoReport(DatumValues(m_Datum));
    report.Point_InforReport_Header();
    for (INT_PTR g = 0; m_pGPSPoints && g < m_pGPSPoints->GetGroupCount(); ++g) {
        CGPSPointArray* group = m_pGPSPoints->GetGroup(g);
        if (group == nullptr) continue;
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            const CPointArray* point = group->GetAt(i);
            if (point && IsSurveyed(point->uDataGetPtType())) report.Point_InforReport(PointValues(*group, *point));
        }
    }
    return report.EndReport() ? TRUE : FALSE;
}
