// Raw observation file: tagged comma records of the job, its coordinate
// system and every surveyed point with its antenna, precision, dilution of
// precision, WGS-84 position, time and reference station, closed by "END".
//
// Units: grid values in metres; latitudes, longitudes, the origin latitude
// and the central meridian in decimal degrees; the datum transformation as
// stored (shifts in metres, rotations in arc-seconds, scale in ppm) and the
// plane adjustment as stored (rotation in radians, scale as a factor).
//
// Every record of the header describes the document's current system, the
// one the grid positions of the point records are computed with. A job whose
// receiver delivers positions in another frame than WGS 84 names it in an
// XQFR record after the central meridian ("XQFR,FR  China 2000 (EPSG:4490)"). Group 0
// holds the points added without a reference station and is left out; in the
// other groups the first record only names the station.
#include <cmath>
#include <cstdarg>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/exchange_documents.h"
#include "kvrtk/job.h"
#include "kvrtk/platform/win/win.h"
#include "exchange/export_text.h"
#include "exchange/point_list_files.h"

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

void Write(CStdioFileCe& file, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    file.WriteString(text);
}

// The piece of the path between its last folder separator and its last ".".
CString JobName(const CString& path) {
    const std::wstring& s = path.str();
    const size_t slash = s.find_last_of(L"\\/");
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    size_t dot = s.find_last_of(L'.');
    if (dot == std::wstring::npos || dot < start) dot = s.size();
    return CString(std::wstring_view(s).substr(start, dot - start));
}

}  // namespace

kvexchange::ProjectionValues kvexchange::ProjectionOf(const CDatumNew& system) {
    ProjectionValues v;
    const CDatumBase* p = system.pGetDatumBase();
    const int type = system.DatumType;
    if (!p || type == 3 || type == 18 || type == 27) return v;
    v.north = p->dN0;
    v.east = p->dE0;
    switch (type) {
    case 7: case 8: case 9: case 11: case 15: case 16: case 23: break;  // no origin latitude, no scale
    case 1: case 2: case 4: case 5: case 6: case 10: case 20: case 21: case 22: v.lat = p->dOLat * kRadToDeg; break;
    case 28: v.scale = 0.9996; v.east = 500000.0; v.north = system.pGetDatumBase()->Hemisphere == 'S' ? 10000000.0 : 0.0; break;
    default: v.lat = p->dOLat * kRadToDeg; v.scale = p->dScale; break;
    }
    return v;
}

void CRTKDoc::vExportRAWFile(const CString& path) { kvexchange::bWriteRawFile(*this, path); }

BOOL kvexchange::bWriteRawFile(CRTKDoc& doc, const CString& path) {
    const CDatumNew fallback;
    const CDatumNew* current =
        doc.m_pCurDatumNew ? doc.m_pCurDatumNew : doc.MultiDatum_Get(doc.MultiDatum_GetCurIndex());
    const CDatumNew& system = current ? *current : fallback;
    const wchar_t* name = system.strName.GetString();

    CStdioFileCe file;
    if (!file.Open(path, L"wt")) return FALSE;
    file.WriteString(L"CSVS,VS  V1.0\n");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    Write(file, L"JB,NM%s,DT%s,TM%02d/%02d/%04d %02d:%02d:%02d\n", JobName(doc.GetPathName()).GetString(),
          doc.m_strDescription.GetString(), now.wDay, now.wMonth, now.wYear, now.wHour, now.wMinute, now.wSecond);
    Write(file, L"CS,CO,ZG,ZN,DN%s\n", name);
    Write(file, L"ES,RD%.8f,IF%.8f,EM%s\n", system.dA, system.dF, name);
    if (system.uSevenPar == 0)
        file.WriteString(L"DT,DA0,RD,IF,OX0.000000000000000,OY0.000000000000000,OZ0.000000000000000,"
                         L"LX0.000000000000000,LY0.000000000000000,LZ0.000000000000000,SP0.000000000000000\n");
    else
        Write(file, L"DT,DA1,RD,IF,OX%.8f,OY%.8f,OZ%.8f,LX%.8f,LY%.8f,LZ%.8f,SP%.8f\n", system.dDx, system.dDy,
              system.dDz, system.dEx, system.dEy, system.dEz, system.dK);
    if (!system.bHorAdj)
        file.WriteString(L"XQAH,AHUS0,ORGX0.000000000000000,ORGY0.000000000000000,TRSX0.000000000000000,"
                         L"TRSY0.000000000000000,CA  0.000000000000000,CK  1.000000000000000\n");
    else
        Write(file, L"XQAH,AHUS1,ORGX%.8f,ORGY%.8f,TRSX%.8f,TRSY%.8f,CA  %.8f,CK  %.8f\n", system.dOrgx, system.dOrgy,
              system.dTransx, system.dTransy, system.dCa, system.dCk);
    if (!system.bVerAdj)
        file.WriteString(L"XQAV,AVUS0,A0  0.000000000000000,A1  0.000000000000000,A2  0.000000000000000,"
                         L"X0  0.000000000000000,Y0  0.000000000000000\n");
    else
        Write(file, L"XQAV,AVUS1,A0  %.8f,A1  %.8f,A2  %.8f,X0  %.8f,Y0  %.8f\n", system.NiheData.a0,
              system.NiheData.a1, system.NiheData.a2, system.NiheData.x0, system.NiheData.y0);
    const ProjectionValues projection = ProjectionOf(system);
    Write(file, L"PJ,%s,LA%.8f,LN,HT,N %.8f,E %.8f,EL,SC%.8f,OO,OT\n",
          CDatumBase::strGetTypeName(system.DatumType), projection.lat,
          projection.north, projection.east, projection.scale);
    double meridian = 0, falseEasting = 0;
    kvexchange::vCentralMeridian(&system, meridian, falseEasting);
    Write(file, L"XQMC,MC  %.8f\n", meridian * kRadToDeg);
    // The frame of the receiver's positions (the RVW and BSW values), when it
    // is not WGS 84: the files of WGS 84 jobs stay as they were.
    const kvrtk::FixFrameText frame = kvrtk::FixFrameOfInstalledSystem();
    if (!frame.bWgs84) Write(file, L"XQFR,FR  %s\n", frame.strFull.GetString());
    if (doc.m_pGPSPoints) doc.m_pGPSPoints->vExportRAWFile(file);
    file.WriteString(L"END");
    return file.Close();
}

void CGPSPoints::vExportRAWFile(CStdioFileCe& file) {
    if (!file.IsWriting()) return;
    for (INT_PTR g = 1; g < GetGroupCount(); ++g) {
        CGPSPointArray* group = GetGroup(g);
        if (!group || group->GetSize() == 0) continue;
        const CPointArray* first = group->GetAt(0);
        const CRefPt& station = group->m_RefPt;
        BLH baseWgs84;
        group->bBLH84Get(first, baseWgs84);
        for (INT_PTR i = 1; i < group->GetSize(); ++i) {
            const CPointArray* point = group->GetAt(i);
            XYH xyh;
            if (!group->bXYHGet(point, xyh)) continue;
            const CGPSPoint& pos = point->m_GPSPoint;
            Write(file, L"GS,PN%s,N %.06f,E %.06f,EL %.06f\n", point->m_strName.GetString(), xyh.x, xyh.y, xyh.h);
            // A point without its own antenna was measured with the job's antenna.
            const CAntType& antenna = point->pGetPtAntenna() ? *point->pGetPtAntenna() : g_Antenna;
            Write(file, L"AH,DC,MA%.6f,ME%d,RA\n", kvexchange::dFloatValue(antenna.fHeight), antenna.nSurveyTo);
            Write(file, L"XQAT,AT  %s\n", g_Antenna.strType.GetString());
            XYH e;
            if (pos.bGetError(e))
                Write(file, L"EP,TM,LA,LN,HT,RH%.8f,RV%.8f,DH,DV,GM,CL\n", std::sqrt(e.x * e.x + e.y * e.y), e.h);
            else
                file.WriteString(L"EP,TM,LA,LN,HT,RH0.0,RV0.0,DH,DV,GM,CL\n");
            float pdop = 0;
            if (!pos.bGetPDOP(pdop)) {
                file.WriteString(L"XQDP,DOP 0.0,DIF 1\n");
            } else {
                const XYH& shift = station.m_Shiftxyh;
                const bool noShift = shift.x == 0 && shift.y == 0 && shift.h == 0;
                Write(file, noShift ? L"XQDP,DOP %.8f,DIF 1\n" : L"XQDP,DOP %.8f,DIF 9\n", kvexchange::dFloatValue(pdop));
            }
            file.WriteString(L"XQRV,XQTM");
            PointTime time;
            if (pos.bGetTime(time)) {
                int year = 0, month = 0, day = 0, hour = 0, minute = 0;
                double second = 0;
                gps_to_ymdhms(time.usGPSWeek, time.ulMillisecs / 1000.0 + static_cast<double>(lngGetTimeZoneSec()),
                              year, month, day, hour, minute, second);
                Write(file, L"%4dy%02dm%02dd%02dh%02dm%02.2fs", year, month, day, hour, minute, second);
            } else {
                file.WriteString(L"----");
            }
            BLH blh;
            if (group->bBLH84Get(point, blh)) {
                // An observation without a satellite block reports no satellites.
                SatElev sat;
                pos.bGetSatElev(sat);
                const int count = static_cast<int>(pos.GetCount());
                Write(file, L",RVWB%.10f,RVWL%.10f,RVWH%.10f,DRTM%d,EPCH%d,NGPS%d,NGNS0\n", blh.B * kRadToDeg,
                      blh.L * kRadToDeg, blh.H, count, count, static_cast<int>(sat.uSat));
            } else {
                file.WriteString(L",RVWB0.0,RVWL0.0,RVWH0.0,DRTM0,EPCH0,NGPS0,NGNS0\n");
            }
            Write(file, L"XQBS,BSNM%s,BSN %.08f,BSE %.08f,BSH %.08f,BSWB%.08f,BSWL%.08f,BSWH%.08f,",
                  first->m_strName.GetString(), station.m_xyhBase.x, station.m_xyhBase.y, station.m_xyhBase.h,
                  baseWgs84.B * kRadToDeg, baseWgs84.L * kRadToDeg, baseWgs84.H);
            Write(file, L"BSAT%s,BSMA%.8f,BSME%d\n", station.m_AntType.strType.GetString(),
                  kvexchange::dFloatValue(station.m_AntType.fHeight), station.m_AntType.nSurveyTo);
            file.WriteString(L"XQAD,CODE?,ECHT?,XP  0.0,YP  0.0,HP  0.0,METHRadio\n");
        }
    }
}
