// Small builders of line elements for the geometry tests.
#pragma once
#include "kvrtk/geometry.h"

namespace linetest {

// Returns a two-point line by value: the type is set first, then the start and end points are
// written as plane coordinates, the end through pGetEndPt; start station and interval default to
// 0.
inline CLineArray TwoPoint(const wchar_t* name, XYH a, XYH b, double startStation = 0, double interval = 0) {
    CLineArray line;
    line.m_strName = name;
    line.vSetLineType(CLineArray::kTwoPoint);
    line.m_StartPt.m_GPSPoint.XYHSet(a);
    line.pGetEndPt()->m_GPSPoint.XYHSet(b);
    line.m_dStartStation = startStation;
    line.m_dInterval = interval;
    return line;
}

// The same for an angle-length line, whose azimuth, length and elevation go through pGetAngLenPar;
// the tests give the angles in radians.
inline CLineArray AngleLength(const wchar_t* name, XYH a, double azimuth, double length, double elevation,
                              double startStation = 0) {
    CLineArray line;
    line.m_strName = name;
    line.vSetLineType(CLineArray::kAngleLength);
    line.m_StartPt.m_GPSPoint.XYHSet(a);
    line.pGetAngLenPar()->dAzimuth = azimuth;
    line.pGetAngLenPar()->dLength = length;
    line.pGetAngLenPar()->dElevation = elevation;
    line.m_dStartStation = startStation;
    return line;
}

}  // namespace linetest
