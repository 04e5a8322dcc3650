// A map frame in which the point library is one of several things that write
// labels. The point labels then share the picture's label room (CLabelSpace)
// with the window's other labels: a point label whose box overlaps a label
// already written is left out; the chosen point's label is written whatever
// it overlaps. Without a frame, CGPSPoints::Draw keeps a label room of its
// own for its picture, with the same rule among its own labels.
//
// The frame also receives the boxes of the point marks drawn (markers and
// type symbols), so that the window knows what it drew where.
//
//   CLabelSpace labels(client);
//   kvrtk::CPointMapFrame frame(labels, &symbolBoxes, L"PT7");
//   doc.Draw(dc, &range, &client, 0x14);   // the point library takes the frame
#pragma once
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/gdi.h"

class CDC;
class CGPSPoints;
class CLabelSpace;

namespace kvrtk {

// The frame in force on this thread while it lives (frames nest: the
// previous one is back when it ends).
class CPointMapFrame {
public:
    CPointMapFrame(CLabelSpace& labels, std::vector<RECT>* marks, const CString& chosen);
    ~CPointMapFrame();
    CPointMapFrame(const CPointMapFrame&) = delete;
    CPointMapFrame& operator=(const CPointMapFrame&) = delete;

    static CPointMapFrame* pCurrent();

    CLabelSpace& m_labels;
    std::vector<RECT>* m_pMarks;  // may be null
    CString m_strChosen;          // empty: no chosen point

private:
    CPointMapFrame* m_pPrevious;
};

// Pixels that the point library's marks and labels reach beyond their points
// on each side, as CGPSPoints::Draw writes them with the device context's
// font: a window that shows the whole extent keeps this margin so that every
// mark and label lies inside the picture. Zero for a library that draws no
// shown point.
struct PointMarkMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
};
PointMarkMargins PointMarksReach(const CGPSPoints& points, CDC* dc);

// Where CGPSPoints::Draw writes a point's name and code: the boxes of the
// texts whose top-left corners lie at these offsets from the point.
constexpr int kLabelLeft = 6;
constexpr int kNameTop = 8;
constexpr int kCodeTop = 24;

}  // namespace kvrtk
