// Small records the seed writers of the fuzz programs fill and write with the
// library's own writers: two lines of each kind, points of each coordinate
// form with their attachments, a reference station, a point pair.
#pragma once
#include <cmath>

#include "kvrtk/geometry.h"
#include "kvrtk/model.h"

namespace kvfuzz {

inline CLineArray SeedTwoPointLine(const wchar_t* name) {
    CLineArray line;
    line.m_strName = name;
    line.m_strCode = L"FENCE";
    line.vSetLineType(CLineArray::kTwoPoint);
    line.m_StartPt.m_GPSPoint.XYHSet(XYH(3'021'400.0, 512'000.0, 10.0));
    line.pGetEndPt()->m_GPSPoint.XYHSet(XYH(3'021'500.125, 512'100.5, 11.25));
    line.m_dStartStation = 1000.0;
    line.m_dInterval = 20.0;
    return line;
}

inline CLineArray SeedAngleLengthLine(const wchar_t* name) {
    CLineArray line;
    line.m_strName = name;
    line.vSetLineType(CLineArray::kAngleLength);
    line.m_StartPt.m_GPSPoint.XYHSet(XYH(3'021'400.0, 512'000.0, 10.0));
    line.pGetAngLenPar()->dAzimuth = 0.7853981633974483;
    line.pGetAngLenPar()->dLength = 150.0;
    line.pGetAngLenPar()->dElevation = -0.01;
    line.m_dInterval = 10.0;
    return line;
}

inline CRefPt SeedStation(double east = 0) {
    CRefPt ref;
    ref.m_strBaseID = L"BASE01";
    ref.m_xyzGPSBase = XYZ(-2'148'744.123 + east, 4'426'641.234, 4'044'655.345);
    ref.m_xyhBase = XYH(3'021'400.0, 512'000.0, 10.0);
    ref.m_uRefPtType = CRefPt::kKnownPoint;
    ref.m_AntType.fHeight = 1.8f;
    return ref;
}

// A measured point in WGS-84 geodetic form with precision and time.
inline CPointArray SeedMeasuredPoint(const wchar_t* name, const wchar_t* code = L"TREE") {
    CGPSPoint position;
    position.BLH84Set(BLH(0.5396, 2.0420, 45.678));
    position.vSetError(0.012, 0.015, 0.031);
    position.vSetTime(2345, 345'678'900);
    CPointArray point(position, CPointArray::kNormalKeyed, CString(name), CString(code));
    point.vSetEchoHeight(12.5);
    return point;
}

inline CPointArray SeedGridPoint(const wchar_t* name, double x = 3'021'410.5, const wchar_t* code = L"") {
    CGPSPoint position;
    position.XYHSet(XYH(x, 512'011.25, 10.1));
    CPointArray point(position, CPointArray::kNormalKeyed, CString(name), CString(code));
    point.vSetStakeError(0.01, -0.02, 0.003);
    return point;
}

}  // namespace kvfuzz
