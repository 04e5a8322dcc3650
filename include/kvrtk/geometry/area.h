// CComAreaElement: the boundary of an area, built by the user from survey
// points and lines in order. Each element is an owned copy of a point record
// (kind 0) or a line (kind 1); the kinds array runs in step with the elements.
//
// The boundary becomes a polygon by vGetVertices: a point gives its grid
// position, a line its start and then its end point; nothing else is done to
// the list (a repeated vertex stays), and the polygon closes from the last
// vertex back to the first. Area, perimeter and the winding tests live with
// the map view that shows the area (kvrtk/views/point_array_graph.h).
//
// Usage:
//     CComAreaElement boundary;
//     boundary.vAddNewElement(*points.pGetPoint(L"PT1"));   // copies
//     boundary.vAddNewElement(&line);                       // copies
//     std::vector<XYH> polygon; boundary.vGetVertices(polygon);
//     boundary.vUpdateListCtrl(list);                       // one row per element
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <vector>

#include "kvrtk/platform/base/gridlistctrl.h"
#include "kvrtk/platform/base/myobarray.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/geometry.h"
#include "kvrtk/model/point_array.h"

KVRTK_API_BEGIN

class CComAreaElement : public CMyObArray {
public:
    enum : BYTE { kPoint = 0, kLine = 1 };

    CComAreaElement() = default;

    // Appends a copy of the point record (kind 0).
    void vAddNewElement(CPointArray& point);
    // Appends a copy of the line (kind 1); a null line adds nothing.
    void vAddNewElement(CLineArray* line);
    // Removes and deletes element i when it exists; FALSE in every case
    // (callers look at the list, not at the result).
    int bRemoveElement(int i);
    // Refills the list with one row per element, in order: the name as item
    // text, column 1 the code; the image is the point type for a point and
    // kLineImage for a line.
    void vUpdateListCtrl(CGridListCtrl& list) const;
    static constexpr int kLineImage = 24;

    // Kind of element i (kPoint or kLine); -1 when i is out of range.
    int nGetKind(int i) const;
    // The polygon of the boundary, grid positions through the current system.
    void vGetVertices(std::vector<XYH>& vertices) const;

    std::vector<BYTE> m_arrType;  // element kinds, one per element
};

KVRTK_API_END
