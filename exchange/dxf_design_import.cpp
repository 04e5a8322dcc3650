// CAD design drawings in: see kvrtk/exchange/dxf_design.h.
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <unordered_map>

#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "exchange/gdal_support.h"
#include "kvrtk/exchange/dxf_design.h"
#include "kvrtk/exchange/grid_unit.h"
#include "kvrtk/exchange/list_fields.h"
#include "kvrtk/platform/mfc/file.h"

namespace kvexchange {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxChordDegrees = 4.0;
constexpr double kLabelReach = 1.0;  // drawing units from a point to the text that names it

// Sets GDAL configuration options on this thread while it lives.
class ThreadOptions {
public:
    void Set(const char* key, const std::string& value) {
        const char* old = CPLGetThreadLocalConfigOption(key, nullptr);
        m_old.emplace_back(key, old ? std::optional<std::string>(old) : std::nullopt);
        CPLSetThreadLocalConfigOption(key, value.c_str());
    }
    ~ThreadOptions() {
        for (auto it = m_old.rbegin(); it != m_old.rend(); ++it)
            CPLSetThreadLocalConfigOption(it->first, it->second ? it->second->c_str() : nullptr);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_old;
};

// Most lines a drawing may give.
constexpr double kMostLines = 200'000;

// Longest chord g: with chords of at most s radians and g metres, the
// sagitta is at most min(R s²/8, g²/(8 R)) <= g s / 8 for every radius R.
double MaxChordLength(double tolerance) { return 8.0 * tolerance / (kMaxChordDegrees * kPi / 180.0); }

struct Label {
    double x, y;  // drawing X (east) and Y (north)
    std::string text;
    bool used = false;
};

struct Candidate {
    double x, y, z;
    std::string layer, name;  // name: from the INSERT's attribute
    long long feature;
};

std::string Upper(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

long long Cell(double v) { return static_cast<long long>(std::floor(v / kLabelReach)); }

// The straight parts of a geometry, as point lists in drawing coordinates.
void Polylines(const OGRGeometry* g, std::vector<std::vector<OGRPoint>>& out) {
    if (!g) return;
    const OGRwkbGeometryType type = wkbFlatten(g->getGeometryType());
    if (OGR_GT_IsCurve(type) && type != wkbLineString) {
        std::unique_ptr<OGRGeometry> linear(g->getLinearGeometry());
        Polylines(linear.get(), out);
        return;
    }
    if (type == wkbLineString) {
        const auto* line = g->toLineString();
        std::vector<OGRPoint> pts;
        for (int i = 0; i < line->getNumPoints(); ++i) {
            OGRPoint p;
            line->getPoint(i, &p);
            pts.push_back(p);
        }
        out.push_back(std::move(pts));
    } else if (type == wkbPolygon) {
        const auto* poly = g->toPolygon();
        for (const auto* ring : *poly) Polylines(ring, out);
    } else if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
        const auto* coll = g->toGeometryCollection();
        for (const auto* part : *coll) Polylines(part, out);
    } else if (OGR_GT_IsSurface(type) || OGR_GT_IsCurve(type)) {
        std::unique_ptr<OGRGeometry> linear(g->getLinearGeometry());
        if (linear && wkbFlatten(linear->getGeometryType()) != type) Polylines(linear.get(), out);
    }
}

}  // namespace

bool bReadDxfDesign(const CString& path, double chordTolerance, const CLines* existing, DesignDrawing& drawing,
                    std::string& error) {
    drawing = DesignDrawing();
    const std::string file = path.ToUtf8();
    auto fail = [&](const std::string& reason) {
        drawing = DesignDrawing();
        error = strInputError(file, 0, reason);
        return false;
    };
    if (!(chordTolerance > 0) || !std::isfinite(chordTolerance)) return fail("the chord tolerance must be above 0");
    // The drawing is in the unit of the job's grid (feet for a system in
    // feet, as the job's own drawings are written); the job keeps metres.
    const double unit = dInstalledGridMetres();
    const double drawingTolerance = chordTolerance / unit;
    gdal::vRegisterDrivers();
    gdal::CErrorTrap trap;
    // Two passes. Blocks kept whole: the points, texts and INSERTs (one
    // feature each, at the insertion point). Blocks expanded, with GDAL's arc
    // options in force (it heeds the chord length only then): the linework,
    // leaving out the features of the INSERTs found in the first pass.
    std::set<std::string> insertHandles;
    std::vector<Candidate> candidates;
    std::vector<Label> labels;
    std::map<std::string, int> lineCount;  // per layer
    std::set<std::string> lineNames;       // upper-cased names taken in this drawing
    auto pass = [&](bool inlineBlocks, const std::function<bool(OGRFeature*, long long)>& visit) {
        ThreadOptions options;
        options.Set("DXF_INLINE_BLOCKS", inlineBlocks ? "TRUE" : "FALSE");
        if (inlineBlocks) {
            options.Set("OGR_ARC_STEPSIZE", std::to_string(kMaxChordDegrees));
            char gap[64];
            std::snprintf(gap, sizeof gap, "%.17g", MaxChordLength(drawingTolerance));
            options.Set("OGR_ARC_MAX_GAP", gap);
        }
        const char* const drivers[] = {"DXF", nullptr};
        struct CloseDataset {
            void operator()(GDALDataset* d) const { GDALClose(d); }
        };
        std::unique_ptr<GDALDataset, CloseDataset> ds(GDALDataset::Open(
            kvNativePath(path).c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr));
        if (!ds) {
            error = "not a DXF drawing GDAL can read" + (trap.bFailed() ? " (" + trap.strLast() + ")" : std::string());
            return false;
        }
        OGRLayer* layer = ds->GetLayerByName("entities");
        if (!layer) {
            error = "the drawing has no entities";
            return false;
        }
        layer->ResetReading();
        long long index = 0;
        while (true) {
            std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
            if (!f) break;
            if (!visit(f.get(), ++index)) return false;
        }
        return true;
    };
    auto text = [](OGRFeature* f, const char* field) {
        const int i = f->GetFieldIndex(field);
        return i >= 0 && f->IsFieldSetAndNotNull(i) ? std::string(f->GetFieldAsString(i)) : std::string();
    };
    auto layerOf = [&](OGRFeature* f) {
        const std::string name = text(f, "Layer");
        return name.empty() ? std::string("0") : name;
    };
    auto inPaperSpace = [](OGRFeature* f) {
        const int i = f->GetFieldIndex("PaperSpace");
        return i >= 0 && f->IsFieldSetAndNotNull(i) && f->GetFieldAsInteger(i) != 0;
    };
    // Length and vertices of the linework with GDAL's default chords, to
    // know before the second pass how many chords the tolerance asks for.
    double linework = 0;
    double vertices = 0;
    const bool pointsRead = pass(false, [&](OGRFeature* f, long long index) {
        const OGRGeometry* g = f->GetGeometryRef();
        if (!inPaperSpace(f) && g && wkbFlatten(g->getGeometryType()) != wkbPoint) {
            std::vector<std::vector<OGRPoint>> parts;
            Polylines(g, parts);
            for (const auto& part : parts) {
                vertices += static_cast<double>(part.size());
                for (size_t i = 1; i < part.size(); ++i)
                    linework += std::hypot(part[i].getX() - part[i - 1].getX(), part[i].getY() - part[i - 1].getY());
            }
        }
        if (inPaperSpace(f) || !g || wkbFlatten(g->getGeometryType()) != wkbPoint) return true;
        const auto* p = g->toPoint();
        const std::string label = text(f, "Text");
        if (!label.empty()) {
            labels.push_back({p->getX(), p->getY(), label});
            return true;
        }
        Candidate c{p->getX(), p->getY(), p->Is3D() ? p->getZ() : 0.0, layerOf(f), std::string(), index};
        if (!text(f, "BlockName").empty()) {
            insertHandles.insert(text(f, "EntityHandle"));
            const int a = f->GetFieldIndex("BlockAttributes");
            if (a >= 0 && f->IsFieldSetAndNotNull(a)) {
                char** attrs = f->GetFieldAsStringList(a);
                if (attrs && attrs[0]) {
                    const std::string first = attrs[0];  // "TAG value"
                    const size_t blank = first.find(' ');
                    if (blank != std::string::npos) c.name = first.substr(blank + 1);
                }
            }
        }
        candidates.push_back(std::move(c));
        return true;
    });
    if (!pointsRead) return fail(error);
    // At most one chord per chord length of curve, besides the vertices: a
    // drawing that would give more lines than a job can use is refused
    // before GDAL cuts its curves (a circle of a hundred kilometres would
    // otherwise take the memory of the controller).
    const double chords = linework / MaxChordLength(drawingTolerance) + vertices;
    if (!std::isfinite(chords) || chords > kMostLines)
    {
        char reason[160];
        std::snprintf(reason, sizeof reason,
                      "its lines and curves would make more than 200,000 lines at a chord tolerance of %g m",
                      chordTolerance);
        return fail(reason);
    }
    insertHandles.erase(std::string());
    const bool linesRead = pass(true, [&](OGRFeature* f, long long index) {
        const OGRGeometry* g = f->GetGeometryRef();
        const std::string sub = text(f, "SubClasses");
        if (inPaperSpace(f) || !g || sub.find("AcDbBlockReference") != std::string::npos ||
            sub.find("AcDbAttribute") != std::string::npos || insertHandles.count(text(f, "EntityHandle"))) {
            ++drawing.skippedEntities;
            return true;
        }
        if (wkbFlatten(g->getGeometryType()) == wkbPoint) return true;  // taken in the first pass
        std::vector<std::vector<OGRPoint>> parts;
        Polylines(g, parts);
        if (parts.empty()) {
            ++drawing.skippedEntities;
            return true;
        }
        const std::string layerName = layerOf(f);
        if (sub.find("AcDbCircle") != std::string::npos || sub.find("AcDbArc") != std::string::npos)
            ++drawing.curvedEntities;
        double station = 0;
        for (const auto& part : parts) {
            for (size_t i = 1; i < part.size(); ++i) {
                const OGRPoint &a = part[i - 1], &b = part[i];
                const double length = std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
                if (length == 0) continue;  // a repeated vertex
                int& n = lineCount[layerName];
                CString name;
                do {
                    name = CString::FromUtf8(layerName + "-" + std::to_string(++n));
                } while (lineNames.count(Upper(name.ToUtf8())) || (existing && existing->bExistLine(name)));
                lineNames.insert(Upper(name.ToUtf8()));
                CLineArray line;
                line.m_strName = name;
                line.m_strCode = CString::FromUtf8(layerName);
                line.vSetLineType(CLineArray::kTwoPoint);
                line.m_StartPt.m_GPSPoint.XYHSet(XYH(a.getY() * unit, a.getX() * unit, a.Is3D() ? a.getZ() : 0.0));
                line.pGetEndPt()->m_GPSPoint.XYHSet(XYH(b.getY() * unit, b.getX() * unit, b.Is3D() ? b.getZ() : 0.0));
                line.m_dStartStation = station;
                station += length * unit;
                if (!bNameFits(line.m_strName)) {
                    error = "line name " + strEchoField(name.ToUtf8()) + " is longer than a name can be";
                    return false;
                }
                if (!bOnGlobe(line.m_StartPt.m_GPSPoint) || !bOnGlobe(line.pGetEndPt()->m_GPSPoint)) {
                    error = "entity " + std::to_string(index) + " on layer " + strEchoField(layerName) +
                            " lies off the globe in the job's coordinate system";
                    return false;
                }
                drawing.lines.push_back(std::move(line));
            }
        }
        return true;
    });
    if (!linesRead) return fail(error);
    if (trap.bFailed()) return fail("GDAL cannot read the drawing (" + trap.strLast() + ")");

    // Name labels: a grid of 1 m cells over the texts' insertion points.
    std::unordered_map<long long, std::vector<size_t>> grid;
    auto key = [](long long cx, long long cy) { return cx * 1000003LL + cy; };
    for (size_t i = 0; i < labels.size(); ++i) grid[key(Cell(labels[i].x), Cell(labels[i].y))].push_back(i);
    std::map<std::string, int> unnamed;
    std::map<std::string, long long> stakeNames;  // upper-cased name -> entity
    for (Candidate& c : candidates) {
        if (c.name.empty()) {
            double best = kLabelReach;
            Label* nearest = nullptr;
            for (long long dx = -1; dx <= 1; ++dx)
                for (long long dy = -1; dy <= 1; ++dy) {
                    const auto it = grid.find(key(Cell(c.x) + dx, Cell(c.y) + dy));
                    if (it == grid.end()) continue;
                    for (size_t i : it->second) {
                        Label& l = labels[i];
                        const double d = std::hypot(l.x - c.x, l.y - c.y);
                        if (!l.used && d <= best) {
                            best = d;
                            nearest = &l;
                        }
                    }
                }
            if (nearest) {
                nearest->used = true;
                c.name = nearest->text;
            }
        }
        if (c.name.empty()) {
            // The next "LAYER-P<n>" that no named point of the drawing takes.
            int& n = unnamed[c.layer];
            do {
                c.name = c.layer + "-P" + std::to_string(++n);
            } while (stakeNames.count(Upper(c.name)));
        }
        const auto [it, fresh] = stakeNames.emplace(Upper(c.name), c.feature);
        if (!fresh)
            return fail("two stake points are named " + strEchoField(c.name) + " (entities " +
                        std::to_string(it->second) + " and " + std::to_string(c.feature) + ")");
        CPointArray point;
        point.m_strName = CString::FromUtf8(c.name);
        point.m_strCode = CString::FromUtf8(c.layer);
        point.m_GPSPoint.XYHSet(XYH(c.y * unit, c.x * unit, c.z));
        std::string reason;
        if (!bCheckListPoint(point, reason)) return fail("stake point " + strEchoField(c.name) + ": " + reason);
        drawing.stakePoints.push_back(std::move(point));
    }
    for (const Label& l : labels) drawing.unusedTexts += l.used ? 0 : 1;
    if (drawing.stakePoints.empty() && drawing.lines.empty())
        return fail("the drawing holds no point, line or arc to take");
    return true;
}

}  // namespace kvexchange
