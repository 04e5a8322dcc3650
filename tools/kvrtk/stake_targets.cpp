// The stakeout targets of "kvrtk stake" over the library's guidance windows.
#include "tools/kvrtk/stake_targets.h"

#include <cmath>

#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/model.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/support.h"

namespace kvtool {

namespace {

// The window's guidance as the command reports it.
void vReport(const KvStakeGuidance& guidance, StakeGuidance& out) {
    static_cast<KvStakeGuidance&>(out) = guidance;
    out.azimuth = dNormalAngle2Pi(guidance.azimuth);
}

class PointTarget : public StakeTarget {
public:
    PointTarget(CRTKDoc& doc, const std::string& name, const XYH& design, const StakeTargetChoice& choice)
        : m_name(name) {
        m_chart.m_pOption = doc.m_pStakePtOption;
        m_chart.m_ObjPt = design;
        m_chart.m_strLabel1 = CString::FromUtf8(name);
        m_chart.Create(nullptr, CRect(0, 0, choice.width, choice.height));
    }
    bool bProcess(const XYH& pos, StakeGuidance& out) override {
        const bool first = !m_chart.Guidance().valid;
        m_chart.bProcessGPSPT(pos);
        // The screen opens on the whole of the walk ahead: target and position.
        if (first && m_chart.Guidance().valid) m_chart.Redraw(TRUE);
        vReport(m_chart.Guidance(), out);
        out.view = out.closeRange ? "close" : "map";
        return true;
    }
    bool bSavePicture(const std::string& path) override { return m_chart.SaveAsPng(path) != FALSE; }
    std::string strCode() const override { return m_name; }
    std::string strDescribe() const override { return "point " + m_name; }

private:
    CStakePtChart m_chart;
    std::string m_name;
};

class LineTarget : public StakeTarget {
public:
    LineTarget(CRTKDoc& doc, CLineArray* line, const StakeTargetChoice& choice) : m_line(line) {
        m_par.m_uMode = choice.hasOffset ? 2 : choice.hasStation ? 1 : 0;
        m_par.m_dValue1 = choice.station;
        m_par.m_dValue2 = choice.offset;
        m_graph.m_pLine = line;
        m_graph.m_pPar = &m_par;
        m_graph.m_pOption = doc.m_pStakeLineOption;
        m_graph.Create(nullptr, CRect(0, 0, choice.width, choice.height));
    }
    bool bProcess(const XYH& pos, StakeGuidance& out) override {
        m_graph.bProcessGPSPT(pos);
        vReport(m_graph.Guidance(), out);
        out.view = out.closeRange ? "close" : "map";
        out.line = strCode();
        return true;
    }
    bool bSavePicture(const std::string& path) override { return m_graph.SaveAsPng(path) != FALSE; }
    std::string strCode() const override { return m_line->m_strName.ToUtf8(); }
    std::string strDescribe() const override {
        char text[160];
        if (m_par.m_uMode == 0)
            return "line " + strCode() + " nearest point";
        std::snprintf(text, sizeof text, " station %.3f offset %.3f", m_par.m_dValue1, m_par.m_dValue2);
        return "line " + strCode() + text;
    }

private:
    CLineArray* m_line;
    CStakeLinePar m_par;
    CStakeLineGraph m_graph;
};

class NearestLineTarget : public StakeTarget {
public:
    NearestLineTarget(CRTKDoc& doc, const StakeTargetChoice& choice) {
        m_graph.m_pLines = doc.m_pLines;
        m_graph.m_pOption = doc.m_pStakeLineOption;
        m_graph.Create(nullptr, CRect(0, 0, choice.width, choice.height));
    }
    bool bProcess(const XYH& pos, StakeGuidance& out) override {
        if (!m_graph.bProcessGPSPT(pos)) return false;
        vReport(m_graph.Guidance(), out);
        out.line = strCode();
        return true;
    }
    bool bSavePicture(const std::string& path) override { return m_graph.SaveAsPng(path) != FALSE; }
    std::string strCode() const override {
        const CLineArray* line = m_graph.pChosenLine();
        return line ? line->m_strName.ToUtf8() : std::string();
    }
    std::string strDescribe() const override { return "nearest line of the line library"; }

private:
    CStakeLineLibGraph m_graph;
};

class RefLineTarget : public StakeTarget {
public:
    RefLineTarget(CRTKDoc& doc, const std::string& a, const std::string& b, const XYH& pa, const XYH& pb,
                  const StakeTargetChoice& choice)
        : m_names(a + "," + b) {
        m_a.m_strName = CString::FromUtf8(a);
        m_a.m_GPSPoint.XYHSet(pa);
        m_b.m_strName = CString::FromUtf8(b);
        m_b.m_GPSPoint.XYHSet(pb);
        m_graph.m_pOption = doc.m_pStakeLineOption;
        m_ok = m_graph.bSetRefPoints(&m_a, &m_b);
        m_graph.m_RefLine.m_strName = CString::FromUtf8(m_names);
        m_graph.Create(nullptr, CRect(0, 0, choice.width, choice.height));
    }
    bool bValid() const { return m_ok; }
    bool bProcess(const XYH& pos, StakeGuidance& out) override {
        if (!m_graph.bProcessGPSPT(pos)) return false;
        vReport(m_graph.Guidance(), out);
        out.line = m_names;
        return true;
    }
    bool bSavePicture(const std::string& path) override { return m_graph.SaveAsPng(path) != FALSE; }
    std::string strCode() const override { return m_names; }
    std::string strDescribe() const override { return "reference line " + m_names; }

private:
    CPointArray m_a, m_b;
    CStakeRefLineGraph m_graph;
    std::string m_names;
    bool m_ok = false;
};

class QuakeLineTarget : public StakeTarget {
public:
    QuakeLineTarget(const StakeTargetChoice& choice) { m_graph.Create(nullptr, CRect(0, 0, choice.width, choice.height)); }
    bool bImport(const std::string& path) {
        if (!m_quake.bImport(CString::FromUtf8(path))) return false;
        m_graph.m_pQuakeLine = &m_quake;
        m_graph.m_pRefLine = &m_quake;
        return true;
    }
    bool bValid() const { return bLineHasDirection(m_quake); }
    bool bProcess(const XYH& pos, StakeGuidance& out) override {
        m_graph.bProcessGPSPT(pos);  // standing still keeps the last guidance
        vReport(m_graph.Guidance(), out);
        out.view = out.closeRange ? "close" : "far";
        out.line = strCode();
        return true;
    }
    bool bSavePicture(const std::string& path) override { return m_graph.SaveAsPng(path) != FALSE; }
    std::string strCode() const override { return m_quake.m_strName.ToUtf8(); }
    std::string strDescribe() const override { return "quake line " + strCode(); }

private:
    CQuakLine m_quake;
    CStakeGraph m_graph;
};

}  // namespace

bool bFindGridPoint(CRTKDoc& doc, const std::string& name, bool stakeFirst, XYH& out, std::string* code) {
    const CString wide = CString::FromUtf8(name);
    if (stakeFirst && doc.m_pStakePoints) {
        if (CPointArray* p = doc.m_pStakePoints->pGetStakePt(wide)) {
            out = p->m_GPSPoint.XYHGet();
            if (code) *code = p->m_strCode.ToUtf8();
            return bGetLastConvertOk() != FALSE;
        }
    }
    CPointArray* point = nullptr;
    CRefPt* ref = nullptr;
    if (doc.m_pGPSPoints && doc.m_pGPSPoints->bGetPoint(wide, &point, &ref) && point) {
        XYH previous;
        const BOOL shifted = ref ? ref->bComShiftPar(&previous) : FALSE;
        out = point->m_GPSPoint.XYHGet();
        const bool ok = bGetLastConvertOk() != FALSE;
        if (shifted) SetShiftPar(previous);
        if (code) *code = point->m_strCode.ToUtf8();
        return ok;
    }
    if (!stakeFirst && doc.m_pStakePoints) return bFindGridPoint(doc, name, true, out, code);
    return false;
}

std::unique_ptr<StakeTarget> MakeStakeTarget(CRTKDoc& doc, const StakeTargetChoice& choice, std::string& error) {
    switch (choice.kind) {
        case StakeTargetChoice::kPoint: {
            XYH design;
            if (!bFindGridPoint(doc, choice.name, true, design)) {
                error = "no stake point or point named \"" + choice.name + "\" in the job";
                return nullptr;
            }
            return std::make_unique<PointTarget>(doc, choice.name, design, choice);
        }
        case StakeTargetChoice::kLine: {
            CLineArray* line = doc.m_pLines ? doc.m_pLines->pGetLine(CString::FromUtf8(choice.name)) : nullptr;
            if (!line) {
                error = "no line named \"" + choice.name + "\" in the job";
                return nullptr;
            }
            if (!bLineHasDirection(*line)) {
                error = "line \"" + choice.name + "\" has zero length";
                return nullptr;
            }
            return std::make_unique<LineTarget>(doc, line, choice);
        }
        case StakeTargetChoice::kNearestLine:
            if (!doc.m_pLines || doc.m_pLines->GetSize() == 0 || !doc.m_pLines->bGetShowLine()) {
                error = "the job has no shown lines to stake";
                return nullptr;
            }
            return std::make_unique<NearestLineTarget>(doc, choice);
        case StakeTargetChoice::kRefLine: {
            XYH a, b;
            for (const auto& [name, xyh] : {std::pair<const std::string&, XYH&>(choice.name, a), {choice.second, b}}) {
                if (!bFindGridPoint(doc, name, false, xyh)) {
                    error = "no point named \"" + name + "\" in the job";
                    return nullptr;
                }
            }
            auto target = std::make_unique<RefLineTarget>(doc, choice.name, choice.second, a, b, choice);
            if (!target->bValid()) {
                error = "reference points \"" + choice.name + "\" and \"" + choice.second + "\" coincide";
                return nullptr;
            }
            return target;
        }
        case StakeTargetChoice::kQuakeLine: {
            auto target = std::make_unique<QuakeLineTarget>(choice);
            if (!target->bImport(choice.name)) {
                error = choice.name + ": not a readable quake-line file";
                return nullptr;
            }
            if (!target->bValid()) {
                error = choice.name + ": the quake line has zero length";
                return nullptr;
            }
            return target;
        }
        case StakeTargetChoice::kNone: break;
    }
    error = "no stakeout target given";
    return nullptr;
}

}  // namespace kvtool
