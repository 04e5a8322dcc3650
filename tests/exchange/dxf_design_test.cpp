// CAD design drawings written by ezdxf (R12 and R2018) import with the
// coordinates ezdxf reports: points and block insertions as stake points,
// straight segments as lines, arcs, circles and bulges as chords within the
// tolerance. The job's own DXF export reads back as its points and lines.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "document_job_fixture.h"
#include "kvrtk/exchange/dxf_design.h"

namespace {

// Writes design.dxf in the given version and prints what ezdxf says it holds:
// "P name x y z" (stake points), "L x1 y1 z1 x2 y2 z2" (straight segments),
// "A cx cy r start end" (arcs in degrees, counter-clockwise; bulges too) and
// "C cx cy r" (circles).
const char kScript[] = R"(
import sys, ezdxf
from ezdxf.math import bulge_to_arc, Vec2
version, out = sys.argv[1], sys.argv[2]
doc = ezdxf.new(version)
msp = doc.modelspace()
def line(a, b):
    print("L %r %r %r %r %r %r" % (a[0], a[1], a[2], b[0], b[1], b[2]))
a, b = (620000.5, 3486000.25, 4.5), (620050.0, 3486020.0, 5.0)
msp.add_line(a, b, dxfattribs={"layer": "ROAD"}); line(a, b)
msp.add_point((620010.0, 3486005.0, 3.25), dxfattribs={"layer": "PEGS"})
msp.add_text("PEG7", dxfattribs={"insert": (620010.3, 3486005.2), "layer": "LABELS", "height": 0.5})
print("P PEG7 620010.0 3486005.0 3.25")
msp.add_point((620090.0, 3486090.0, 1.0), dxfattribs={"layer": "PEGS"})
print("P PEGS-P1 620090.0 3486090.0 1.0")
blk = doc.blocks.new("MARK")
blk.add_circle((0, 0), 0.25)
blk.add_line((-0.5, 0), (0.5, 0))
blk.add_attdef("PT", (0.3, 0.3))
ref = msp.add_blockref("MARK", (620030.0, 3486030.0, 2.0), dxfattribs={"layer": "MARKS"})
ref.add_auto_attribs({"PT": "M-1"})
print("P M-1 620030.0 3486030.0 2.0")
msp.add_arc((620100.0, 3486100.0), 150.0, 10.0, 80.0, dxfattribs={"layer": "CURVE"})
print("A 620100.0 3486100.0 150.0 10.0 80.0")
msp.add_circle((620200.0, 3486200.0), 3.0, dxfattribs={"layer": "WELL"})
print("C 620200.0 3486200.0 3.0")
pts = [(620300.0, 3486300.0, 0, 0, 0.4), (620340.0, 3486300.0, 0, 0, 0), (620340.0, 3486330.0, 0, 0, 0)]
if version == "R12":
    pl = msp.add_polyline2d([(p[0], p[1]) for p in pts], dxfattribs={"layer": "KERB"})
    pl.vertices[0].dxf.bulge = 0.4
else:
    msp.add_lwpolyline(pts, format="xyseb", dxfattribs={"layer": "KERB"})
c, s, e, r = bulge_to_arc(Vec2(pts[0][:2]), Vec2(pts[1][:2]), 0.4)
import math
print("A %r %r %r %r %r" % (c.x, c.y, r, math.degrees(s), math.degrees(e)))
line((620340.0, 3486300.0, 0.0), (620340.0, 3486330.0, 0.0))
p3 = [(620400.0, 3486400.0, 1.0), (620410.0, 3486405.0, 2.0), (620420.0, 3486400.0, 3.0)]
msp.add_polyline3d(p3, dxfattribs={"layer": "PIPE"})
line(p3[0], p3[1]); line(p3[1], p3[2])
doc.saveas(out)
)";

struct Arc {
    double cx, cy, r, start, end;  // degrees; a circle runs 0 to 360
};

}  // namespace

TEST(DxfDesign, EzdxfDrawingsImportWithEzdxfsCoordinates) {
    for (const char* version : {"R12", "R2018"}) {
        for (double tolerance : {0.01, 0.002}) {
            SCOPED_TRACE(std::string(version) + " tolerance " + std::to_string(tolerance));
            kvtest::TempDir dir;
            auto doc = jobtest::NewJob(dir.file(L"job.rpb"));
            int status = -1;
            const std::string expected =
                doctest::RunPython(dir, kScript, std::string(version) + " '" + dir.native("design.dxf") + "'", &status);
            ASSERT_EQ(status, 0) << expected;
            kvexchange::DesignDrawing drawing;
            std::string error;
            ASSERT_TRUE(kvexchange::bReadDxfDesign(dir.file(L"design.dxf"), tolerance, doc->m_pLines, drawing, error))
                << error;
            std::vector<bool> lineUsed(drawing.lines.size(), false);
            std::istringstream in(expected);
            std::string kind;
            size_t stakeCount = 0;
            while (in >> kind) {
                if (kind == "P") {
                    std::string name;
                    double x, y, z;
                    in >> name >> x >> y >> z;
                    ++stakeCount;
                    bool found = false;
                    for (const CPointArray& p : drawing.stakePoints) {
                        if (p.m_strName.ToUtf8() != name) continue;
                        found = true;
                        const XYH g = p.m_GPSPoint.XYHGet();
                        EXPECT_DOUBLE_EQ(g.x, y) << name;  // grid north from the drawing's Y
                        EXPECT_DOUBLE_EQ(g.y, x) << name;
                        EXPECT_DOUBLE_EQ(g.h, z) << name;
                    }
                    EXPECT_TRUE(found) << name;
                } else if (kind == "L") {
                    double v[6];
                    for (double& d : v) in >> d;
                    bool found = false;
                    for (size_t i = 0; i < drawing.lines.size() && !found; ++i) {
                        XYH a, b;
                        drawing.lines[i].bGetStartPt(a);
                        drawing.lines[i].bGetEndPt(b);
                        found = a.y == v[0] && a.x == v[1] && a.h == v[2] && b.y == v[3] && b.x == v[4] && b.h == v[5];
                        if (found) lineUsed[i] = true;
                    }
                    EXPECT_TRUE(found) << "segment from " << v[0] << " " << v[1];
                } else {
                    Arc arc{};
                    in >> arc.cx >> arc.cy >> arc.r;
                    if (kind == "A")
                        in >> arc.start >> arc.end;
                    else
                        arc.end = 360;
                    // The chords of this curve: both ends on its circle. Each
                    // lies within the tolerance of the arc, and together
                    // they span its whole sweep.
                    double sweep = 0;
                    for (size_t i = 0; i < drawing.lines.size(); ++i) {
                        XYH a, b;
                        drawing.lines[i].bGetStartPt(a);
                        drawing.lines[i].bGetEndPt(b);
                        const double ra = std::hypot(a.y - arc.cx, a.x - arc.cy), rb = std::hypot(b.y - arc.cx, b.x - arc.cy);
                        if (std::fabs(ra - arc.r) > 1e-6 || std::fabs(rb - arc.r) > 1e-6) continue;
                        lineUsed[i] = true;
                        const double chord = std::hypot(b.y - a.y, b.x - a.x);
                        const double sagitta = arc.r - std::sqrt(arc.r * arc.r - chord * chord / 4);
                        EXPECT_LE(sagitta, tolerance + 1e-9);
                        sweep += 2 * std::asin(std::min(1.0, chord / (2 * arc.r))) * 180.0 / 3.14159265358979323846;
                    }
                    double want = arc.end - arc.start;
                    if (want <= 0) want += 360;
                    EXPECT_NEAR(sweep, want, 1e-6) << kind << " at " << arc.cx << " " << arc.cy;
                }
            }
            EXPECT_EQ(drawing.stakePoints.size(), stakeCount);
            for (size_t i = 0; i < lineUsed.size(); ++i)
                EXPECT_TRUE(lineUsed[i]) << "line " << drawing.lines[i].m_strName.ToUtf8() << " is in no entity of the drawing";
            // The block's own circle and line are not taken as lines; the
            // text that named PEG7 is used; names follow the layers.
            EXPECT_EQ(drawing.unusedTexts, 0);
            EXPECT_EQ(drawing.lines.front().m_strName.ToUtf8(), "ROAD-1");
            EXPECT_EQ(drawing.lines.front().m_strCode.ToUtf8(), "ROAD");
        }
    }
}

// The job's own DXF drawing (points with their name texts, lines) read back
// as a design: the points as stake points of the same names and positions.
TEST(DxfDesign, OwnDrawingRoundTrip) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->bExportDxfFile(dir.file(L"own.dxf")));
    kvexchange::DesignDrawing drawing;
    std::string error;
    ASSERT_TRUE(kvexchange::bReadDxfDesign(dir.file(L"own.dxf"), 0.01, nullptr, drawing, error)) << error;
    CGPSPoints& library = *doc->m_pGPSPoints;
    size_t checked = 0;
    for (const CPointArray& s : drawing.stakePoints) {
        XYH want;
        if (s.m_strName.Find(L"Base") == 0 || !library.bXYHGet(want, s.m_strName, L"")) continue;
        const XYH got = s.m_GPSPoint.XYHGet();
        EXPECT_NEAR(got.x, want.x, 1e-3) << s.m_strName.ToUtf8();
        EXPECT_NEAR(got.y, want.y, 1e-3) << s.m_strName.ToUtf8();
        EXPECT_NEAR(got.h, want.h, 1e-3) << s.m_strName.ToUtf8();
        ++checked;
    }
    EXPECT_GE(checked, 2u);
    bool sawL1 = false;
    for (const CLineArray& l : drawing.lines) {
        XYH a, b;
        l.bGetStartPt(a);
        l.bGetEndPt(b);
        if (std::fabs(a.x - 3500000.0) < 1e-3 && std::fabs(a.y - 500000.0) < 1e-3 && std::fabs(b.x - 3500100.0) < 1e-3 &&
            std::fabs(b.y - 500050.0) < 1e-3)
            sawL1 = true;
    }
    EXPECT_TRUE(sawL1) << "line L-1 from north 3500000, east 500000";
}

TEST(DxfDesign, RefusesWhatItCannotTake) {
    kvtest::TempDir dir;
    auto doc = jobtest::NewJob(dir.file(L"job.rpb"));
    const struct {
        const char* script;
        const char* reason;
    } cases[] = {
        {"import ezdxf, sys\nd = ezdxf.new('R2018'); d.saveas(sys.argv[1])\n", "holds no point, line or arc to take"},
        {"import ezdxf, sys\nd = ezdxf.new('R2018'); m = d.modelspace()\n"
         "m.add_point((1, 2)); m.add_text('A', dxfattribs={'insert': (1, 2)})\n"
         "m.add_point((5, 6)); m.add_text('A', dxfattribs={'insert': (5, 6)})\nd.saveas(sys.argv[1])\n",
         "two stake points are named \"A\""},
        {"import sys\nopen(sys.argv[1], 'w').write('not a drawing')\n", "not a DXF drawing"},
        {"import ezdxf, sys\nd = ezdxf.new('R2018'); d.modelspace().add_circle((0, 0), 1e6)\nd.saveas(sys.argv[1])\n",
         "would make more than 200,000 lines at a chord tolerance of 0.01 m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        int status = -1;
        doctest::RunPython(dir, c.script, "'" + dir.native("bad.dxf") + "'", &status);
        ASSERT_EQ(status, 0);
        kvexchange::DesignDrawing drawing;
        std::string error;
        EXPECT_FALSE(kvexchange::bReadDxfDesign(dir.file(L"bad.dxf"), 0.01, nullptr, drawing, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(drawing.stakePoints.empty() && drawing.lines.empty());
    }
}
