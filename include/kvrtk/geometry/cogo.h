// Coordinate geometry on the local grid: polar points, backsight points,
// line-line, line-circle and circle-circle intersections, the intersection of
// two point-pair lines and the point at a station and offset of a two-point
// line. x is grid north, y grid east, h the height (metres); azimuths are
// radians clockwise from north, so a point at azimuth a and distance d from
// (x, y) lies at (x + d cos a, y + d sin a).
//
// Every result point goes through an optional output pointer: a null output
// is not written and the result code stays the same. On failure no output is
// written.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

// Azimuth of the direction with north component dx and east component dy.
// Differences within 0.005 of an axis give fixed answers: both within 0.005
// give 0; dx within 0.005 gives exactly pi/2 (dy > 0.005) or exactly 3 pi/2.
// For dx > 0.005 and -0.005 <= dy < 0 the small negative angle is returned
// as it is (no reduction to [0, 2 pi)).
double dGetAzimuth(double dx, double dy);

class CComputePt {
public:
    CComputePt() {}
    ~CComputePt() {}
    CComputePt(const CComputePt&) {}
    CComputePt& operator=(const CComputePt&) { return *this; }

    // Polar point: start + distance along azimuth, height start.h + dh.
    // Always TRUE.
    static BOOL bComputePt(XYH start, double azimuth, double distance, double dh, XYH* out);
    // Point from a station, a backsight and a turned angle added to the
    // backsight azimuth (positive clockwise). Always TRUE.
    static BOOL bComputePt(XYH station, XYH backsight, double angle, double distance, double dh,
                           XYH* out);
    // Line through `linePt` with `azimuth` against the circle of `radius`
    // about `centre`. out1 is the solution nearer the line point (on a tie the
    // one with the smaller x). Heights are the line point's. FALSE when the
    // line misses the circle.
    static BOOL bComputeDirDis(XYH linePt, XYH centre, double azimuth, double radius, XYH* out1,
                               XYH* out2);
    // Two lines, each through a point with an azimuth, in slope form. FALSE
    // when the slopes differ by less than 0.005. Height is point 1's.
    static BOOL bComputeDirDir(XYH pt1, XYH pt2, double azimuth1, double azimuth2, XYH* out);
    // Two circles: 0 (apart, nested or concentric), 1 (touching, within
    // 0.005) or 2 points. Heights are the mean of the centres' heights. With
    // two points out1 is the one to the left of the direction centre 1 to
    // centre 2 (away from the atan2 seam).
    static unsigned char uComputeDisDis(XYH centre1, XYH centre2, double radius1, double radius2,
                                        XYH* out1, XYH* out2);
    // Line a->b against line c->d; height d.h + dh. FALSE when parallel.
    static BOOL bCompute4Pt(XYH a, XYH b, XYH c, XYH d, double dh, XYH* out);
    // Point at `distance` along the line start->end and `offset` square to it.
    // startMode 0: from the start toward the end; 1: from the start away from
    // the end; 2: from the end onward; 3: from the end back toward the start.
    // side 0 puts a positive offset to the right of start->end, any other side
    // to the left. Height: the start's (modes 0, 1) or the end's (2, 3) plus
    // dh. Always TRUE.
    static BOOL bComputeFromLine(XYH start, XYH end, double distance, double dh, double offset,
                                 unsigned char startMode, int side, XYH* out);
};

KVRTK_API_END
