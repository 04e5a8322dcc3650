// CHtmlReport: the field-book report (外业手簿报告), a printable HTML page of
// the job: job information, coordinate-system information and one block per
// surveyed point with its baseline from the reference station. Each block is
// formatted from a fixed template and appended to the file; the labels are
// Simplified Chinese only.
//
// Every text a block carries (job title, names, antenna types, attributes)
// is escaped for HTML, so any name gives a well-formed page that shows it as
// typed. The page is written to a temporary file beside the target and put
// in place by EndReport; a report that is never ended leaves no file and an
// existing one untouched.
//
// Usage:
//   CHtmlReport report;
//   if (report.BeginReport(L"/jobs/site.html", L"site", L"2026年12月12日")) {
//       report.Work_InfoReport(work); ...; report.EndReport();
//   }
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CAtomicFile;

class CHtmlReport {
public:
    // The job-information block.
    struct WorkInfo {
        CString strJobName;
        CString strDate;
        CString strTimeZone;
        CString strDatumName;
        CString strApplication;
        CString strFixFrame;  // the receiver's frame of the WGS-84 positions; no row when empty
        CString strGridUnit;  // the unit of the grid values; no row when empty
    };

    // The coordinate-system block; angles are ready-made angle texts.
    struct DatumInfo {
        CString strName;
        BOOL bGeoidLoaded = FALSE;  // 使用大地水准模型
        double dA = 0.0;            // semi-major axis, metres
        double dF = 0.0;            // inverse flattening
        CString strProjection;
        double dFalseNorth = 0.0, dFalseEast = 0.0;
        CString strLatOrigin, strCentralMeridian, strMeanLat;
        BOOL bHorAdj = FALSE;
        double dHorNorthOrigin = 0.0, dHorEastOrigin = 0.0, dNorthShift = 0.0, dEastShift = 0.0;
        double dRotation = 0.0, dHorScale = 1.0;
        BOOL bVerAdj = FALSE;
        double dVerNorthOrigin = 0.0, dVerEastOrigin = 0.0, dNorthSlope = 0.0, dEastSlope = 0.0, dConstant = 0.0;
        CString strTransformation;  // 无转换, 三参数 or 七参数
        double dDx = 0.0, dDy = 0.0, dDz = 0.0;
        CString strRx, strRy, strRz;  // rotation angle texts
        double dScale = 0.0;          // ppm
        BOOL bGeoidModel = FALSE;     // 使用大地水准面模型
    };

    // One point block: the rover's values and the reference station's.
    struct Pt_Str {
        CString strRoverName, strBaseName;
        CString strRoverLat, strBaseLat, strRoverLon, strBaseLon;  // angle texts
        double dRoverHeight84 = 0.0, dBaseHeight84 = 0.0;
        double dRoverX = 0.0, dBaseX = 0.0, dRoverY = 0.0, dBaseY = 0.0, dRoverH = 0.0, dBaseH = 0.0;
        CString strRoverAntenna, strBaseAntenna;
        double dRoverAntHeight = 0.0, dBaseAntHeight = 0.0;
        int nSatellites = 0;
        double dSdEast = 0.0, dSdNorth = 0.0, dSdHeight = 0.0;  // metres
        double dHorPrecision = 0.0, dVerPrecision = 0.0;        // metres
        double dBaseDistance = 0.0;                             // metres
        double dPDOP = 0.0;
        CString strAttribute;
        CString strTime;
        // The frame the "WGS-84" block is in, named in its heading, and the
        // unit of the grid block's north and east when it is not the metre.
        CString strFrameName = L"WGS-84";
        CString strGridUnit;
    };

    // One row of the control-point table of the calibration report kind.
    struct CtrlRow {
        CString strGridName;
        double dX = 0.0, dY = 0.0, dH = 0.0;
        CString strGpsName;
        double dLon = 0.0, dLat = 0.0;  // degrees
        double dHorResidual = 0.0, dVerResidual = 0.0;
        CString strMethod;
    };

    CHtmlReport();
    virtual ~CHtmlReport();  // a report still open is dropped, not written
    // A copy carries no open file: only one writer ever owns a report file.
    CHtmlReport(const CHtmlReport&);
    CHtmlReport& operator=(const CHtmlReport&);

    // Starts a report at `path` with the head block. False when the file
    // cannot be created (a report already open is dropped first).
    bool BeginReport(LPCTSTR path, LPCTSTR title, LPCTSTR date);
    // The blocks; each does nothing when no report is open.
    void Work_InfoReport(const WorkInfo& info);
    void Datum_InfoReport(const DatumInfo& info);
    void Point_InforReport_Header();
    void Point_InforReport(const Pt_Str& point);
    // Writes the end block and puts the file in place. False when the report
    // could not be written (the target is then untouched).
    bool EndReport();
    bool IsOpen() const { return m_file != nullptr; }

    // Writers of the other report kinds (calibration and control points).
    void AddPoint(const Pt_Str& point) { Point_InforReport(point); }
    void AddPoint_WrkInfo(const WorkInfo& info) { Work_InfoReport(info); }
    void AddPoint_DatumInfo(const DatumInfo& info) { Datum_InfoReport(info); }
    void AddPoint_Ctrl_Header();
    void AddPoint_Ctrl(const CtrlRow& row);
    void AddPoint_Ctrl_End();
    void Add_Adjust_Rslt() {}

    // Angle text: whole degrees, "°", two-digit minutes, "'", seconds with
    // five decimals, '"', two blanks and the hemisphere letter. kind 0 is a
    // latitude (N or S), 1 a longitude (E or W), 2 a plain angle (+ or -).
    // The seconds are rounded to 0.00001" before the parts are taken, so a
    // text never shows 60 seconds.
    static CString deg2dms(double degrees, int kind);
    static double rad2deg(double radians);
    static double deg2rad(double degrees);

private:
    void vWrite(const CString& text);

    std::unique_ptr<CAtomicFile> m_file;
    bool m_bFailed = false;
};

KVRTK_API_END
