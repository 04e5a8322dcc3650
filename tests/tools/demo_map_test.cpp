// The demo job's map over its whole extent, as "kvrtk demo" and "kvrtk draw"
// show it first: every point mark, every label written (point names and
// codes, line names and stations) and the compass lie wholly inside the
// picture, and no two labels written overlap. The boxes are the drawing's
// own record of what it wrote where.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/temp_dir.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/views/map_graph.h"

namespace {

bool Inside(const RECT& box, const RECT& picture) {
    return box.left >= picture.left && box.top >= picture.top && box.right <= picture.right &&
           box.bottom <= picture.bottom && box.left < box.right && box.top < box.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

}  // namespace

TEST(DemoMap, WholeExtentKeepsEveryMarkAndLabelInsideWithoutOverlaps) {
    kvtest::TempDir home;
    ASSERT_EQ(kvtest::RunCommand("KVRTK_HOME='" + home.path() + "' '" KVRTK_BIN "' demo '" + home.path() +
                                 "' >/dev/null 2>&1; echo $?"),
              "0\n");
    CRTKDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(CString::FromUtf8(home.native("kowloon.rpb"))));
    CGPSPoints& points = *doc.m_pGPSPoints;
    CLines& lines = *doc.m_pLines;
    ASSERT_GT(lines.GetSize(), 0);
    for (const bool codes : {false, true}) {
        SCOPED_TRACE(codes ? "names, codes and stations" : "names");
        points.vSetShowPtName(TRUE);
        points.vSetShowPtCode(codes ? TRUE : FALSE);
        // Every line with its name, and in the second picture its stations.
        for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
            lines.GetAt(i)->vSetShowLine(TRUE);
            lines.GetAt(i)->vSetShowLineName(TRUE);
            lines.GetAt(i)->vSetShowPileName(codes ? TRUE : FALSE);
        }
        CMapGraph map;
        map.m_pDoc = &doc;
        ASSERT_TRUE(map.Create(nullptr, CRect(0, 0, 800, 600)));
        const RECT picture{0, 0, 800, 600};
        const CMapGraph::DrawnBoxes& drawn = map.GetDrawnBoxes();
        EXPECT_TRUE(Inside(drawn.compass, picture)) << Text(drawn.compass);

        // Every shown point with a grid position has its mark in the picture.
        int shown = 0;
        for (INT_PTR g = 0; g < points.GetGroupCount(); ++g) {
            CGPSPointArray* group = points.GetGroup(g);
            for (INT_PTR i = 0; i < group->GetSize(); ++i) {
                XYH xyh;
                if (group->GetAt(i)->bShowPoint() && group->bXYHGet(group->GetAt(i), xyh)) ++shown;
            }
        }
        ASSERT_GT(shown, 30);
        EXPECT_GE(drawn.marks.size(), static_cast<size_t>(shown)) << "a marker, and a symbol, per point";
        for (const RECT& mark : drawn.marks) EXPECT_TRUE(Inside(mark, picture)) << Text(mark);

        ASSERT_GT(drawn.labels.size(), 20u) << "most labels have room";
        // The lines' names (and stations) are among the labels checked below,
        // written where point labels left them room: without them fewer
        // labels are written.
        for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
            lines.GetAt(i)->vSetShowLineName(FALSE);
            lines.GetAt(i)->vSetShowPileName(FALSE);
        }
        CMapGraph bare;
        bare.m_pDoc = &doc;
        ASSERT_TRUE(bare.Create(nullptr, CRect(0, 0, 800, 600)));
        EXPECT_GT(drawn.labels.size(), bare.GetDrawnBoxes().labels.size());
        for (size_t i = 0; i < drawn.labels.size(); ++i) {
            EXPECT_TRUE(Inside(drawn.labels[i], picture)) << Text(drawn.labels[i]);
            EXPECT_FALSE(Overlap(drawn.labels[i], drawn.compass)) << Text(drawn.labels[i]);
            for (size_t j = i + 1; j < drawn.labels.size(); ++j)
                EXPECT_FALSE(Overlap(drawn.labels[i], drawn.labels[j]))
                    << Text(drawn.labels[i]) << " " << Text(drawn.labels[j]);
        }
    }
}
