// The DaoHeng export of a route: the profile file ".org", the index file
// ".txt" (feature name to record number) and the optional annotation file
// ".ind".
//
// Records of the profile, in route order: "%" stations (piles and
// straight-line piles) with their distance from the previous pile and height
// difference (previous pile's height minus the point's), "6" pile links,
// "3" and "~" feature points numbered from the caller's first record number,
// and link records written when the features of one sequence (same head and
// sequence number) are complete: "*" for a crossing, "r"/"s" for ditches and
// roads, "c"/"K" for pairs of "t"/"a" points, "L"/"l" for houses. The file
// ends with an "f" record per station and a "q" turning angle per inner pile.
//
// Every route point leaves a record: feature letters and numbers that the
// profile has no special record for are written as plain profile points.
#include <cmath>
#include <string>
#include <vector>

#include "kvrtk/route.h"
#include "route/route_names.h"
#include "route/route_text.h"
#include "route/route_walk.h"

using namespace kvroute;

namespace {

// Tail shared by every annotation row after its text.
const wchar_t* const kIndTail = L",5,0,0,0.000000,0.000000,0,宋体,HZ_MARK,0,0\n";

// A zero letter is always false; these letters' angles within 10 of 180 are set to 180.
bool bOnLineLetter(wchar_t letter) { return letter && std::wstring(L"vglkhpr").find(letter) != std::wstring::npos; }
// Position in "lkhpr" plus one, so l gives 1 and r gives 5; any other letter gives 0.
int nLinearCode(wchar_t letter) {
    const size_t at = std::wstring(L"lkhpr").find(letter);
    return at == std::wstring::npos ? 0 : static_cast<int>(at) + 1;
}

// Link state of the sequence being written.
struct Group {
    std::wstring key;
    struct Crossing {
        int record, cls, height, symbol;
    };
    std::vector<Crossing> crossings;
    int gStart = -1, gEnd = -1, gNumber = 0;
    int lStart = -1, lEnd = -1, lNumber = 0, lCode = 0;
    std::vector<int> tRecords, aRecords;
    // Records of house corners 1–3, with their coordinates kept in cornerAt for computing corner
    // 4.
    int corner[3] = {-1, -1, -1};
    XYH cornerAt[3];
};

class DaoHengWriter {
public:
    DaoHengWriter(const CDaoHengGraph& route, int firstRecord) : m_route(route), m_n(firstRecord) {}

    // Needs at least two piles and one route point, which vExport checks; the opening record takes
    // the first pile's name but the first route point's height.
    void vRun() {
        const auto& points = m_route.GetDHPtArray();
        const auto& piles = m_route.GetZhuangArray();
        const XYHPT& first = piles[0];
        vAppendF(m_org, L"0,%s,0,0,%.4f,8288 = 01 + 96,0,0\n", first.strName.GetString(), points[0].h);
        vAnnotate(0, nullptr);
        vAppendF(m_org, L"6,%s,0,65001,0\n", first.strName.GetString());
        m_stations.push_back(first.strName);

        RouteWalk walk(points, piles);
        for (size_t i = 1; i < points.size(); ++i) {
            const XYHPT& p = points[i];
            if (walk.bTakePile(i)) {
                // The group is closed before each pile, so no link record spans a pile.
                vCloseGroup();
                if (walk.bOpeningPile()) continue;  // the opening pile, met after other points
                const XYHPT& prev = piles[walk.nPileIndex() - 1];
                // Mileage adds horizontal distances, unlike fCalCurMileageBase, which sums 3D
                // distances.
                const double d = RouteWalk::dHorizontal(prev, p);
                vAppendF(m_org, L"%%,%s,0,180,90,%.4f,%.4f,0,0,180\n", p.strName.GetString(), d, prev.h - p.h);
                m_mileage += d;
                vAnnotate(i, &m_mileage);
                vAppendF(m_org, L"6,%s,0,%s,0\n", p.strName.GetString(), prev.strName.GetString());
                m_stations.push_back(p.strName);
                continue;
            }
            vFeature(p, walk);
        }
        vCloseGroup();
        // One "f" record for each station, straight-line piles included, in route order.
        for (const CString& name : m_stations) vAppendF(m_org, L"f,%s,8193=01+   1,0,0,0,0,0,0\n", name.GetString());
        // Inner piles only, k from 1 to n−2. nsum2 returns 2 for a positive turn and 1 otherwise,
        // which includes zero-length legs; side 1 puts the angle in the first column, side 2 in
        // the second.
        for (size_t k = 1; k + 1 < piles.size(); ++k) {
            double angle = 0;
            const int side =
                CDaoHengGraph::nsum2(piles[k - 1].x, piles[k - 1].y, piles[k].x, piles[k].y, piles[k + 1].x,
                                     piles[k + 1].y, angle);
            if (side == 1)
                vAppendF(m_org, L"q,%s,%.4f,0\n", piles[k].strName.GetString(), angle);
            else
                vAppendF(m_org, L"q,%s,0,%.4f\n", piles[k].strName.GetString(), angle);
        }
    }

    std::wstring m_org, m_txt, m_ind;

private:
    // Remark and note rows of route point i: the opening point at mileage 0,
    // a pile at its running mileage.
    void vAnnotate(size_t i, const double* mileage) {
        const auto& remarks = m_route.GetRemarks();
        const auto& notes = m_route.GetNotes();
        auto row = [&](const CString& text, int offset) {
            if (text.IsEmpty()) return;
            if (mileage)
                vAppendF(m_ind, L"H,0,0,%.3f,%d,", *mileage, offset);
            else
                vAppendF(m_ind, L"H,0,0,0,%d,", offset);
            m_ind += text.str();
            m_ind += kIndTail;
        };
        if (i < remarks.size()) row(remarks[i], m_route.m_nRemarkRow);
        if (i < notes.size()) row(notes[i], m_route.m_nNoteRow);
    }

    void vTxt(const CString& name, int record) { vAppendF(m_txt, L"%s,%d\n", name.GetString(), record); }

    // A plain profile point: with its angle, or on the pile line (180).
    void vPoint(const CString& name, double angle, double d, double dh, const wchar_t* code = nullptr) {
        if (code)
            vAppendF(m_org, L"3,%d,%.4f,90,%.4f,%.4f,%s,0,0,0\n", m_n, angle, d, dh, code);
        else if (angle != 180.0)
            vAppendF(m_org, L"3,%d,%.4f,90,%.4f,%.4f,8287=01+  95,0,0,0\n", m_n, angle, d, dh);
        else
            vAppendF(m_org, L"3,%d,180,90,%.4f,%.4f,8205=01+  13,0,0,0\n", m_n, d, dh);
        vTxt(name, m_n);
        ++m_n;
    }

    void vFeature(const XYHPT& p, const RouteWalk& walk) {
        const FeatureName f = DecodeFeature(p.strName);
        const XYHPT& prev = walk.Previous();
        const XYH next = walk.Next();
        const double dh = prev.h - p.h;
        // A straight-line pile closes the group, and its station record and "f" record use the
        // tail; the index maps the full name to that tail instead of to a record number.
        if (f.straightPile) {
            vCloseGroup();
            const double d = RouteWalk::dHorizontal(prev, p);
            vAppendF(m_org, L"%%,%s,0,180,90,%.4f,%.4f,0,0,180\n", f.tail.GetString(), d, dh);
            vAppendF(m_txt, L"%s,%s\n", p.strName.GetString(), f.tail.GetString());
            m_stations.push_back(f.tail);
            return;
        }
        const std::wstring key = f.head.str() + L"-" + f.sequence.str();
        if (key != m_group.key) {
            vCloseGroup();
            m_group.key = key;
        }
        double d = 0;
        // House corners use the 0.3 m minimum offset and other features 1.0 m, so points closer
        // than that to the pile line get 180.
        double angle = f.letter == L'f' ? CDaoHengGraph::sum(prev.x, prev.y, next.x, next.y, p.x, p.y, d)
                                        : CDaoHengGraph::sum1(prev.x, prev.y, next.x, next.y, p.x, p.y, d);
        // Snaps near-line features: 172 becomes 180, 169 stays.
        if (bOnLineLetter(f.letter) && std::fabs(angle - 180.0) <= 10.0) angle = 180.0;

        switch (f.letter) {
        case L'v': {
            int code = 0, height = 0;
            vSplitCrossing(f.digits, code, height);
            const CrossingCode& row = FindCrossing(code);
            // m_symbol belongs to the writer, so a crossing whose row has no symbol reuses the
            // last nonzero one, even from an earlier sequence.
            if (row.symbol) m_symbol = row.symbol;
            vAppendF(m_org, L"~,%d,180,90,%.4f,%.4f,8205=01+  13,%d,41=00+  41,0\n", m_n, d, dh, -height);
            vTxt(p.strName, m_n);
            m_group.crossings.push_back({m_n, row.cls, height, m_symbol});
            // A crossing takes two record numbers; its "*" link at close points at the second,
            // record + 1.
            m_n += 2;
            return;
        }
        case L'g':
            vPair(p.strName, d, dh);
            // m_n - 2 is the pair's first record. Number 0 opens a span and 1 closes an open one;
            // any other number opens an open-ended span only when none is open. So g0 at record 40
            // and g1 at 46 give "r,40,…,41,46,…".
            if (f.number == 0) {
                m_group.gStart = m_n - 2;
                m_group.gEnd = -1;
                m_group.gNumber = 0;
            } else if (f.number == 1) {
                if (m_group.gStart >= 0) m_group.gEnd = m_n - 2;
            } else if (m_group.gStart < 0) {
                m_group.gStart = m_n - 2;
                m_group.gNumber = f.number;
                m_group.gEnd = -1;
            }
            return;
        case L'l':
        case L'k':
        case L'h':
        case L'p':
        case L'r':
            vPair(p.strName, d, dh);
            if (f.number == 0) {
                m_group.lStart = m_n - 2;
                m_group.lEnd = -1;
                m_group.lNumber = 0;
                m_group.lCode = nLinearCode(f.letter);
            } else if (f.number == 1) {
                if (m_group.lStart >= 0) m_group.lEnd = m_n - 2;
            } else if (m_group.lStart < 0) {
                m_group.lStart = m_n - 2;
                m_group.lNumber = f.number;
                m_group.lEnd = -1;
                m_group.lCode = nLinearCode(f.letter);
            }
            return;
        case L't':
        case L'a':
            // Only numbered points are linked; t records 50, 51 and 52 give "c,50,51" and
            // "c,51,52" at close.
            if (f.number > 0) (f.letter == L't' ? m_group.tRecords : m_group.aRecords).push_back(m_n);
            vPoint(p.strName, angle, d, dh);
            return;
        case L'f': {
            const int corner = f.digits.IsEmpty() ? 0 : f.digits[0] - L'0';
            // Corners outside 1–3, such as surveyed corners 4 and 5, fall through to a plain
            // profile point.
            if (corner < 1 || corner > 3) break;
            m_group.corner[corner - 1] = m_n;
            m_group.cornerAt[corner - 1] = p;
            vPoint(p.strName, angle, d, dh, L"8287=01+  95");
            // With corners 1 and 2 present, corner 3 adds a computed corner 4 under the name
            // head-sequence "f4", with corner 3's height.
            if (corner == 3 && m_group.corner[0] >= 0 && m_group.corner[1] >= 0) {
                // The fourth corner of the rectangle, named as corner 4.
                XYH c4(0, 0, p.h);
                CDaoHengGraph::vCalRect4thPnt(m_group.cornerAt[0], m_group.cornerAt[1], p, c4.x, c4.y);
                double d4 = 0;
                const double a4 = CDaoHengGraph::sum(prev.x, prev.y, next.x, next.y, c4.x, c4.y, d4);
                CString name4 = f.head + L"-" + f.sequence + L"f4";
                vPoint(name4, a4, d4, prev.h - c4.h, L"8287=01+  95");
            }
            return;
        }
        case L'm':
            vPoint(p.strName, angle, d, dh, L"8510=01+ 318");
            return;
        case L'b':
            // Only b1 and b2 get the code; other b numbers are plain points.
            if (f.number == 1 || f.number == 2) {
                vPoint(p.strName, angle, d, dh, L"8219=01+  27");
                return;
            }
            break;
        default:
            break;
        }
        vPoint(p.strName, angle, d, dh);
    }

    // A "3" record on the pile line that takes two record numbers.
    void vPair(const CString& name, double d, double dh) {
        vAppendF(m_org, L"3,%d,180,90,%.4f,%.4f,8205=01+  13,0,0,0\n", m_n, d, dh);
        vTxt(name, m_n);
        m_n += 2;
    }

    // Called on sequence change, before piles and straight-line piles, and at the end; an empty
    // group writes nothing and leaves m_n unchanged.
    void vCloseGroup() {
        Group& g = m_group;
        for (const auto& c : g.crossings)
            vAppendF(m_org, L"*,%d,%d,3,%d,0,%d,0\n", c.record + 1, c.cls, c.height, c.symbol);
        if (g.gStart >= 0 && g.gEnd >= 0)
            vAppendF(m_org, L"r,%d,70=00   +70,%d,%d,60=00+  60,0,0,0,191\n", g.gStart, g.gStart + 1, g.gEnd);
        else if (g.gStart >= 0 && g.gNumber != 0)
            vAppendF(m_org, L"r,%d,70=00   +70,%d,0,60=00+  60,0,%d,0,191\n", g.gStart, g.gStart + 1, g.gNumber);
        if (g.lStart >= 0 && g.lEnd >= 0) {
            vAppendF(m_org, L"r,%d,13=00   +13,%d,%d,13=00   +13,0,0,0,%d\n", g.lStart, g.lStart + 1, g.lEnd,
                     g.lCode);
            vAppendF(m_org, L"s,%d,%d,0,430,0,3\n", g.lStart, g.lEnd);
        } else if (g.lStart >= 0 && g.lNumber != 0) {
            vAppendF(m_org, L"r,%d,13=00   +13,%d,0,13=00   +13,0,%d,0,%d\n", g.lStart, g.lStart + 1, g.lNumber,
                     g.lCode);
        }
        for (size_t i = 1; i < g.tRecords.size(); ++i)
            vAppendF(m_org, L"c,%d,%d,0,0\n", g.tRecords[i - 1], g.tRecords[i]);
        for (size_t i = 1; i < g.aRecords.size(); ++i)
            vAppendF(m_org, L"K,%d,%d,0,0\n", g.aRecords[i - 1], g.aRecords[i]);
        // Three corners give an "L" record that takes one new number: with m_n 60 and corners 55,
        // 56, 57 it writes "L,60,55,56,57,0,201" and m_n becomes 61. Two corners give "l" and take
        // two.
        if (g.corner[0] >= 0 && g.corner[1] >= 0 && g.corner[2] >= 0) {
            vAppendF(m_org, L"L,%d,%d,%d,%d,0,201\n", m_n, g.corner[0], g.corner[1], g.corner[2]);
            m_n += 1;
        } else if (g.corner[0] >= 0 && g.corner[1] >= 0) {
            vAppendF(m_org, L"l,%d,%d,%d,-1,%d,0,201\n", m_n, g.corner[0], g.corner[1], 2);
            m_n += 2;
        }
        g = Group();
    }

    const CDaoHengGraph& m_route;
    int m_n;
    double m_mileage = 0.0;
    int m_symbol = 0;
    Group m_group;
    std::vector<CString> m_stations;
};

}  // namespace

void CDaoHengGraph::vExport(LPCTSTR path, int firstRecord) {
    m_bExportOk = FALSE;
    // Fewer than two piles or no route points: only a message, and m_bExportOk stays FALSE.
    if (m_ZhuangArray.size() < 2 || m_DHPtArray.empty()) {
        vShowMessage(L"桩位少于两个,无法导出线路...");
        return;
    }
    DaoHengWriter writer(*this, firstRecord);
    writer.vRun();
    const CString base = strBaseName(CString(path ? path : L""));
    // Files are written in order; a failure stops there, leaving any earlier file written and
    // m_bExportOk FALSE. The ".ind" file is written only when m_nAnnotate is nonzero.
    if (!bWriteWholeFile(base + L".org", writer.m_org) || !bWriteWholeFile(base + L".txt", writer.m_txt)) return;
    if (m_nAnnotate && !bWriteWholeFile(base + L".ind", writer.m_ind)) return;
    m_bExportOk = TRUE;
}
